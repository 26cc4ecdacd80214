#!/usr/bin/env bash
# Builds the fuzz targets (clang, build-fuzz/) and runs each: first its seed corpus as a
# regression run, then fresh fuzzing for SECONDS (default 5).
#   bash scripts/fuzz.sh            # what the test command runs
#   bash scripts/fuzz.sh 600        # a long local run, every target
#   bash scripts/fuzz.sh 600 lrc    # one target
# New inputs go to build-fuzz/corpus/<target>/ (kept between runs, never into the tree); a
# failing input is written to build-fuzz/artifacts/ and stops the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
shift || true
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
[ -f build-fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build-fuzz/artifacts
# Leaks are looked for by the sanitizer leg; here one input's stray allocation would only hide
# the fault the fuzzer is after.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=0" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=($(ls fuzz/*/*_fuzz.cpp | xargs -n1 dirname | xargs -n1 basename))
for t in "${targets[@]}"; do
  bin=build-fuzz/fuzz/fuzz_$t
  mkdir -p "build-fuzz/corpus/$t"
  log=build-fuzz/fuzz-$t.log
  if ! "$bin" -runs=0 -artifact_prefix=build-fuzz/artifacts/$t- "fuzz/$t/corpus" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz $t: a seed input FAILED"
    exit 1
  fi
  echo "fuzz $t: seed corpus passes ($(ls "fuzz/$t/corpus" | wc -l) inputs)"
  if ! "$bin" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/$t- \
      "build-fuzz/corpus/$t" "fuzz/$t/corpus" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz $t: FAILED (input in build-fuzz/artifacts/)"
    exit 1
  fi
  echo "fuzz $t: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') runs in ${seconds}s, no fault"
done
