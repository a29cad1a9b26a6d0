#!/usr/bin/env bash
# The job panel as a person meets it, on the X server of the shared runner
# (tools/run-on-x-server.sh) with the simulated scanner holding three
# sheets: job 3 is changed to JPEG in the panel and run with the Scan
# button, and three JPEG files named after the job land in its save
# folder. Before that its three dialog buttons each open their dialog,
# and closing it unchanged leaves the settings files as they were; with
# the settings lock held elsewhere, an edit of the scan settings is said
# not stored, kept, named at the exit and stored once the lock is free.
# The panel's photograph is compared, tolerantly, with the reference
# rendering the suite draws offscreen.
#
#   panel_window_test.sh <build bin folder>
# Exit status 77 (skipped) only when a tool is missing.
set -uo pipefail
bin=$1
for tool in convert compare identify; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
[ -n "${DISPLAY:-}" ] || { echo "skipped: no X server"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/rk5panel-window.XXXXXX")
shots=${RK5_WINDOW_SHOTS:-$work/shots}
mkdir -p "$shots"
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  wait 2>/dev/null
  [ -n "${RK5_KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

settings="$work/config/Tavrel/Lumidesk W RD-K47"
mkdir -p "$settings" "$work/docs" "$work/tmp" "$work/tmp-ref" "$work/sheets"
mkdir -m 700 "$work/run" "$work/run-ref"
export XDG_CONFIG_HOME=$work/config XDG_DOCUMENTS_DIR=$work/docs XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp
export XDG_STATE_HOME=$work/state  # the error log and the runs' folders
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
unset DBUS_SESSION_BUS_ADDRESS
# The simulator's socket, job 3 selected, the window expanded.
printf '[Device]\r\nSimulatorSocket=t.sock\r\n[StandardCheck]\r\nSetTabNumber=2\r\n[WindowInfo]\r\nWindowMode=1\r\n' \
  > "$settings/Rk5Assistant.ini"

# Three A4 sheets lying sideways (job 3 scans A4 landscape in colour).
for i in 0 1 2; do
  convert -size 1240x1754 xc:white -fill "rgb($((60 * i)),90,160)" -draw "rectangle 120,200 1100,$((400 + 200 * i))" \
    -rotate -90 "$work/sheets/s$i.png" || fail "no sheet"
done
"$bin/rk5scannersim" --socket t.sock --keep-parent --sheets "$work"/sheets/s{0,1,2}.png &
sim_pid=$!
for _ in $(seq 1 100); do
  [ -S "$work/run/lumidesk/t.sock" ] && break
  sleep 0.2
done
[ -S "$work/run/lumidesk/t.sock" ] || fail "the simulator did not start"

# The reference first (offscreen, a scanner of its own, the same settings).
TMPDIR=$work/tmp-ref XDG_RUNTIME_DIR=$work/run-ref timeout 120 \
  "$bin/rk5jobpanel_driver" reference "$shots/panel-reference.png" 2>"$work/ref.log" \
  || fail "no reference rendering: $(tail -5 "$work/ref.log")"
timeout 120 "$bin/rk5jobpanel_driver" dialogs || fail "a dialog of the panel failed"
# Kept as the run below expects them: the locked check ends the program.
cp -r "$settings" "$work/settings-kept"
timeout 120 "$bin/rk5jobpanel_driver" locked "$shots" || fail "an edit under a held settings lock was lost"
rm -rf "$settings" && mv "$work/settings-kept" "$settings"
timeout 420 "$bin/rk5jobpanel_driver" drive "$shots/panel.png" || fail "the run through the panel failed"
ls "$work/docs"

# At most 4 % of the pixels may differ beyond a 20 % fuzz.
size=$(identify -format '%wx%h' "$shots/panel-reference.png")
shot=$(identify -format '%wx%h' "$shots/panel.png")
[ "$size" = "$shot" ] || fail "the panel is $shot, its reference $size"
differ=$(compare -metric AE -fuzz 20% "$shots/panel-reference.png" "$shots/panel.png" "$shots/panel-diff.png" 2>&1 >/dev/null)
total=$(identify -format '%[fx:w*h]' "$shots/panel-reference.png")
echo "panel: $differ of $total pixels differ"
awk -v d="${differ%% *}" -v t="$total" 'BEGIN { exit !(d <= t * 0.04) }' || fail "the panel differs from its reference"
echo "PASS"
