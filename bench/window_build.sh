#!/bin/sh
# A first build of TREE through the real program's window beside
# `bvbench index` of the same tree, in turns, ROUNDS times (default 3), on a
# display of its own (a fresh Xvfb with its screen-saver extension, openbox
# and trayer). Prints each pair's times and their ratio.
#
#   bench/window_build.sh TREE [ROUNDS] [BUILD_DIR]     (default build/normal)
#
# The workers' real scheduling is measured: BRISVANE_WORKER_PRIORITY, which
# the tests set, is cleared.
here=$(cd "$(dirname "$0")/.." && pwd)
[ -d "$1" ] || { echo "usage: $0 TREE [ROUNDS] [BUILD_DIR]" >&2; exit 2; }
BRISVANE_BUILD_TREE=$(cd "$1" && pwd)
export BRISVANE_BUILD_TREE
rounds=${2:-3}
build=${3:-$here/build/normal}
unset BRISVANE_WORKER_PRIORITY
exec "$here/scripts/with_display.sh" "$build/tests/window_build_bench" --gtest_repeat="$rounds"
