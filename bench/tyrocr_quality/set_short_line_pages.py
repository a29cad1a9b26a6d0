#!/usr/bin/python3
"""Sets pages of short printed lines beside pictures and black areas, and of
large Latin lines with lone digits, for counting the lines a reading loses.

Short-line pages (10.5-pt prose, 12-pt heading): a photograph of 80 x 55 mm,
dithered or grey, with the caption 図1 1.5 mm under it, 写真A and 注 beside
it and a page number 40 mm below it; or a black banner of 180 x 25 mm with
a white title, a 3 cm block pattern with 〆, 注 and A4 beside it, the heading 序
under the banner, the heading 目次 and a page number. Large-line pages: three
60-pt Latin lines, each with a lone digit 1. Every page at 300 and 200 dpi
(the large lines also at 150), clean and worn (thin, broken strokes; worn
pages are found dusty).

usage: set_short_line_pages.py OUT_DIR SET
  SET "tuning": faces tuned on (the unseen tuning faces Sawarabi Mincho and
  Gothic, proportional, Motoya Cedar and Maruberi, fixed pitch; Nimbus
  Sans, Roman and Mono PS for the Latin lines); "evaluation", measured
  only: the held-out family (Noto Serif CJK JP, Mincho; Noto Sans CJK JP,
  proportional Gothic; Noto Sans Mono CJK JP, fixed-pitch Gothic; for the
  Latin lines their Latin letters and DejaVu Sans) with other photographs,
  other prose and other Latin lines.
Writes NAME.bmp (1 bit), NAME.txt (one printed line a line, from the top)
and NAME.lines.tsv (each printed line's box in pixels, left top right
bottom, and its text) for every page, and pages.txt listing the names;
count_lost_lines.py counts the lines a reading loses.
"""
import os
import sys

import numpy
from PIL import Image, ImageDraw, ImageFont

from set_pages import PROSE, finish, photo, worn

