#!/usr/bin/python3
"""Sets pages of headings in heavy faces near the page's margins, over three
lines of 10.5-pt prose, for the reading quality and the lines a reading
loses.

A heading (目次, 日曜日, 国語の田口, 四国の図書館 or 第一章) at 48, 60 or
72 pt, 150 pixels (at 300 dpi) from the left edge and the top; at 60 pt
also near the top edge and against the right margin; on an A4-wide page at
300 and 200 dpi, bi-level, and the left-hand 300-dpi pages also grey (an
8-bit BMP, read through the grey path).

usage: set_heavy_heading_pages.py OUT_DIR SET
  SET "tuning": the faces rules are chosen on (M+ 1 and M+ 2 ExtraBold and
  Black, over M+ 1 Regular); "evaluation", measured only: Noto Sans CJK JP
  Black and Bold, Noto Serif CJK JP Black, YOzFont N Bold and Klee One
  SemiBold, each over the regular weight of its family; "fresh", measured
  only, faces no other set uses: Noto Serif CJK JP Bold and SemiBold and
  the brush face Kouzan, over Noto Serif CJK JP Regular, with other
  headings besides 日曜日 and 国語の田口 and other prose.
Writes NAME.bmp, NAME.txt (the heading, then the prose lines) and
pages.txt; set_scratch_heading_pages.py --lines counts the printed lines a
reading lost.
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

from set_pages import PROSE, lines_of

MPLUS = "/usr/share/fonts/opentype/mplus/"
NOTO = "/usr/share/fonts/opentype/noto/"
YOZ = "/usr/share/fonts/truetype/yozvox-yozfont/"
KLEE = "/usr/share/fonts/truetype/klee/"
# (label, heading face, its index, body face, its index)
FACES = {
    "tuning": [("Mplus1ExtraBold", MPLUS + "Mplus1-ExtraBold.otf", 0, MPLUS + "Mplus1-Regular.otf", 0),
               ("Mplus2ExtraBold", MPLUS + "Mplus2-ExtraBold.otf", 0, MPLUS + "Mplus2-Regular.otf", 0),
               ("Mplus1Black", MPLUS + "Mplus1-Black.otf", 0, MPLUS + "Mplus1-Regular.otf", 0),
               ("Mplus2Black", MPLUS + "Mplus2-Black.otf", 0, MPLUS + "Mplus2-Regular.otf", 0)],
    "fresh": [("NotoSerifBold", NOTO + "NotoSerifCJK-Bold.ttc", 0, NOTO + "NotoSerifCJK-Regular.ttc", 0),
              ("NotoSerifSemiBold", NOTO + "NotoSerifCJK-SemiBold.ttc", 0, NOTO + "NotoSerifCJK-Regular.ttc", 0),
              ("KouzanBrush", "/usr/share/fonts/truetype/kouzan-mouhitsu/kouzan-mouhitsu.ttf", 0,
               NOTO + "NotoSerifCJK-Regular.ttc", 0)],
    "evaluation": [("NotoSansBlack", NOTO + "NotoSansCJK-Black.ttc", 0, NOTO + "NotoSansCJK-Regular.ttc", 0),
                   ("NotoSerifBlack", NOTO + "NotoSerifCJK-Black.ttc", 0, NOTO + "NotoSerifCJK-Regular.ttc", 0),
                   ("NotoSansBold", NOTO + "NotoSansCJK-Bold.ttc", 0, NOTO + "NotoSansCJK-Regular.ttc", 0),
                   ("YOzBold", YOZ + "YOzBN_.ttf", 0, YOZ + "YOzRN_.ttf", 0),
                   ("KleeSemiBold", KLEE + "KleeOne-SemiBold.ttf", 0, KLEE + "KleeOne-Regular.ttf", 0)],
}
HEADINGS = {"tuning": ["目次", "日曜日", "国語の田口", "四国の図書館", "第一章"],
            "fresh": ["日曜日", "国語の田口", "営業報告", "回覧", "第二部"]}
HEADINGS["evaluation"] = HEADINGS["tuning"]


def heading_page(heading_font, body_font, em, heading, body, dpi, place):
    """The heading placed at the left margin, near the top edge or at the
    right margin; the body under it from the left margin."""
    width = round(8.27 * dpi)
    margin = round(150 * dpi / 300)
    size = heading_font.size
    length = int(heading_font.getlength(heading))
    pitch = int(em * 1.7)
    x, top = {"left": (margin, margin), "top": (width // 3, round(25 * dpi / 300)),
              "right": (width - margin - length, margin)}[place]
    page = Image.new("L", (width, top + size * 2 + pitch * len(body) + margin), 255)
    d = ImageDraw.Draw(page)
    d.text((x, top + size), heading, font=heading_font, fill=0, anchor="ls")
    for i, line in enumerate(body):
        d.text((margin, top + size * 2 + em + i * pitch), line, font=body_font, fill=0, anchor="ls")
    return page


def main():
    out, which = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    body = lines_of(PROSE[which], 30, 3)
    names = []
    for label, path, index, body_path, body_index in FACES[which]:
        for dpi in (300, 200):
            em = round(10.5 * dpi / 72)
            body_font = ImageFont.truetype(body_path, em, index=body_index)
            for pt in (48, 60, 72):
                heading_font = ImageFont.truetype(path, round(pt * dpi / 72), index=index)
                for k, heading in enumerate(HEADINGS[which]):
                    for place in ["left"] + (["top", "right"] if pt == 60 else []):
                        grey = heading_page(heading_font, body_font, em, heading, body, dpi, place)
                        for kind in ["bw"] + (["grey"] if place == "left" and dpi == 300 else []):
                            name = f"{label}-h{k}-{pt}-{dpi}-{place}-{kind}"
                            bmp = os.path.join(out, name + ".bmp")
                            if kind == "bw":
                                grey.point(lambda v: 255 if v >= 128 else 0).convert("1").save(bmp, dpi=(dpi, dpi))
                            else:
                                grey.save(bmp, dpi=(dpi, dpi))
                            with open(os.path.join(out, name + ".txt"), "w", encoding="utf-8") as f:
                                f.write("\n".join([heading] + body) + "\n")
                            names.append(name)
    with open(os.path.join(out, "pages.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
