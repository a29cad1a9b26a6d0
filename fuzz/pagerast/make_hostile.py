#!/usr/bin/env python3
"""Writes the page rasteriser's hostile reproducers into fuzz/corpus/pagerast.

Each file is small and costs time, memory or disk when read without
bounds: Do operators by the million in Flate contents, one large image drawn
20,000 times (and one whose zlib check fails, so that it never decodes), a
Kids array naming one large page 20,000 times, a Flate bomb in a 64 x 64
one-bit image, 16384 x 16384 JPEGs of a few hundred bytes (grey and RGB,
arithmetic-coded, made with libjpeg through the C compiler), a 16 x 16
JPEG whose frame claims 16384 x 16384, an 8000 x 8000 progressive JPEG
whose first AC scan is repeated 5,000 times, a 16384 x 16384 JPEG with
megabytes of zeros after its end, a 16384 x 16384 JPEG whose scan goes
on after a restart marker with bytes libjpeg skips, valid all-zero data
of a 12000 x 12000 page and 64 passes of a few bytes over an 8000 x 8000
page (all Flate-coded), 6 pages that share one heavy content stream
and image, and a one-page file of under 1 KB.

Usage: python3 fuzz/pagerast/make_hostile.py [--bench FOLDER]
(--bench also writes files for measuring by hand into FOLDER.)
"""
import os
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "corpus", "pagerast")
sys.path.insert(0, os.path.join(HERE, "..", "common"))
import hostile_builders as hb  # noqa: E402


def pdf(objects, trailer="/Root 1 0 R /Info 2 0 R", padding=1100):
    """A PDF file of the object bodies (bytes), object n being objects[n - 1]."""
    out = b"%PDF-1.4\n%" + b"x" * padding + b"\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d %s >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, trailer.encode(), xref)
    return out


def stream(dictionary, data):
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def page_file(content, image, kids=b"[4 0 R]", count=1, box=b"[0 0 612 792]", page_extra=b""):
    """Catalog 1, Info 2, root 3, page 4, contents 5 (Flate), image 6."""
    return pdf([
        b"<< /Type /Catalog /Pages 3 0 R >>",
        b"<< /Producer (pagerast hostile) >>",
        b"<< /Type /Pages /Kids " + kids + b" /Count %d /MediaBox " % count + box + b" >>",
        b"<< /Type /Page /Parent 3 0 R /Contents 5 0 R /Resources << /XObject << /Im0 6 0 R >> >> " + page_extra + b">>",
        stream(b"/Filter /FlateDecode", zlib.compress(content, 9)),
        image,
    ])


def bilevel(width, height, data, extra=b""):
    return stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                  b"/BitsPerComponent 1 " % (width, height) + extra, data)


def jpeg(side, comps=1, arith=True):
    return hb.white_jpeg(side, side, comps, 2 if arith else 0)


def bad_check(data):
    """Flate data whose zlib check fails: every byte inflates, then it is refused."""
    z = zlib.compress(data, 9)
    return z[:-4] + bytes(b ^ 0xFF for b in z[-4:])


def jpeg_image(side, data, space):
    return stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /%s /BitsPerComponent 8 "
                  b"/Filter /DCTDecode" % (side, side, space), data)


def forged_frame(side):
    """A 16 x 16 JPEG whose frame says side x side."""
    return hb.forged_frame(jpeg(16, arith=False), side, side)


def shared_pages(pages, content, image):
    """Catalog 1, Info 2, root 3, contents 4, image 5, then the pages, all
    drawing the one content stream and image."""
    objects = [b"<< /Type /Catalog /Pages 3 0 R >>", b"<< /Producer (pagerast hostile) >>", b"",
               stream(b"/Filter /FlateDecode", zlib.compress(content, 9)), image]
    kids = b""
    for _ in range(pages):
        objects.append(b"<< /Type /Page /Parent 3 0 R /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>")
        kids += b"%d 0 R " % len(objects)
    objects[2] = b"<< /Type /Pages /Kids [" + kids + b"] /Count %d /MediaBox [0 0 612 792] >>" % pages
    return pdf(objects)


def small_file():
    """One page of a 640 x 480 one-bit image under Flate, in under 1 KB."""
    return pdf([
        b"<< /Type /Catalog /Pages 3 0 R >>",
        b"<< /Producer (pagerast small) >>",
        b"<< /Type /Pages /Kids [4 0 R] /Count 1 /MediaBox [0 0 640 480] >>",
        b"<< /Type /Page /Parent 3 0 R /Contents 5 0 R /Resources << /XObject << /Im0 6 0 R >> >> >>",
        stream(b"", b"q 640 0 0 480 0 0 cm /Im0 Do Q"),
        bilevel(640, 480, zlib.compress(b"\x0f" * (80 * 480), 9), b"/Filter /FlateDecode"),
    ], padding=0)


