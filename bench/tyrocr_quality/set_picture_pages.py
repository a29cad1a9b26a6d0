#!/usr/bin/python3
"""Sets pages of photographs alone and of short printed lines of signs beside
large black areas, for the characters a photograph gives and the lines a
reading loses.

Photograph pages ("photo"): a photograph alone, 150 x 100 mm, thresholded
at the middle grey or dithered, at 300 and 200 dpi, which holds no text
(the bench counts the characters read of it): crops of a photograph found
on the system (scikit-learn's sample images) and textures made to look
natural (foliage and a cloudy sky; gravel and rippled water), with the
grain of a scan. Sign pages ("signs"): short lines of signs only, or a
lone digit, each a line of its own (※, ★★★, →, 〒 under a black bar; ●, ▲,
◆ and a lone digit beside a photograph; a page number over a black
footer bar; ○, ×, △ and ◎ in the cells of a table whose header row is
black), among lines of 10.5-pt prose; at 300 and 200 dpi, clean and worn,
the photograph thresholded or dithered.

usage: set_picture_pages.py OUT_DIR SET [--grey]
  SET "tuning": the faces and photographs rules are chosen on (Sawarabi
  Gothic, Motoya Maruberi, IPAex Mincho; the flower, foliage and sky);
  "evaluation", measured only: other faces (Noto Sans and Serif CJK JP, VL
  PGothic, Ume Mincho) and other photographs (the temple, gravel, water);
  "fresh", measured only: faces no other set uses (Noto Serif CJK JP
  SemiBold and Bold), other signs and prose, and other crops of both
  sample images and other seeds of all four textures; each sign page also
  plain (NAME-signs-plain-...: no bar, photograph or black row);
  "unseen": photographs alone, judged apart (SciPy's raccoon and stairs,
  bark, sand).
  --grey: the photograph pages also as 8-bit grey TIFFs (NAME.tif), for
  the job's own thresholding.
Writes NAME.bmp (1 bit), NAME.txt, NAME.lines.tsv and pages.txt as
set_short_line_pages.py does; count_lost_lines.py counts the lines a
reading lost.
"""
import os
import sys

import numpy
from PIL import Image, ImageDraw, ImageFilter, ImageFont

from set_pages import FRESH_FACES, PROSE, photo, worn
from set_short_line_pages import Sheet as ShortLineSheet
from set_short_line_pages import write_page

