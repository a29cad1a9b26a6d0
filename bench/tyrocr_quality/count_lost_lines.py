#!/usr/bin/python3
"""Counts the printed lines a reading lost: a line of NAME.lines.tsv (its box
and text, from set_short_line_pages.py) is lost when no character of the
engine's reading (NAME.tyr.boxes.tsv, from tyrocr_quality_bench --dump)
stands over it, its box's middle inside the line's box grown by a quarter
of the line's height all round. A misread character is not a lost line.
With --reader NAME a peer's reading is counted in place of the engine's
(NAME.NAME.boxes.tsv in the same form: tess from tesseract_boxes.py,
ocrmypdf from ocrmypdf_quality.py --dump).

usage: count_lost_lines.py PAGE_DIR DUMP_DIR [--reader tyr|tess|ocrmypdf]
Prints each lost line and, per page kind (the name without the face), the
lines printed and lost; exits 1 when a line was lost.
"""
import collections
import os
import sys

from lost_lines import arguments


def lost_lines(page_dir, dump_dir, name, reader="tyr"):
    """The printed lines (text, box) of the page and those the reading lost."""
    lines = []
    with open(os.path.join(page_dir, name + ".lines.tsv"), encoding="utf-8") as f:
        for row in f.read().splitlines():
            left, top, right, bottom, text = row.split("\t", 4)
            lines.append((text, (int(left), int(top), int(right), int(bottom))))
    middles = []
    with open(os.path.join(dump_dir, f"{name}.{reader}.boxes.tsv"), encoding="utf-8") as f:
        for row in f.read().splitlines():
            _, x, y, w, h = row.split("\t")
            middles.append((int(x) + int(w) / 2, int(y) + int(h) / 2))
    lost = []
    for text, (left, top, right, bottom) in lines:
        grow = (bottom - top) / 4
        if not any(left - grow <= x <= right + grow and top - grow <= y <= bottom + grow for x, y in middles):
            lost.append(text)
    return lines, lost


def main():
    page_dir, dump_dir, reader = arguments()
    with open(os.path.join(page_dir, "pages.txt")) as f:
        names = [n for n in f.read().split() if os.path.exists(os.path.join(page_dir, n + ".lines.tsv"))]
    printed, lost = collections.Counter(), collections.Counter()
    for name in names:
        kind = name.split("-", 1)[1]
        lines, gone = lost_lines(page_dir, dump_dir, name, reader)
        printed[kind] += len(lines)
        lost[kind] += len(gone)
        for text in gone:
            print(f"lost {name}: {text}")
    for kind in sorted(printed):
        print(f"{kind:28s} {printed[kind]:4d} lines {lost[kind]:3d} lost")
    print(f"{'all':28s} {sum(printed.values()):4d} lines {sum(lost.values()):3d} lost")
    return 1 if sum(lost.values()) else 0


if __name__ == "__main__":
    sys.exit(main())