def flate_jpeg_image(side, data):
    return stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8 "
                  b"/Filter [/FlateDecode /DCTDecode]" % (side, side), zlib.compress(data, 9))


def main():
    full = b"q 612 0 0 792 0 0 cm /Im0 Do Q\n"
    small = bilevel(64, 64, b"\x0f" * 512)
    files = {
        # 6 million Do operators: 48 MB of content in a Flate stream.
        "do_flood.pdf": page_file(b"q 612 0 0 792 0 0 cm\n" + b"/Im0 Do\n" * (6 << 20) + b"Q\n", small),
        # A page-sized image (2480 x 3508, 1 MB of samples) drawn 20,000 times.
        "do_repeat.pdf": page_file(b"q 612 0 0 792 0 0 cm " + b"/Im0 Do " * 20000 + b"Q\n",
                                   bilevel(2480, 3508, zlib.compress(b"\x00" * (310 * 3508), 9),
                                           b"/Filter /FlateDecode")),
        # One page of 64 KB named 20,000 times by the Kids array.
        "kids_repeat.pdf": page_file(full, small, kids=b"[" + b"4 0 R " * 20000 + b"]", count=20000,
                                     page_extra=b"/Pad (" + b"p" * 65536 + b") "),
        # A 64 x 64 one-bit image whose Flate data inflates to 64 MB.
        "flate_bomb.pdf": page_file(full, bilevel(64, 64, zlib.compress(b"\x0f" * (64 << 20), 9),
                                                  b"/Filter /FlateDecode")),
        # The same image with its zlib check spoilt: it never decodes.
        "do_repeat_failing.pdf": page_file(b"q 612 0 0 792 0 0 cm " + b"/Im0 Do " * 20000 + b"Q\n",
                                           bilevel(2480, 3508, bad_check(b"\x00" * (310 * 3508)),
                                                   b"/Filter /FlateDecode")),
        # 16384 x 16384 JPEGs of a few hundred bytes, grey and RGB.
        "jpeg_16384.pdf": page_file(full, jpeg_image(16384, jpeg(16384), b"DeviceGray")),
        "jpeg_16384_rgb.pdf": page_file(full, jpeg_image(16384, jpeg(16384, comps=3), b"DeviceRGB")),
        # A 16 x 16 JPEG claiming 16384 x 16384.
        "jpeg_forged_frame.pdf": page_file(full, jpeg_image(16384, forged_frame(16384), b"DeviceGray")),
        # 8000 x 8000 grey, its first AC scan 5,000 times: 5 billion block
        # visits in 4 KB.
        "jpeg_repeated_scans.pdf": page_file(full, flate_jpeg_image(8000, hb.repeated_scans(8000, 8000, 5000))),
        # A 16384 x 16384 white page of a few dozen bytes, then 4 MB of
        # zeros after its end.
        "jpeg_zeros_after_end.pdf": page_file(full, flate_jpeg_image(16384, hb.padded_after_end(jpeg(16384), 4 << 20))),
        # A 16384 x 16384 frame whose scan goes on after a restart marker
        # (no interval set) with the bytes a bit a block needs, under Flate:
        # libjpeg skips them and fills the page with zeros.
        "jpeg_restart_junk.pdf": page_file(full, flate_jpeg_image(16384, hb.skipped_after_restart(16384, 16384))),
        # Valid all-zero data of a 12000 x 12000 page (two bits a block)
        # under Flate: 562 KB of JPEG data from 600 bytes.
        "jpeg_zero_data_flate.pdf": page_file(full, flate_jpeg_image(12000, hb.zero_data_jpeg(12000, 12000))),
        # 64 passes over an 8000 x 8000 page, each a few bytes, under Flate.
        "jpeg_passes_64.pdf": page_file(full, flate_jpeg_image(8000, hb.passes_at_the_limit(8000))),
        # 6 pages of one content stream drawing a page-sized image 200
        # times: each page within its own bound, the document not.
        "shared_pages.pdf": shared_pages(6, b"q 612 0 0 792 0 0 cm " + b"/Im0 Do " * 200 + b"Q\n",
                                         bilevel(2480, 3508, zlib.compress(b"\x00" * (310 * 3508), 9),
                                                 b"/Filter /FlateDecode")),
        # A whole file shorter than the kilobyte its end is looked for in.
        "small_file.pdf": small_file(),
    }
    write(CORPUS, files)
    if len(sys.argv) == 3 and sys.argv[1] == "--bench":
        # Files for measuring by hand, too slow to replay under the
        # sanitizers: 30 pages of one content stream of 4 million tokens,
        # whose pages drawn one call a page are charged together as in a
        # conversion.
        write(sys.argv[2], {
            "shared_content_30.pdf": shared_pages(30, b"q 612 0 0 792 0 0 cm /Im0 Do Q\n" + b"0 " * (4 << 20),
                                                  bilevel(64, 64, b"\x0f" * 512)),
        })


def write(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        print(name, len(data))


if __name__ == "__main__":
    main()