NOTO = "/usr/share/fonts/opentype/noto/"
FACES = {
    "tuning": [("SawarabiMincho", "/usr/share/fonts/truetype/sawarabi-mincho/sawarabi-mincho-medium.ttf", 0),
               ("SawarabiGothic", "/usr/share/fonts/truetype/sawarabi-gothic/sawarabi-gothic-medium.ttf", 0),
               ("MotoyaCedar", "/usr/share/fonts/truetype/motoya-l-cedar/MTLc3m.ttf", 0),
               ("MotoyaMaruberi", "/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf", 0)],
    "evaluation": [("NotoSerif", NOTO + "NotoSerifCJK-Regular.ttc", 0),
                   ("NotoSans", NOTO + "NotoSansCJK-Regular.ttc", 0),
                   ("NotoSansMono", NOTO + "NotoSansCJK-Regular.ttc", 5)],
}
URW = "/usr/share/fonts/opentype/urw-base35/"
LATIN_FACES = {
    "tuning": [("NimbusSans", URW + "NimbusSans-Regular.otf", 0), ("NimbusRoman", URW + "NimbusRoman-Regular.otf", 0),
               ("NimbusMono", URW + "NimbusMonoPS-Regular.otf", 0)],
    "evaluation": [("NotoSerif", NOTO + "NotoSerifCJK-Regular.ttc", 0),
                   ("NotoSans", NOTO + "NotoSansCJK-Regular.ttc", 0),
                   ("NotoSansMono", NOTO + "NotoSansCJK-Regular.ttc", 5),
                   ("DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0)],
}
LARGE_LINES = {
    "tuning": ["SHEET 1", "Chapter 1 begins", "Room 1 and 2"],
    "evaluation": ["PART 1", "Section 1 ends", "Gate 1 or 7"],
}
# The short lines of each page kind; the page number differs by set.
SHORT = {"tuning": {"caption": "図1", "beside": "写真A", "number": "12"},
         "evaluation": {"caption": "図1", "beside": "写真A", "number": "27"}}
PHOTO_SEEDS = {"tuning": (51, 52), "evaluation": (61, 62)}
# The signs printed alone on their lines, a page of each row.
LONE_SIGNS = [["→", "※", "←", "○", "＊", "△", "3"], ["§", "↑", "⇒", "×", "□", "◇", "〒", "あ"]]


class Sheet:
    """A page being set: the grey pictures and the ink of its type apart (the
    type alone wears), and the box and text of every printed line."""

    def __init__(self, w_mm, h_mm, dpi):
        self.dpi = dpi
        self.size = (self.px(w_mm), self.px(h_mm))
        self.pictures = Image.new("L", self.size, 255)
        self.type = Image.new("L", self.size, 255)
        self.lines = []

    def px(self, mm):
        return round(mm * self.dpi / 25.4)

    def text(self, x_mm, top_mm, text, font):
        """A line with its ink's top at top_mm."""
        d = ImageDraw.Draw(self.type)
        box = d.textbbox((0, 0), text, font=font, anchor="ls")
        x, y = self.px(x_mm), self.px(top_mm) - box[1]
        d.text((x, y), text, font=font, fill=0, anchor="ls")
        self.lines.append((d.textbbox((x, y), text, font=font, anchor="ls"), text))

    def prose(self, x_mm, top_mm, lines, font):
        """Lines of prose, 1.7 em apart; returns the millimetre under the last."""
        pitch = 1.7 * font.size * 25.4 / self.dpi
        for i, line in enumerate(lines):
            self.text(x_mm, top_mm + i * pitch, line, font)
        return top_mm + len(lines) * pitch

    def picture(self, x_mm, y_mm, image):
        self.pictures.paste(image, (self.px(x_mm), self.px(y_mm)))

    def grey(self, wear_seed):
        ink = worn(self.type, wear_seed) if wear_seed else self.type
        return Image.fromarray(numpy.minimum(numpy.asarray(ink), numpy.asarray(self.pictures)))


def block_pattern(side, blocks):
    """A square of side pixels in black and white blocks, blocks to a side."""
    cell = numpy.indices((blocks, blocks)).sum(axis=0) % 2
    return Image.fromarray((cell * 255).astype(numpy.uint8)).resize((side, side), Image.NEAREST)


def photo_page(fonts, dpi, prose, short, seed, dithered):
    s = Sheet(200, 150, dpi)
    body, _ = fonts
    under = s.prose(15, 12, prose[:2], body)
    pic = photo(s.px(80), s.px(55), seed)
    s.picture(15, under + 4, pic.convert("1").convert("L") if dithered else pic)
    top = under + 4
    s.text(99, top + 2, short["beside"], body)
    s.text(99, top + 48, "注", body)
    s.text(15, top + 55 + 1.5, short["caption"], body)
    s.prose(15, top + 66, prose[2:4], body)
    s.text(98, top + 55 + 40, short["number"], body)
    return s


def banner_page(fonts, dpi, prose, short):
    s = Sheet(200, 165, dpi)
    body, heading = fonts
    banner = Image.new("L", (s.px(180), s.px(25)), 0)
    title = ImageFont.truetype(heading.path, round(20 * dpi / 72), index=heading.index)
    d = ImageDraw.Draw(banner)
    d.text((s.px(8), s.px(17)), "ご案内", font=title, fill=255, anchor="ls")
    s.picture(10, 8, banner)
    box = d.textbbox((s.px(8), s.px(17)), "ご案内", font=title, anchor="ls")
    s.lines.append(((box[0] + s.px(10), box[1] + s.px(8), box[2] + s.px(10), box[3] + s.px(8)), "ご案内"))
    s.text(15, 38, "序", heading)
    s.prose(15, 47, prose[:2], body)
    s.picture(15, 68, block_pattern(s.px(30), 6))
    s.text(50, 70, "〆", body)
    s.text(50, 81, "注", body)
    s.text(50, 92, "A4", body)
    s.text(15, 106, "目次", heading)
    s.prose(15, 116, prose[2:4], body)
    s.text(98, 148, short["number"], body)
    return s


def lone_page(fonts, dpi, prose, signs):
    s = Sheet(200, 30 + 17 * len(signs), dpi)
    body, _ = fonts
    pitch = 1.7 * body.size * 25.4 / dpi
    top = 12
    for i, sign in enumerate(signs):
        top = s.prose(15, top, prose[i % len(prose):][:1] or prose[:1], body)
        s.text(15 if i % 2 == 0 else 15 + 6 * i, top, sign, body)
        top += pitch
    s.prose(15, top, prose[:1], body)
    return s


def large_page(font, dpi, lines):
    width = max(font.getlength(line) for line in lines) * 25.4 / dpi + 30
    s = Sheet(max(210, width), 25 + 30 * len(lines), dpi)
    for i, line in enumerate(lines):
        s.text(15, 12 + i * 30, line, font)
    return s


def write_page(out, name, grey, dpi, lines, in_order=False):
    """NAME.bmp, NAME.txt and NAME.lines.tsv of a page and its lines (box,
    text): from the top, or with in_order as given (columns from the right)."""
    finish(grey, dpi, 0.0, os.path.join(out, name + ".bmp"))
    if not in_order:
        lines = sorted(lines, key=lambda l: (l[0][1], l[0][0]))
    with open(os.path.join(out, name + ".txt"), "w", encoding="utf-8") as f:
        f.write("".join(text + "\n" for _, text in lines))
    with open(os.path.join(out, name + ".lines.tsv"), "w", encoding="utf-8") as f:
        f.write("".join("%d\t%d\t%d\t%d\t%s\n" % (*box, text) for box, text in lines))


def main():
    out, which = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    names = []

    def page(name, sheet, wear_seed):
        write_page(out, name, sheet.grey(wear_seed), sheet.dpi, sheet.lines)
        names.append(name)

    prose = PROSE[which]
    short = SHORT[which]
    for label, path, index in FACES[which]:
        for dpi in (300, 200):
            fonts = tuple(ImageFont.truetype(path, round(pt * dpi / 72), index=index) for pt in (10.5, 12))
            for wear, seed in (("clean", 0), ("worn", 3)):
                for n, kind in enumerate(("dithered", "grey")):
                    sheet = photo_page(fonts, dpi, prose[n * 4:], short, PHOTO_SEEDS[which][n], kind == "dithered")
                    page(f"{label}-photo-{kind}-{dpi}-{wear}", sheet, seed)
                page(f"{label}-banner-{dpi}-{wear}", banner_page(fonts, dpi, prose[2:], short), seed)
                for n, signs in enumerate(LONE_SIGNS):
                    page(f"{label}-lone{n}-{dpi}-{wear}", lone_page(fonts, dpi, prose, signs), seed)
    for label, path, index in LATIN_FACES[which]:
        for dpi in (300, 200, 150):
            font = ImageFont.truetype(path, round(60 * dpi / 72), index=index)
            for wear, seed in (("clean", 0), ("worn", 5)):
                page(f"{label}-english60-{dpi}-{wear}", large_page(font, dpi, LARGE_LINES[which]), seed)
    with open(os.path.join(out, "pages.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
