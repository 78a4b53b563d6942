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
/usr/bin/python3 - "$corpus" "$size_mb" <<'PY'
import os, random, sys, zlib
root, size_mb = sys.argv[1], int(sys.argv[2])
rnd = random.Random(42)
words = [''.join(rnd.choice('abcdefghijklmnopqrstuvwxyzäöü') for _ in range(rnd.randint(2, 12))) for _ in range(5000)]
def text(n):
    out, total = [], 0
    while total < n:
        line = ' '.join(rnd.choice(words) for _ in range(rnd.randint(4, 16))) + '\n'
        out.append(line); total += len(line)
    return ''.join(out).encode('utf-8')[:n]
budget = size_mb * 1024 * 1024
small = budget * 60 // 100          # many small text files
large = budget * 25 // 100          # a few large files
packed = budget - small - large     # already compressed data
written, i = 0, 0
while written < small:
    d = os.path.join(root, 'Dokumente', 'Ordner%03d' % (i // 150), 'Unter%d' % (i % 3))
    os.makedirs(d, exist_ok=True)
    n = int(rnd.lognormvariate(8.3, 1.0)) + 1
    with open(os.path.join(d, 'Datei%05d.txt' % i), 'wb') as f:
        f.write(text(n))
    written += n; i += 1
os.makedirs(os.path.join(root, 'Gross'), exist_ok=True)
for k in range(4):
    with open(os.path.join(root, 'Gross', 'Protokoll%d.log' % k), 'wb') as f:
        chunk = text(1 << 20)
        for _ in range(large // 4 // len(chunk)):
            f.write(chunk)
os.makedirs(os.path.join(root, 'Archiv'), exist_ok=True)
k, done = 0, 0
while done < packed:
    n = min(8 << 20, packed - done)
    with open(os.path.join(root, 'Archiv', 'Paket%03d.gz' % k), 'wb') as f:
        f.write(zlib.compress(os.urandom(n // 2) + text(n // 2), 9))
    done += n; k += 1
print('%d Dateien' % (i + 4 + k))
PY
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
