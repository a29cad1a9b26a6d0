#!/usr/bin/python3
"""Sets pages of short labels printed on halftone tints, for the junk a
tint's dots give and the labels a reading loses.

Each page: two lines of 10.5-pt prose, three boxes shaded with a screen of
round dots on a 45-degree grid (10, 20 and 30 % black) with labels of 7 to
24 points on them (kanji, digits, Latin, signs with dots: ※ ◎ 。 i j : ;),
a pale area dithered at random as a map's land with labels on it, and two
lines of prose under them; at 300 and 200 dpi, bi-level.

usage: set_tint_pages.py OUT_DIR SET
  SET "tuning": the faces and screens rules are chosen on (the picture
  pages' tuning faces; screens of 0.25, 0.35 and 0.5 mm); "evaluation",
  measured only: the picture pages' evaluation faces and other screens
  (0.3, 0.42 and 0.6 mm).
Writes NAME.bmp (1 bit), NAME.txt, NAME.lines.tsv and pages.txt as
set_short_line_pages.py does; count_lost_lines.py counts the lines a
reading lost.
"""
import os
import sys

import numpy
from PIL import Image, ImageFont

from set_pages import PROSE
from set_picture_pages import FACES
from set_short_line_pages import Sheet, write_page

# Each set's screen periods (mm) and the labels set on the tints.
SCREENS = {"tuning": (0.25, 0.35, 0.5), "evaluation": (0.3, 0.42, 0.6)}
LABELS = {
    "tuning": [("出口", 10.5), ("27", 10.5), ("B-5", 7), ("図書館", 16), ("※", 10.5), ("南口", 7),
               ("4番線", 24), ("◎", 10.5), ("次へ。", 10.5), ("mini", 9), ("10:30", 9)],
    "evaluation": [("受付", 10.5), ("35", 10.5), ("C-2", 7), ("市民館", 16), ("※", 10.5), ("西口", 7),
                   ("2番線", 24), ("◎", 10.5), ("終了。", 10.5), ("join", 9), ("9:45;", 9)],
}


def screen(w, h, tone, period):
    """A halftone tint: round dots on a 45-degree grid covering tone of it."""
    y, x = numpy.mgrid[0:h, 0:w].astype(numpy.float32)
    u, v = (x + y) / (period * 1.414), (x - y) / (period * 1.414)
    d = numpy.hypot(u - numpy.round(u), v - numpy.round(v))
    r = numpy.sqrt(tone / numpy.pi)
    return Image.fromarray(numpy.where(d < r, 0, 255).astype(numpy.uint8))


def dithered(w, h, tone, seed):
    """A pale area dithered at random (a map's land)."""
    rnd = numpy.random.default_rng(seed)
    return Image.fromarray(numpy.where(rnd.random((h, w)) < tone, 0, 255).astype(numpy.uint8))


def page(face, dpi, period, labels, prose, seed):
    s = Sheet(210, 200, dpi)
    f = lambda pt: ImageFont.truetype(face[0], round(pt * dpi / 72), index=face[1])
    s.prose(15, 12, prose[:2], f(10.5))
    for i, tone in enumerate((0.10, 0.20, 0.30)):
        x, y = 15 + i * 62, 30
        s.picture(x, y, screen(s.px(55), s.px(40), tone, s.px(period)))
        for j in range(4):
            t, pt = labels[(i * 4 + j) % len(labels)]
            s.text(x + 4 + (j % 2) * 24, y + 4 + j * 9, t, f(pt))
    s.picture(15, 78, dithered(s.px(150), s.px(36), 0.04 + 0.03 * (seed % 3), seed))
    for j, (t, pt) in enumerate(labels[:8]):
        s.text(18 + (j % 4) * 36, 81 + (j // 4) * 16, t, f(pt))
    s.prose(15, 122, prose[2:4], f(10.5))
    return s


def main():
    out, which = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    names = []
    for k, (label, path, index) in enumerate(FACES[which]):
        for dpi in (300, 200):
            for n, period in enumerate(SCREENS[which]):
                name = f"{label}-tint-{dpi}-{n}"
                s = page((path, index), dpi, period, LABELS[which], PROSE[which], 10 * k + n + dpi)
                write_page(out, name, s.grey(0), dpi, s.lines)
                names.append(name)
    with open(os.path.join(out, "pages.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
