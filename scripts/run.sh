#!/usr/bin/env bash
# Installs what is needed, builds Brisvane and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${BRISVANE_SKIP_DEPS:-0}" != 1 ]; then
  "$top/scripts/install-deps.sh"
fi
"$top/scripts/build.sh" normal
# The build puts the program beside its language modules and skin.
program="$top/build/normal/ui/brisvane"
if [ ! -x "$program" ]; then
  echo "The build did not make $program." >&2
  exit 1
fi
exec "$program" "$@"
