#!/usr/bin/env bash
# The main job through the resident scanner utility, as a person runs it:
# rk5assistant starts hidden, the simulated scanner's button shows its main
# window, a second press runs the selected job (4, "A4 テキスト付きPDF"), and
# the searchable PDF lands in the job's folder. Needs a display (DISPLAY, or
# run under xvfb-run) and xdotool.
#
#   demo_resident.sh <bin folder> <output folder> <sheet png>...
set -euo pipefail
bin=$1 out=$2
shift 2
export XDG_CONFIG_HOME="$out/config" XDG_DOCUMENTS_DIR="$out/docs" XDG_RUNTIME_DIR="$out/run"
rm -rf "$out/docs" "$out/config" "$out/run"
settings="$XDG_CONFIG_HOME/Tavrel/Lumidesk W RD-K47"
mkdir -p "$out/docs" "$settings"
mkdir -p -m 700 "$out/run"
# The simulator's socket, job 4 selected, the edge-detection explanation
# already read (nobody is there to confirm it).
printf '[Device]\r\nSimulatorSocket=demo.sock\r\n[StandardCheck]\r\nSetTabNumber=4\r\n[WarningMessage]\r\nEdgeSpecifications=1\r\n' \
  > "$settings/Rk5Assistant.ini"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
"$bin/rk5scannersim" --socket demo.sock --keep-parent --sheets "$@" &
pids+=($!)
sleep 1
"$bin/rk5assistant" &
program=$!
pids+=($program)
press() { "$bin/rk5scannersim" --socket demo.sock --control button >/dev/null; }
window() { xdotool search --onlyvisible --name '^Lumidesk W Assistant$' 2>/dev/null | head -1; }
# The first press the status timer sees shows the window.
for _ in $(seq 1 60); do
  press
  for _ in $(seq 1 10); do
    [ -n "$(window)" ] && break 2
    sleep 0.2
  done
  kill -0 "$program" 2>/dev/null || { echo "demo: rk5assistant ended" >&2; exit 1; }
done
[ -n "$(window)" ] || { echo "demo: the scanner's button did not show the main window" >&2; exit 1; }
echo "demo: the scanner's button showed the main window; pressed again, it runs job 4"
press
for _ in $(seq 1 600); do
  pdfs=("$out"/docs/*.pdf)
  [ -f "${pdfs[0]}" ] && break
  sleep 1
done
[ -f "${pdfs[0]}" ] || { echo "demo: the resident program saved no PDF" >&2; exit 1; }
sleep 1
pdfinfo "${pdfs[0]}" | grep -E '^(Pages|Page size)' || true
pdftotext -enc UTF-8 "${pdfs[0]}" - | grep -v '^\s*$' | head -5 || true
kill -0 "$program" 2>/dev/null || { echo "demo: rk5assistant ended during the job" >&2; exit 1; }
echo "demo: the resident program saved the run as ${pdfs[0]}"
