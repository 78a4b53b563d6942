#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for a set time each and merges what is new into the kept corpus.
# Usage: fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]     (default 600 seconds, all targets)
# A finding stops that target and leaves crash-*/timeout-*/oom-* in build/fuzz/findings/TARGET.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings_file stored_password ftp_listing ftp_replies registry_file)
[ -x build/fuzz/fuzz_settings_file ] || fuzz/build.sh
status=0
for target in "${targets[@]}"; do
  scratch=build/fuzz/new/$target findings=build/fuzz/findings/$target
  rm -rf "$scratch"
  mkdir -p "$scratch" "$findings"
  echo "== $target: $seconds s"
  if ! (cd "$findings" && ASAN_OPTIONS=detect_leaks=1 QT_QPA_PLATFORM=offscreen \
        "../../fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 "../../new/$target" "../../../../fuzz/corpus/$target" 2>&1 | tail -15); then
    status=1
  fi
  # Keep only inputs that add coverage to the kept corpus.
  "build/fuzz/fuzz_$target" -merge=1 "fuzz/corpus/$target" "$scratch" 2>&1 | grep -E 'MERGE-OUTER: [0-9]+ new files' || true
done
exit $status
