#!/usr/bin/python3
"""Sets pages of thin scratches through text and of large headings, and
counts the printed lines a reading keeps.

usage: set_scratch_heading_pages.py OUT_DIR SET
       set_scratch_heading_pages.py --lines PAGE_DIR DUMP_DIR
  SET "scratches-tuning" / "scratches-evaluation": twelve lines of prose at
  10.5 pt crossed by five scratches a pixel across, all of one length (0.5,
  1, 1.5, 2 or 3 cm) at angles of 5 to 85 degrees either way, at 300 and
  200 dpi, clean and worn; "gaps-tuning" / "gaps-evaluation": the same
  pages crossed by five scratches of 0.5, 1 or 1.5 cm, each from one line
  into the next across the paper between them, steep enough to reach 0.3
  em into both; "headings-tuning" / "headings-evaluation": a
  heading at 48, 60, 72 or 96 pt over six lines of prose, in black and
  regular faces (the body in the regular weight), at 300 and 200 dpi,
  clean and worn. The tuning sets are
  in the unseen tuning faces (Sawarabi Mincho and Gothic, Motoya Cedar, a
  fixed-pitch face; M+ 1 and 2 Black for headings) with the tuning
  sentences; the evaluation sets, measured only, in the held-out family
  (Noto Serif and Sans CJK JP, their Light and Black weights, Noto Sans
  Mono CJK JP, fixed-pitch) with the evaluation sentences and headings;
  "scratches-fresh" / "headings-fresh", measured only: faces no other set
  uses (Noto Serif CJK JP SemiBold and Bold; for the headings also the
  brush face Kouzan over Noto Serif CJK JP SemiBold) with other sentences
  and headings.
  Writes NAME.bmp (1 bit), NAME.txt and pages.txt as set_pages.py does.
  --lines: for every page of PAGE_DIR, the printed lines the reading in
  DUMP_DIR (tyrocr_quality_bench --dump) lost: a line is kept when half of
  its characters or more are matched in order in the reading. Prints one
  row a page (printed, lost) and the sums.
"""
import math
import os
import sys

import numpy
from PIL import Image, ImageDraw, ImageFont

import lost_lines
from set_pages import FACES, FRESH_FACES, PROSE, finish, lines_of, set_horizontal, worn

NOTO = "/usr/share/fonts/opentype/noto/"
MPLUS = "/usr/share/fonts/opentype/mplus/"
SAWARABI_MINCHO = "/usr/share/fonts/truetype/sawarabi-mincho/sawarabi-mincho-medium.ttf"
MOTOYA_CEDAR = "/usr/share/fonts/truetype/motoya-l-cedar/MTLc3m.ttf"
SCRATCH_FACES = {
    "tuning": [(label, path, index) for label, path, index in FACES["unseen-tuning"] if label != "MotoyaMaruberi"],
    "evaluation": [("NotoSerif", NOTO + "NotoSerifCJK-Regular.ttc", 0),
                   ("NotoSans", NOTO + "NotoSansCJK-Regular.ttc", 0),
                   ("NotoSansMono", NOTO + "NotoSansCJK-Regular.ttc", 5),
                   ("NotoSerifLight", NOTO + "NotoSerifCJK-Light.ttc", 0)],
    "fresh": FRESH_FACES,
}
# (label, heading face, its index, body face, its index): a black heading
# over body text in the regular weight of its family.
HEADING_FACES = {
    "tuning": [("Mplus1Black", MPLUS + "Mplus1-Black.otf", 0, MPLUS + "Mplus1-Regular.otf", 0),
               ("Mplus2Black", MPLUS + "Mplus2-Black.otf", 0, MPLUS + "Mplus2-Regular.otf", 0),
               ("SawarabiMincho", SAWARABI_MINCHO, 0, SAWARABI_MINCHO, 0),
               ("MotoyaCedar", MOTOYA_CEDAR, 0, MOTOYA_CEDAR, 0)],
    "evaluation": [("NotoSansBlack", NOTO + "NotoSansCJK-Black.ttc", 0, NOTO + "NotoSansCJK-Regular.ttc", 0),
                   ("NotoSerifBlack", NOTO + "NotoSerifCJK-Black.ttc", 0, NOTO + "NotoSerifCJK-Regular.ttc", 0),
                   ("NotoSansMonoBold", NOTO + "NotoSansCJK-Bold.ttc", 5, NOTO + "NotoSansCJK-Regular.ttc", 5),
                   ("NotoSans", NOTO + "NotoSansCJK-Regular.ttc", 0, NOTO + "NotoSansCJK-Regular.ttc", 0),
                   ("NotoSerif", NOTO + "NotoSerifCJK-Regular.ttc", 0, NOTO + "NotoSerifCJK-Regular.ttc", 0)],
    "fresh": [(label, path, index, path, index) for label, path, index in FRESH_FACES] + [
        ("KouzanBrush", "/usr/share/fonts/truetype/kouzan-mouhitsu/kouzan-mouhitsu.ttf", 0,
         NOTO + "NotoSerifCJK-SemiBold.ttc", 0)],
}
HEADINGS = {
    "tuning": ["目次", "国語の田口", "日曜日", "第一章"],
    "evaluation": ["序章", "会議の報告", "年表", "索引"],
    "fresh": ["後記", "営業の記録", "日曜日", "国語の田口"],
}
SCRATCH_CM = (0.5, 1.0, 1.5, 2.0, 3.0)
GAP_CM = (0.5, 1.0, 1.5)
HEADING_PT = (48, 60, 72, 96)


