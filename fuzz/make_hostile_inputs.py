#!/usr/bin/env python3
"""Writes hostile regression inputs and seeds into the image readers' fuzz
corpora: progressive JPEGs whose first AC scan is repeated thousands of
times or up to 64 passes (the engine's loader and the image library), a
JPEG with zeros after its end, one whose scan goes on after a restart
marker (the engine's loader and the image library), a 40000 x 40000
arithmetic-coded frame (the image library), a JBIG header of a billion
pixels and a PNG of sound header and damaged data (the imaging control),
PNGs of many zTXt chunks (the imaging control and the simulated scanner's
sheets), text of tabs at the widest tab stop (the text layout) and an
annotation archive of many small text objects (the annotation drawing),
an interlaced PNG (the imaging control) and margins of the lowest page
width (the flat interface). The page rasteriser's files come from
fuzz/pagerast/make_hostile.py.

Usage: python3 fuzz/make_hostile_inputs.py
"""
import os
import struct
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
        # A 4096 x 4096 frame whose scan goes on after a restart marker (no
        # interval set) with the bytes a bit a block needs: libjpeg skips
        # them and fills the page with zeros.
        "tyr_jpeg/repro-restart-junk-4096.jpg": hb.skipped_after_restart(4096, 4096),
        "wjimage_load/regress-jpeg-restart-junk-4000.jpg": hb.skipped_after_restart(4000, 4000),
        # 64 passes over a 1024 x 1024 page, each a few bytes.
        "tyr_jpeg/seed-passes-64-1024.jpg": hb.passes_at_the_limit(1024),
        "wjimage_load/seed-jpeg-passes-64-1000.jpg": hb.passes_at_the_limit(1000),
        # A 40000 x 40000 arithmetic-coded frame in 125 bytes.
        "wjimage_load/regress-jpeg-arith-40000.jpg": hb.forged_frame(hb.white_jpeg(16, 16, 1, 2), 40000, 40000),
        # A JBIG header of 60000 x 16973 in 2,368 bytes (named .jbg by the
        # target), and a PNG whose header is sound and whose data is not.
        "wjimage_control/regress-jbig-wide.jbg":
            b"\0\0\1\0" + struct.pack(">III", 60000, 16973, 128) + b"\0" * (2368 - 16),
        "wjimage_control/seed-png-damaged-data.png":
            b"\x89PNG\r\n\x1a\n" + hb.png_chunk(b"IHDR", struct.pack(">IIBBBBB", 2048, 1536, 8, 2, 0, 0, 0)) +
            hb.png_chunk(b"IDAT", b"\x55" * 4000) + hb.png_chunk(b"IEND", b""),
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
