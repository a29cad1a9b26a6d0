#!/usr/bin/python3
"""Sets pages of light type on dark, of large type in fixed-pitch faces and
of photographs alone, for the reading quality and the lines a reading
loses.

Light-on-dark pages ("reversed"): a white 24-pt title on a black bar
across the text width, a line of 10.5-pt prose, and a ruled table whose
header row is white on black, with two rows of items and numbers under
it; at 300 and 200 dpi. Large-type pages ("large"): a Latin word at 60
or 72 pt, three kanji at the same size, two Latin words at 36 pt and a
line of 10.5-pt prose; at 300 and 200 dpi. Photograph pages ("photo"):
a photograph alone, 150 x 100 mm, dithered or grey, at 300 and 200 dpi,
which holds no text (the bench counts the characters read of it).

usage: set_print_pages.py OUT_DIR SET
  SET "tuning": the faces rules are chosen on (Noto Sans CJK JP for the
  light-on-dark pages; Noto Sans Mono CJK JP and IPAGothic, fixed pitch,
  for the large type) and the tuning photographs; "evaluation", measured
  only: other faces (IPAexGothic, VL PGothic and IPAexMincho light on
  dark; VL Gothic, Ume Gothic and Konatu Tohaba, fixed pitch, for the
  large type), other words and other photographs; "fresh", measured only,
  faces no other set uses (Noto Serif CJK JP SemiBold and Bold light on
  dark, each page also grey as NAME-grey, an 8-bit BMP read through the
  grey path, and pages of numbered steps whose numbers are white in black
  labels; for the large type Noto Sans CJK JP Thin, Noto Serif CJK JP
  ExtraLight and Bold, the brush face Kouzan, and Noto Serif CJK JP
  SemiBold with its Latin lines in the fixed-pitch NanumGothicCoding, at
  36 to 72 pt), other words, other photographs, and pages of large kanji
  alone, with no body line: one or two lines across, or two columns down
  (NAME-vonly..., read as vertical).
Writes NAME.bmp (1 bit), NAME.txt (one printed line a line, from the top;
empty for a photograph), NAME.lines.tsv (each printed line's box in
pixels and its text) and pages.txt, as set_short_line_pages.py does;
count_lost_lines.py counts the lines a reading lost.
"""
import os
import sys

import numpy

from PIL import Image, ImageDraw, ImageFont

from PIL import ImageFilter

from set_pages import FRESH_FACES, PROSE, photo
from set_short_line_pages import write_page

