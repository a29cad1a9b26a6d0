#!/usr/bin/env bash
# Sideways sheets through the scanner utility's job: for every face given,
# an A4 page set horizontally and one set in vertical columns (the reading
# benchmark's evaluation sentences, 10.5 pt at 300 dpi) are fed to the
# simulated scanner turned a quarter clockwise and a quarter
# counter-clockwise, followed by a sheet of rings that reads alike every
# way round. The job "A4 テキスト付きPDF" (job 4, paper "A4ヨコ", automatic
# rotation) saves them as one searchable PDF. Prints per sheet the page
# size the PDF holds (portrait: turned upright) and the character error
# rate of its text layer (vertical presentation forms counted as the marks
# they stand for), then the scanner utility's log lines about pages it
# could not orient.
# Usage: orient_job.sh BUILD_DIR WORK_DIR LABEL=FONT_FILE[:INDEX]...
#   (a release build; python3 with PIL: PYTHON names the interpreter)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?build folder}" && pwd)
work=$(mkdir -p "${2:?work folder}" && cd "$2" && pwd)
shift 2
python=${PYTHON:-python3}
rm -rf "$work/docs" "$work/config" "$work/run" "$work/sheets"
mkdir -p "$work/docs" "$work/sheets" "$work/config/Tavrel/Lumidesk W RD-K47"
mkdir -p -m 700 "$work/run"
"$python" - "$here" "$work/sheets" "$@" <<'EOF'
import os, random, sys
sys.path.insert(0, sys.argv[1])
import set_pages as sp
from PIL import Image, ImageDraw, ImageFont
out = sys.argv[2]
dpi = 300
em = round(10.5 * dpi / 72)
prose = sp.PROSE["evaluation"]
names = []
for spec in sys.argv[3:]:
    label, font_spec = spec.split("=", 1)
    path, _, index = font_spec.partition(":")
    font = ImageFont.truetype(path, em, index=int(index or 0))
    pages = {"hor": (sp.a4_horizontal(font, em, sp.lines_of(prose, 45, 24), dpi), sp.lines_of(prose, 45, 24)),
             "vert": (sp.a4_vertical(font, em, sp.lines_of(prose[5:] + prose[:5], 64, 16), dpi),
                      sp.lines_of(prose[5:] + prose[:5], 64, 16))}
    for kind, (page, lines) in pages.items():
        for turn in (90, -90):
            name = f"{label}-{kind}-{'ccw' if turn > 0 else 'cw'}"
            page.rotate(turn, expand=True).save(os.path.join(out, name + ".png"), dpi=(dpi, dpi))
            open(os.path.join(out, name + ".txt"), "w", encoding="utf-8").write("".join(lines))
            names.append(name)
# Rings of many sizes: they read alike every way round.
rnd = random.Random(7)
w, h = round(297 / 25.4 * dpi), round(210 / 25.4 * dpi)
rings = Image.new("L", (w, h), 255)
d = ImageDraw.Draw(rings)
for _ in range(60):
    r = rnd.randint(20, 120)
    x, y = rnd.randint(200, w - 200), rnd.randint(200, h - 200)
    d.ellipse([x - r, y - r, x + r, y + r], outline=0, width=rnd.randint(4, 12))
rings.save(os.path.join(out, "rings.png"), dpi=(dpi, dpi))
open(os.path.join(out, "rings.txt"), "w").write("")
names.append("rings")
open(os.path.join(out, "sheets.txt"), "w").write("\n".join(names) + "\n")
EOF
mapfile -t names <"$work/sheets/sheets.txt"
sheets=()
for n in "${names[@]}"; do sheets+=("$work/sheets/$n.png"); done
export XDG_CONFIG_HOME="$work/config" XDG_DOCUMENTS_DIR="$work/docs" XDG_RUNTIME_DIR="$work/run"
printf '[Device]\r\nSimulatorSocket=orient.sock\r\n' >"$XDG_CONFIG_HOME/Tavrel/Lumidesk W RD-K47/Rk5Assistant.ini"
log=$(ls "$build"/bin/*.log 2>/dev/null | head -1 || true)
before=$([ -n "$log" ] && wc -l <"$log" || echo 0)
"$build/bin/rk5scannersim" --socket orient.sock --keep-parent --sheets "${sheets[@]}" &
sim=$!
sleep 1
start=$(date +%s.%N)
status=0
"$build/bin/rk5assistant" --run-job 4 >"$work/job.out" 2>&1 || status=$?
end=$(date +%s.%N)
kill "$sim" 2>/dev/null || true
echo "job exit status $status, $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s for ${#names[@]} sheets"
pdf=$(ls "$work"/docs/*.pdf | head -1)
"$python" - "$here/../zqcnvfn" "$pdf" "$work/sheets" "${names[@]}" <<'EOF'
import subprocess, sys
sys.path.insert(0, sys.argv[1])
from page_cer import distance
pdf, sheets, names = sys.argv[2], sys.argv[3], sys.argv[4:]
# The vertical presentation forms the text layer may give for the marks of
# a column count as the marks: this measures the page's turn, not the layer.
FORMS = {"\ufe11": "、", "\ufe12": "。", "\ufe35": "(", "\ufe36": ")", "\ufe41": "「", "\ufe42": "」"}
def plain(t):
    t = "".join(FORMS.get(c, c) for c in t)
    return "".join(chr(ord(c) - 0xFF01 + 0x21) if 0xFF01 <= ord(c) <= 0xFF5E else c for c in t if not c.isspace())
info = subprocess.run(["pdfinfo", "-f", "1", "-l", str(len(names)), pdf], capture_output=True, text=True).stdout
sizes = [l.split()[3:6:2] for l in info.splitlines() if l.startswith("Page") and "size:" in l]
print(f"{'sheet':<28} {'page (pt)':>14} {'upright':>8} {'CER %':>7}")
for i, name in enumerate(names):
    w, h = (float(v) for v in sizes[i]) if i < len(sizes) else (0, 0)
    text = subprocess.run(["pdftotext", "-enc", "UTF-8", "-f", str(i + 1), "-l", str(i + 1), pdf, "-"],
                          capture_output=True, text=True).stdout
    want = plain(open(f"{sheets}/{name}.txt", encoding="utf-8").read())
    cer = 100.0 * distance(want, plain(text)) / len(want) if want else 0.0
    print(f"{name:<28} {w:>6.0f} x {h:<6.0f} {'yes' if h > w else 'no':>8} {cer:>7.2f}")
EOF
log=$(ls "$build"/bin/*.log 2>/dev/null | head -1 || true)
[ -n "$log" ] && tail -n +"$((before + 1))" "$log" | grep -a 'orientation' || true
