#!/bin/sh
# A search on a quiet and on a busy desktop: the real program on a display
# of its own (a fresh Xvfb, with openbox and trayer), its index of 3000
# generated files built by the program itself, each search timed from its
# last key (Return) to its first row on the screen; then the same with one
# busy loop per core. Prints every time, the medians and their ratio, and
# fails when the busy desktop costs more than twice the quiet time.
#
#   bench/search_latency.sh [BUILD_DIR]      (default build/normal)
#
# BRISVANE_LATENCY_FILES sets the number of files; BRISVANE_LATENCY_SAME_SESSION
# puts the busy loops in the program's own session (see bench/README.md).
# The workers' real scheduling is measured: BRISVANE_WORKER_PRIORITY, which
# the tests set, is cleared.
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/normal}
unset BRISVANE_WORKER_PRIORITY
exec "$here/scripts/with_display.sh" "$build/tests/search_latency_bench"
