#!/usr/bin/env bash
# Installs what is needed, builds the normal and the sanitizer configuration
# and runs every test of both (GUI tests need a display: all run under xvfb-run);
# then builds everything once more with clang and once in Release (compiled
# only: a warning fails either) and runs the clang fuzz targets for a bounded
# time. Fails when any step fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${BRISVANE_SKIP_DEPS:-0}" != 1 ]; then
  "$top/scripts/install-deps.sh"
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for kind in normal sanitize; do
  "$top/scripts/build.sh" "$kind"
  echo "=== tests: $kind ==="
  (cd "$top/build/$kind" && xvfb-run -a ctest --output-on-failure -j "$(nproc)") || status=1
done
"$top/scripts/build.sh" clang
"$top/scripts/build.sh" release
echo "=== fuzz: clang ==="
"$top/scripts/fuzz.sh" || status=1
exit $status