def scratched(grey, dpi, cm, seed):
    """Five scratches a pixel across, cm long, at 5 to 85 degrees either way
    from the rows, centred on points of the text."""
    rnd = numpy.random.default_rng(seed)
    out = grey.copy()
    d = ImageDraw.Draw(out)
    w, h = grey.size
    half = cm / 2.54 * dpi / 2
    for i in range(5):
        angle = math.radians(float(rnd.uniform(5, 85)) * (1 if i % 2 == 0 else -1))
        x = float(rnd.uniform(0.15, 0.85)) * w
        y = float(rnd.uniform(0.12 + 0.15 * i, 0.22 + 0.15 * i)) * h
        dx, dy = half * math.cos(angle), half * math.sin(angle)
        d.line([x - dx, y - dy, x + dx, y + dy], fill=0, width=1)
    return out


def across_gaps(grey, dpi, em, cm, seed):
    """Five scratches a pixel across, cm long, each centred on the paper
    between two lines (set as set_horizontal sets them) and slanted enough
    to run 0.3 em into both, at up to 85 degrees either way."""
    rnd = numpy.random.default_rng(seed)
    out = grey.copy()
    d = ImageDraw.Draw(out)
    pitch = int(em * 1.7)
    half = cm / 2.54 * dpi / 2
    for k, i in enumerate((0, 2, 4, 6, 8)):
        y = 2 * em + i * pitch + (pitch - 0.76 * em) / 2 + float(rnd.uniform(-0.15, 0.15)) * em
        least = math.degrees(math.asin(min(0.99, ((pitch - em) / 2 + 0.3 * em) / half)))
        angle = math.radians(float(rnd.uniform(max(least, 15), 85)) * (1 if k % 2 == 0 else -1))
        x = float(rnd.uniform(0.2, 0.8)) * grey.width
        dx, dy = half * math.cos(angle), half * math.sin(angle)
        d.line([x - dx, y - dy, x + dx, y + dy], fill=0, width=1)
    return out


def heading_page(heading_font, body_font, em, heading, body):
    """The heading on the first line, the body under it a line's pitch on."""
    size = heading_font.size
    text = set_horizontal(body_font, em, body)
    w = max(text.width, int(heading_font.getlength(heading)) + em * 2)
    page = Image.new("L", (w, size * 2 + text.height), 255)
    ImageDraw.Draw(page).text((em, em + size), heading, font=heading_font, fill=0, anchor="ls")
    page.paste(text, (0, size * 2))
    return page


