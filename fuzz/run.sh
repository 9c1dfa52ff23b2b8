#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 20), starting from the
# seed inputs in fuzz/corpus/. New inputs go to a scratch copy; a failing input is written to
# fuzz-build/ and the script fails. Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=fuzz-build

cmake -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DATT_FUZZ=ON -DBUILD_TESTING=OFF > /dev/null
cmake --build "$build" -j2 --target reader_fuzzer token_fuzzer formula_fuzzer composition_fuzzer \
  attcalc_fuzzer target_fuzzer

# The programs leave memory behind when they end on an error, by design; the fuzzers release it.
export ASAN_OPTIONS=detect_leaks=0
for target in reader token formula composition attcalc target; do
  scratch=$(mktemp -d)
  cp fuzz/corpus/$target/* "$scratch"/
  echo "== fuzzing $target for $seconds s"
  # Inputs up to 256 KiB, so that reading that grows too fast or too far shows; a run longer than
  # 10 s or above 2 GiB is a failure.
  (cd "$build" && "./fuzz/${target}_fuzzer" -max_total_time="$seconds" -close_fd_mask=3 \
     -max_len=262144 -timeout=10 -rss_limit_mb=2048 \
     -artifact_prefix="$PWD/${target}-" "$scratch" 2>&1 | grep -E '^Done|ERROR|SUMMARY|crash-|timeout-|oom-|Test unit' ) \
    || true
  rm -rf "$scratch"
  if ls "$build/${target}-"* > /dev/null 2>&1; then
    echo "fuzz/run.sh: $target found a failing input: $(ls "$build/${target}-"*)" >&2
    exit 1
  fi
done
