#!/usr/bin/python3
"""Sets pages that hold large type only, with no body text, for the writing
direction the engine takes from them and the reading quality.

One to three lines of large type (24 to 72 pt: kanji alone, kanji with
thin strokes far apart (二, 三), kana with kanji, Latin capitals, digits)
on an A4 sheet with 25-mm margins, set
horizontally (lines from the top) or vertically (columns from the right,
each character upright in its em square); at 300 and 200 dpi, clean and,
at one size of each text, worn (the ink faded unevenly, strokes broken).
A page's name holds "-h-" or "-v-" for its direction ("-v" tells the bench
a page is vertical).

usage: set_large_type_pages.py OUT_DIR SET
  SET "tuning": the faces rules are chosen on (Noto Sans Mono CJK JP,
  IPAGothic, IPAMincho, M+ 1 Bold) and the tuning words; "evaluation",
  measured only: other faces (VL Gothic, Ume Gothic, IPAexMincho, Noto
  Serif CJK JP, Konatu Tohaba) and other words.
Writes NAME.bmp (1 bit), NAME.txt (one printed line or column a line, in
reading order), NAME.lines.tsv (each line's box in pixels and its text) and
pages.txt, as set_short_line_pages.py does; count_lost_lines.py counts the
lines a reading lost.
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

from set_pages import WORN_SEEDS, worn
from set_short_line_pages import write_page

NOTO = "/usr/share/fonts/opentype/noto/"
FACES = {
    "tuning": [("NotoSansMono", NOTO + "NotoSansCJK-Regular.ttc", 5),
               ("IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0),
               ("IPAMincho", "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", 0),
               ("Mplus1Bold", "/usr/share/fonts/opentype/mplus/Mplus1-Bold.otf", 0)],
    "evaluation": [("VLGothic", "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf", 0),
                   ("UmeGothic", "/usr/share/fonts/truetype/horai-umefont/ume-tgo4.ttf", 0),
                   ("IPAexMincho", "/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf", 0),
                   ("NotoSerif", NOTO + "NotoSerifCJK-Regular.ttc", 0),
                   ("KonatuTohaba", "/usr/share/fonts/truetype/konatu/KonatuTohaba.ttf", 0)],
}
# (label, lines, the sizes in points it is set at)
TEXTS = {
    "tuning": [("kanji", ["会議録"], (36, 60, 72)),
               ("kana", ["お知らせ"], (48, 72)),
               ("latin", ["MEMO"], (36, 60)),
               ("digits", ["2024"], (48, 72)),
               ("three", ["第三章", "調査の結果", "令和五年"], (24, 48)),
               ("strokes", ["二十日"], (48, 72))],
    "evaluation": [("kanji", ["議事録"], (36, 60, 72)),
                   ("kana", ["ご案内"], (48, 72)),
                   ("latin", ["NOTE"], (36, 60)),
                   ("digits", ["1985"], (48, 72)),
                   ("three", ["第二部", "研究の概要", "平成十年"], (24, 48)),
                   ("strokes", ["二月三日"], (48, 72))],
}
MARGIN_MM = 25


def sheet(dpi):
    """A white A4 sheet, its drawing and its margin in pixels."""
    page = Image.new("L", (round(210 / 25.4 * dpi), round(297 / 25.4 * dpi)), 255)
    return page, ImageDraw.Draw(page), round(MARGIN_MM / 25.4 * dpi)


def horizontal(font, dpi, lines):
    """Lines across the sheet from the top margin, 1.5 em apart; each line's
    ink box and text."""
    page, d, margin = sheet(dpi)
    em = font.size
    boxes = []
    for i, line in enumerate(lines):
        at = (margin, margin + em + i * round(em * 1.5))
        d.text(at, line, font=font, fill=0, anchor="ls")
        boxes.append((d.textbbox(at, line, font=font, anchor="ls"), line))
    return page, boxes


def vertical(font, dpi, lines):
    """Columns down the sheet from the right margin, 1.5 em apart, each
    character upright and centred in its em square."""
    page, d, margin = sheet(dpi)
    em = font.size
    boxes = []
    for i, line in enumerate(lines):
        x = page.width - margin - em - i * round(em * 1.5)
        ink = []
        for j, ch in enumerate(line):
            at = (x + (em - font.getlength(ch)) / 2, margin + j * em + round(em * 0.88))
            d.text(at, ch, font=font, fill=0, anchor="ls")
            ink.append(d.textbbox(at, ch, font=font, anchor="ls"))
        box = (min(b[0] for b in ink), min(b[1] for b in ink), max(b[2] for b in ink), max(b[3] for b in ink))
        boxes.append((box, line))
    return page, boxes


def main():
    out, which = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    names = []
    seed = WORN_SEEDS[which][0]
    for label, path, index in FACES[which]:
        for dpi in (300, 200):
            for kind, lines, sizes in TEXTS[which]:
                for pt in sizes:
                    font = ImageFont.truetype(path, round(pt * dpi / 72), index=index)
                    for direction, setter in (("h", horizontal), ("v", vertical)):
                        grey, boxes = setter(font, dpi, lines)
                        # The worn copy at the text's first size only.
                        for state in ["clean"] + (["worn"] if pt == sizes[0] else []):
                            name = f"{label}-{direction}-{kind}{pt}-{dpi}-{state}"
                            write_page(out, name, worn(grey, seed) if state == "worn" else grey, dpi, boxes,
                                       in_order=True)
                            names.append(name)
    with open(os.path.join(out, "pages.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
