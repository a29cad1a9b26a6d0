#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the
# main job as far as the system goes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTYR_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
out=${DEMO_OUT:-$PWD/demo-out}
mkdir -p "$out"
# A sheet to feed through the job: an A4 page at 150 dpi with printed text.
font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
convert -size 1240x1754 xc:white -units PixelsPerInch -density 150 -fill black -font "$font" \
  -pointsize 28 -annotate +120+200 'Lumidesk W RD-K47 文書スキャン' \
  -pointsize 18 -annotate +120+300 '日本語の印刷文書を読み取り、検索できる PDF に保存します。' \
  -pointsize 18 -annotate +120+350 'Scanned sheets become image files and PDF documents.' \
  -stroke black -strokewidth 3 -draw 'line 120,420 1120,420' \
  -quality 90 "$out/sheet.jpg"
build/release/bin/lumidesk-demo "$out" "$out/sheet.jpg"
pdfinfo "$out/page.pdf" | grep -E '^(Pages|Page size|Producer)' || true
# The text layer the conversion driver wrote under the page image.
pdftotext -enc UTF-8 "$out/page.pdf" - | head -5 || true
tiffinfo "$out/page.tif" 2>/dev/null | grep -E 'Compression|Image Width' | head -2 || true

# The scanner utility's main job on the simulated scanner: three printed
# sheets fed to rk5scannersim, scanned by the headless utility with the preset
# "A4 テキスト付きPDF" (job 4), saved as one searchable PDF in the job's folder.
# The job's paper is "A4ヨコ": the sheets go in sideways and the automatic
# rotation turns each page upright.
export XDG_CONFIG_HOME="$out/config" XDG_DOCUMENTS_DIR="$out/docs" XDG_RUNTIME_DIR="$out/run"
rm -rf "$out/docs" "$out/config" "$out/run"
mkdir -p "$out/docs" "$XDG_CONFIG_HOME/Tavrel/Lumidesk W RD-K47"
mkdir -p -m 700 "$out/run"
printf '[Device]\r\nSimulatorSocket=demo.sock\r\n' > "$XDG_CONFIG_HOME/Tavrel/Lumidesk W RD-K47/Rk5Assistant.ini"
lines=('本日の会議は午後三時から始まります。' '新しい電話番号をお知らせします。' '請求書の金額をご確認ください。')
for i in 0 1 2; do
  convert -size 1240x1754 xc:white -units PixelsPerInch -density 150 -fill black -font "$font" \
    -pointsize 24 -annotate +120+240 "${lines[$i]}" -rotate -90 -type Grayscale "$out/sheet$i.png"
done
build/release/bin/rk5scannersim --socket demo.sock --keep-parent --sheets "$out"/sheet{0,1,2}.png &
sim=$!
sleep 1
status=0
build/release/bin/rk5assistant --run-job 4 || status=$?
kill "$sim" 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "demo: the job failed (exit status $status)" >&2; exit 1; }
pdfs=("$out"/docs/*.pdf)
[ -f "${pdfs[0]}" ] || { echo "demo: the job saved no PDF" >&2; exit 1; }
for pdf in "${pdfs[@]}"; do
  pdfinfo "$pdf" | grep -E '^(Pages|Page size)' || true
  pdftotext -enc UTF-8 "$pdf" - | grep -v '^\s*$' | head -5 || true
  # Every page is the whole sheet, upright: an A4 portrait page (595 x 842
  # points, a few points either way) holding each sheet's line.
  pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
  [ "$pages" = 3 ] || { echo "demo: $pages pages instead of 3" >&2; exit 1; }
  pdfinfo -f 1 -l "$pages" "$pdf" | awk '/^Page +[0-9]+ size:/ {
      w = $4; h = $6
      if (w < 585 || w > 605 || h < 832 || h > 852) { print "demo: page " $2 " is " w " x " h " points" > "/dev/stderr"; bad = 1 }
    } END { exit bad }' || exit 1
  for i in 0 1 2; do
    text=$(pdftotext -enc UTF-8 -f $((i + 1)) -l $((i + 1)) "$pdf" - | tr -d ' \n')
    [[ "$text" == *"${lines[$i]}"* ]] || { echo "demo: page $((i + 1)) lacks \"${lines[$i]}\"" >&2; exit 1; }
  done
done
echo "demo: the job saved every sheet whole and upright"

# The same job through the resident program's windows where a display
# exists (or an X server can be started for it); without one the headless
# run above is the demo.
resident=(bash tools/demo_resident.sh "$PWD/build/release/bin" "$out/resident" "$out"/sheet{0,1,2}.png)
if ! command -v xdotool >/dev/null; then
  echo "demo: no xdotool; the resident program is not shown"
elif [ -n "${DISPLAY:-}" ]; then
  "${resident[@]}"
elif command -v xvfb-run >/dev/null; then
  xvfb-run -a "${resident[@]}"
else
  echo "demo: no display; the job ran headless only"
fi

