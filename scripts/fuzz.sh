#!/usr/bin/env bash
# Runs the fuzz targets of the clang build (scripts/build.sh clang) side by
# side, each for a bounded time, starting from its committed seeds.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   default: 45 seconds, every target
# A crash, a hang, a leak or a sanitizer report fails the run. The input that
# caused it is kept in build/clang/fuzz/findings/TARGET/ (crash-*, leak-*,
# timeout-*); mend the reader and add the input to fuzz/corpus/TARGET/, where
# every later run reads it first. What a run learns (inputs that reach new
# code) stays in build/clang/fuzz/findings/TARGET/corpus for the next run.
# The mutations start from a fixed seed (BRISVANE_FUZZ_SEED, default 1), so a
# run from the same seeds explores the same inputs on every machine: a finding
# is reproducible, and a clean checkout never fails on an input another run
# would not try. Set BRISVANE_FUZZ_SEED=0 for a fresh random seed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BRISVANE_FUZZ_BUILD:-$top/build/clang}
seconds=${1:-45}
seed=${BRISVANE_FUZZ_SEED:-1}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(index_file rtf_reader html_reader mp3_tags markup)
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

pids=()
for target in "${targets[@]}"; do
  program=$build/fuzz/${target}_fuzz
  if [ ! -x "$program" ]; then
    echo "no fuzz target $program: build it with scripts/build.sh clang" >&2
    exit 2
  fi
  out=$build/fuzz/findings/$target
  mkdir -p "$out/corpus"
  # The first folder takes what the run learns; the seeds are only read.
  "$program" -seed="$seed" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/" "$out/corpus" "$top/fuzz/corpus/$target" >"$out/log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log=$build/fuzz/findings/$target/log
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    echo "fuzz $target: ok, ${runs:-?} inputs, ${edges:-?} edges"
  else
    status=1
    echo "fuzz $target: FAILED (log: $log)"
    grep -v -e '^#[0-9]' -e '^INFO:' "$log" | tail -60
  fi
done
exit $status
