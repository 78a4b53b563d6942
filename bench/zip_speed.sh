#!/usr/bin/env bash
# Compares the zip component with Info-ZIP and 7-Zip on a realistic backup corpus built deterministically from files
# every Debian machine has: headers, documentation, man pages (gzip-compressed), icons (PNG, SVG), shared libraries
# and one 100 MB text file, all with a fixed time. Prints each tool's times, the archive sizes, our peak memory and
# the ratios, and how close we come to the ceiling of libdeflate on two cores (read and compress, nothing written).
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
echo "corpus: $(du -sm "$corpus" | cut -f1) MB, $(find "$corpus" -type f | wc -l) files"
ceiling=$("$ceiling_tool" "$corpus" --level 5 --threads 2 | sed -E 's/ceiling ([0-9.]+).*/\1/')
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
  rm -f "$work/info.zip" "$work/7z.zip"
  zc=$(cd "$work" && secs zip "${zip_args[@]}" info.zip corpus)
  zt=$(secs unzip "${unzip_args[@]}" "$work/info.zip")
  sc=$(cd "$work" && secs 7z a -tzip -mx=5 -mmt=2 "${sz_args[@]}" 7z.zip corpus)
  st=$(secs 7z t "${sz_args[@]}" "$work/7z.zip")
  line=$(run_ours "${ours_args[@]}")
  oa=$(echo "$line" | sed -E 's/.*add ([0-9.]+).*/\1/'); ot=$(echo "$line" | sed -E 's/.*test ([0-9.]+).*/\1/')
  peak=$(echo "$line" | sed -E 's/.*peak ([0-9]+).*/\1/')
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
full=$(run_ours --level 5)
find "$corpus" -type f | sort | awk 'NR % 50 == 0' | while read -r f; do echo "// geändert" >> "$f"; touch -d '2024-06-01 12:00:00' "$f"; done
upd=$("$ours" "$corpus" "$work/ours.zip" --temp "$work" --level 5 --update)
fa=$(field "$full" add); ft=$(field "$full" test); ua=$(field "$upd" add); ut=$(field "$upd" test)
echo "== update after 2 % changed: add $ua s + test $ut s; full backup: add $fa s + test $ft s"
echo "  update / full: add only $(ratio "$ua" "$fa"), with test $(ratio "$ua + $ut" "$fa + $ft")"
rm -f "$work/corpus.done"  # the update run changed the corpus; it is built afresh next time
