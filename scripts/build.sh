#!/usr/bin/env bash
# Configures and builds one configuration.
#   scripts/build.sh normal   -> build/normal
#   scripts/build.sh sanitize -> build/sanitize (AddressSanitizer + UndefinedBehaviorSanitizer)
#   scripts/build.sh clang    -> build/clang (clang, the sanitizers and the fuzz
#                                targets; a warning fails the build)
#   scripts/build.sh release  -> build/release (gcc, fully optimised: its
#                                warnings differ; a warning fails the build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-normal}
case "$kind" in
  normal)   extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) extra=(-DCMAKE_BUILD_TYPE=Debug -DBRISVANE_SANITIZE=ON) ;;
  # Its tests are listed when ctest runs them, not at build time: CI only
  # compiles this configuration.
  clang)    extra=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                   -DBRISVANE_SANITIZE=ON -DBRISVANE_FUZZ=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
                   -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST) ;;
  # Compiled only, like clang: the optimiser's analysis finds warnings the
  # other configurations never show.
  release)  extra=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
                   -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST) ;;
  *) echo "unknown configuration: $kind" >&2; exit 2 ;;
esac
# A compiler cache, where the machine has one, makes rebuilds of other
# checkouts cheap; CI has none and builds plainly.
if command -v ccache >/dev/null 2>&1; then
  extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$top" -B "$top/build/$kind" -G Ninja "${extra[@]}"
cmake --build "$top/build/$kind" -j "$(nproc)"
