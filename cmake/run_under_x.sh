#!/bin/sh
# Runs a window test program on an X server of its own (xvfb-run), so that
# its windows are real X windows; without xvfb-run the test is skipped
# (exit code 77).
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is missing: window test skipped"; exit 77; }
export QT_QPA_PLATFORM=xcb
# The X11 plugin's system libraries keep some memory to the end.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan_x11.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
