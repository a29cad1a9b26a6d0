#!/usr/bin/env bash
# The whole job, page image to searchable PDF, one page a process, beside
# `ocrmypdf -l jpn --output-type pdf -j 1` (one thread) on the same pages:
# the clean and worn 300-dpi pages of the reading-quality benchmark's
# evaluation set (bench/tyrocr_quality/set_pages.py: horizontal and vertical,
# two faces), its A4 sheets turned by a degree (horizontal) and by 0.6
# degree (vertical), its worn, heavily specked horizontal pages, and the
# dirt set's dusty pages (a worn 200-dpi page with dust scanned again at 300
# dpi, a clean 300-dpi page under dust), each stored as a G4 TIFF. Every page runs RUNS times (default
# 5), ours and OCRmyPDF in turn; prints each page's median wall and CPU
# (user + system) seconds, the ratio of the medians, and per page type the
# mean wall and CPU seconds a page and our share of OCRmyPDF's CPU time.
# Usage: taskset -c 2-7 pages_vs_ocrmypdf.sh BUILD_DIR [WORK_DIR]
#   (a release build with -DTYR_BENCH=ON; python3 with PIL and numpy:
#   PYTHON names another interpreter)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?build folder}" && pwd)
work=${2:-$(mktemp -d)}
runs=${RUNS:-5}
python=${PYTHON:-python3}
mkdir -p "$work/pages"
[ -f "$work/pages/pages.txt" ] || "$python" "$here/../tyrocr_quality/set_pages.py" "$work/pages" evaluation
mkdir -p "$work/dirt"
[ -f "$work/dirt/pages.txt" ] || "$python" "$here/../tyrocr_quality/set_pages.py" "$work/dirt" dirt-evaluation
export OMP_THREAD_LIMIT=1

# One run of a command: "wall cpu" seconds on stdout.
timed() {
  local t
  t=$(mktemp)
  /usr/bin/time -o "$t" -f "%e %U %S" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; rm -f "$t"; return 1; }
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$t"
  rm -f "$t"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf "%-22s %-6s %8s %8s %8s %8s %7s\n" page type ours_s ours_cpu ocr_s ocr_cpu ratio
declare -A sumOurs sumOcr sumOursCpu sumOcrCpu
for face in NotoSerif NotoSans; do
  for kind in hor-300:clean vforms-300:clean hor-worn:worn vforms-worn:worn hor-a4skew-p10:skewed \
      vforms-a4skew-m06:skewed hor-specks:specked hor-worn200-specks-300:dusty hor-finespecks:dusty; do
    name=$face-${kind%%:*}
    type=${kind##*:}
    tif=$work/$name.tif
    set=pages
    [ "$type" = dusty ] && set=dirt
    [ -f "$tif" ] || convert "$work/$set/$name.bmp" -units PixelsPerInch -density 300 -compress group4 "$tif"
    : >"$work/ours.times"
    : >"$work/ocr.times"
    for _ in $(seq 1 "$runs"); do
      timed "$build/bin/zqcnvfn_bench" "$work/$name.ours.pdf" "$tif" >>"$work/ours.times"
      timed ocrmypdf -q -j 1 -l jpn --output-type pdf "$tif" "$work/$name.ocrmypdf.pdf" >>"$work/ocr.times"
    done
    ours=$(cut -d' ' -f1 "$work/ours.times" | median)
    oursCpu=$(cut -d' ' -f2 "$work/ours.times" | median)
    ocr=$(cut -d' ' -f1 "$work/ocr.times" | median)
    ocrCpu=$(cut -d' ' -f2 "$work/ocr.times" | median)
    printf "%-22s %-6s %8.3f %8.3f %8.3f %8.3f %7.2f\n" "$name" "$type" "$ours" "$oursCpu" "$ocr" "$ocrCpu" \
      "$(awk -v a="$ocr" -v b="$ours" 'BEGIN { print a / b }')"
    sumOurs[$type]=$(awk -v s="${sumOurs[$type]:-0}" -v v="$ours" 'BEGIN { print s + v }')
    sumOcr[$type]=$(awk -v s="${sumOcr[$type]:-0}" -v v="$ocr" 'BEGIN { print s + v }')
    sumOursCpu[$type]=$(awk -v s="${sumOursCpu[$type]:-0}" -v v="$oursCpu" 'BEGIN { print s + v }')
    sumOcrCpu[$type]=$(awk -v s="${sumOcrCpu[$type]:-0}" -v v="$ocrCpu" 'BEGIN { print s + v }')
  done
done
for type in clean worn skewed specked dusty; do
  n=$([ "$type" = specked ] && echo 2 || echo 4)
  awk -v t="$type" -v a="${sumOurs[$type]}" -v b="${sumOcr[$type]}" -v c="${sumOursCpu[$type]}" \
    -v d="${sumOcrCpu[$type]}" -v n="$n" \
    'BEGIN { printf "%-7s pages: ours %.3f s, ocrmypdf %.3f s a page: %.2fx; CPU ours %.3f s, ocrmypdf %.3f s: %.2f of it\n",
             t, a / n, b / n, b / a, c / n, d / n, c / d }'
done