NOTO = "/usr/share/fonts/opentype/noto/"
FACES = {
    "tuning": [("SawarabiGothic", "/usr/share/fonts/truetype/sawarabi-gothic/sawarabi-gothic-medium.ttf", 0),
               ("MotoyaMaruberi", "/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf", 0),
               ("IPAexMincho", "/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf", 0)],
    "evaluation": [("NotoSans", NOTO + "NotoSansCJK-Regular.ttc", 0),
                   ("NotoSerif", NOTO + "NotoSerifCJK-Regular.ttc", 0),
                   ("VLPGothic", "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf", 0),
                   ("UmeMincho", "/usr/share/fonts/truetype/horai-umefont/ume-tmo3.ttf", 0)],
    "fresh": FRESH_FACES,
}
SAMPLES = "/usr/lib/python3/dist-packages/sklearn/datasets/images/"
# Each set's photographs: a sample image's crop (left, top, right, bottom
# of 640 x 427) or a made texture and its seed.
PHOTOS = {
    "tuning": [("flower", ("sample", "flower.jpg", (0, 0, 640, 427))),
               ("flowerleft", ("sample", "flower.jpg", (0, 60, 400, 327))),
               ("foliage", ("foliage", 11)), ("sky", ("sky", 12))],
    "evaluation": [("temple", ("sample", "china.jpg", (0, 0, 640, 427))),
                   ("templeright", ("sample", "china.jpg", (300, 0, 640, 227))),
                   ("gravel", ("gravel", 21)), ("water", ("water", 22))],
    "fresh": [("templeleft", ("sample", "china.jpg", (0, 100, 340, 427))),
              ("flowerright", ("sample", "flower.jpg", (240, 0, 640, 300))),
              ("foliage", ("foliage", 31)), ("sky", ("sky", 32)), ("gravel", ("gravel", 33)),
              ("water", ("water", 34))],
    # Photographs no rule looks at while it is chosen, judged apart: SciPy's
    # sample photographs (left, top, right, bottom) and textures of their own.
    "unseen": [("face", ("scipy", "face", (0, 0, 1024, 683))),
               ("faceright", ("scipy", "face", (512, 300, 1024, 641))),
               ("ascent", ("scipy", "ascent", (0, 86, 512, 427))),
               ("bark", ("bark", 41)), ("sand", ("sand", 42))],
}
# The signs of each set's sign pages: under the bar, beside the
# photograph, the page number, the table's marks.
SIGNS = {
    "tuning": {"bar": ("※", "★★★", "→", "〒"), "beside": ("●", "▲", "3"), "number": "7",
               "table": (("品名", "A", "B", "C"), ("用紙", "○", "×", "△"), ("封筒", "◎", "○", "×"))},
    "evaluation": {"bar": ("＊", "☆☆☆", "⇒", "〒"), "beside": ("■", "◆", "5"), "number": "4",
                   "table": (("項目", "甲", "乙", "丙"), ("会場", "△", "○", "◎"), ("日程", "×", "△", "○"))},
    "fresh": {"bar": ("◇", "□□□", "←", "§"), "beside": ("▼", "★", "8"), "number": "6",
              "table": (("種別", "春", "夏", "秋"), ("講習", "○", "◎", "×"), ("実習", "△", "×", "○"))},
}


