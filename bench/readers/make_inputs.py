#!/usr/bin/env python3
"""Makes the files the readers are measured on (bench/readers/measure.sh):
legitimate pages (an A3 page scanned at 600 dpi in colour as a baseline
JPEG, a progressive JPEG and a PNG; blank A3 pages at 600 dpi; a 12000 x
9000 photograph with a sky over its top third and an A2 600-dpi grey scan
with a blank margin; a 200-page PDF of A4 pages at 300 dpi and a PDF of
1,000 small pages; large grey and black-and-white anymap pages and a grey
Photoshop page) and the hostile kinds of fuzz/common's builders, into the
folder given.

Usage: python3 bench/readers/make_inputs.py FOLDER
"""
import os
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "fuzz", "common"))
import hostile_builders as hb  # noqa: E402

PAGE_C = r"""
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <jpeglib.h>
#include <png.h>
/* A scanned-looking page: paper shading, grain and lines of dark "words".
   page W H COMPS KIND OUT; KIND 0 baseline JPEG, 1 progressive JPEG, 2 PNG,
   3 blank JPEG with optimised tables, 4 a photograph (a smooth sky over
   its top third, coarse grain below) as a baseline JPEG at quality 90,
   5 the scanned page with a blank top margin of an eighth of the page at
   quality 90. */
static unsigned seed = 12345;
static int grain(void) { seed = seed * 1103515245u + 12345u; return (int)((seed >> 16) % 13) - 6; }
static void photo_row(unsigned char* row, int w, int y, int h) {
  for (int x = 0; x < w; ++x) {
    int g = 0;
    if (y >= h / 3) { seed = seed * 1103515245u + 12345u; g = (int)((seed >> 16) % 150) - 75; }
    int r = y < h / 3 ? 90 + 60 * y / h : 110 + g + (x >> 6) % 32;
    int gr = y < h / 3 ? 140 + 60 * y / h : 120 + g, b = y < h / 3 ? 230 : 70 + g / 2;
    row[3 * x] = (unsigned char)(r < 0 ? 0 : r > 255 ? 255 : r);
    row[3 * x + 1] = (unsigned char)(gr < 0 ? 0 : gr > 255 ? 255 : gr);
    row[3 * x + 2] = (unsigned char)(b < 0 ? 0 : b > 255 ? 255 : b);
  }
}
static void row_of(unsigned char* row, int w, int y, int comps, int blank) {
  for (int x = 0; x < w; ++x) {
    int v = 236 - (x + y) / 400;
    int ink = !blank && (y % 90) > 60 && (y % 90) < 84 && (x % 300) < 220 && (x / 300 + y / 90) % 7 != 0;
    for (int c = 0; c < comps; ++c) {
      int s = blank ? 255 : ink ? 30 + grain() * 3 : v - 6 * c + grain();
      row[x * comps + c] = (unsigned char)(s < 0 ? 0 : s > 255 ? 255 : s);
    }
  }
}
int main(int argc, char** argv) {
  int w = atoi(argv[1]), h = atoi(argv[2]), comps = atoi(argv[3]), kind = atoi(argv[4]);
  FILE* f = fopen(argv[5], "wb");
  unsigned char* row = malloc((size_t)w * comps);
  if (!f || !row) return 1;
  if (kind == 2) {
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop i = png_create_info_struct(p);
    png_init_io(p, f);
    png_set_IHDR(p, i, w, h, 8, comps == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(p, i, 23622, 23622, PNG_RESOLUTION_METER);
    png_write_info(p, i);
    for (int y = 0; y < h; ++y) { row_of(row, w, y, comps, 0); png_write_row(p, row); }
    png_write_end(p, i);
    png_destroy_write_struct(&p, &i);
  } else {
    struct jpeg_compress_struct c;
    struct jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = w; c.image_height = h; c.input_components = comps;
    c.in_color_space = comps == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, kind == 4 || kind == 5 ? 90 : 85, TRUE);
    c.density_unit = 1; c.X_density = c.Y_density = 600;
    if (kind == 1) jpeg_simple_progression(&c);
    if (kind == 3) c.optimize_coding = TRUE;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      int y = c.next_scanline;
      if (kind == 4) photo_row(row, w, y, h);
      else if (kind == 5 && y < h / 8) memset(row, 236, (size_t)w * comps);
      else row_of(row, w, y, comps, kind == 3);
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
  }
  fclose(f);
  return 0;
}
"""


def pages(out, specs):
    with tempfile.TemporaryDirectory() as tmp:
        src, exe = os.path.join(tmp, "page.c"), os.path.join(tmp, "page")
        with open(src, "w") as f:
            f.write(PAGE_C)
        subprocess.run(["cc", "-O2", src, "-o", exe, "-ljpeg", "-lpng"], check=True)
        for name, w, h, comps, kind in specs:
            if os.path.exists(os.path.join(out, name)):
                continue
            subprocess.run([exe, str(w), str(h), str(comps), str(kind), os.path.join(out, name)], check=True)


