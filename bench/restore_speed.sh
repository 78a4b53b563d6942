#!/usr/bin/env bash
# Restore against Info-ZIP: the whole encrypted level-5 archive of the benchmark corpus (bench/zip_speed.sh builds it
# in WORK_FOLDER/corpus) restored by our restorer and extracted by `unzip -P`, in RUNS alternating pairs (default 3)
# with wall time and peak memory of each, and the time to read the archive's directory.
# Usage: bench/restore_speed.sh [WORK_FOLDER]   (needs: scripts/build release ZipSpeed RestoreSpeed, and the corpus)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build/release/bench
[ -x "$bin/ZipSpeed" ] && [ -x "$bin/RestoreSpeed" ] || { echo "build first: scripts/build release ZipSpeed RestoreSpeed" >&2; exit 2; }
work=${1:-/tmp/quarvo-zip-speed}
corpus=$work/corpus
[ -d "$corpus" ] || { echo "no corpus in $corpus: run bench/zip_speed.sh $work first" >&2; exit 2; }
password=Bench-Kennwort1
archive=$work/restore.zip
[ -f "$archive" ] || "$bin/ZipSpeed" "$corpus" "$archive" --temp "$work" --level 5 --password "$password" >/dev/null
echo "archive: $(stat -c %s "$archive") bytes"
"$bin/RestoreSpeed" "$archive"
timed() { /usr/bin/time -f "$1: %e s, %M KB peak" sh -c "$2"; }
for _ in $(seq "${RUNS:-3}"); do
  timed ours "rm -rf '$work/ours' && exec '$bin/RestoreSpeed' '$archive' '$work/ours' --password '$password' >/dev/null"
  timed unzip "rm -rf '$work/unzip' && exec unzip -qq -P '$password' '$archive' -d '$work/unzip'"
done
# Both give back the same bytes.
diff -r "$work/ours$corpus" "$work/unzip/${corpus#/}" >/dev/null && echo "same content as unzip"
