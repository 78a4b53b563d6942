#!/usr/bin/env bash
# Compares the zip component with Info-ZIP and 7-Zip on a realistic backup corpus built deterministically from files
# every Debian machine has: headers, documentation, man pages (gzip-compressed), icons (PNG, SVG), shared libraries
# and one 100 MB text file, all with a fixed time. Prints each tool's times (ours, Info-ZIP's and the ceiling's the
# median of RUNS runs, default 3), the archive sizes, our peak memory and the ratios, and how close we come to the
# ceiling of libdeflate on two cores (read and compress, nothing written).
# Usage: bench/zip_speed.sh [WORK_FOLDER]   (needs the release build: scripts/build release ZipSpeed DeflateCeiling)
set -euo pipefail
cd "$(dirname "$0")/.."
ours=${ZIPSPEED:-$PWD/build/release/bench/ZipSpeed}
ceiling_tool=$(dirname "$ours")/DeflateCeiling
[ -x "$ours" ] && [ -x "$ceiling_tool" ] || { echo "build first: scripts/build release ZipSpeed DeflateCeiling" >&2; exit 2; }
work=${1:-/tmp/quarvo-zip-speed}
corpus=$work/corpus
password=Bench-Kennwort1

build_corpus() {
  rm -rf "$corpus" && mkdir -p "$corpus"
  for d in /usr/include /usr/share/doc /usr/share/man /usr/share/icons; do
    mkdir -p "$corpus$d" && (cd "$d" && find . -type f -print0 | sort -z | xargs -0 cp --parents -t "$corpus$d")
  done
  # Shared libraries in name order up to 60 MB.
  mkdir -p "$corpus/lib"
  total=0
  while IFS= read -r -d '' f; do
    s=$(stat -c %s "$f"); [ $((total + s)) -gt 62914560 ] && break
    cp "$f" "$corpus/lib/" && total=$((total + s))
  done < <(find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' -print0 | sort -z)
  # One large text file of 100 MB from the headers, repeated.
  find /usr/include -type f -name '*.h' -print0 | sort -z | xargs -0 cat > "$work/headers.txt"
  while [ "$(stat -c %s "$corpus/large.txt" 2>/dev/null || echo 0)" -lt 104857600 ]; do cat "$work/headers.txt" >> "$corpus/large.txt"; done
  truncate -s 104857600 "$corpus/large.txt"
  find "$corpus" -exec touch -h -d '2024-01-01 12:00:00' {} +
}
[ -f "$work/corpus.done" ] || { build_corpus; touch "$work/corpus.done"; }
# Times wander by several per cent from run to run here: each is the median of several runs.
runs=${RUNS:-3}
median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }
echo "corpus: $(du -sm "$corpus" | cut -f1) MB, $(find "$corpus" -type f | wc -l) files"
ceilings=()
for ((r = 0; r < runs; r++)); do
  ceilings+=("$("$ceiling_tool" "$corpus" --level 5 --threads 2 | sed -E 's/ceiling ([0-9.]+).*/\1/')")
done
ceiling=$(median "${ceilings[@]}")
echo "libdeflate level 5 on two cores (read and compress only): $ceiling s"

secs() { local s=$(date +%s.%N); "$@" >/dev/null 2>&1; echo "$(date +%s.%N) - $s" | bc; }
ratio() { echo "scale=2; ($1) / ($2)" | bc; }

run_ours() { # label, extra arguments
  rm -f "$work/ours.zip"
  local out mem
  out=$( { /usr/bin/time -f 'peak %M' "$ours" "$corpus" "$work/ours.zip" --temp "$work" "$@"; } 2>&1 | tail -2)
  echo "$out" | tr '\n' ' '
}