def count_lines(pages, dump):
    """Prints, a page, the printed lines and those lost: a line is kept when
    half of its characters or more are matched, in order, in the reading
    (line ends are not read, so a line read out of its place counts as
    lost); then the sums."""
    sums = [0, 0]
    print(f"{'page':40s} printed lost")
    with open(os.path.join(pages, "pages.txt"), encoding="utf-8") as f:
        names = [n for n in f.read().split("\n") if n]
    for name in names:
        with open(os.path.join(pages, name + ".txt"), encoding="utf-8") as f:
            printed = [lost_lines.narrow("".join(l.split())) for l in f.read().split("\n") if l.strip()]
        try:
            with open(os.path.join(dump, name + ".tyr.txt"), encoding="utf-8") as f:
                read = lost_lines.narrow("".join(f.read().split("\n")[0].split()))
        except OSError:
            continue
        owner = [i for i, line in enumerate(printed) for _ in line]
        matched = [0] * len(printed)
        for k, hit in enumerate(lost_lines.aligned("".join(printed), read)):
            matched[owner[k]] += hit
        lost = sum(1 for line, m in zip(printed, matched) if m * 2 < len(line))
        sums = [sums[0] + len(printed), sums[1] + lost]
        print(f"{name:40s} {len(printed):7d} {lost:4d}")
    print(f"{'all':40s} {sums[0]:7d} {sums[1]:4d}")


def main():
    if sys.argv[1] == "--lines":
        count_lines(sys.argv[2], sys.argv[3])
        return
    out, which = sys.argv[1], sys.argv[2]
    kind, text = which.split("-")
    os.makedirs(out, exist_ok=True)
    names = []

    def page(name, grey, lines, dpi):
        finish(grey, dpi, 0.0, os.path.join(out, name + ".bmp"))
        with open(os.path.join(out, name + ".txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        names.append(name)

    prose = PROSE[text]
    seed = 0
    if kind in ("scratches", "gaps"):
        lines = lines_of(prose, 30, 12)
        for label, path, index in SCRATCH_FACES[text]:
            for dpi in (300, 200):
                em = round(10.5 * dpi / 72)
                grey = set_horizontal(ImageFont.truetype(path, em, index=index), em, lines)
                for cm in SCRATCH_CM if kind == "scratches" else GAP_CM:
                    if kind == "scratches":
                        tag = f"{label}-hor-scratch{int(cm * 10):02d}-{dpi}"
                        draw = lambda g, s: scratched(g, dpi, cm, s)  # noqa: E731
                    else:
                        tag = f"{label}-hor-gap{int(cm * 10):02d}-{dpi}"
                        draw = lambda g, s: across_gaps(g, dpi, em, cm, s)  # noqa: E731
                    seed += 1
                    page(tag, draw(grey, seed), lines, dpi)
                    page(tag + "-worn", draw(worn(grey, seed), seed + 500), lines, dpi)
    else:
        body = lines_of(prose[2:] + prose[:2], 30, 6)
        for label, path, index, body_path, body_index in HEADING_FACES[text]:
            for dpi in (300, 200):
                em = round(10.5 * dpi / 72)
                body_font = ImageFont.truetype(body_path, em, index=body_index)
                for i, pt in enumerate(HEADING_PT):
                    heading = HEADINGS[text][i]
                    grey = heading_page(ImageFont.truetype(path, round(pt * dpi / 72), index=index), body_font, em,
                                        heading, body)
                    tag = f"{label}-hor-heading{pt}-{dpi}"
                    seed += 1
                    page(tag, grey, [heading] + body, dpi)
                    page(tag + "-worn", worn(grey, seed), [heading] + body, dpi)
    with open(os.path.join(out, "pages.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
