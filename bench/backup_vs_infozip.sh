#!/usr/bin/env bash
# Times a full backup with test and an update run of the console program against Info-ZIP on the same corpus,
# and reports the ratios and the peak memory. Not part of the test suite.
#
#   bench/backup_vs_infozip.sh [SIZE_MB]      (default 600; needs about 3 × SIZE_MB of free space in $TMPDIR)
#
# Goals: full backup at level 5 with test ≤ 1.5 × (zip -r -5 + unzip -t); update after 2 % changed files
# < 0.2 × full backup; peak memory < 150 MB whatever the corpus size.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${QUARVO_CLI:-build/release/src/app/quarvo-backup-cli}
[ -x "$cli" ] || scripts/build release quarvo-backup-cli
size_mb=${1:-600}
work=$(mktemp -d "${TMPDIR:-/tmp}/quarvo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
corpus=$work/Korpus

echo "Korpus mit etwa $size_mb MB in $corpus ..."
/usr/bin/python3 bench/make_corpus.py "$corpus" "$size_mb"
du -sh "$corpus"

# Seconds and peak resident MB of one command: "SECONDS MB".
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || { cat "$work/err.txt" >&2; true; }
  awk '{ printf "%s %.0f\n", $1, $2 / 1024 }' "$work/time.txt"
}
change_two_percent() {
  find "$corpus/Dokumente" -type f | sort | awk 'NR % 50 == 0' | while read -r f; do echo "geändert" >> "$f"; done
  touch -d '+1 minute' $(find "$corpus/Dokumente" -type f -newermt '-10 seconds')
}

mkdir -p "$work/Ziel" "$work/Temp" "$work/Info"
printf '[_$$Globalsection%%]\r\nTempDIR=%s\r\nLogDetail=1\r\n[Bench]\r\nSRCDIRS=%s/|\r\nDESTDIR=%s\r\nSubDirs=1\r\nCompression=2\r\nTest=1\r\nMAXCOUNT=1\r\nUseOldBackup=1\r\n' \
  "$work/Temp" "$corpus" "$work/Ziel" > "$work/Backup.ini"

sync
read -r q_full q_full_mem < <(measure "$cli" --ini "$work/Backup.ini" run Bench)
read -r z_zip z_zip_mem < <(cd "$corpus/.." && measure zip -q -r -5 "$work/Info/Korpus.zip" Korpus)
read -r z_test z_test_mem < <(measure unzip -tqq "$work/Info/Korpus.zip")
change_two_percent
read -r q_upd q_upd_mem < <(measure "$cli" --ini "$work/Backup.ini" run Bench)
read -r z_upd _ < <(cd "$corpus/.." && measure zip -q -u -r -5 "$work/Info/Korpus.zip" Korpus)

awk -v qf="$q_full" -v zz="$z_zip" -v zt="$z_test" -v qu="$q_upd" -v zu="$z_upd" \
    -v m1="$q_full_mem" -v m2="$q_upd_mem" -v zm="$z_zip_mem" 'BEGIN {
  printf "%-36s %8s %8s\n", "", "Sekunden", "MB max"
  printf "%-36s %8.1f %8d\n", "Quarvo: volles Backup mit Test", qf, m1
  printf "%-36s %8.1f\n", "Info-ZIP: zip -r -5 + unzip -t", zz + zt
  printf "%-36s %8.1f %8d\n", "Quarvo: Aktualisierung (2 %)", qu, m2
  printf "%-36s %8.1f %8d\n", "Info-ZIP: zip -u", zu, zm
  printf "\nVerhältnis volles Backup / Info-ZIP:   %.2f (Ziel <= 1,5)\n", qf / (zz + zt)
  printf "Verhältnis Aktualisierung / Backup:    %.3f (Ziel < 0,2; zip -u: %.3f)\n", qu / qf, zu / zz
  printf "Höchster Speicherbedarf:               %d MB (Ziel < 150)\n", (m1 > m2 ? m1 : m2)
}'
