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
