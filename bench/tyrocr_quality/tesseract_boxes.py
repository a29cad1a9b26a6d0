#!/usr/bin/python3
"""Tesseract's reading of the pages with printed lines, character by
character with its box, for count_lost_lines.py --reader tess: every page of
PAGE_DIR that has NAME.lines.tsv is read by tesseract as
tyrocr_quality_bench reads it for its peer column (one thread; `-l jpn
--psm 6`, vertical pages `-l jpn_vert --psm 5`, English pages `-l eng`),
with its box file, written into DUMP_DIR as NAME.tess.boxes.tsv (code,
left, top, width, height in the page's pixels, as the bench dumps its own).

usage: tesseract_boxes.py PAGE_DIR DUMP_DIR
"""
import os
import struct
import subprocess
import sys
import tempfile


def bitmap_height(path):
    """The height a BMP's header gives (stored bottom-up or top-down)."""
    with open(path, "rb") as f:
        head = f.read(26)
    return abs(struct.unpack_from("<i", head, 22)[0])


def main():
    pages, dump = sys.argv[1], sys.argv[2]
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    with open(os.path.join(pages, "pages.txt"), encoding="utf-8") as f:
        names = [n for n in f.read().split() if os.path.exists(os.path.join(pages, n + ".lines.tsv"))]
    with tempfile.TemporaryDirectory() as work:
        base = os.path.join(work, "page")
        for name in names:
            bmp = os.path.join(pages, name + ".bmp")
            vertical, english = "-v" in name, "english" in name
            lang = "eng" if english else "jpn_vert" if vertical else "jpn"
            if os.path.exists(base + ".box"):
                os.remove(base + ".box")
            subprocess.run(["tesseract", bmp, base, "-l", lang, "--psm", "5" if vertical else "6", "makebox"],
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            height = bitmap_height(bmp)
            rows = []
            if os.path.exists(base + ".box"):
                with open(base + ".box", encoding="utf-8") as f:
                    for row in f.read().splitlines():
                        parts = row.rsplit(" ", 5)
                        if len(parts) != 6 or not parts[0].strip():
                            continue
                        code, left, bottom, right, top = parts[0], *map(int, parts[1:5])
                        rows.append(f"{code}\t{left}\t{height - top}\t{right - left}\t{top - bottom}\n")
            with open(os.path.join(dump, name + ".tess.boxes.tsv"), "w", encoding="utf-8") as f:
                f.write("".join(rows))
            print(f"{name} {len(rows)} characters", flush=True)


if __name__ == "__main__":
    main()
