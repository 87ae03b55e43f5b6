#!/bin/sh
# Runs a command on a display of its own: a fresh Xvfb (1280x1024x24) that the
# server itself numbers (-displayfd), so GUI tests that simulate input never
# share a pointer or a keyboard focus with another test running at the same
# time. The server goes when the command ends. Key autorepeat is off (-r): a
# simulated key is pressed and let go by two requests, and on a busy machine
# the test may be held up between them for longer than the repeat delay, so
# the server would type the key again on its own.
dir=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -r 3>"$dir/display" 2>"$dir/server.log" &
server=$!
# The server writes its number once it accepts clients.
while [ ! -s "$dir/display" ]; do
  if ! kill -0 "$server" 2>/dev/null; then
    cat "$dir/server.log" >&2
    rm -rf "$dir"
    exit 1
  fi
  sleep 0.05
done
DISPLAY=:$(head -n1 "$dir/display")
export DISPLAY
export GDK_BACKEND=x11 GTK_THEME=Adwaita NO_AT_BRIDGE=1
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit $status