def pages_pdf(pages):
    """A PDF of one page for each (image dictionary entries, image data,
    media box width and height in points) that draws the image over the
    page."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []
    for entries, data, width, height in pages:
        content = b"q %d 0 0 %d 0 0 cm /I Do Q" % (width, height)
        image = len(objects) + 1
        objects.append(b"<< /Type /XObject /Subtype /Image " + entries + b" /Length %d >>\nstream\n" % len(data) +
                       data + b"\nendstream")
        objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R "
                       b"/Resources << /XObject << /I %d 0 R >> >> >>" % (width, height, image + 1, image))
        kids.append(b"%d 0 R" % len(objects))
    objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count %d >>" % len(pages)
    return hb_pdf(objects)


def pdf_of_jpegs(jpeg, count, width, height, comps):
    """A PDF of `count` pages that each draw their own copy of the JPEG
    (A4 at 300 dpi)."""
    entries = b"/Width %d /Height %d /ColorSpace /%s /BitsPerComponent 8 /Filter /DCTDecode" % (
        width, height, b"DeviceRGB" if comps == 3 else b"DeviceGray")
    return pages_pdf([(entries, jpeg, 595, 842)] * count)


def small_pages_pdf(count):
    """A PDF of `count` pages of 200 x 280 points, each drawing a one-bit
    image of its own (a few lines of marks, Flate-coded)."""
    pages = []
    for p in range(count):
        rows = bytearray(b"\xff" * (25 * 280))
        for line in range(4):
            for x in range(12 + p * 7 % 10):
                rows[(40 + 60 * line + p % 7) * 25 + 2 + x] = 0
        pages.append((b"/Width 200 /Height 280 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode",
                      zlib.compress(bytes(rows), 9), 200, 280))
    return pages_pdf(pages)


def hb_pdf(objects):
    """A PDF of the object bodies, an information dictionary added last."""
    objects = objects + [b"<< /Producer (reader measurements) >>"]
    out, offsets = bytearray(b"%PDF-1.4\n"), []
    for k, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (k + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, len(objects), xref)
    return bytes(out)


def one_image_pdf(data, width, height, filters, space=b"DeviceGray"):
    return pages_pdf([(b"/Width %d /Height %d /ColorSpace /%s /BitsPerComponent 8 /Filter %s" % (
        width, height, space, filters), data, 842, 1191)])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    pages(out, [("a3-colour.jpg", 7016, 9921, 3, 0), ("a3-progressive.jpg", 7016, 9921, 3, 1),
                ("a3-colour.png", 7016, 9921, 3, 2), ("a3-blank.jpg", 7016, 9921, 3, 3),
                ("a3-blank-grey.jpg", 7016, 9921, 1, 3), ("a4-300.jpg", 2480, 3508, 3, 0),
                # Past the plain page size: dense data backs it.
                ("large-progressive.jpg", 12000, 9000, 3, 1),
                # Past it too, their data where their pictures are: a sky
                # over a photograph's top third, a scan's blank margin.
                ("sky-12000x9000.jpg", 12000, 9000, 3, 4), ("a2-grey-scan.jpg", 9921, 14031, 1, 5)])
    with open(os.path.join(out, "a4-300.jpg"), "rb") as f:
        a4 = f.read()
    with open(os.path.join(out, "a3-blank.jpg"), "rb") as f:
        blank = f.read()
    files = {
        "scan-200-pages.pdf": pdf_of_jpegs(a4, 200, 2480, 3508, 3),
        "a3-blank-flate.pdf": one_image_pdf(zlib.compress(blank, 9), 7016, 9921, b"[/FlateDecode /DCTDecode]",
                                            b"DeviceRGB"),
        # Item 1: bytes after a restart marker in a scan without an interval.
        "restart-junk-64502x10001.jpg": hb.skipped_after_restart(64502, 10001),
        "restart-junk.pdf": one_image_pdf(hb.skipped_after_restart(16384, 16384), 16384, 16384, b"/DCTDecode"),
        # Valid all-zero data, two bits a block: a large grey page.
        "zero-data-30000.jpg": hb.white_jpeg(30000, 22000, 1, 3),
        "zero-data-flate.pdf": one_image_pdf(zlib.compress(hb.white_jpeg(16384, 16384, 1, 3), 9), 16384, 16384,
                                             b"[/FlateDecode /DCTDecode]"),
        # Item 2: arithmetic coding, a 40000 x 40000 frame in a few bytes.
        "arith-40000.jpg": hb.forged_frame(hb.white_jpeg(16, 16, 1, 2), 40000, 40000),
        # Item 3: 64 passes, each a few bytes of end-of-band runs.
        "passes-64-7000.jpg": hb.passes_at_the_limit(7000),
        "passes-64-10000.jpg": hb.passes_at_the_limit(10000),
        "passes-64.pdf": one_image_pdf(zlib.compress(hb.passes_at_the_limit(8000), 9), 8000, 8000,
                                       b"[/FlateDecode /DCTDecode]"),
    }
    # Grey and black-and-white anymap pages and a grey Photoshop page for
    # the imaging control, and a PDF of 1,000 small pages for page-by-page
    # calls.
    files["grey-4096x4097.pgm"] = b"P5\n4096 4097\n255\n" + bytes(x & 255 for x in range(4096)) * 4097
    files["a4-600.pbm"] = b"P4\n4960 7016\n" + (b"\xf0" * 620) * 3508 + (b"\x00" * 620) * 3508
    files["pages-1000.pdf"] = small_pages_pdf(1000)
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    psd = os.path.join(out, "grey-4000.psd")
    if not os.path.exists(psd):
        subprocess.run(["convert", "-size", "4000x4000", "gradient:white-navy", "-colorspace", "Gray", "-depth", "8",
                        psd], check=True)
    for name in sorted(os.listdir(out)):
        print(name, os.path.getsize(os.path.join(out, name)))


if __name__ == "__main__":
    main()
