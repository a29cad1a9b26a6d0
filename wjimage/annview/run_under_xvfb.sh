#!/bin/sh
# Runs a window test on a private X server. Without xvfb-run the test is
# skipped (exit 77); the whole run is bounded in time.
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is not installed: window test skipped"; exit 77; }
QT_QPA_PLATFORM=xcb exec timeout 180 xvfb-run -a -s "-screen 0 1024x768x24" "$@"
