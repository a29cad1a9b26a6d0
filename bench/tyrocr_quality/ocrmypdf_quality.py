#!/usr/bin/python3
"""The reading benchmark's pages through ocrmypdf, the searchable-PDF peer:
every page that set_pages.py wrote into PAGE_DIR (pages.txt) is stored as a
300- or 200-dpi G4 TIFF, made into a searchable PDF by
`ocrmypdf -l jpn -j 1` (English pages `-l eng`), and its text layer read
back with pdftotext. Prints one row a page: the character error rate in
percent (edit distance over the page's characters, white space left out of
both, full-width ASCII forms as ASCII, as tyrocr_quality_bench counts) and
the seconds ocrmypdf took (for a page without text, the number of
characters its text layer holds in place of the rate). A page is stored at
the resolution its bitmap gives.

With --dump DIR, the text layer is written there as compared
(NAME.ocrmypdf.txt) and each of its characters with a box in the page's
pixels (NAME.ocrmypdf.boxes.tsv: code, left, top, width, height; a word's
box from pdftotext -bbox shared evenly among its characters), as
tyrocr_quality_bench --dump writes its readings, for lost_lines.py and
count_lost_lines.py (--reader ocrmypdf).

usage: ocrmypdf_quality.py PAGE_DIR [NAME_FILTER] [--dump DIR]
"""
import argparse
import html
import os
import re
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "zqcnvfn"))
from page_cer import distance  # noqa: E402


def plain(text):
    out = []
    for c in text:
        if c.isspace():
            continue
        if 0xFF01 <= ord(c) <= 0xFF5E:
            c = chr(ord(c) - 0xFF01 + 0x21)
        out.append(c)
    return "".join(out)


def bitmap_dpi(path, name):
    """The resolution a BMP's header gives (pixels a metre), else 200 or 300 by the name."""
    with open(path, "rb") as f:
        head = f.read(46)
    if len(head) >= 46 and head[:2] == b"BM":
        per_metre = struct.unpack_from("<i", head, 38)[0]
        if 1000 < per_metre < 100000:
            return str(round(per_metre * 0.0254))
    return "200" if "-200" in name else "300"


WORD = re.compile(r'<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">(.*?)</word>')


def character_boxes(pdf, dpi):
    """Each character of the text layer with its box in pixels, rows of
    code, left, top, width, height; a word's box shared among its characters."""
    layout = subprocess.run(["pdftotext", "-bbox", "-enc", "UTF-8", pdf, "-"], capture_output=True,
                            text=True).stdout
    scale = int(dpi) / 72.0
    rows = []
    for x0, y0, x1, y1, word in WORD.findall(layout):
        chars = [c for c in html.unescape(word) if not c.isspace()]
        x0, y0, x1, y1 = (float(v) * scale for v in (x0, y0, x1, y1))
        step = (x1 - x0) / max(len(chars), 1)
        for i, c in enumerate(chars):
            rows.append(f"{c}\t{round(x0 + i * step)}\t{round(y0)}\t{max(round(step), 1)}\t{max(round(y1 - y0), 1)}")
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pages")
    parser.add_argument("keep", nargs="?", default="")
    parser.add_argument("--dump", default="")
    args = parser.parse_args()
    pages, keep, dump = args.pages, args.keep, args.dump
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    names = [n for n in open(os.path.join(pages, "pages.txt"), encoding="utf-8").read().split() if keep in n]
    print(f"{'page':<34} {'chars':>6} {'ocrmypdf':>8} {'s':>7}")
    total = errors = 0
    with tempfile.TemporaryDirectory() as work:
        for name in names:
            bmp = os.path.join(pages, name + ".bmp")
            dpi = bitmap_dpi(bmp, name)
            tif, pdf = os.path.join(work, "page.tif"), os.path.join(work, "page.pdf")
            subprocess.run(["convert", bmp, "-units", "PixelsPerInch", "-density", dpi,
                            "-compress", "group4", tif], check=True)
            lang = "eng" if "english" in name else "jpn"
            start = time.monotonic()
            done = subprocess.run(["ocrmypdf", "-q", "-j", "1", "-l", lang, "--output-type", "pdf", tif, pdf],
                                  env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            seconds = time.monotonic() - start
            text, boxes = "", []
            if done.returncode == 0:
                text = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True,
                                      text=True).stdout
                if dump:
                    boxes = character_boxes(pdf, dpi)
            if dump:
                with open(os.path.join(dump, name + ".ocrmypdf.txt"), "w", encoding="utf-8") as f:
                    f.write(plain(text) + "\n")
                with open(os.path.join(dump, name + ".ocrmypdf.boxes.tsv"), "w", encoding="utf-8") as f:
                    f.write("".join(row + "\n" for row in boxes))
            want = plain(open(os.path.join(pages, name + ".txt"), encoding="utf-8").read())
            e = distance(want, plain(text))
            total += len(want)
            errors += e
            # A page without text (a photograph): the characters written for it.
            shown = 100.0 * e / len(want) if want else float(e)
            print(f"{name:<34} {len(want):>6} {shown:>8.2f} {seconds:>7.2f}", flush=True)
    if total:
        print(f"{'all':<34} {total:>6} {100.0 * errors / total:>8.2f}")


if __name__ == "__main__":
    main()
