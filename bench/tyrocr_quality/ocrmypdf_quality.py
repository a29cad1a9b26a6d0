#!/usr/bin/python3
"""The reading benchmark's pages through ocrmypdf, the searchable-PDF peer:
every page that set_pages.py wrote into PAGE_DIR (pages.txt) is stored as a
300- or 200-dpi G4 TIFF, made into a searchable PDF by
`ocrmypdf -l jpn -j 1` (English pages `-l eng`), and its text layer read
back with pdftotext. Prints one row a page: the character error rate in
percent (edit distance over the page's characters, white space left out of
both, full-width ASCII forms as ASCII, as tyrocr_quality_bench counts) and
the seconds ocrmypdf took (for a page without text, the number of
characters its text layer holds in place of the rate).

usage: ocrmypdf_quality.py PAGE_DIR [NAME_FILTER]
"""
import os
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


def main():
    pages = sys.argv[1]
    keep = sys.argv[2] if len(sys.argv) > 2 else ""
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    names = [n for n in open(os.path.join(pages, "pages.txt"), encoding="utf-8").read().split() if keep in n]
    print(f"{'page':<34} {'chars':>6} {'ocrmypdf':>8} {'s':>7}")
    total = errors = 0
    with tempfile.TemporaryDirectory() as work:
        for name in names:
            dpi = "200" if "-200" in name else "300"
            tif, pdf = os.path.join(work, "page.tif"), os.path.join(work, "page.pdf")
            subprocess.run(["convert", os.path.join(pages, name + ".bmp"), "-units", "PixelsPerInch", "-density", dpi,
                            "-compress", "group4", tif], check=True)
            lang = "eng" if "english" in name else "jpn"
            start = time.monotonic()
            done = subprocess.run(["ocrmypdf", "-q", "-j", "1", "-l", lang, "--output-type", "pdf", tif, pdf],
                                  env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            seconds = time.monotonic() - start
            text = ""
            if done.returncode == 0:
                text = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True,
                                      text=True).stdout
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