def noise(w, h, rnd, scales):
    """Smooth noise: random fields at several scales (pixels, weight), summed."""
    g = numpy.zeros((h, w), dtype=numpy.float32)
    for scale, weight in scales:
        small = rnd.random((max(2, h // scale), max(2, w // scale))).astype(numpy.float32)
        big = Image.fromarray((small * 255).astype(numpy.uint8)).resize((w, h), Image.BICUBIC)
        g += weight * (numpy.asarray(big, dtype=numpy.float32) / 255 - 0.5)
    return g


def texture(kind, w, h, seed):
    """A made photograph of foliage, a cloudy sky over a dark ground, gravel
    or rippled water, grey."""
    rnd = numpy.random.default_rng(seed)
    s = w / 600  # (sizes of the textures' features relative to a 600-pixel-wide picture)
    if kind == "foliage":
        leaves = noise(w, h, rnd, ((int(40 * s), 60.0), (int(10 * s), 90.0), (max(2, int(3 * s)), 40.0)))
        g = 120 + 2.2 * leaves
    elif kind == "sky":
        sky = numpy.linspace(215, 135, h, dtype=numpy.float32)[:, None] + 1.6 * noise(
            w, h, rnd, ((int(120 * s), 80.0), (int(30 * s), 40.0), (int(8 * s), 12.0)))
        ground = 95 + 1.6 * noise(w, h, rnd, ((int(20 * s), 80.0), (max(2, int(4 * s)), 50.0)))
        horizon = (h * 0.62 + noise(w, 1, rnd, ((int(60 * s), 60.0 * s),))[0]).astype(numpy.int32)
        g = numpy.where(numpy.arange(h)[:, None] < horizon[None, :], sky, ground)
    elif kind == "gravel":
        g = numpy.full((h, w), 140, dtype=numpy.float32) + noise(w, h, rnd, ((int(50 * s), 50.0),))
        img = Image.fromarray(numpy.clip(g, 0, 255).astype(numpy.uint8))
        d = ImageDraw.Draw(img)
        for _ in range(int(w * h / (60 * s * s))):
            x, y = float(rnd.uniform(0, w)), float(rnd.uniform(0, h))
            rx, ry = float(rnd.uniform(1.5, 7) * s), float(rnd.uniform(1.5, 7) * s)
            d.ellipse((x - rx, y - ry, x + rx, y + ry), fill=int(rnd.integers(40, 230)))
        g = numpy.asarray(img, dtype=numpy.float32)
    elif kind == "bark":
        # furrows along the picture, their ridges lit unevenly
        streaks = noise(w, h, rnd, ((max(2, int(6 * s)), 90.0),))
        along = numpy.asarray(Image.fromarray(((streaks + 45) * 2.8).clip(0, 255).astype(numpy.uint8)).resize(
            (w, max(2, h // 40))).resize((w, h), Image.BICUBIC), dtype=numpy.float32)
        g = 0.8 * along + 1.2 * noise(w, h, rnd, ((int(40 * s), 60.0), (max(2, int(3 * s)), 30.0)))
    elif kind == "sand":
        g = 135 + noise(w, h, rnd, ((int(90 * s), 70.0), (max(2, int(2 * s)), 70.0)))
    else:  # water
        y, x = numpy.mgrid[0:h, 0:w].astype(numpy.float32)
        warp = noise(w, h, rnd, ((int(60 * s), 40.0 * s), (int(15 * s), 10.0 * s)))
        g = 110 + 70 * numpy.sin((y + warp) / (4.5 * s)) * (0.4 + 0.6 * numpy.linspace(0.2, 1, h)[:, None])
        g += noise(w, h, rnd, ((int(80 * s), 60.0),))
    return Image.fromarray(numpy.clip(g, 0, 255).astype(numpy.uint8))


def picture(spec, w, h):
    """The grey photograph of spec at w x h pixels, with a scan's grain."""
    if spec[0] in ("sample", "scipy"):
        if spec[0] == "sample":
            img = Image.open(os.path.join(SAMPLES, spec[1])).convert("L")
        else:
            import warnings
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                import scipy.misc
                img = Image.fromarray(numpy.asarray(getattr(scipy.misc, spec[1])(), dtype=numpy.uint8)).convert("L")
        img = img.crop(spec[2]).resize((w, h), Image.BICUBIC)
        seed = sum(spec[2])
    else:
        img, seed = texture(spec[0], w, h, spec[1]), spec[1]
    grain = numpy.random.default_rng(seed + 1000).normal(0, 6, (h, w))
    g = numpy.asarray(img.filter(ImageFilter.GaussianBlur(0.8)), dtype=numpy.float32) + grain
    return Image.fromarray(numpy.clip(g, 0, 255).astype(numpy.uint8))


class Sheet(ShortLineSheet):
    """A page being set as set_short_line_pages.py sets one, with lines in
    white or on the pictures' layer and black bars."""

    def text(self, x_mm, top_mm, text, font, fill=0, layer=None):
        """A line with its ink's top at top_mm."""
        d = ImageDraw.Draw(layer or self.type)
        box = d.textbbox((0, 0), text, font=font, anchor="ls")
        x, y = self.px(x_mm), self.px(top_mm) - box[1]
        d.text((x, y), text, font=font, fill=fill, anchor="ls")
        self.lines.append((d.textbbox((x, y), text, font=font, anchor="ls"), text))

    def black(self, x_mm, y_mm, w_mm, h_mm):
        ImageDraw.Draw(self.pictures).rectangle(
            (self.px(x_mm), self.px(y_mm), self.px(x_mm + w_mm) - 1, self.px(y_mm + h_mm) - 1), fill=0)


def photo_page(spec, dpi, dithered):
    s = Sheet(180, 130, dpi)
    pic = picture(spec, s.px(150), s.px(100))
    s.pictures.paste(pic.convert("1").convert("L") if dithered else pic, (s.px(15), s.px(15)))
    return s, pic


def signs_page(font, dpi, prose, signs, seed, dithered, plain=False):
    """Short lines of signs beside a black bar, a photograph, a black footer
    bar and a table's black header row, among lines of prose; plain: the
    same lines with no bar, photograph or black row (the header's labels
    black), to tell what the black areas cost."""
    s = Sheet(210, 200, dpi)
    black = (lambda *box: None) if plain else s.black
    black(15, 10, 180, 18)
    for x, sign in zip((15, 60, 110, 160), signs["bar"]):
        s.text(x, 32, sign, font)
    pitch = 1.7 * font.size * 25.4 / dpi
    for i, line in enumerate(prose[:2]):
        s.text(15, 42 + i * pitch, line, font)
    pic = photo(s.px(60), s.px(45), seed)
    if not plain:
        s.pictures.paste(pic.convert("1").convert("L") if dithered else pic, (s.px(15), s.px(58)))
    for i, sign in enumerate(signs["beside"]):
        s.text(78, 60 + i * 15, sign, font)
    # The table: 120 mm across in four columns, rows 8 mm high, the header
    # row black with white labels; rules 0.25 mm; each cell a line.
    x0, y0, cols, row = 15, 112, (0, 30, 60, 90, 120), 8
    rule = max(1, s.px(0.25))
    d = ImageDraw.Draw(s.pictures)
    black(x0, y0, 120, row)
    rows = signs["table"]
    for i in range(1, len(rows) + 1):
        y = s.px(y0 + i * row) - rule // 2
        d.rectangle((s.px(x0), y, s.px(x0 + 120), y + rule - 1), fill=0)
    for c in cols:
        x = s.px(x0 + c) - rule // 2
        d.rectangle((x, s.px(y0), x + rule - 1, s.px(y0 + len(rows) * row)), fill=0)
    for i, cells in enumerate(rows):
        for c, cell in zip(cols, cells):
            # (the header's white labels on the pictures' layer: they do not wear)
            header = i == 0 and not plain
            s.text(x0 + c + 12, y0 + i * row + 2.2, cell, font, fill=255 if header else 0,
                   layer=s.pictures if header else None)
    for i, line in enumerate(prose[2:4]):
        s.text(15, 145 + i * pitch, line, font)
    s.text(104, 176, signs["number"], font)
    black(15, 184, 180, 8)
    return s


def main():
    out, which = sys.argv[1], sys.argv[2]
    grey_tiffs = "--grey" in sys.argv
    os.makedirs(out, exist_ok=True)
    names = []

    def page(name, sheet, wear_seed=0):
        write_page(out, name, sheet.grey(wear_seed), sheet.dpi, sheet.lines)
        names.append(name)

    for dpi in (300, 200):
        for label, spec in PHOTOS[which]:
            for kind in ("threshold", "dithered"):
                sheet, _ = photo_page(spec, dpi, kind == "dithered")
                page(f"photo-{label}-{kind}-{dpi}", sheet)
                if grey_tiffs and kind == "threshold":
                    sheet.grey(0).save(os.path.join(out, f"photo-{label}-{dpi}.tif"), dpi=(dpi, dpi))
    prose = PROSE.get(which, [])
    for n, (label, path, index) in enumerate(FACES.get(which, [])):
        for dpi in (300, 200):
            font = ImageFont.truetype(path, round(10.5 * dpi / 72), index=index)
            for wear, wear_seed in (("clean", 0), ("worn", 4)):
                for kind in ("threshold", "dithered"):
                    sheet = signs_page(font, dpi, prose[2 * n:], SIGNS[which], (95 if which == "fresh" else 90) + n,
                                       kind == "dithered")
                    page(f"{label}-signs-{kind}-{dpi}-{wear}", sheet, wear_seed)
                if which == "fresh":
                    sheet = signs_page(font, dpi, prose[2 * n:], SIGNS[which], 95 + n, False, plain=True)
                    page(f"{label}-signs-plain-{dpi}-{wear}", sheet, wear_seed)
    with open(os.path.join(out, "pages.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
