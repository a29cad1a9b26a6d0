#!/usr/bin/env bash
# The resident program as a person meets it, under a real X server (xvfb-run)
# with the simulated scanner: started before any notification area exists it
# works, and its icon appears once a host (trayer) starts; the icon follows
# the scanner (usable, unusable within a few status ticks of the simulator's
# end); the scanner's button shows the window, then runs the selected job,
# whose progress window shows the sheets and whose searchable PDF lands in the
# save folder; a second start ends at once. The main window, the about box
# and the progress window are photographed and compared, tolerantly, with
# the reference renderings the suite draws offscreen.
#
#   window_test.sh <build bin folder>
# Exit status 77 (skipped) only when the X tools are missing.
set -uo pipefail
bin=$1
for tool in xvfb-run trayer xdotool xwininfo import compare convert pdfinfo pdftotext; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
if [ "${RK5_WINDOW_TEST_INNER:-}" != 1 ]; then
  export RK5_WINDOW_TEST_INNER=1
  exec timeout 1500 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/rk5ui-window.XXXXXX")
shots=${RK5_WINDOW_SHOTS:-$work/shots}
mkdir -p "$shots"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${RK5_KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
# photo <window id> <file>: never without an id (import would wait for a click).
photo() { [ -n "$1" ] && timeout 20 import -window "$1" "$2" 2>/dev/null; }
fail() {
  echo "FAIL: $*" >&2
  photo root "$shots/failure.png" && echo "screen at failure: $shots/failure.png" >&2
  exit 1
}
# until <seconds> <command...>: polls every 0.2 s.
until_ok() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  while [ $SECONDS -lt $end ]; do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}

settings="$work/config/Tavrel/Lumidesk W RD-K47"
mkdir -p "$settings" "$work/docs" "$work/tmp" "$work/sheets"
mkdir -m 700 "$work/run"
export XDG_CONFIG_HOME=$work/config XDG_DOCUMENTS_DIR=$work/docs XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp
export XDG_STATE_HOME=$work/state
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
unset DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM
# The simulator's socket, job 4 (the searchable PDF of A4 sheets) and a
# window position saved on a monitor that is gone.
printf '[Device]\r\nSimulatorSocket=t.sock\r\n[StandardCheck]\r\nSetTabNumber=4\r\n' > "$settings/Rk5Assistant.ini"
printf '[WindowInfo]\r\nWindowRectLeft=5000\r\nWindowRectTop=-3000\r\n' >> "$settings/Rk5Assistant.ini"

sim() { "$bin/rk5scannersim" --socket t.sock "$@"; }
press() { sim --control button >/dev/null; }
main_window() { named '^Lumidesk W Assistant$'; }
tray_icon() {
  local panel
  panel=$(xdotool search --name '^panel$' | head -1) || return 1
  [ -n "$panel" ] || return 1
  xwininfo -tree -id "$panel" | awk '/"rk5assistant": \("rk5assistant"/ {print $1; exit}'
}
has_icon() { [ -n "$(tray_icon)" ]; }
# The visible window whose name matches; shown <pattern>, gone <pattern>.
named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
shown() { [ -n "$(named "$1")" ]; }
gone() { [ -z "$(named "$1")" ]; }
# "blue" for the usable icon, "grey" for the unusable one.
icon_colour() {
  local id
  id=$(tray_icon)
  [ -n "$id" ] || return 1
  photo "$id" "$work/icon.png" || return 1
  convert "$work/icon.png" -alpha off -fuzz 25% -fill none +opaque 'rgb(30,100,200)' \
    -format '%[fx:mean>0.02 ? 1 : 0]' info: 2>/dev/null | grep -q 1 && echo blue || echo grey
}
icon_is() { [ "$(icon_colour)" = "$1" ]; }
# compare_shot <name> <window id or photograph>: the window's photograph
# against the reference; at most 4 % of the pixels may differ beyond a 20 % fuzz.
# A window is photographed again for up to 10 s: on a busy machine it may
# not have painted everything yet.
compare_shot() {
  local name=$1 id=$2
  local ref="$shots/$name-reference.png"
  local size shot differ total tries=1
  [ -f "$id" ] || tries=20
  size=$(identify -format '%wx%h' "$ref")
  total=$(identify -format '%[fx:w*h]' "$ref")
  for _ in $(seq 1 $tries); do
    if [ -f "$id" ]; then cp "$id" "$shots/$name.png"
    else photo "$id" "$shots/$name.png" || fail "no photograph of $name"; fi
    shot=$(identify -format '%wx%h' "$shots/$name.png")
    [ "$size" = "$shot" ] || fail "$name is $shot, its reference $size"
    differ=$(compare -metric AE -fuzz 20% "$ref" "$shots/$name.png" "$shots/$name-diff.png" 2>&1 >/dev/null)
    if awk -v d="${differ%% *}" -v t="$total" 'BEGIN { exit !(d <= t * 0.04) }'; then
      echo "$name: $differ of $total pixels differ"
      return 0
    fi
    sleep 0.5
  done
  echo "$name: $differ of $total pixels differ"
  fail "$name differs from its reference"
}

