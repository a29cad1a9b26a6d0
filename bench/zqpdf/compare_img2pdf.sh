#!/usr/bin/env bash
# Writes a 100-page PDF from the same five A4 300-dpi JPEG files with ZqPDF
# (zqpdf_bench) and with img2pdf, and prints the time of each.
# Usage: compare_img2pdf.sh BUILD_DIR [WORK_DIR]   (a release build with -DTYR_BENCH=ON)
set -euo pipefail
build=${1:?build folder}
work=${2:-$(mktemp -d)}
mkdir -p "$work"
jpegs=()
for i in 1 2 3 4 5; do
  f="$work/p$i.jpg"
  [ -f "$f" ] || convert -size 2480x3508 -seed "$i" plasma:fractal -quality 85 "$f"
  jpegs+=("$f")
done
all=()
for k in $(seq 1 20); do all+=("${jpegs[@]}"); done
echo "ZqPDF:"
time "$build/bin/zqpdf_bench" -n 100 "$work/zqpdf.pdf" "${jpegs[@]}"
echo "img2pdf:"
time img2pdf -o "$work/img2pdf.pdf" "${all[@]}"
ls -l "$work/zqpdf.pdf" "$work/img2pdf.pdf"
