"""Prints the words of one page of a PDF with where they are drawn and
whether the rendered page shows them whole: one line per word,
"TEXT LEFT TOP RIGHT BOTTOM whole|cut" in points. A word is whole when the
page, rendered by pdftoppm, has ink in both the upper and the lower half
of the word's box; a line clipped by its frame keeps its box in the text
layer but loses its lower half on the page.
Usage: rendered_words.py FILE.pdf PAGE"""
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
    layout = subprocess.run(["pdftotext", "-bbox", "-f", page, "-l", page, pdf, "-"],
                            capture_output=True, check=True).stdout.decode("utf-8")
    pgm = subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", "-f", page, "-l", page, pdf],
                         capture_output=True, check=True).stdout
    width, height, pixels = read_pgm(pgm)
    scale = DPI / 72.0

    def inked(x0, y0, x1, y1):
        for y in range(max(0, y0), min(height, y1)):
            row = pixels[y * width:(y + 1) * width]
            if any(v < 128 for v in row[max(0, x0):min(width, x1)]):
                return True
        return False

    pattern = r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>'
    for m in re.finditer(pattern, layout):
        left, top, right, bottom = (float(v) for v in m.groups()[:4])
        x0, x1 = int(left * scale) + 1, int(right * scale) - 1
        middle = int((top + bottom) / 2 * scale)
        whole = inked(x0, int(top * scale), x1, middle) and inked(x0, middle, x1, int(bottom * scale))
        print("%s %.1f %.1f %.1f %.1f %s" % (m.group(5), left, top, right, bottom, "whole" if whole else "cut"))


if __name__ == "__main__":
    main()
