#!/usr/bin/env bash
# run-fuzz.sh FUZZER SEED_FOLDER SECONDS: runs the fuzzer for SECONDS over a scratch copy of
# its seeds (the committed seeds stay untouched); a finding is kept in the scratch folder
# and printed.
set -u
fuzzer=$1 seeds=$2 seconds=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/zvfuzz.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
[ -d "$seeds" ] && cp -r "$seeds"/. "$work/corpus"/ 2>/dev/null
export QT_QPA_PLATFORM=offscreen
# Within 512 MB: AddressSanitizer holds freed memory back (its quarantine, 256 MB by default) to
# catch a use after free, and with the fuzzer's own memory that alone came near the limit while
# the seeds were read. 32 MB still keeps the memory of many small inputs back, and leaves room
# for an input of tens of megabytes, which the fuzzer holds twice. Options given in ASAN_OPTIONS
# come after these and win.
export ASAN_OPTIONS="quarantine_size_mb=32${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=512 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" 2>&1 | tail -25
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  for f in "$work/artifacts"/*; do [ -f "$f" ] && { echo "finding: $f"; od -A x -t x1z "$f" | head -20; }; done
fi
exit "$status"