# Sheets to scan: A4 pages lying sideways (job 4's paper is A4 landscape).
font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
lines=('本日の会議は午後三時から始まります。' '新しい電話番号をお知らせします。' '請求書の金額をご確認ください。')
for i in 0 1 2; do
  convert -size 1240x1754 xc:white -units PixelsPerInch -density 150 -fill black -font "$font" \
    -pointsize 24 -annotate +120+240 "${lines[$i]}" -rotate -90 -type Grayscale "$work/sheets/s$i.png"
done

# 0. The settings folder cannot be made (a file stands in its way): the
#    program says so in a box and in its error log, and ends.
mkdir -p "$work/blocked"
: >"$work/blocked/Tavrel"
log="$XDG_STATE_HOME/lumidesk/rk5assistant.log"
XDG_CONFIG_HOME=$work/blocked "$bin/rk5assistant" >/dev/null 2>&1 &
blocked=$!
until_ok 120 shown '^Lumidesk W Assistant$' || fail "no message about the settings folder"
photo=$(named '^Lumidesk W Assistant$')
xdotool windowfocus --sync "$photo" key Return
until_ok 20 bash -c "! kill -0 $blocked 2>/dev/null" || fail "the program did not end after its message"
wait "$blocked"
rc=$?
[ $rc = 1 ] || fail "the program ended with $rc after the settings folder failed"
grep -a -q "CreateFolderPath() fail. $work/blocked" "$log" || fail "no line in the error log $log"
echo "an unusable settings folder: message, error log line, end (status 1)"

# 1. No notification area yet: the program starts and works.
sim --keep-parent &
pids+=($!)
until_ok 20 test -S "$work/run/lumidesk/t.sock" || fail "the simulator did not start"
"$bin/rk5assistant" >"$work/program.log" 2>&1 &
program=$!
pids+=($program)
shown=0
for _ in $(seq 1 60); do
  press
  if until_ok 2 shown '^Lumidesk W Assistant$'; then shown=1; break; fi
  kill -0 "$program" 2>/dev/null || fail "the program ended: $(cat "$work/program.log")"
done
[ $shown = 1 ] || fail "the scanner's button did not show the window"
echo "the scanner's button showed the window without a notification area"
eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1024 ] && [ $((Y + HEIGHT)) -le 768 ] ||
  fail "the main window lies at $X,$Y ($WIDTH x $HEIGHT), outside the screen"
echo "the window saved at 5000,-3000 came back inside the screen at $X,$Y"
has_icon && fail "an icon without a notification area"

# 2. A notification area starts: the icon appears, usable.
trayer --edge bottom --align left --widthtype pixel --width 120 --heighttype pixel --height 24 &
pids+=($!)
until_ok 20 has_icon || fail "the icon did not appear once the notification area started"
until_ok 10 icon_is blue || fail "the icon does not show the scanner usable"
echo "the icon appeared in the new notification area, usable"

