#!/usr/bin/env bash
# What AES-256 costs: a full level-5 backup with test of the benchmark corpus (bench/make_corpus.py) by the console
# program, with an AES-256 password against none, in RUNS alternating pairs (default 3) with wall and processor time.
# Not part of the test suite.
#
#   bench/aes_cost.sh [WORK_FOLDER] [SIZE_MB]   (default /tmp/quarvo-aes-cost, 600; the corpus is kept there)
#
# Goal: with AES at most 1.15 × the time without a password.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${QUARVO_CLI:-$PWD/build/release/src/app/quarvo-backup-cli}
[ -x "$cli" ] || scripts/build release quarvo-backup-cli
work=${1:-/tmp/quarvo-aes-cost}
size_mb=${2:-600}
corpus=$work/Korpus
mkdir -p "$work/Ziel-ohne" "$work/Ziel-aes" "$work/Temp"
[ -d "$corpus" ] || /usr/bin/python3 bench/make_corpus.py "$corpus" "$size_mb"

set_lines() { # NAME DESTINATION [EXTRA]
  printf '[%s]\r\nSRCDIRS=%s/|\r\nDESTDIR=%s\r\nSubDirs=1\r\nCompression=2\r\nTest=1\r\nMAXCOUNT=1\r\nUseOldBackup=0\r\n%s' \
    "$1" "$corpus" "$2" "${3:-}"
}
{
  printf '[_$$Globalsection%%]\r\nTempDIR=%s\r\nLogDetail=1\r\n' "$work/Temp"
  set_lines Ohne "$work/Ziel-ohne"
  set_lines Aes "$work/Ziel-aes" $'ZipEncryption=1\r\n'
} > "$work/Backup.ini"
echo 'Bench-Kennwort1' | "$cli" --ini "$work/Backup.ini" password Aes >/dev/null

# One full backup of SET into an empty destination.
full() { echo "rm -f '$work'/Ziel-$2/*; exec '$cli' --ini '$work/Backup.ini' run $1 >/dev/null"; }
echo "Befehle (je ein volles Backup mit Test):"
echo "  sh -c \"$(full Aes aes)\""
echo "  sh -c \"$(full Ohne ohne)\""
for _ in $(seq "${RUNS:-3}"); do
  /usr/bin/time -f 'AES:  %e s Wand, %U s Benutzer, %S s System, %M KB' sh -c "$(full Aes aes)"
  /usr/bin/time -f 'ohne: %e s Wand, %U s Benutzer, %S s System, %M KB' sh -c "$(full Ohne ohne)"
done
