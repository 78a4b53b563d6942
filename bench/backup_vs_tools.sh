#!/usr/bin/env bash
# Full backup with test by the console program beside Info-ZIP (zip -r -5, then unzip -t) and 7-Zip (7z a -tzip
# -mx=5 -mmt=2, then 7z t) on both benchmark corpora: the big-file corpus (bench/make_corpus.py) with and without
# a password (traditional PKWARE encryption on all three sides), and the small-file tree (bench/make_small_tree.py).
# Prints each side's time and peak memory (medians of RUNS runs, taken in turn, with /usr/bin/time), the archive
# sizes and the ratios. Not part of the test suite.
#
#   bench/backup_vs_tools.sh [WORK_FOLDER]     (default /tmp/quarvo-vs-tools; the corpora are built there once)
#
# RUNS (default 3), BIG_MB (default 600), SMALL_FILES (default 300000; 1000000 for the large tree) and CASES
# (default "big big-password small"; also "small-password") choose what is measured.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${QUARVO_CLI:-$PWD/build/release/src/app/quarvo-backup-cli}
[ -x "$cli" ] || scripts/build release quarvo-backup-cli
for tool in zip unzip 7z; do command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }; done
work=${1:-/tmp/quarvo-vs-tools}
runs=${RUNS:-3}
big_mb=${BIG_MB:-600}
small_files=${SMALL_FILES:-300000}
password=Bench-Kennwort1
mkdir -p "$work"
work=$(cd "$work" && pwd)
big=$work/Korpus-$big_mb
small=$work/Baum-$small_files
[ -d "$big" ] || /usr/bin/python3 bench/make_corpus.py "$big" "$big_mb"
[ -d "$small" ] || /usr/bin/python3 bench/make_small_tree.py "$small" "$small_files"

# The console program keeps its settings, logs and temporary files inside the work folder.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_STATE_HOME=$work/state

median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
# Runs a command under /usr/bin/time; prints "SECONDS PEAK_KB". A failing command ends the benchmark.
timed() {
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1 || {
    echo "failed: $*" >&2; tail -5 "$work/out.txt" >&2; touch "$work/failed"; }
  cat "$work/time.txt"
}
# Two commands' "SECONDS PEAK_KB" as one: the seconds summed, the larger peak.
both() { echo "$1 $2" | awk '{ printf "%.2f %d\n", $1 + $3, ($2 > $4 ? $2 : $4) }'; }

measure_case() { # CASE
  local case=$1 corpus pw=""
  case $case in
    big) corpus=$big ;;
    big-password) corpus=$big; pw=$password ;;
    small) corpus=$small ;;
    small-password) corpus=$small; pw=$password ;;
    *) echo "unknown case $case" >&2; exit 2 ;;
  esac
  local dir=$work/$case
  rm -rf "$dir" && mkdir -p "$dir/Ziel" "$dir/Temp"
  printf '[_$$Globalsection%%]\r\nTempDIR=%s\r\nLogDetail=1\r\n[Bench]\r\nSRCDIRS=%s/|\r\nDESTDIR=%s\r\nSubDirs=1\r\nCompression=2\r\nTest=1\r\nMAXCOUNT=1\r\n' \
    "$dir/Temp" "$corpus" "$dir/Ziel" >"$dir/Backup.ini"
  [ -n "$pw" ] && echo "$pw" | "$cli" --ini "$dir/Backup.ini" password Bench >/dev/null
  local zip_pw=() sz_pw=()
  [ -n "$pw" ] && { zip_pw=(-P "$pw"); sz_pw=(-p"$pw"); }
  local parent name
  parent=$(dirname "$corpus"); name=$(basename "$corpus")
  local qt=() qm=() zt=() zm=() st=() sm=() r
  for ((i = 0; i < runs; i++)); do
    # Each run of ours is a full backup: the archive of the run before goes first.
    rm -f "$dir"/Ziel/*
    r=$(timed "$cli" --ini "$dir/Backup.ini" run Bench)
    qt+=("${r% *}"); qm+=("${r#* }")
    rm -f "$dir/info.zip"
    r=$(both "$(cd "$parent" && timed zip -q -r -5 "${zip_pw[@]}" "$dir/info.zip" "$name")" \
      "$(timed unzip -tqq "${zip_pw[@]}" "$dir/info.zip")")
    zt+=("${r% *}"); zm+=("${r#* }")
    rm -f "$dir/7z.zip"
    r=$(both "$(cd "$parent" && timed 7z a -bd -tzip -mx=5 -mmt=2 "${sz_pw[@]}" "$dir/7z.zip" "$name")" \
      "$(timed 7z t -bd "${sz_pw[@]}" "$dir/7z.zip")")
    st+=("${r% *}"); sm+=("${r#* }")
  done
  [ -e "$work/failed" ] && { rm -f "$work/failed"; exit 1; }
  local q z s qmem zmem smem qs zs ss
  q=$(median "${qt[@]}"); z=$(median "${zt[@]}"); s=$(median "${st[@]}")
  qmem=$(median "${qm[@]}"); zmem=$(median "${zm[@]}"); smem=$(median "${sm[@]}")
  qs=$(stat -c %s "$dir"/Ziel/*.zip); zs=$(stat -c %s "$dir/info.zip"); ss=$(stat -c %s "$dir/7z.zip")
  echo "== $case: $(du -sm "$corpus" | cut -f1) MB, $(find "$corpus" -type f | wc -l) files, level 5${pw:+, password}; medians of $runs runs"
  awk -v q="$q" -v z="$z" -v s="$s" -v qm="$qmem" -v zm="$zmem" -v sm="$smem" -v qs="$qs" -v zs="$zs" -v ss="$ss" 'BEGIN {
    printf "  %-40s %9s %8s %13s\n", "", "seconds", "MB peak", "bytes"
    printf "  %-40s %9.2f %8d %13d\n", "Quarvo: full backup with test", q, qm / 1024, qs
    printf "  %-40s %9.2f %8d %13d\n", "Info-ZIP: zip -r -5 + unzip -t", z, zm / 1024, zs
    printf "  %-40s %9.2f %8d %13d\n", "7-Zip: 7z a -mx=5 -mmt=2 + 7z t", s, sm / 1024, ss
    printf "  Info-ZIP / Quarvo: %.2f x   7-Zip / Quarvo: %.2f x   Quarvo time / Info-ZIP: %.2f   size Quarvo / Info-ZIP: %.1f %%\n",
      z / q, s / q, q / z, 100 * qs / zs
  }'
}

for case in ${CASES:-big big-password small}; do
  measure_case "$case"
done
