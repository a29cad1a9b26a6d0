"""Prints the words of one page of a PDF with where they are drawn and
whether the rendered page shows them whole: one line per word,
"TEXT LEFT TOP RIGHT BOTTOM whole|cut" in points. A word is whole when the
page, rendered by pdftoppm, has ink in both the upper and the lower half
of the word's box; a line clipped by its frame keeps its box in the text
layer but loses its lower half on the page. With "ink", each line also
gives the top and bottom of the ink in the upper four fifths of the word's
box (the glyphs' own height, short of the next line's), in points, from
a rendering at three times the resolution: a line clipped lower down
loses only the foot of its glyphs.
Usage: rendered_words.py FILE.pdf PAGE [ink]"""
import re
import subprocess
import sys

DPI = 100


def read_pgm(data):
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height]


def main():
    pdf, page = sys.argv[1], sys.argv[2]
    ink = len(sys.argv) > 3 and sys.argv[3] == "ink"
    dpi = 3 * DPI if ink else DPI
    layout = subprocess.run(["pdftotext", "-bbox", "-f", page, "-l", page, pdf, "-"],
                            capture_output=True, check=True).stdout.decode("utf-8")
    pgm = subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", "-f", page, "-l", page, pdf],
                         capture_output=True, check=True).stdout
    width, height, pixels = read_pgm(pgm)
    scale = dpi / 72.0

    def inked_rows(x0, y0, x1, y1):
        return [y for y in range(max(0, y0), min(height, y1))
                if any(v < 128 for v in pixels[y * width + max(0, x0):y * width + min(width, x1)])]

    def inked(x0, y0, x1, y1):
        return bool(inked_rows(x0, y0, x1, y1))

    pattern = r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>'
    for m in re.finditer(pattern, layout):
        left, top, right, bottom = (float(v) for v in m.groups()[:4])
        x0, x1 = int(left * scale) + 1, int(right * scale) - 1
        middle = int((top + bottom) / 2 * scale)
        whole = inked(x0, int(top * scale), x1, middle) and inked(x0, middle, x1, int(bottom * scale))
        line = "%s %.1f %.1f %.1f %.1f %s" % (m.group(5), left, top, right, bottom, "whole" if whole else "cut")
        if ink:
            rows = inked_rows(x0, int(top * scale), x1, int((top + 0.8 * (bottom - top)) * scale) + 1) or [0]
            line += " %.1f %.1f" % (rows[0] / scale, (rows[-1] + 1) / scale)
        print(line)


if __name__ == "__main__":
    main()