for pw in "" "$password"; do
  label=${pw:+"with password"}; label=${label:-"without password"}
  zip_args=(-r -q -5); unzip_args=(-tqq); sz_args=(); ours_args=(--level 5)
  [ -n "$pw" ] && { zip_args+=(-P "$pw"); unzip_args+=(-P "$pw"); sz_args=(-p"$pw"); ours_args+=(--password "$pw"); }
  zcs=(); zts=(); oas=(); ots=(); peak=0
  for ((r = 0; r < runs; r++)); do
    rm -f "$work/info.zip"
    zcs+=("$(cd "$work" && secs zip "${zip_args[@]}" info.zip corpus)")
    zts+=("$(secs unzip "${unzip_args[@]}" "$work/info.zip")")
    line=$(run_ours "${ours_args[@]}")
    oas+=("$(echo "$line" | sed -E 's/.*add ([0-9.]+).*/\1/')"); ots+=("$(echo "$line" | sed -E 's/.*test ([0-9.]+).*/\1/')")
    p=$(echo "$line" | sed -E 's/.*peak ([0-9]+).*/\1/'); [ "$p" -gt "$peak" ] && peak=$p
  done
  zc=$(median "${zcs[@]}"); zt=$(median "${zts[@]}"); oa=$(median "${oas[@]}"); ot=$(median "${ots[@]}")
  rm -f "$work/7z.zip"
  sc=$(cd "$work" && secs 7z a -tzip -mx=5 -mmt=2 "${sz_args[@]}" 7z.zip corpus)
  st=$(secs 7z t "${sz_args[@]}" "$work/7z.zip")
  osize=$(stat -c %s "$work/ours.zip"); isize=$(stat -c %s "$work/info.zip"); ssize=$(stat -c %s "$work/7z.zip")
  echo "== level 5, $label"
  printf '  %-22s create %6.2f s  test %5.2f s  size %11d\n' "Info-ZIP zip/unzip" "$zc" "$zt" "$isize"
  printf '  %-22s create %6.2f s  test %5.2f s  size %11d\n' "7-Zip (2 threads)" "$sc" "$st" "$ssize"
  printf '  %-22s create %6.2f s  test %5.2f s  size %11d  peak memory %d MB\n' "Quarvo" "$oa" "$ot" "$osize" $((peak / 1024))
  echo "  Info-ZIP / Quarvo (create+test): $(ratio "$zc + $zt" "$oa + $ot")x   7-Zip / Quarvo: $(ratio "$sc + $st" "$oa + $ot")x   size Quarvo / Info-ZIP: $(ratio "$osize * 100" "$isize")%"
  [ -z "$pw" ] && echo "  Quarvo (create+test) / (libdeflate ceiling + Quarvo test): $(ratio "$oa + $ot" "$ceiling + $ot")"
done

# An update after 2 % of the files changed, against a full backup without password.
field() { echo "$1" | sed -E "s/.*$2 ([0-9.]+).*/\\1/"; }
fas=(); fts=(); uas=(); uts=()
for ((r = 0; r < runs; r++)); do
  full=$(run_ours --level 5)
  find "$corpus" -type f | sort | awk 'NR % 50 == 0' | while read -r f; do
    echo "// geändert" >> "$f"; touch -d "2024-06-0$((r + 1)) 12:00:00" "$f"
  done
  upd=$("$ours" "$corpus" "$work/ours.zip" --temp "$work" --level 5 --update)
  fas+=("$(field "$full" add)"); fts+=("$(field "$full" test)"); uas+=("$(field "$upd" add)"); uts+=("$(field "$upd" test)")
done
fa=$(median "${fas[@]}"); ft=$(median "${fts[@]}"); ua=$(median "${uas[@]}"); ut=$(median "${uts[@]}")
echo "== update after 2 % changed: add $ua s + test $ut s; full backup: add $fa s + test $ft s"
echo "  update / full: add only $(ratio "$ua" "$fa"), with test $(ratio "$ua + $ut" "$fa + $ft")"
rm -f "$work/corpus.done"  # the update run changed the corpus; it is built afresh next time