NOTO = "/usr/share/fonts/opentype/noto/"
FACES = {
    "tuning": {
        "reversed": [("NotoSans", NOTO + "NotoSansCJK-Regular.ttc", 0)],
        "large": [("NotoSansMono", NOTO + "NotoSansCJK-Regular.ttc", 5),
                  ("IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0)],
    },
    "evaluation": {
        "reversed": [("IPAexGothic", "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf", 0),
                     ("VLPGothic", "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf", 0),
                     ("IPAexMincho", "/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf", 0)],
        "large": [("VLGothic", "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf", 0),
                  ("UmeGothic", "/usr/share/fonts/truetype/horai-umefont/ume-tgo4.ttf", 0),
                  ("KonatuTohaba", "/usr/share/fonts/truetype/konatu/KonatuTohaba.ttf", 0)],
    },
}
FRESH = {label: (label, path, index) for label, path, index in FRESH_FACES}
THIN = ("NotoSansThin", NOTO + "NotoSansCJK-Thin.ttc", 0)
XLIGHT = ("NotoSerifXLight", NOTO + "NotoSerifCJK-ExtraLight.ttc", 0)
KOUZAN = ("KouzanBrush", "/usr/share/fonts/truetype/kouzan-mouhitsu/kouzan-mouhitsu.ttf", 0)
SANS = ("NotoSans", NOTO + "NotoSansCJK-Regular.ttc", 0)
SERIF = ("NotoSerif", NOTO + "NotoSerifCJK-Regular.ttc", 0)
CODING = ("NanumCoding", "/usr/share/fonts/truetype/nanum/NanumGothicCoding.ttf", 0)
FACES["fresh"] = {
    "reversed": [FRESH["NotoSerifSemiBold"], FRESH["NotoSerifBold"]],
    # (label, the kanji's face, the Latin lines' face, the body line's face:
    # the family's regular weight where the face is for display only)
    "large": [("NotoSansThin", THIN, THIN, SANS), ("NotoSerifXLight", XLIGHT, XLIGHT, SERIF),
              ("NotoSerifBold", FRESH["NotoSerifBold"], FRESH["NotoSerifBold"], FRESH["NotoSerifBold"]),
              ("KouzanBrush", KOUZAN, KOUZAN, SERIF),
              ("SemiBoldCoding", FRESH["NotoSerifSemiBold"], CODING, FRESH["NotoSerifSemiBold"])],
}
WORDS = {
    "tuning": {"title": "年次報告書", "table": [("品名", "数量", "単価", "金額"), ("封筒", "200", "12", "2,400"),
                                                ("便箋", "50", "30", "1,500")],
               "large": ("SHEET", "会議録", "HELLO WORLD")},
    "evaluation": {"title": "事業計画書", "table": [("項目", "件数", "単価", "合計"), ("用紙", "150", "8", "1,200"),
                                                    ("封書", "40", "25", "1,000")],
                   "large": ("PAGE", "議事録", "GOOD NIGHT")},
    "fresh": {"title": "営業年報", "table": [("品目", "個数", "定価", "小計"), ("名刺", "300", "5", "1,500"),
                                             ("付箋", "60", "45", "2,700")],
              "large": ("MEMO", "総会資料", "STAFF ONLY"), "alone": ("議事要旨", "決算報告"),
              "steps": (("一", "申込書を窓口で受け取る。"), ("二", "氏名と住所を書く。"), ("三", "受付の箱に入れる。"),
                        ("十", "結果は郵便で届く。"))},
}
PHOTO_SEEDS = {"tuning": (71, 72), "evaluation": (81, 82), "fresh": (91, 92)}


class Sheet:
    """A page being set, white ground, with the box and text of every line."""

    def __init__(self, w_mm, h_mm, dpi):
        self.dpi = dpi
        self.image = Image.new("L", (self.px(w_mm), self.px(h_mm)), 255)
        self.draw = ImageDraw.Draw(self.image)
        self.lines = []

    def px(self, mm):
        return round(mm * self.dpi / 25.4)

    def font(self, face, pt):
        return ImageFont.truetype(face[1], round(pt * self.dpi / 72), index=face[2])

    def text(self, x_mm, top_mm, text, font, fill=0):
        """A line with its ink's top at top_mm."""
        box = self.draw.textbbox((0, 0), text, font=font, anchor="ls")
        x, y = self.px(x_mm), self.px(top_mm) - box[1]
        self.draw.text((x, y), text, font=font, fill=fill, anchor="ls")
        self.lines.append((self.draw.textbbox((x, y), text, font=font, anchor="ls"), text))

    def black(self, x_mm, y_mm, w_mm, h_mm):
        self.draw.rectangle((self.px(x_mm), self.px(y_mm), self.px(x_mm + w_mm) - 1, self.px(y_mm + h_mm) - 1), fill=0)


def labels_page(face, dpi, steps):
    """Numbered steps, each number white in a black square label at the
    start of its line (one printed line: the number, then the text)."""
    s = Sheet(210, 80, dpi)
    font = s.font(face, 12)
    for i, (number, text) in enumerate(steps):
        top = 12 + i * 15
        s.black(15, top - 2, 8, 8)
        first = len(s.lines)
        s.text(16.5, top - 0.5 if number in "一二三" else top, number, font, fill=255)
        s.text(27, top, text, font)
        boxes = [b for b, _ in s.lines[first:]]
        s.lines[first:] = [((min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes),
                             max(b[3] for b in boxes)), number + text)]
    return s


def reversed_page(face, dpi, words, prose):
    s = Sheet(210, 110, dpi)
    s.black(15, 15, 180, 14)
    s.text(22, 18.5, words["title"], s.font(face, 24), fill=255)
    body = s.font(face, 10.5)
    s.text(15, 38, prose[0], body)
    # The table: 180 mm across in four columns, rows 9 mm high, the header
    # row black; rules 0.25 mm.
    rule = max(1, s.px(0.25))
    x0, y0, cols, row = 15, 55, (0, 50, 95, 140, 180), 9
    rows = words["table"]
    s.black(x0, y0, 180, row)
    for i in range(1, len(rows) + 1):
        y = s.px(y0 + i * row) - rule // 2
        s.draw.rectangle((s.px(x0), y, s.px(x0 + 180), y + rule - 1), fill=0)
    for c in cols:
        x = s.px(x0 + c) - rule // 2
        s.draw.rectangle((x, s.px(y0), x + rule - 1, s.px(y0 + len(rows) * row)), fill=0)
    for i, cells in enumerate(rows):
        # (a row's cells as one printed line, from its first cell's box to its last)
        top = len(s.lines)
        for c, cell in zip(cols, cells):
            s.text(x0 + c + 3, y0 + i * row + 3, cell, body, fill=255 if i == 0 else 0)
        boxes = [b for b, _ in s.lines[top:]]
        merged = (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes),
                  max(b[3] for b in boxes))
        s.lines[top:] = [(merged, " ".join(cells))]
    return s


