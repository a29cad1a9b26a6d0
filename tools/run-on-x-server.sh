#!/bin/sh
# Runs a window test program on a private X server of its own, 1280 x 1024
# or the size X_SCREEN_SIZE gives (such as 1024x768). Without xvfb-run the
# test is skipped (exit code 77). Leaks inside the desktop libraries that a
# real X session loads are not reported.
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is not installed: window test skipped"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
LSAN_OPTIONS="suppressions=$here/lsan-x-server.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS
exec xvfb-run -a -s "-screen 0 ${X_SCREEN_SIZE:-1280x1024}x24 -nolisten tcp" env QT_QPA_PLATFORM=xcb "$@"
