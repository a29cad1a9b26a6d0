#!/usr/bin/env bash
# 20 pages of 300-dpi A4 with printed Japanese text (Noto Sans CJK JP, a
# face the recognition dictionaries were not made from; lines from
# sentences.txt) to searchable PDF: through the conversion driver with
# recognition (zqcnvfn_bench, all pages in one job) and through
# `ocrmypdf -l jpn --output-type pdf`, one page at a time. Prints the pages
# per second of each and what pdftotext reads back (page_cer.py).
# Usage: compare_ocrmypdf.sh BUILD_DIR [WORK_DIR]   (a release build with -DTYR_BENCH=ON)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?build folder}
work=${2:-$(mktemp -d)}
pages=${PAGES:-20}
lines=30
mkdir -p "$work"
font=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
mapfile -t sentences < "$here/sentences.txt"
images=()
for p in $(seq 1 "$pages"); do
  f="$work/page$p.tif"
  if [ ! -f "$f" ]; then
    args=()
    for l in $(seq 0 $((lines - 1))); do
      args+=(-annotate "+200+$((300 + l * 100))" "${sentences[$(((p + l * 5) % ${#sentences[@]}))]}")
    done
    convert -size 2480x3508 xc:white -units PixelsPerInch -density 300 -fill black -font "$font" \
      -pointsize 11 "${args[@]}" -type Grayscale -depth 8 -compress lzw "$f"
  fi
  images+=("$f")
done
rate() { awk -v n="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%d pages in %.1f s: %.3f pages/s\n", n, b - a, n / (b - a) }'; }
echo "conversion driver (one job, $pages pages):"
start=$(date +%s.%N)
"$build/bin/zqcnvfn_bench" "$work/zqcnvfn.pdf" "${images[@]}"
end=$(date +%s.%N)
echo "  whole process: $(rate "$pages" "$start" "$end")"
echo "ocrmypdf -l jpn --output-type pdf (one page at a time):"
start=$(date +%s.%N)
ocr=()
for p in $(seq 1 "$pages"); do
  ocrmypdf -q -l jpn --output-type pdf "$work/page$p.tif" "$work/ocrmypdf$p.pdf"
  ocr+=("$work/ocrmypdf$p.pdf")
done
end=$(date +%s.%N)
echo "  $(rate "$pages" "$start" "$end")"
echo "pdftotext against the page text:"
echo "  conversion driver: $(python3 "$here/page_cer.py" "$here/sentences.txt" "$pages" "$lines" "$work/zqcnvfn.pdf")"
echo "  ocrmypdf:          $(python3 "$here/page_cer.py" "$here/sentences.txt" "$pages" "$lines" "${ocr[@]}")"
