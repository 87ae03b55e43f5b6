#!/usr/bin/env bash
# Configures and builds one configuration.
#   scripts/build.sh normal   -> build/normal
#   scripts/build.sh sanitize -> build/sanitize (AddressSanitizer + UndefinedBehaviorSanitizer)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-normal}
case "$kind" in
  normal)   extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) extra=(-DCMAKE_BUILD_TYPE=Debug -DBRISVANE_SANITIZE=ON) ;;
  *) echo "unknown configuration: $kind" >&2; exit 2 ;;
esac
cmake -S "$top" -B "$top/build/$kind" -G Ninja "${extra[@]}"
cmake --build "$top/build/$kind" -j "$(nproc)"
