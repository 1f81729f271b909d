#!/bin/sh
# One libFuzzer target for a bounded time from its seed corpus, its new
# inputs kept in the build folder; on a crash, the end of its report.
#
#   fuzz/run_target.sh <seconds> <build folder> <target program>
set -u
seconds="$1"
out="$2"
target="$3"
name="${target##*/fuzz_}"
work="$out/corpus-$name"
log="$out/fuzz-$name.txt"
mkdir -p "$work"
echo "Fuzzing $name for $seconds s"
if ! "$target" -max_total_time="$seconds" -max_len=4096 -detect_leaks=0 \
    -artifact_prefix="$out/" "$work" "fuzz/corpus/$name" >"$log" 2>&1; then
  echo "fuzz_$name failed:"
  tail -n 60 "$log"
  exit 1
fi
