#!/usr/bin/env bash
# 20 pages of 300-dpi A4 with printed Japanese text (Noto Sans CJK JP, a
# face the recognition dictionaries were not made from) to searchable PDF:
# through the conversion driver with recognition (zqcnvfn_bench, all pages
# in one job) and through `ocrmypdf -l jpn --output-type pdf`, one page at
# a time. Prints the pages per second of each.
# Usage: compare_ocrmypdf.sh BUILD_DIR [WORK_DIR]   (a release build with -DTYR_BENCH=ON)
set -euo pipefail
build=${1:?build folder}
work=${2:-$(mktemp -d)}
pages=${PAGES:-20}
mkdir -p "$work"
font=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
sentences=(
  '本日の会議は午後三時から第二会議室で始まります。' '資料は事前に配布しておりますので、各自ご確認ください。'
  '新しい事務所は駅から歩いて五分の場所にあります。' 'ご不明な点がございましたら、担当者までお問い合わせください。'
  '請求書の金額をご確認いただき、月末までにお振り込みください。' '今後ともよろしくお願い申し上げます。'
  '来月の予定表を添付いたしますので、ご確認をお願いします。' '工事のため、正面玄関は来週の月曜日まで使用できません。'
  '提出期限は十二月二十日です。遅れないようにご注意ください。' '製品の仕様は予告なく変更することがあります。'
  '東京都千代田区の事務所に移転いたしました。' '電話番号とメールアドレスに変更はございません。'
)
images=()
for p in $(seq 1 "$pages"); do
  f="$work/page$p.tif"
  if [ ! -f "$f" ]; then
    args=()
    for l in $(seq 0 29); do
      args+=(-annotate "+200+$((300 + l * 100))" "${sentences[$(((p + l * 5) % ${#sentences[@]}))]}")
    done
    convert -size 2480x3508 xc:white -units PixelsPerInch -density 300 -fill black -font "$font" \
      -pointsize 11 "${args[@]}" -type Grayscale -depth 8 -compress lzw "$f"
  fi
  images+=("$f")
done
echo "conversion driver (one job, $pages pages):"
start=$(date +%s.%N)
"$build/bin/zqcnvfn_bench" "$work/zqcnvfn.pdf" "${images[@]}"
end=$(date +%s.%N)
echo "  whole process: $(echo "$end - $start" | bc) s, $(echo "scale=3; $pages / ($end - $start)" | bc) pages/s"
echo "ocrmypdf -l jpn --output-type pdf (one page at a time):"
start=$(date +%s.%N)
for p in $(seq 1 "$pages"); do
  ocrmypdf -q -l jpn --output-type pdf "$work/page$p.tif" "$work/ocrmypdf$p.pdf"
done
end=$(date +%s.%N)
echo "  $pages pages in $(echo "$end - $start" | bc) s, $(echo "scale=3; $pages / ($end - $start)" | bc) pages/s"
for f in "$work/zqcnvfn.pdf" "$work/ocrmypdf1.pdf"; do
  echo "$(basename "$f"): $(pdftotext -l 1 -enc UTF-8 "$f" - | tr -d ' \n\f' | head -c 120)"
done
