#!/usr/bin/env python3
"""Writes hostile regression inputs and seeds into the image readers' fuzz
corpora: progressive JPEGs whose first AC scan is repeated thousands of
times (the engine's loader and the image library), a JPEG with zeros after
its end (the engine's loader), PNGs of many zTXt chunks (the imaging
control and the simulated scanner's sheets), text of tabs at the widest
tab stop (the text layout) and an annotation archive of many small text
objects (the annotation drawing), an interlaced PNG (the imaging control)
and margins of the lowest page width (the flat interface). The page
rasteriser's files come from
fuzz/pagerast/make_hostile.py.

Usage: python3 fuzz/make_hostile_inputs.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "common"))
import hostile_builders as hb  # noqa: E402


def main():
    files = {
        # 1024 x 1024 grey, the first AC scan 300 times: five times the
        # passes over the blocks that any file may make.
        "tyr_jpeg/repro-repeated-scans-1024.jpg": hb.repeated_scans(1024, 1024, 300),
        "wjimage_load/regress-jpeg-repeated-scans-1000.jpg": hb.repeated_scans(1000, 1000, 320),
        # A white 2048 x 2048 page, arithmetic-coded in a few dozen bytes,
        # whose data would hold a bit a block only with the 10 KB of zeros
        # after its end counted.
        "tyr_jpeg/repro-zeros-after-end-2048.jpg": hb.padded_after_end(hb.white_jpeg(2048, 2048, 1, 2), 10000),
        # A small grey page whose frame says 1024 x 1024, its data filled up
        # to a bit a block by zeros after its end.
        "wjimage_load/regress-jpeg-zeros-after-end.jpg":
            hb.padded_after_end(hb.forged_frame(hb.white_jpeg(16, 16, 1, 0), 1024, 1024), 2100),
        # zTXt chunks of 4 MB each from 4 KB.
        "wjimage_control/regress-png-ztxt-chunks.png": hb.ztxt_png(4),
        "sim_png/regress-ztxt-chunks.png": hb.ztxt_png(3),
        # An interlaced 16-bit grey page of 1024 x 1024 in 2 KB.
        "wjimage_control/seed-png-interlaced-16bit.png": hb.interlaced_png(1024, 1024, 16),
        # Margins of a page width at the lowest int, reduced and added.
        "wjimage_flat/regress-margins-int-min.bin": hb.flat_margins(-2 ** 31),
        # 4,000 tabs at 256 columns: a million spaces.
        "wjimage_text/regress-tabs-256.txt": hb.tabs_text(256, 4000),
        "wjimage_text/seed-tabs-256-pages.txt": hb.tabs_text(256, 300, lines_per_page=3),
        # 300 text objects, each drawn with the same face.
        "wjimage_annotation/regress-text-objects-300.ann": hb.ann_text_archive(300),
        "wjimage_annotation/seed-text-object-tabs.ann": hb.ann_text_archive(2, text=b"a\tb\t\tc" * 20, tab=256),
    }
    for name, data in files.items():
        path = os.path.join(HERE, "corpus", name)
        with open(path, "wb") as f:
            f.write(data)
        print(name, len(data))


if __name__ == "__main__":
    main()
