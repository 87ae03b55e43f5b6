#!/usr/bin/env bash
# Installs what is needed, builds Brisvane and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${BRISVANE_SKIP_DEPS:-0}" != 1 ]; then
  "$top/scripts/install-deps.sh"
fi
"$top/scripts/build.sh" normal
program="$top/build/normal/ui/brisvane"
if [ ! -x "$program" ]; then
  echo "Built the libraries and tests. The Brisvane program itself is not there yet."
  exit 0
fi
exec "$program" "$@"
