#!/usr/bin/python3
"""Sets pages of two kinds for the reading-quality benchmark, in the
layout of set_pages.py (NAME.bmp, 1 bit; NAME.txt, one printed line a line;
pages.txt listing the names):

- address lines followed by text: Japanese lines that hold a web or mail
  address or a file name with Japanese text after it on the same line,
  between lines of plain prose, at 10.5 and 12 pt, 300 and 200 dpi, clean
  and worn; the names hold "mixed", so the benchmark reads them with the
  Japanese-with-Latin engine as well;
- vertical columns with the comma and the full stop at 200 dpi (and 300
  for comparison), clean and worn, in three placements of the two marks:
  the face's vertical forms, the horizontal forms set upright, and the
  marks in the middle of their cells, as some Mincho faces set them.

usage: set_address_comma_pages.py OUT_DIR SET
  SET "address-tuning" / "vcomma-tuning": tuning material, the tuning
  sentences in faces the dictionaries were not made from and the rules
  may be chosen on (Sawarabi Mincho and Gothic, Motoya Cedar, a fixed-pitch
  face) and IPA P Gothic (proportional); "address-evaluation" /
  "vcomma-evaluation": measured only, other sentences in faces no rule was
  chosen on: Noto Serif CJK JP and Noto Sans CJK JP set at their fixed
  pitch and proportionally (their proportional widths), Noto Sans Mono
  CJK JP, and Droid Sans Fallback (columns only: it has no Latin letters).
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont, ImageOps

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import set_pages as base  # noqa: E402

NOTO = "/usr/share/fonts/opentype/noto/"
# (label, path, collection index, proportional: set with the face's
# proportional widths)
FACES = {
    "tuning": [("SawarabiMincho", "/usr/share/fonts/truetype/sawarabi-mincho/sawarabi-mincho-medium.ttf", 0, False),
               ("SawarabiGothic", "/usr/share/fonts/truetype/sawarabi-gothic/sawarabi-gothic-medium.ttf", 0, False),
               ("MotoyaCedar", "/usr/share/fonts/truetype/motoya-l-cedar/MTLc3m.ttf", 0, False),
               ("IPAPGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf", 0, False)],
    "evaluation": [("NotoSerif", NOTO + "NotoSerifCJK-Regular.ttc", 0, False),
                   ("NotoSerifProp", NOTO + "NotoSerifCJK-Regular.ttc", 0, True),
                   ("NotoSansProp", NOTO + "NotoSansCJK-Regular.ttc", 0, True),
                   ("NotoSansMono", NOTO + "NotoSansCJK-Regular.ttc", 5, False),
                   ("DroidSans", "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 0, False)],
}

ADDRESS_LINES = {
    "tuning": [
        "資料はdocs.example.co.jpのreport.pdfです。",
        "手順はdocs.tavrel.jpのsetup.htmlにあります。",
        "詳しくはhelp.example.netのfaq.htmlをご覧ください。",
        "申込書はwww.city-office.jpのform.pdfから印刷できる。",
        "連絡はinfo@mail.example.orgのほか電話でも受け付ける。",
        "更新版はftp.lab.example.ac.jpのpub/v2に置いた。",
    ],
    "evaluation": [
        "案内はguide.museum.example.jpのmap.pdfを見てください。",
        "結果はdata.survey.example.comのsummary.csvに載せた。",
        "規約はwww.shop-example.co.jpのterms.htmlで読める。",
        "質問はsupport@desk.example.netへ送り、返事を待つ。",
        "写真はphotos.example.orgのalbum/2024に入れた。",
        "説明書はmanual.example.jpのguide_v3.pdfです。",
    ],
}

# Columns with commas and full stops.
COLUMN_TEXT = {
    "tuning": [
        "春の朝、駅前の小さな書店では店主が新しい本を棚に並べていた。",
        "今年は雨が少なく、川沿いの桜は例年より三日早く咲いたという。",
        "会議は午後二時に始まり、第一議題として予算案の見直しが行われた。",
        "参加者は十二名で、そのうち五名が東京支社から出席した。",
    ],
    "evaluation": base.PROSE["evaluation"],
}


def load(path, em, index):
    return ImageFont.truetype(path, em, index=index, layout_engine=ImageFont.Layout.RAQM)


def set_lines(font, em, lines, proportional):
    """Lines set across a page as set_pages.set_horizontal sets them, with
    the face's proportional widths where asked."""
    features = ["palt"] if proportional else None
    pitch_y = int(em * 1.7)
    widths = [font.getlength(l, features=features) for l in lines]
    page = Image.new("L", (int(max(widths)) + em * 2, pitch_y * len(lines) + em * 2), 255)
    d = ImageDraw.Draw(page)
    for i, line in enumerate(lines):
        d.text((em, em + i * pitch_y + em), line, font=font, fill=0, anchor="ls", features=features)
    return page