def large_page(face, dpi, words, prose, pt, latin_face=None, body_face=None):
    s = Sheet(210, 130, dpi)
    latin, kanji, small = words
    latin_face, body_face = latin_face or face, body_face or face
    s.text(15, 12, latin, s.font(latin_face, pt))
    s.text(15, 12 + pt * 0.5, kanji, s.font(face, pt))
    s.text(15, 12 + pt * 1.0, small, s.font(latin_face, 36))
    s.text(15, 12 + pt * 1.0 + 22, prose[0], s.font(body_face, 10.5))
    return s


def alone_page(face, dpi, lines, pt, down):
    """Large kanji alone on a page: lines across from the top left, or
    columns down from the top right (each a printed line, read right to
    left)."""
    s = Sheet(210, 150, dpi)
    font = s.font(face, pt)
    step = pt * 25.4 / 72 * 1.5
    if not down:
        for i, line in enumerate(lines):
            s.text(20, 15 + i * step, line, font)
        return s
    for i, line in enumerate(lines):
        x = 210 - 30 - pt * 25.4 / 72 - i * step
        top = len(s.lines)
        for k, ch in enumerate(line):
            s.text(x, 15 + k * pt * 25.4 / 72 * 1.1, ch, font)
        boxes = [b for b, _ in s.lines[top:]]
        s.lines[top:] = [((min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes),
                           max(b[3] for b in boxes)), line)]
    return s


def scanned_grey(image, seed):
    """A grey page as a scanner gives it: slightly soft, with a little grain."""
    g = numpy.asarray(image.filter(ImageFilter.GaussianBlur(0.6)), dtype=numpy.float32)
    g += numpy.random.default_rng(seed).normal(0, 4, g.shape)
    return Image.fromarray(numpy.clip(g, 0, 255).astype(numpy.uint8))


def photo_page(dpi, seed, dithered):
    s = Sheet(180, 130, dpi)
    pic = photo(s.px(150), s.px(100), seed)
    s.image.paste(pic.convert("1").convert("L") if dithered else pic, (s.px(15), s.px(15)))
    return s


def main():
    out, which = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    names = []

    def page(name, sheet, down=False):
        write_page(out, name, sheet.image, sheet.dpi, sheet.lines)
        if down:
            # (columns are read from the right)
            with open(os.path.join(out, name + ".txt"), "w", encoding="utf-8") as f:
                f.write("".join(text + "\n" for _, text in sheet.lines))
        names.append(name)

    def grey_page(name, sheet):
        """The page also as an 8-bit grey BMP, for the grey path."""
        page(name, sheet)
        names.append(name + "-grey")
        for ext in (".txt", ".lines.tsv"):
            with open(os.path.join(out, name + ext), encoding="utf-8") as f, \
                    open(os.path.join(out, name + "-grey" + ext), "w", encoding="utf-8") as g:
                g.write(f.read())
        scanned_grey(sheet.image, sum(name.encode())).save(os.path.join(out, name + "-grey.bmp"), dpi=(sheet.dpi, sheet.dpi))

    prose, words = PROSE[which], WORDS[which]
    fresh = which == "fresh"
    for dpi in (300, 200):
        for face in FACES[which]["reversed"]:
            (grey_page if fresh else page)(f"{face[0]}-reversed-{dpi}", reversed_page(face, dpi, words, prose))
            if fresh:
                grey_page(f"{face[0]}-labels-{dpi}", labels_page(face, dpi, words["steps"]))
        for face in FACES[which]["large"]:
            for pt in (36, 48, 60, 72) if fresh else (60, 72):
                sheet = (large_page(face[1], dpi, words["large"], prose, pt, face[2], face[3]) if fresh else
                         large_page(face, dpi, words["large"], prose, pt))
                page(f"{face[0]}-large{pt}-{dpi}", sheet)
            if fresh:
                for pt in (48, 60, 72):
                    page(f"{face[0]}-only{pt}-{dpi}-h1", alone_page(face[1], dpi, words["alone"][:1], pt, False))
                    page(f"{face[0]}-only{pt}-{dpi}-h2", alone_page(face[1], dpi, words["alone"], pt, False))
                    page(f"{face[0]}-vonly{pt}-{dpi}", alone_page(face[1], dpi, words["alone"], pt, True), True)
        for n, kind in enumerate(("dithered", "grey")):
            page(f"photo-{kind}-{dpi}", photo_page(dpi, PHOTO_SEEDS[which][n], kind == "dithered"))
    with open(os.path.join(out, "pages.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
