"""Builders of small hostile inputs shared by the fuzz corpora's generators.

Each builder makes a file that is cheap in bytes and costly for a reader
that does not bound its work by them: progressive JPEGs whose scans are
repeated thousands of times, JPEGs with bytes after their end, PNGs of many
compressed text chunks or of an interlaced page within the deflate ratio,
text of tabs, and annotation archives of many small text objects.
"""
import os
import struct
import subprocess
import tempfile
import zlib

JPEG_C = r"""
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <jpeglib.h>
/* A white JPEG of w x h pixels, grey or RGB, progressive, arithmetic-coded
   or with optimised tables (the fewest bits a block); restart markers
   every argv[6] blocks' units when given. */
int main(int argc, char** argv) {
  int w = atoi(argv[1]), h = atoi(argv[2]), comps = atoi(argv[4]), mode = atoi(argv[5]);
  int restart = argc > 6 ? atoi(argv[6]) : 0, fill = argc > 7 ? atoi(argv[7]) : 255;
  struct jpeg_compress_struct c;
  struct jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  FILE* f = fopen(argv[3], "wb");
  if (!f) return 1;
  jpeg_stdio_dest(&c, f);
  c.image_width = w;
  c.image_height = h;
  c.input_components = comps;
  c.in_color_space = comps == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 10, TRUE);
  if (mode == 1) jpeg_simple_progression(&c);
  if (mode == 2) c.arith_code = TRUE;
  if (mode == 3) c.optimize_coding = TRUE;
  c.restart_interval = restart;
  jpeg_start_compress(&c, TRUE);
  unsigned char* row = malloc((size_t)w * comps);
  memset(row, fill, (size_t)w * comps);
  while (c.next_scanline < c.image_height) jpeg_write_scanlines(&c, &row, 1);
  jpeg_finish_compress(&c);
  fclose(f);
  return 0;
}
"""


def white_jpeg(width, height, comps=1, mode=0, restart=0, fill=255):
    """A white JPEG made by libjpeg; mode 0 baseline, 1 progressive, 2
    arithmetic, 3 baseline with optimised tables (two bits a block of
    valid all-zero data); restart markers every `restart` MCUs; samples
    of `fill` (white)."""
    with tempfile.TemporaryDirectory() as tmp:
        src, exe, out = (os.path.join(tmp, n) for n in ("j.c", "j", "j.jpg"))
        with open(src, "w") as f:
            f.write(JPEG_C)
        subprocess.run(["cc", "-O2", src, "-o", exe, "-ljpeg"], check=True)
        subprocess.run([exe, str(width), str(height), out, str(comps), str(mode), str(restart), str(fill)],
                       check=True)
        with open(out, "rb") as f:
            return f.read()


def jpeg_segments(data):
    """The stream as (marker, bytes) pieces: each marker segment with its
    length, and after a scan header its entropy-coded data as marker 0."""
    pieces, pos = [], 2
    pieces.append((0xD8, data[:2]))
    while pos < len(data):
        assert data[pos] == 0xFF, pos
        marker = data[pos + 1]
        if marker == 0xD9:
            pieces.append((marker, data[pos:pos + 2]))
            break
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        pieces.append((marker, data[pos:pos + 2 + length]))
        pos += 2 + length
        if marker == 0xDA:
            end = pos
            while not (data[end] == 0xFF and data[end + 1] not in (0x00,) and not 0xD0 <= data[end + 1] <= 0xD7):
                end += 1
            pieces.append((0, data[pos:end]))
            pos = end
    return pieces


def repeated_scans(width, height, repeats):
    """A white grey progressive JPEG whose first AC scan is repeated
    `repeats` times before its end (its Huffman table given once ahead of
    the copies): each copy is a few bytes of end-of-band runs that visit
    every block again."""
    pieces = jpeg_segments(white_jpeg(width, height, 1, 1))
    scans = [i for i, p in enumerate(pieces) if p[0] == 0xDA]
    first_ac = scans[1]
    start = first_ac
    while pieces[start - 1][0] == 0xC4:  # its tables
        start -= 1
    tables = b"".join(p[1] for p in pieces[start:first_ac])
    scan = b"".join(p[1] for p in pieces[first_ac:first_ac + 2])
    body = b"".join(p[1] for p in pieces[:-1])
    return body + tables + scan * repeats + pieces[-1][1]


def skipped_after_restart(width, height, junk=None):
    """A small white grey page whose frame says width x height and whose
    scan goes on after a restart marker (the file sets no restart
    interval) with enough bytes to hold a bit a block: libjpeg stops the
    scan at the marker, fills the rest of the page with zeros and skips
    those bytes as bytes before the next marker."""
    data = forged_frame(white_jpeg(16, 16, 1, 0), width, height)
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    junk = blocks // 8 + 4096 if junk is None else junk
    assert data.endswith(b"\xff\xd9")
    return data[:-2] + b"\xff\xd0" + b"\x55" * junk + data[-2:]


