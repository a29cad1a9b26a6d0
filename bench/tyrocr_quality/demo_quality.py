#!/usr/bin/python3
"""The pages of a page folder (set_pages.py, set_word_pages.py) read as a
user meets them: each page stored as a 300-dpi G4 TIFF, made into a
searchable PDF by lumidesk-demo and its text layer read back with
pdftotext; beside it Tesseract 5 (`-l jpn+eng --psm 6`, English pages
`-l eng`). Prints one row a page: the character error rates in percent
(edit distance over the page's characters, white space left out, full-width
ASCII forms as ASCII, as tyrocr_quality_bench counts); with --show also both
readings, spaces kept, and the words of the page that pdftotext's text does
not hold as printed.

usage: demo_quality.py PAGE_DIR LUMIDESK_DEMO [NAME_FILTER] [--no-peer] [--show]
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "zqcnvfn"))
from ocrmypdf_quality import plain  # noqa: E402
from page_cer import distance  # noqa: E402


def page_dpi(bmp):
    """The resolution a set's page was made at (its BMP header), 300 when it holds none."""
    with open(bmp, "rb") as f:
        head = f.read(42)
    ppm = int.from_bytes(head[38:42], "little") if len(head) == 42 else 0
    return round(ppm * 0.0254) if ppm > 0 else 300


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    peer, show = "--no-peer" not in sys.argv, "--show" in sys.argv
    pages, demo = args[0], os.path.abspath(args[1])
    keep = args[2] if len(args) > 2 else ""
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    names = [n for n in open(os.path.join(pages, "pages.txt"), encoding="utf-8").read().split() if keep in n]
    print(f"{'page':<38} {'chars':>6} {'demo':>7} {'tess':>7}")
    total = errors = peer_errors = 0
    with tempfile.TemporaryDirectory() as work:
        for name in names:
            tif = os.path.join(work, "page.tif")
            bmp = os.path.join(pages, name + ".bmp")
            subprocess.run(["convert", bmp, "-units", "PixelsPerInch", "-density", str(page_dpi(bmp)),
                            "-compress", "group4", tif], check=True)
            out = os.path.join(work, "out")
            subprocess.run([demo, out, tif], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            pdf = os.path.join(out, "page.pdf")
            text = ""
            if os.path.exists(pdf):
                text = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True, text=True).stdout
                os.remove(pdf)
            printed = open(os.path.join(pages, name + ".txt"), encoding="utf-8").read()
            want = plain(printed)
            e = distance(want, plain(text))
            total += len(want)
            errors += e
            row = f"{name:<38} {len(want):>6} {100.0 * e / len(want):>7.2f}"
            tess = ""
            if peer:
                lang = "eng" if "english" in name else "jpn+eng"
                tess = subprocess.run(["tesseract", tif, "-", "-l", lang, "--psm", "6"], env=env, capture_output=True,
                                      text=True).stdout
                pe = distance(want, plain(tess))
                peer_errors += pe
                row += f" {100.0 * pe / len(want):>7.2f}"
            print(row, flush=True)
            if show:
                lines = " | ".join(l for l in text.splitlines() if l.strip())
                print(f"  demo: {lines}")
                if peer:
                    print(f"  tess: {' | '.join(l for l in tess.splitlines() if l.strip())}")
                missing = [w for l in printed.splitlines() for w in l.split() if w not in text]
                if missing:
                    print(f"  not found: {' '.join(missing)}")
    if total:
        row = f"{'all':<38} {total:>6} {100.0 * errors / total:>7.2f}"
        if peer:
            row += f" {100.0 * peer_errors / total:>7.2f}"
        print(row)


if __name__ == "__main__":
    main()
