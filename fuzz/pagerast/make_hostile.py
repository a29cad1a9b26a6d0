#!/usr/bin/env python3
"""Writes the page rasteriser's hostile reproducers into fuzz/corpus/pagerast.

Each file is small and costs time, memory or disk when read without
bounds: Do operators by the million in Flate contents, one large image drawn
20,000 times, a Kids array naming one large page 20,000 times, a Flate bomb
in a 64 x 64 one-bit image, and a 16384 x 16384 JPEG of a few hundred bytes
(arithmetic-coded, made with libjpeg through the C compiler).

Usage: python3 fuzz/pagerast/make_hostile.py
"""
import os
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "corpus", "pagerast")


def pdf(objects, trailer="/Root 1 0 R /Info 2 0 R"):
    """A PDF file of the object bodies (bytes), object n being objects[n - 1]."""
    out = b"%PDF-1.4\n%" + b"x" * 1100 + b"\n"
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


ARITH_JPEG_C = r"""
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <jpeglib.h>
/* A white grey JPEG of side x side pixels, arithmetic-coded. */
int main(int argc, char** argv) {
  int side = atoi(argv[1]);
  struct jpeg_compress_struct c;
  struct jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  FILE* f = fopen(argv[2], "wb");
  if (!f) return 1;
  jpeg_stdio_dest(&c, f);
  c.image_width = side;
  c.image_height = side;
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 10, TRUE);
  c.arith_code = TRUE;
  jpeg_start_compress(&c, TRUE);
  unsigned char* row = malloc(side);
  memset(row, 255, side);
  while (c.next_scanline < c.image_height) jpeg_write_scanlines(&c, &row, 1);
  jpeg_finish_compress(&c);
  fclose(f);
  return 0;
}
"""


def arith_jpeg(side):
    with tempfile.TemporaryDirectory() as tmp:
        src, exe, out = (os.path.join(tmp, n) for n in ("j.c", "j", "j.jpg"))
        with open(src, "w") as f:
            f.write(ARITH_JPEG_C)
        subprocess.run(["cc", "-O2", src, "-o", exe, "-ljpeg"], check=True)
        subprocess.run([exe, str(side), out], check=True)
        with open(out, "rb") as f:
            return f.read()


def main():
    os.makedirs(CORPUS, exist_ok=True)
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
        # A 16384 x 16384 JPEG of a few hundred bytes.
        "jpeg_16384.pdf": page_file(full, stream(b"/Type /XObject /Subtype /Image /Width 16384 /Height 16384 "
                                                 b"/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode",
                                                 arith_jpeg(16384))),
    }
    for name, data in files.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)
        print(name, len(data))


if __name__ == "__main__":
    main()
