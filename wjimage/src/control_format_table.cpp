// The stand-in imaging control's formats and how a file is recognised.
// Formats without a signature (Targa, MacPaint, wireless bitmaps, JBIG)
// are recognised by the file name's extension and a plausible header.
#include "control_format_table.h"
#include <cctype>
#include <cstring>
#include <string>

namespace wjimage {
namespace {
// Arguments follow the field order of TiffKind, so a row names only the leading traits it needs:
// Tiff(kLzw, true) is LZW with the horizontal predictor, Tiff(kNone, false, false, true) is
// uncompressed big-endian.
constexpr TiffKind Tiff(uint16_t compression, bool differencing = false, bool cmyk = false, bool bigEndian = false,
                        bool tiled = false, bool twoDimensional = false) {
  return TiffKind{compression, differencing, cmyk, bigEndian, tiled, twoDimensional};
}
// Values are placed by position, so a field added to or moved in ControlFormat needs the same
// change here, in MagickFormat and in the rows written out in full.
constexpr ControlFormat TiffFormat(int number, const char* name, TiffKind kind, bool oneBit = false) {
  return ControlFormat{number, name, ControlFamily::kTiff, "TIFF", true, oneBit, 0, false, false, false, 0, false, kind};
}
// Lets a kMagick row name just its exceptions. writes starts as true, unlike the other flags, so a
// format that is only read has to say so.
struct MagickOptions {
  bool writes = true, oneBit = false, runLength = false, progressive = false, lossless = false;
  int maxSide = 0;
  bool onePage = false;
};
// pixelsPerByte has no default, so each of these rows states its own bound: 8 for BMP, where a
// byte holds at most eight 1-bit pixels.
constexpr ControlFormat MagickFormat(int number, const char* name, const char* coder, uint32_t pixelsPerByte,
                                     MagickOptions o = {}) {
  return ControlFormat{number,     name,          ControlFamily::kMagick, coder, o.writes, o.oneBit, pixelsPerByte,
                       o.runLength, o.progressive, o.lossless,             o.maxSide, o.onePage, TiffKind{}};
}

// TIFF compression tag values.
constexpr uint16_t kNone = 1, kGroup3 = 3, kGroup4 = 4, kLzw = 5, kJpeg = 7, kDeflate = 8, kPackBits = 32773,
                   kZstd = 50000;

// Bounds of decoded pixels per byte of file: raw formats hold 8 pixels a
// byte at the most; run-length coders 64 to 128 a byte; the coders that
// describe blank areas in a few bits (JPEG, JPEG 2000, group 4, JBIG)
// far more, so that blank pages still load.
constexpr ControlFormat kFormats[] = {
    {75, "PNG", ControlFamily::kPng, nullptr, true, false, 0, false, false, false, 0, false, TiffKind{}},
    {10, "GIF", ControlFamily::kGif, nullptr, true, false, 0, false, false, false, 0, false, TiffKind{}},
    // PCX and DCX (the library's own readers; DCX pages read as PCX ones).
    {1, "PCX", ControlFamily::kPcx, nullptr, false, false, 0, false, false, false, 0, false, TiffKind{}},
    TiffFormat(3, "TIFF", Tiff(kNone)),
    TiffFormat(17, "TIFF, LZW", Tiff(kLzw)),
    TiffFormat(2, "TIFF, LZW with horizontal differencing", Tiff(kLzw, true)),
    TiffFormat(87, "TIFF, PackBits", Tiff(kPackBits)),
    TiffFormat(22, "TIFF, Deflate", Tiff(kDeflate)),
    TiffFormat(24, "TIFF, Deflate with horizontal differencing", Tiff(kDeflate, true)),
    TiffFormat(11, "TIFF, JPEG", Tiff(kJpeg)),
    TiffFormat(101, "TIFF, Zstandard", Tiff(kZstd)),
    TiffFormat(85, "TIFF CMYK", Tiff(kNone, false, true)),
    TiffFormat(86, "TIFF CMYK, LZW", Tiff(kLzw, false, true)),
    TiffFormat(88, "TIFF CMYK, PackBits", Tiff(kPackBits, false, true)),
    TiffFormat(94, "TIFF CMYK, Deflate", Tiff(kDeflate, false, true)),
    TiffFormat(95, "TIFF CMYK, JPEG", Tiff(kJpeg, false, true)),
    TiffFormat(96, "TIFF big-endian", Tiff(kNone, false, false, true)),
    TiffFormat(97, "TIFF big-endian, LZW", Tiff(kLzw, false, false, true)),
    TiffFormat(93, "TIFF big-endian, Deflate", Tiff(kDeflate, false, false, true)),
    TiffFormat(98, "TIFF tiled, Deflate", Tiff(kDeflate, false, false, false, true)),
    TiffFormat(27, "TIFF, CCITT group 3 one-dimensional", Tiff(kGroup3), true),
    TiffFormat(28, "TIFF, CCITT group 3 two-dimensional", Tiff(kGroup3, false, false, false, false, true), true),
    TiffFormat(29, "TIFF, CCITT group 4", Tiff(kGroup4), true),
    MagickFormat(5, "Targa", "TGA", 128),
    MagickFormat(7, "Targa, run-length", "TGA", 128, {.writes = false}),
    MagickFormat(9, "JPEG", "JPEG", 1024, {.writes = false}),
    MagickFormat(23, "JPEG, progressive", "JPEG", 1024, {.progressive = true}),
    MagickFormat(21, "JPEG 2000", "JP2", 1u << 16, {.lossless = true}),
    MagickFormat(6, "BMP", "BMP3", 8),
    MagickFormat(84, "BMP, run-length", "BMP3", 1u << 14, {.runLength = true}),
    MagickFormat(14, "OS/2 bitmap", "BMP2", 8),
    MagickFormat(74, "OS/2 bitmap, version 2", "BMP", 1u << 14, {.writes = false}),
    MagickFormat(91, "Windows icon", "ICO", 2048, {.maxSide = 256}),
    MagickFormat(92, "Windows cursor", "CUR", 2048, {.maxSide = 256}),
    MagickFormat(76, "Photoshop", "PSD", 2048, {.onePage = true}),
    MagickFormat(4, "Sun raster", "SUN", 1024),
    MagickFormat(55, "SGI image", "SGI", 8192),
    {25, "Portable anymap", ControlFamily::kPnm, "PNM", true, false, 8, false, false, false, 0, false, TiffKind{}},
    MagickFormat(99, "JBIG", "JBIG", 1u << 20, {.oneBit = true}),
    MagickFormat(50, "CALS raster", "CALS", 1u << 16, {.oneBit = true}),
    MagickFormat(51, "MacPaint", "MAC", 4096, {.writes = false}),
    MagickFormat(53, "X bitmap", "XBM", 16, {.oneBit = true}),
    MagickFormat(52, "Wireless bitmap", "WBMP", 16, {.oneBit = true}),
    MagickFormat(30, "X window dump", "XWD", 16, {.writes = false}),
    MagickFormat(26, "Photo CD", "PCD", 64, {.writes = false}),
};

// Gives the lower-case text after the last dot of the file name. A dot in a directory name does
// not count: "a/PAGE.TGA" gives "tga", "scans.tga/page" an empty string. A null path also gives an
// empty string, which matches no extension test.
std::string Extension(const char* path) {
  if (!path) return {};
  const char* dot = std::strrchr(path, '.');
  const char* slash = std::strrchr(path, '/');
  if (!dot || (slash && dot < slash)) return {};
  std::string ext(dot + 1);
  // The inner cast keeps bytes above 127 from reaching tolower as negative values, for which its
  // behaviour is undefined.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}
// Whether the bytes start with a literal (its terminating zero left out).
template <size_t K>
bool Starts(const uint8_t* d, size_t n, const char (&text)[K]) {
  // The length test comes first so that memcmp stays inside a short file. Taking the length from
  // the array type, not from strlen, lets a signature hold zero bytes, as the first JPEG 2000 one
  // does.
  return n >= K - 1 && std::memcmp(d, text, K - 1) == 0;
}
// The top byte is cast because shifting it by 24 as an int could reach the sign bit. Callers check
// beforehand that the bytes are there.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint32_t Be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint32_t Le16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t Be16(const uint8_t* p) { return p[0] << 8 | p[1]; }
// A wireless bitmap's multi-byte number at *at; false past the end.
bool MultiByte(const uint8_t* d, size_t n, size_t* at, uint64_t* value) {
  *value = 0;
  // Each byte gives seven bits, highest group first, and a set top bit says that another follows:
  // 0x81 0x00 reads as 1 * 128 + 0 = 128. A number still unfinished after five bytes (35 bits) is
  // refused.
  for (int k = 0; k < 5 && *at < n; ++k) {
    uint8_t b = d[(*at)++];
    *value = *value << 7 | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

// A JPEG file whose frame is progressive (SOF2), found along the markers.
bool IsProgressiveJpeg(const uint8_t* d, size_t n) {
  // Skips the start-of-image marker, which has no length field.
  size_t at = 2;
  while (at + 4 <= n && d[at] == 0xFF) {
    uint8_t marker = d[at + 1];
    // Extra 0xFF bytes may pad the space before a marker, so step one byte and look again.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // 0xC4, 0xC8 and 0xCC lie among the frame markers but do not start a frame. The first real
    // frame marker settles the answer.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    // The stored length counts its own two bytes but not the marker's two: a length of 16 moves on
    // by 18. Even a length of zero advances, so the loop ends.
    at += 2 + (static_cast<size_t>(d[at + 2]) << 8 | d[at + 3]);
  }
  return false;
}

// A Targa header that makes sense: colour map type 0 or 1, a known image
// type and pixel depth.
int TargaKind(const uint8_t* d, size_t n) {
  // 18 bytes is the whole fixed header, so the reads below stay within it.
  if (n < 18 || d[1] > 1) return 0;
  int type = d[2], depth = d[16];
  bool known = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  bool depthOk = depth == 1 || depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
  if (!known || !depthOk) return 0;
  // Types 9 to 11 are the run-length forms of 1 to 3. The result is a control format number, with
  // 0 for a header that does not fit.
  return type >= 9 ? 7 : 5;
}
}  // namespace

// Picks offsets and byte order by coder name and reads the size without decoding. A header that is
// too short falls through to the final false. The size is passed on as the header gives it, zero
// or huge values included.
bool DeclaredSize(const ControlFormat& f, const uint8_t* d, size_t n, uint64_t* w, uint64_t* h) {
  // Rows such as PNG and GIF have a null coder, from which a std::string must not be built.
  const std::string coder = f.coder ? f.coder : "";
  if ((coder == "TGA") && n >= 18) return *w = Le16(d + 12), *h = Le16(d + 14), true;
  if (coder == "JBIG" && n >= 12) return *w = Be32(d + 4), *h = Be32(d + 8), true;
  if (coder == "SUN" && n >= 12) return *w = Be32(d + 4), *h = Be32(d + 8), true;
  if (coder == "SGI" && n >= 10) return *w = Be16(d + 6), *h = Be16(d + 8), true;
  // Photoshop headers store the height before the width.
  if (coder == "PSD" && n >= 22) return *h = Be32(d + 14), *w = Be32(d + 18), true;
  if (coder == "XWD" && n >= 24) {
    bool big = d[4] == 0;  // the version field, 7, tells the byte order
    *w = big ? Be32(d + 16) : Le32(d + 16), *h = big ? Be32(d + 20) : Le32(d + 20);
    return true;
  }
  // The prefix test covers the coders BMP, BMP2 and BMP3 alike.
  if (coder.rfind("BMP", 0) == 0 && n >= 26) {
    // A 12-byte info header has 16-bit sizes at 18 and 20; the longer ones have 32-bit sizes at 18
    // and 22.
    if (Le32(d + 14) == 12) return *w = Le16(d + 18), *h = Le16(d + 20), true;
    // A negative height marks rows stored top-down, so its magnitude is returned. It is widened
    // before negation because 2147483648, the magnitude of the lowest value, does not fit in an
    // int32_t.
    int32_t height = static_cast<int32_t>(Le32(d + 22));
    return *w = Le32(d + 18), *h = height < 0 ? 0 - static_cast<int64_t>(height) : height, true;
  }
  if (coder == "WBMP") {
    // Starts after the type byte and the fixed header byte. The width must be read first: the
    // height begins wherever the width's last byte ended.
    size_t at = 2;
    return MultiByte(d, n, &at, w) && MultiByte(d, n, &at, h);
  }
  return false;
}

const ControlFormat* ControlFormats(size_t* count) {
  *count = sizeof kFormats / sizeof kFormats[0];
  return kFormats;
}

// The result points into the constant table, so it stays valid for the whole run and is not the
// caller's to free.
const ControlFormat* FindControlFormat(int number) {
  for (const ControlFormat& f : kFormats)
    if (f.number == number) return &f;
  return nullptr;
}

int ClassifyTiff(uint16_t compression, bool differencing, bool cmyk, bool bigEndian, bool tiled, bool twoDimensional) {
  for (const ControlFormat& f : kFormats) {
    const TiffKind& k = f.tiff;
    // The family test is needed because rows of other families carry a default TiffKind, equal to
    // plain TIFF. Without it, uncompressed settings would match the PNG row first and give 75.
    if (f.family == ControlFamily::kTiff && k.compression == compression && k.differencing == differencing &&
        k.cmyk == cmyk && k.bigEndian == bigEndian && k.tiled == tiled && k.twoDimensional == twoDimensional)
      return f.number;
  }
  return 3;
}

// The first match wins, and tests run broadly from clear signatures to weaker evidence, so moving
// one can change what a file is taken for. Each number given to is() has a row in kFormats; null
// comes only from the explicit returns.
const ControlFormat* DetectControlFormat(const uint8_t* d, size_t n, const char* path) {
  const std::string ext = Extension(path);
  auto is = [](int number) { return FindControlFormat(number); };
  if (Starts(d, n, "\x89PNG\r\n\x1a\n")) return is(75);
  if (Starts(d, n, "GIF87a") || Starts(d, n, "GIF89a")) return is(10);
  if (Starts(d, n, "II*") || Starts(d, n, "MM")) return n >= 4 ? is(3) : nullptr;
  if (Starts(d, n, "\xFF\xD8\xFF")) return is(IsProgressiveJpeg(d, n) ? 23 : 9);
  if (Starts(d, n, "\x00\x00\x00\x0CjP  \r\n\x87\n") || Starts(d, n, "\xFF\x4F\xFF\x51")) return is(21);
  if (Starts(d, n, "8BPS")) return is(76);
  if (Starts(d, n, "\x59\xA6\x6A\x95")) return is(4);
  if (Starts(d, n, "\x01\xDA")) return is(55);
  if (Starts(d, n, "BM") && n >= 18) {
    // The info header's length, at offset 14, tells the bitmap variants apart.
    uint32_t header = Le32(d + 14);
    if (header == 12) return is(14);
    // Compression values 1 and 2 at offset 30 are the run-length codings. A file too short to hold
    // that field goes on to plain BMP.
    if (header == 40 && n >= 34 && (Le32(d + 30) == 1 || Le32(d + 30) == 2)) return is(84);
    if (header == 64 || (header >= 16 && header < 40)) return is(74);
    return is(6);
  }
  // Looks for version 7 at offset 4 in either byte order. The length test also keeps n - 4 from
  // wrapping.
  if (n >= 100 && (Starts(d + 4, n - 4, "\x00\x00\x00\x07") || Starts(d + 4, n - 4, "\x07\x00\x00\x00")))
    return is(30);
  if (n >= 0x807 && std::memcmp(d + 0x800, "PCD_IPI", 7) == 0) return is(26);
  if (n >= 4 && Le32(d) == 0x3ADE68B1) return is(1);  // DCX
  // A Targa file with a 10-byte image ID, a colour map type of 0 or 1 and image type 1 starts with
  // these same values, so a .tga name passes on to the Targa test.
  if (n >= 128 && d[0] == 0x0A && d[1] <= 5 && d[2] == 1 && ext != "tga") return is(1);
  if (Starts(d, n, "srcdocid:") || Starts(d, n, "rtype:") || Starts(d, n, "version: MIL-STD-1840")) return is(50);
  if (n >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' && std::isspace(d[2])) return is(25);
  if (Starts(d, n, "#define ")) return is(53);
  // JBIG's header may start as an icon's does: the extension decides.
  if ((ext == "jbg" || ext == "jbig" || ext == "bie") && n >= 20) return is(99);
  // The bytes at 4 and 5 are the image count, which must not be zero; a cursor differs from an
  // icon only in the type at offset 2.
  if (n >= 6 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0 && (d[4] | d[5])) return is(91);
  if (n >= 6 && d[0] == 0 && d[1] == 0 && d[2] == 2 && d[3] == 0 && (d[4] | d[5])) return is(92);
  if (ext == "mac" || ext == "pntg") return n >= 512 ? is(51) : nullptr;
  if (ext == "wbmp") return n >= 4 && d[0] == 0 && d[1] == 0 ? is(52) : nullptr;
  // 44 bytes are an 18-byte header and a 26-byte footer. The signature with its closing zero fills
  // the last 18 bytes, and a match identifies a Targa file whatever its name.
  bool targaFooter = n >= 44 && std::memcmp(d + n - 18, "TRUEVISION-XFILE.", 17) == 0;
  if (targaFooter || ext == "tga" || ext == "vda" || ext == "icb" || ext == "vst") {
    // Footer or extension alone is not enough: the header must also make sense, and it decides
    // between 5 and 7.
    int kind = TargaKind(d, n);
    return kind ? is(kind) : nullptr;
  }
  return nullptr;
}
}  // namespace wjimage