def centred_mark(font, ch, em):
    """The comma or full stop in the middle of its cell."""
    cell = base.cell_glyph(font, ch, em, False)
    box = ImageOps.invert(cell).getbbox()
    if box is None:
        return cell
    moved = Image.new("L", (em, em), 255)
    moved.paste(cell.crop(box), ((em - (box[2] - box[0])) // 2, (em - (box[3] - box[1])) // 2))
    return moved


def set_columns(font, em, columns, style):
    """Columns set from the right: "vforms" (the face's vertical forms),
    "vupright" (horizontal forms set upright) or "vcentred" (the marks in
    the middle of their cells, the rest in vertical forms)."""
    if style != "vcentred":
        return base.set_vertical(font, em, columns, style == "vforms", 0)
    pitch_x = int(em * 1.75)
    w = pitch_x * len(columns) + em * 2
    page = Image.new("L", (w, em * max(len(c) for c in columns) + em * 2), 255)
    for i, col in enumerate(columns):
        x = w - em - (i + 1) * pitch_x + (pitch_x - em) // 2
        for j, ch in enumerate(col):
            glyph = centred_mark(font, ch, em) if ch in "、。" else base.vertical_glyph(font, ch, em)
            page.paste(glyph, (x, em + j * em))
    return page


def main():
    out, which = sys.argv[1], sys.argv[2]
    kind, text = which.split("-")
    if kind not in ("address", "vcomma") or text not in FACES:
        sys.exit(f"unknown set {which}")
    os.makedirs(out, exist_ok=True)
    names = []

    def page(name, grey, lines, dpi):
        base.finish(grey, dpi, 0.0, os.path.join(out, name + ".bmp"))
        with open(os.path.join(out, name + ".txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        names.append(name)

    prose = base.PROSE[text]
    for label, path, index, proportional in FACES[text]:
        if kind == "vcomma" and proportional:
            continue  # a column sets every character in a full cell
        for dpi in (300, 200):
            for pt in (10.5, 12):
                em = round(pt * dpi / 72)
                font = load(path, em, index)
                tag = f"{dpi}-{str(pt).replace('.', '')}pt"
                if kind == "address" and not base.has_glyph(font, "a"):
                    break  # a face without Latin letters sets no address
                if kind == "address":
                    # Each address line after a line of prose, so that the
                    # text after the address is also followed by more text.
                    lines = []
                    for i, address in enumerate(ADDRESS_LINES[text]):
                        lines += [prose[i][:22], address]
                    grey = set_lines(font, em, lines, proportional)
                    page(f"{label}-mixed-addr-{tag}", grey, lines, dpi)
                    page(f"{label}-mixed-addr-worn-{tag}", base.worn(grey, 11), lines, dpi)
                    continue
                if dpi == 300 and pt == 12:
                    continue  # 300 dpi for comparison only
                columns = base.lines_of(COLUMN_TEXT[text], 24, 12)
                for style in ("vforms", "vupright", "vcentred"):
                    grey = set_columns(font, em, columns, style)
                    page(f"{label}-{style}-comma-{tag}", grey, columns, dpi)
                    page(f"{label}-{style}-comma-worn-{tag}", base.worn(grey, 12), columns, dpi)
    with open(os.path.join(out, "pages.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
