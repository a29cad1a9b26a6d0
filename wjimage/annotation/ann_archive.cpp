// Writing and reading the annotation list archive.
#include "ann_archive.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include "ann_objects.h"
#include "dib_internal.h"
#include "platform/codepage.h"

namespace wjimage {
namespace {
// Turns a list of annotation objects into one byte string and back. WriteAnnArchive sends a count
// and then, for each object, a class tag and the fields through Writer. ReadAnnArchive follows the
// same order through Reader, makes each object from its class name and hands the objects over only
// once the whole archive is accepted. Reader remembers a failure, so the field code can read
// several values and check once. The fields carry no names, so the writing and reading functions
// must change together.
constexpr uint16_t kNewClassTag = 0xFFFF, kClassTag = 0x8000, kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
// Matches WriteBase: two 16-bit flags and fourteen 32-bit values, 4 + 56 bytes. The count check in
// ReadAnnArchive and the sum in AnnStoredBytes depend on it.
constexpr size_t kBaseFieldBytes = 60;
// Stored values no page has: such an archive is refused, so that no later
// arithmetic on them overflows and no drawing of them runs long.
// Coordinates as stored, and in original image pixels (divided by the
// zoom): within 16 times the largest image side of the page's corner, and
// frames at most twice the largest side across.
constexpr int32_t kMaxCoordinate = 1 << 24, kMaxPenWidth = 1 << 16;
constexpr double kMaxOriginal = 1 << 20, kMaxOriginalExtent = 1 << 17;
constexpr float kMinZoom = 1e-3f, kMaxZoom = 1e3f;
// Text: size in points, tab stops in columns, line spacing in pixels,
// the row and character limits, and the fixed-pitch flag.
constexpr int32_t kMaxTextSize = 1000, kMaxTabWidth = 256, kMaxTextLimit = 1 << 22;
constexpr double kMaxLineSpacing = 1000.0;
// The embedded item's extent.
constexpr int32_t kMaxExtent = 1 << 24;

// Compares with both ends instead of taking an absolute value, which would overflow for INT32_MIN.
bool Plausible(int32_t v, int32_t limit) { return v >= -limit && v <= limit; }
bool Within(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// A stored coordinate at zoom z: its value and its original pixel.
bool PlausibleAt(int32_t v, float zoom) {
  // The zoom must have been checked before. Both limits count: 2000000 passes the first, but at
  // zoom 0.5 it stands for original pixel 4000000, beyond 1048576, and is refused.
  return Plausible(v, kMaxCoordinate) && std::fabs(static_cast<double>(v) / zoom) <= kMaxOriginal;
}

// Numbers go out low byte first whatever the machine's own order, because the wider writes are
// built from shifts and single bytes.
class Writer {
 public:
  void U8(uint8_t v) { out_ += static_cast<char>(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    U32(u);
  }
  void F64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    U32(static_cast<uint32_t>(u));
    U32(static_cast<uint32_t>(u >> 32));
  }
  void Bytes(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
  // 0xFFFF in the 16-bit field announces a 32-bit count, so 65535 itself already takes the long
  // form. 70000 is written as FF FF 70 11 01 00.
  void Count(size_t n) {
    if (n < 0xFFFF) {
      U16(static_cast<uint16_t>(n));
    } else {
      U16(0xFFFF);
      U32(static_cast<uint32_t>(n));
    }
  }
  // The length takes one byte up to 254, FF and 16 bits up to 65533, and FF FF FF and 32 bits
  // beyond that; 300 becomes FF 2C 01. 0xFFFE stays out of the 16-bit form because Reader::String
  // takes it as the mark of UTF-16 text.
  void String(const std::string& s) {
    if (s.size() < 0xFF) {
      U8(static_cast<uint8_t>(s.size()));
    } else if (s.size() < 0xFFFE) {
      U8(0xFF);
      U16(static_cast<uint16_t>(s.size()));
    } else {
      U8(0xFF);
      U16(0xFFFF);
      U32(static_cast<uint32_t>(s.size()));
    }
    out_ += s;
  }
  std::string& Out() { return out_; }

 private:
  std::string out_;
};

// Reads from a byte range; every read checks what is left and marks the
// reader failed instead of reading past the end.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }
  // Gives 0 after a failure, so that later size checks turn down any request for bytes.
  size_t Left() const { return ok_ ? n_ - pos_ : 0; }
  bool Take(void* dst, size_t k) {
    // pos_ never passes n_, so this subtraction cannot wrap, whereas pos_ + k could. A failed read
    // leaves dst as it was, which is why the callers start their buffers at zero.
    if (!ok_ || k > n_ - pos_) {
      ok_ = false;
      return false;
    }
    if (k) std::memcpy(dst, p_ + pos_, k);
    pos_ += k;
    return true;
  }
  uint8_t U8() {
    uint8_t v = 0;
    Take(&v, 1);
    return v;
  }
  uint16_t U16() {
    uint8_t b[2] = {0, 0};
    Take(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  uint32_t U32() {
    uint8_t b[4] = {0, 0, 0, 0};
    Take(b, 4);
    // The bytes are widened to unsigned first, since 0x80 or more shifted by 24 does not fit a
    // signed int.
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
  }
  // Neither moves the position nor marks a failure, so ReadFields can look ahead to tell two
  // layouts apart. With fewer than four bytes left it gives 0.
  uint32_t Peek32() const {
    if (!ok_ || n_ - pos_ < 4) return 0;
    const uint8_t* b = p_ + pos_;
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() {
    uint32_t u = U32();
    float v;
    std::memcpy(&v, &u, 4);
    return v;
  }
  double F64() {
    // The two initializers run in the order written, so the low half is read first, as F64 of
    // Writer stores it. Inside one expression the order of the calls would be open.
    uint64_t lo = U32(), hi = U32();
    uint64_t u = lo | hi << 32;
    double v;
    std::memcpy(&v, &u, 8);
    return v;
  }
  size_t Count() {
    uint16_t w = U16();
    return w != 0xFFFF ? w : U32();
  }
  // A length of the string scheme (after a 0xFF, 0xFFFE mark: the same
  // scheme again, counting UTF-16 units).
  std::string String() {
    bool wide = false;
    uint32_t len = U8();
    if (len == 0xFF) {
      len = U16();
      // In FF FE FF 02 41 00 42 00 the first three bytes are the mark, 02 is the length in units,
      // and the rest is "AB" in UTF-16, low byte first.
      if (len == 0xFFFE) {
        wide = true;
        len = U8();
        if (len == 0xFF) {
          len = U16();
          if (len == 0xFFFF) len = U32();
        }
      } else if (len == 0xFFFF) {
        len = U32();
      }
    }
    if (!ok_) return {};
    size_t bytes = static_cast<size_t>(len) * (wide ? 2 : 1);
    // Comes before the allocation, so a stored length cannot ask for more memory than the archive
    // has bytes.
    if (bytes > Left()) {
      ok_ = false;
      return {};
    }
    std::string raw(bytes, '\0');
    Take(raw.data(), bytes);
    if (!wide) return raw;
    std::u16string units(len, u'\0');
    for (size_t k = 0; k < len; ++k)
      units[k] = static_cast<char16_t>(static_cast<uint8_t>(raw[2 * k]) | static_cast<uint8_t>(raw[2 * k + 1]) << 8);
    return platform::Utf16ToCp932(units);
  }

 private:
  const uint8_t* p_;
  size_t n_, pos_ = 0;
  bool ok_ = true;
};

void WriteBase(Writer& w, const CAnnDrawObj& o) {
  w.F32(o.m_fZoomX);
  w.F32(o.m_fZoomY);
  w.I32(o.m_position.left);
  w.I32(o.m_position.top);
  w.I32(o.m_position.right);
  w.I32(o.m_position.bottom);
  w.U16(static_cast<uint16_t>(o.m_bPen));
  w.I32(o.m_logpen.lopnStyle);
  w.I32(o.m_logpen.lopnWidth.x);
  w.I32(o.m_logpen.lopnWidth.y);
  w.U32(o.m_logpen.lopnColor);
  w.U16(static_cast<uint16_t>(o.m_bBrush));
  w.U32(o.m_logbrush.lbStyle);
  w.U32(o.m_logbrush.lbColor);
  w.I32(o.m_logbrush.lbHatch);
  w.I32(o.m_nPolyFillMode);
}

void ReadBase(Reader& r, CAnnDrawObj& o) {
  o.m_fZoomX = r.F32();
  o.m_fZoomY = r.F32();
  o.m_position.left = r.I32();
  o.m_position.top = r.I32();
  o.m_position.right = r.I32();
  o.m_position.bottom = r.I32();
  o.m_bPen = r.U16();
  o.m_logpen.lopnStyle = r.I32();
  o.m_logpen.lopnWidth.x = r.I32();
  o.m_logpen.lopnWidth.y = r.I32();
  o.m_logpen.lopnColor = r.U32();
  o.m_bBrush = r.U16();
  o.m_logbrush.lbStyle = r.U32();
  o.m_logbrush.lbColor = r.U32();
  o.m_logbrush.lbHatch = r.I32();
  o.m_nPolyFillMode = r.I32();
  const CRect& f = o.m_position;
  const float zx = o.m_fZoomX, zy = o.m_fZoomY;
  // Stands first in the condition below, so that with a zero, negative or non-finite zoom the
  // chain stops before any division by it.
  bool zoom = std::isfinite(zx) && std::isfinite(zy) && zx > kMinZoom && zy > kMinZoom && zx < kMaxZoom &&
              zy < kMaxZoom;
  // The sides are subtracted as doubles, so the difference cannot overflow. fabs lets a frame with
  // swapped sides pass under the same limit.
  if (!zoom || !PlausibleAt(f.left, zx) || !PlausibleAt(f.right, zx) || !PlausibleAt(f.top, zy) ||
      !PlausibleAt(f.bottom, zy) ||
      std::fabs((static_cast<double>(f.right) - f.left) / zx) > kMaxOriginalExtent ||
      std::fabs((static_cast<double>(f.bottom) - f.top) / zy) > kMaxOriginalExtent ||
      !Within(o.m_logpen.lopnWidth.x, 0, kMaxPenWidth) || !Within(o.m_logpen.lopnWidth.y, 0, kMaxPenWidth))
    r.Fail();
}

// The text fields as stored: held within what a reader accepts, so that
// every list written reads back.
struct StoredText {
  int32_t size, rows, chars, pitch, tab;
  double line;
  // A size of 5000 is stored as 1000. std::clamp would pass a NaN through, because comparisons
  // with it are false, so a line spacing that is not finite becomes 0 instead.
  explicit StoredText(const CAnnDrawText& t)
      : size(std::clamp(t.m_nSize, 0, kMaxTextSize)),
        rows(std::clamp(t.m_nRows, 0, kMaxTextLimit)),
        chars(std::clamp(t.m_nChars, 0, kMaxTextLimit)),
        pitch(std::clamp(t.m_nPitch, 0, 1)),
        tab(std::clamp(t.m_nTab, 0, kMaxTabWidth)),
        line(std::isfinite(t.m_dLine) ? std::clamp(t.m_dLine, 0.0, kMaxLineSpacing) : 0.0) {}
};

// Whether text fields read are as a writer stores them.
bool TextFieldsPlausible(const CAnnDrawText& t) {
  // A field is in range exactly when clamping leaves it unchanged, so reading and writing share
  // one set of limits. A NaN line spacing fails as well, since it equals nothing.
  const StoredText held(t);
  return held.size == t.m_nSize && held.rows == t.m_nRows && held.chars == t.m_nChars && held.pitch == t.m_nPitch &&
         held.tab == t.m_nTab && held.line == t.m_dLine;
}

// An object that matches none of the casts, such as a plain CAnnDrawObj, ends after its base
// fields. The order in each branch is the one ReadFields takes.
void WriteObject(Writer& w, const CAnnDrawObj& o) {
  WriteBase(w, o);
  if (auto* rect = dynamic_cast<const CAnnDrawRect*>(&o)) {
    w.U16(static_cast<uint16_t>(rect->m_nShape));
    w.I32(rect->m_roundness.x);
    w.I32(rect->m_roundness.y);
  } else if (auto* poly = dynamic_cast<const CAnnDrawPoly*>(&o)) {
    w.U16(static_cast<uint16_t>(poly->m_nPoints));
    w.U16(static_cast<uint16_t>(poly->m_nAllocPoints));
    for (int i = 0; i < poly->m_nPoints; ++i) {
      w.I32(poly->m_points[static_cast<size_t>(i)].x);
      w.I32(poly->m_points[static_cast<size_t>(i)].y);
    }
  } else if (auto* ole = dynamic_cast<const CAnnDrawOleObj*>(&o)) {
    w.I32(ole->m_extent.cx);
    w.I32(ole->m_extent.cy);
  } else if (auto* text = dynamic_cast<const CAnnDrawText*>(&o)) {
    StoredText held(*text);
    w.String(text->m_strText);
    w.String(text->m_strFace);
    // The weight and the three style flags go out as they are; TextFieldsPlausible does not test
    // them either.
    for (int v : {held.size, text->m_nWeight, text->m_bItalic, text->m_bUnderline, text->m_bStrikeOut, held.rows})
      w.I32(v);
    w.F64(held.line);
    w.I32(held.chars);
    w.I32(held.pitch);
    w.I32(held.tab);
    w.String(text->m_strExpanded);
    w.I32(static_cast<int32_t>(text->m_lines.size()));
    for (const std::string& line : text->m_lines) w.String(line);
  } else if (auto* bitmap = dynamic_cast<const CAnnDrawBitmap*>(&o)) {
    w.String(bitmap->m_strFile);
    // A length of 0 stands for no stamp, and ReadFields then does not call SetStamp.
    size_t bytes = bitmap->m_pStamp ? DibTotalSize(bitmap->m_pStamp) : 0;
    w.U32(static_cast<uint32_t>(bytes));
    if (bytes) w.Bytes(bitmap->m_pStamp, bytes);
  }
}

// A stamp block: a plain packed DIB whose rows fit in its bytes.
BITMAPINFOHEADER* ReadStamp(Reader& r, size_t bytes) {
  // The size is settled before anything is allocated, and the block must hold at least the header
  // that is copied out below.
  if (bytes > kMaxStampBytes || bytes > r.Left() || bytes < sizeof(BITMAPINFOHEADER)) {
    r.Fail();
    return nullptr;
  }
  std::string block(bytes, '\0');
  r.Take(block.data(), bytes);
  BITMAPINFOHEADER h;
  std::memcpy(&h, block.data(), sizeof h);
  bool depth = h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 16 ||
               h.biBitCount == 24 || h.biBitCount == 32;
  // A DIB stored top row first has a negative height. Only its size matters for the checks; the
  // sign survives in the header copied into the stamp.
  long height = std::labs(static_cast<long>(h.biHeight));
  if (h.biSize != 40 || h.biCompression != BI_RGB || !depth || h.biWidth <= 0 || h.biWidth > 0xFFFF ||
      height == 0 || height > 0xFFFF || h.biClrUsed > 256) {
    r.Fail();
    return nullptr;
  }
  // Computed in 64 bits: 65535 by 65535 pixels at 32 bits each take about 17 billion bytes, far
  // past a 32-bit value.
  uint64_t need = 40 + static_cast<uint64_t>(PaletteSize(&h)) +
                  static_cast<uint64_t>(RowBytes(h.biBitCount, h.biWidth)) * static_cast<uint64_t>(height);
  if (need > bytes) {
    r.Fail();
    return nullptr;
  }
  BITMAPINFOHEADER* stamp = AllocDIB(h.biBitCount, static_cast<int>(h.biWidth), static_cast<int>(height));
  // The copy below writes need bytes, so the new block must be at least that large. The reader is
  // not marked failed here and has already passed the stamp's bytes, so the objects that follow
  // are still read in step.
  if (!stamp || DibTotalSize(stamp) < need) {
    FreeDIB(stamp);
    return nullptr;  // no memory: the stamp stays empty
  }
  // Bytes of the stored block beyond need are dropped.
  std::memcpy(stamp, block.data(), static_cast<size_t>(need));
  return stamp;
}

// The names must equal, letter for letter, what ClassName gives when writing. For any other name
// the null result makes ReadAnnArchive refuse the whole archive.
std::unique_ptr<CAnnDrawObj> MakeObject(const std::string& name) {
  if (name == "CAnnDrawObj") return std::make_unique<CAnnDrawObj>();
  if (name == "CAnnDrawRect") return std::make_unique<CAnnDrawRect>();
  if (name == "CAnnDrawPoly") return std::make_unique<CAnnDrawPoly>();
  if (name == "CAnnDrawText") return std::make_unique<CAnnDrawText>();
  if (name == "CAnnDrawBitmap") return std::make_unique<CAnnDrawBitmap>();
  if (name == "CAnnDrawOleObj") return std::make_unique<CAnnDrawOleObj>();
  return nullptr;
}

// Reads the fields of an object after its base fields; false when the
// bytes do not hold them. last: no further object follows.
bool ReadFields(Reader& r, CAnnDrawObj& o, bool last) {
  // Must come first: the point checks of a polygon divide by the zoom read here.
  ReadBase(r, o);
  if (auto* rect = dynamic_cast<CAnnDrawRect*>(&o)) {
    rect->m_nShape = r.U16();
    rect->m_roundness.x = r.I32();
    rect->m_roundness.y = r.I32();
    if (!Within(rect->m_nShape, kAnnRectangle, kAnnHighlighter) || !Plausible(rect->m_roundness.x, kMaxCoordinate) ||
        !Plausible(rect->m_roundness.y, kMaxCoordinate))
      return false;
  } else if (auto* poly = dynamic_cast<CAnnDrawPoly*>(&o)) {
    int count = r.U16(), capacity = r.U16();
    // Testing ok() here also catches a bad zoom from ReadBase before the points are divided by it.
    // Each point takes 8 bytes, so a count of 3 needs 24 bytes left.
    if (!r.ok() || count > capacity || static_cast<size_t>(count) * 8 > r.Left()) return false;
    poly->m_nPoints = count;
    poly->m_nAllocPoints = capacity;
    // Sized to the capacity, at most 65535 points, with the spare ones at zero.
    poly->m_points.assign(static_cast<size_t>(capacity), POINT{0, 0});
    for (int i = 0; i < count; ++i) {
      poly->m_points[static_cast<size_t>(i)].x = r.I32();
      poly->m_points[static_cast<size_t>(i)].y = r.I32();
      if (!PlausibleAt(poly->m_points[static_cast<size_t>(i)].x, poly->m_fZoomX) ||
          !PlausibleAt(poly->m_points[static_cast<size_t>(i)].y, poly->m_fZoomY))
        return false;
    }
  } else if (auto* ole = dynamic_cast<CAnnDrawOleObj*>(&o)) {
    ole->m_extent.cx = r.I32();
    ole->m_extent.cy = r.I32();
    if (!Within(ole->m_extent.cx, 0, kMaxExtent) || !Within(ole->m_extent.cy, 0, kMaxExtent)) return false;
  } else if (auto* text = dynamic_cast<CAnnDrawText*>(&o)) {
    text->m_strText = r.String();
    text->m_strFace = r.String();
    text->m_nSize = r.I32();
    text->m_nWeight = r.I32();
    text->m_bItalic = r.I32();
    text->m_bUnderline = r.I32();
    text->m_bStrikeOut = r.I32();
    text->m_nRows = r.I32();
    text->m_dLine = r.F64();
    text->m_nChars = r.I32();
    text->m_nPitch = r.I32();
    text->m_nTab = r.I32();
    if (!r.ok() || !TextFieldsPlausible(*text)) return false;
    text->m_strExpanded = r.String();
    int32_t lines = r.I32();
    // Every line takes at least its length byte.
    if (!r.ok() || lines < 0 || static_cast<size_t>(lines) > r.Left()) return false;
    text->m_lines.clear();
    // Stops at the first line that cannot be read, since later reads would only add empty strings.
    for (int32_t k = 0; k < lines && r.ok(); ++k) text->m_lines.push_back(r.String());
  } else if (auto* bitmap = dynamic_cast<CAnnDrawBitmap*>(&o)) {
    bitmap->m_strFile = r.String();
    if (!r.ok()) return false;
    // No usable length equals 40, because the header alone fills 40 bytes and leaves no room for a
    // row. A 40 here is therefore the header's own biSize.
    if (r.Peek32() == sizeof(BITMAPINFOHEADER)) {
      // A block written without its length: the rest of the archive.
      if (!last) return false;
      bitmap->SetStamp(ReadStamp(r, r.Left()));
    } else {
      size_t bytes = r.U32();
      if (bytes) bitmap->SetStamp(ReadStamp(r, bytes));
    }
  }
  return r.ok();
}
}  // namespace

// Adds up sizes after the layout of WriteObject without writing anything. A rectangle takes a
// 2-byte tag, 60 base bytes and 10 of its own, 72 in all; for text the sum runs up to the tab
// field.
size_t AnnStoredBytes(const CAnnDrawObj& o) {
  size_t bytes = 2 + kBaseFieldBytes;
  // The prefix of 1, 3 or 7 bytes follows the length forms of Writer::String.
  auto string = [](const std::string& s) { return s.size() + (s.size() < 0xFF ? 1 : s.size() < 0xFFFE ? 3 : 7); };
  if (dynamic_cast<const CAnnDrawRect*>(&o)) {
    bytes += 10;
  } else if (auto* poly = dynamic_cast<const CAnnDrawPoly*>(&o)) {
    bytes += 4 + 8 * static_cast<size_t>(std::max(poly->m_nPoints, 0));
  } else if (dynamic_cast<const CAnnDrawOleObj*>(&o)) {
    bytes += 8;
  } else if (auto* text = dynamic_cast<const CAnnDrawText*>(&o)) {
    bytes += string(text->m_strText) + string(text->m_strFace) + 6 * 4 + 8 + 3 * 4;
  } else if (auto* bitmap = dynamic_cast<const CAnnDrawBitmap*>(&o)) {
    bytes += string(bitmap->m_strFile) + 4 + (bitmap->m_pStamp ? DibTotalSize(bitmap->m_pStamp) : 0);
  }
  return bytes;
}

// Writes a class name once and refers to it by index afterwards. For two rectangles and a text,
// the rectangle class is 1, its objects are 2 and 3, the text class is 4 and its object 5; the
// second rectangle gets the tag 0x8001. The list must hold no null pointers.
std::string WriteAnnArchive(const std::list<CAnnDrawObj*>& objects) {
  Writer w;
  w.Count(objects.size());
  std::map<std::string, uint32_t> classes;
  uint32_t next = 1;  // classes and objects share the index count
  for (const CAnnDrawObj* o : objects) {
    std::string name = o->ClassName();
    auto found = classes.find(name);
    if (found == classes.end()) {
      w.U16(kNewClassTag);
      w.U16(0);  // schema
      w.U16(static_cast<uint16_t>(name.size()));
      w.Bytes(name.data(), name.size());
      classes.emplace(name, next++);
    } else if (found->second < kBigObjectTag) {
      // Index 0x7FFF would give 0xFFFF here, the tag of a new class, so the short form ends at
      // 0x7FFE.
      w.U16(static_cast<uint16_t>(kClassTag | found->second));
    } else {
      w.U16(kBigObjectTag);
      w.U32(kBigClassTag | found->second);
    }
    ++next;
    WriteObject(w, *o);
  }
  // Out returns a reference, so without the move the whole string would be copied.
  return std::move(w.Out());
}

// Appends to objects and leaves the entries already there alone. The caller owns the pointers
// added; when the result is false, nothing was added.
bool ReadAnnArchive(const uint8_t* data, size_t size, std::vector<CAnnDrawObj*>& objects) {
  Reader r(data, size);
  // The check that follows bounds the loop by the data: with 620 bytes left, a count above 10 is
  // refused at once.
  size_t count = r.Count();
  // Every object takes at least its 2-byte tag and its base fields.
  if (!r.ok() || count > r.Left() / (2 + kBaseFieldBytes)) return false;
  std::map<uint32_t, std::string> classes;
  uint32_t next = 1;
  // Owns the objects until the end, so that each early return frees them.
  std::vector<std::unique_ptr<CAnnDrawObj>> made;
  for (size_t k = 0; k < count; ++k) {
    uint16_t tag = r.U16();
    uint32_t index = 0;
    std::string name;
    if (tag == kNewClassTag) {
      uint16_t schema = r.U16(), len = r.U16();
      if (!r.ok() || schema != 0 || len == 0 || len > 64 || len > r.Left()) return false;
      name.assign(len, '\0');
      r.Take(name.data(), len);
      // The class takes its index before its object does, as in WriteAnnArchive. Another order
      // would make later tags point to the wrong class.
      classes.emplace(next++, name);
    } else {
      if (tag & kClassTag) {
        index = tag & ~kClassTag;
      } else if (tag == kBigObjectTag) {
        uint32_t big = r.U32();
        if (!(big & kBigClassTag)) return false;
        index = big & ~kBigClassTag;
      } else {
        return false;  // a null or a second reference to an object
      }
      // Only classes are entered in the map, so a tag that carries an object's index is refused
      // here.
      auto found = classes.find(index);
      if (found == classes.end()) return false;
      name = found->second;
    }
    ++next;
    std::unique_ptr<CAnnDrawObj> o = MakeObject(name);
    if (!r.ok() || !o || !ReadFields(r, *o, k + 1 == count)) return false;
    made.push_back(std::move(o));
  }
  // The count and the bytes must end together. ok() is needed as well, because Left() is also 0
  // after a failure.
  if (!r.ok() || r.Left() != 0) return false;
  for (auto& o : made) objects.push_back(o.release());
  return true;
}
}  // namespace wjimage