def extraneous_before_restarts(width, height, junk):
    """A white grey page with a restart marker after each row of blocks and
    `junk` bytes before each marker, which libjpeg skips (the row's blocks
    are whole before them)."""
    data = white_jpeg(width, height, 1, 3, restart=(width + 7) // 8)
    out, pos = bytearray(), 0
    while True:
        at = data.find(b"\xff", pos)
        while at >= 0 and not (0xD0 <= data[at + 1] <= 0xD7 or data[at + 1] == 0xD9):
            at = data.find(b"\xff", at + 1)
        if at < 0 or data[at + 1] == 0xD9:
            out += data[pos:]
            return bytes(out)
        out += data[pos:at] + b"\x55" * junk + data[at:at + 2]
        pos = at + 2


def zero_data_jpeg(width, height):
    """A width x height grey page of valid all-zero data at two bits a
    block (a mid-grey page's optimised tables give the zero difference and
    the end of block a bit each): as blank as data can say, honestly."""
    data = forged_frame(white_jpeg(16, 16, 1, 3, fill=128), width, height)
    pieces = jpeg_segments(data)
    head = b"".join(p[1] for p in pieces if p[0] not in (0, 0xD9))
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    return head + b"\0" * (blocks // 4 + 1) + b"\xff\xd9"


def passes_at_the_limit(side):
    """A white grey progressive page whose first AC scan is repeated up to
    the 64 passes over its blocks any file may make: a few bytes of
    end-of-band runs for each pass."""
    return repeated_scans(side, side, 64 - 6)


def padded_after_end(data, padding):
    """A JPEG with zero bytes after its end-of-image marker."""
    return data + b"\0" * padding


def png_chunk(kind, payload):
    return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF)


def png_file(width, height, depth, colour, rows, interlace=0, extra=b""):
    """A PNG of the given header and raw (filtered) row bytes, with extra
    chunks before its image data."""
    head = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", head) + extra + png_chunk(b"IDAT", zlib.compress(rows, 9)) +
            png_chunk(b"IEND", b""))


def ztxt_png(chunks, inflated=(4 << 20) - (64 << 10)):
    """A 16 x 16 grey PNG with `chunks` zTXt chunks, each inflating to
    `inflated` bytes of zeros (just within libpng's chunk limit) from
    about a thousandth of that."""
    text = zlib.compress(b"\0" * inflated, 9)
    extra = b"".join(png_chunk(b"zTXt", b"Comment%d\0\0" % k + text) for k in range(chunks))
    return png_file(16, 16, 8, 0, b"\0" * (17 * 16), extra=extra)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def interlaced_png(width, height, depth, colour=0, channels=1):
    """An Adam7-interlaced PNG of zero samples, its data deflated as it is
    made (a large page takes a small file)."""
    z = zlib.compressobj(9)
    parts = []
    for xs, ys, xstep, ystep in ADAM7:
        if width <= xs or height <= ys:
            continue
        pw, ph = (width - xs + xstep - 1) // xstep, (height - ys + ystep - 1) // ystep
        left = (1 + (pw * depth * channels + 7) // 8) * ph
        zeros = b"\0" * (1 << 22)
        while left > 0:
            parts.append(z.compress(zeros[:min(left, len(zeros))]))
            left -= min(left, len(zeros))
    parts.append(z.flush())
    data = b"".join(parts)
    head = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 1)
    idat = b"".join(png_chunk(b"IDAT", data[k:k + (1 << 20)]) for k in range(0, len(data), 1 << 20))
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", head) + idat + png_chunk(b"IEND", b"")


def forged_frame(data, width, height):
    """A JPEG whose first frame is made to say width x height."""
    data = bytearray(data)
    at = next(i for i in range(len(data) - 1) if data[i] == 0xFF and data[i + 1] in (0xC0, 0xC1, 0xC2, 0xC9, 0xCA))
    data[at + 5:at + 9] = bytes((height >> 8, height & 0xFF, width >> 8, width & 0xFF))
    return bytes(data)


def tabs_text(tab_width, count, lines_per_page=0):
    """Input of the text fuzz target: the default read buffer, the tab
    width, no spacing, the lines per page, and `count` tabs."""
    return bytes([4]) + struct.pack("<ii", tab_width, 0) + bytes([(lines_per_page + 2) % 12]) + b"\t" * count


def flat_margins(width):
    """Input of the flat interface's fuzz target: a 16 x 16 24-bit image,
    margins of a millimetre at 200 dpi, then the margins reduced and added
    within a page width."""
    image = bytes([4, 15, 15, 1])
    margins = bytes([24]) + struct.pack("<ii", 200, 200) + bytes([1]) + struct.pack("<iiii", 1, 1, 1, 1)
    return image + margins + bytes([25]) + struct.pack("<i", width) + bytes([26]) + struct.pack("<i", width)


def ann_string(s):
    if len(s) < 0xFF:
        return bytes([len(s)]) + s
    if len(s) < 0xFFFE:
        return b"\xff" + struct.pack("<H", len(s)) + s
    return b"\xff\xff\xff" + struct.pack("<I", len(s)) + s


def ann_text_archive(count, text=b"Annotation", size=12, frame=(10, 10, 200, 60), tab=4):
    """An annotation archive of `count` text objects of one text and size."""
    left, top, right, bottom = frame
    base = struct.pack("<ffiiiiHiiiIHIIii", 1.0, 1.0, left, top, right, bottom, 1, 6, 1, 1, 0, 0, 0, 0xFFFFFF, 0, 1)
    fields = (ann_string(text) + ann_string(b"") + struct.pack("<iiiiii", size, 400, 0, 0, 0, 0) +
              struct.pack("<d", 15.0) + struct.pack("<iii", 0, 0, tab) + ann_string(b"") + struct.pack("<i", 0))
    name = b"CAnnDrawText"
    parts = [struct.pack("<H", count) if count < 0xFFFF else b"\xff\xff" + struct.pack("<I", count)]
    for k in range(count):
        tag = struct.pack("<HHH", 0xFFFF, 0, len(name)) + name if k == 0 else struct.pack("<H", 0x8001)
        parts.append(tag + base + fields)
    return b"".join(parts)