# 3. A second start ends at once.
start=$SECONDS
timeout 20 "$bin/rk5assistant" >/dev/null 2>&1
rc=$?
[ $rc = 0 ] || fail "the second start ended with $rc"
[ $((SECONDS - start)) -le 10 ] || fail "the second start took $((SECONDS - start)) s"
echo "a second start ended at once"

# 4. The reference renderings (offscreen, on the same settings, with a
#    scanner of their own) and the main window.
mkdir -p "$work/tmp-ref" "$work/ref"
mkdir -m 700 "$work/run-ref"
TMPDIR=$work/tmp-ref XDG_RUNTIME_DIR=$work/run-ref "$bin/rk5ui_reference_shots" "$work/ref" 2>"$work/ref.log" \
  || fail "no reference renderings: $(tail -5 "$work/ref.log")"
for name in main about progress; do cp "$work/ref/$name.png" "$shots/$name-reference.png"; done
compare_shot main "$(main_window)"

# 5. The about box from the icon's menu, with the scanner's information.
icon=$(tray_icon)
xdotool mousemove --window "$icon" 10 10 click 3
sleep 1
xdotool key Down Down Down Return
until_ok 20 shown '^バージョン情報$' || fail "no about box"
sleep 0.5
about=$(named '^バージョン情報$')
compare_shot about "$about"
xdotool windowfocus --sync "$about" key Return
until_ok 10 gone '^バージョン情報$' || fail "the about box stays"

# 6. The scanner goes away: the icon shows it unusable within a few ticks.
sim --control log >/dev/null
kill "${pids[0]}"
wait "${pids[0]}" 2>/dev/null
start=$(date +%s%N)
until_ok 10 icon_is grey || fail "the icon still shows the scanner usable"
elapsed=$((($(date +%s%N) - start) / 1000000))
echo "unusable after $elapsed ms"
[ "$elapsed" -le 3000 ] || fail "the icon took $elapsed ms to show the scanner unusable"

# 7. The scanner comes back with three sheets; its button runs job 4.
sim --keep-parent --sheets "$work"/sheets/s{0,1,2}.png &
pids+=($!)
until_ok 20 icon_is blue || fail "the icon does not show the scanner usable again"
press
# Job 4 finds the paper's edges: its warning is confirmed first.
end=$((SECONDS + 60))
until shown '^スキャン' || [ $SECONDS -ge $end ]; do
  if shown '^エッジ検出の仕様$'; then
    xdotool windowfocus --sync "$(named '^エッジ検出の仕様$')" key Return
    warned=1
  fi
  sleep 0.2
done
[ -n "${warned:-}" ] || fail "no edge-detection warning before the scan"
shown '^スキャン' || fail "no progress window"
echo "the scanner's button started the job"
# The job's profile does not keep its progress window open after the run:
# the last photograph taken while it is shown is compared.
end=$((SECONDS + 1200))
while shown '^スキャン' && [ $SECONDS -lt $end ]; do
  id=$(named '^スキャン')
  photo "$id" "$work/progress-now.png" && [ -n "$(named '^スキャン')" ] &&
    cp "$work/progress-now.png" "$work/progress-last.png"
  sleep 0.3
done
gone '^スキャン' || fail "the run did not end"
[ -f "$work/progress-last.png" ] || fail "no photograph of the progress window"
compare_shot progress "$work/progress-last.png"
pdfs=("$work"/docs/*.pdf)
[ -f "${pdfs[0]}" ] || fail "no PDF in the save folder: $(ls -R "$work/docs")"
pages=$(pdfinfo "${pdfs[0]}" | awk '/^Pages:/ {print $2}')
[ "$pages" = 3 ] || fail "the PDF has $pages pages"
text=$(pdftotext -enc UTF-8 "${pdfs[0]}" - | tr -d ' \n')
for line in "${lines[@]}"; do
  [[ "$text" == *"$line"* ]] || fail "the PDF's text lacks \"$line\""
done
echo "the searchable PDF of three pages is in the save folder"
kill -0 "$program" 2>/dev/null || fail "the program ended"
echo "PASS"
