// CCITT T.4 / T.6 decoders.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "fax_codec.h"
#include "fax_tables.h"
#include "dib_internal.h"
#include "last_error.h"

namespace wjimage {
namespace {
using fax::kNone;

// Holds only string literals, so the pointer never needs freeing. Each thread sees the text of its
// own last decoding.
thread_local const char* g_diagnostic = "";

// Negative, so that they cannot be mistaken for run lengths or mode numbers, and distinct from the
// -1 that Bit returns at the end of the data.
constexpr int kEOL = -2, kInvalid = -3, kEnd = -4;

// Unread bits sit left-aligned in acc_, the next one in bit 63, and bits_ tells how many are real.
// The zeros below them are padding, so every reader must check bits_ before it trusts what it
// sees.
class BitSource {
 public:
  BitSource(const BYTE* data, size_t len, bool msbFirst)
      : data_(data), len_(len), msb_(msbFirst), lazy_(len == kUnknownLength) {
    for (int t = 0; t < 3; ++t) lookup_[t] = fax::LookupTable(static_cast<fax::Tree>(t));
  }

  int Bit() {
    Fill();
    if (bits_ == 0) return -1;
    int b = static_cast<int>(acc_ >> 63);
    Skip(1);
    return b;
  }
  // Drops the bits up to the next byte boundary of the input.
  void AlignToByte() {
    Fill();
    // Counted from the start of the input: after 13 consumed bits, 3 are dropped. On a boundary
    // nothing is dropped.
    int drop = static_cast<int>((8 - consumed_ % 8) % 8);
    Skip(drop < bits_ ? drop : bits_);
  }

  // One code of a tree: its value, kEOL (eleven or more 0 bits and a 1),
  // kInvalid or kEnd. Codes of up to 13 bits come from the lookup table;
  // fill bits, EOLs and invalid codes take the bit-by-bit walk.
  int Code(fax::Tree tree) {
    Fill();
    if (bits_ == 0) return kEnd;
    int32_t e = lookup_[tree][acc_ >> (64 - fax::kLookupBits)];
    // An entry holds the value above the low four bits and the code length in them: 1029 is value
    // 64 with length 5. The length test keeps padding zeros from completing a code. When it fails
    // nothing has been skipped, so the walk starts at the same first bit.
    if (e >= 0 && (e & 15) <= bits_) {
      Skip(e & 15);
      return e >> 4;
    }
    return WalkCode(tree);
  }

 private:
  // Keeps at least 57 bits in the accumulator while data remain; bits are
  // held from its most significant end. Data of unknown length are read a
  // byte at a time, only when a bit of the byte is needed.
  void Fill() {
    if (lazy_) {
      // At most one byte is held in this mode, so the table serves only codes that fit in the rest
      // of that byte; longer ones go through WalkCode, which fetches further bytes bit by bit.
      if (bits_ == 0) {
        BYTE b = data_[pos_++];
        acc_ = uint64_t{msb_ ? b : kBitReversed[b]} << 56;
        bits_ = 8;
      }
      return;
    }
    // With at most 56 bits held, the shift below stays at 0 or more and a whole byte always fits.
    while (bits_ <= 56 && pos_ < len_) {
      BYTE b = data_[pos_++];
      if (!msb_) b = kBitReversed[b];
      acc_ |= uint64_t{b} << (56 - bits_);
      bits_ += 8;
    }
  }
  void Skip(int n) {
    // Shifting a 64-bit value by 64 is undefined, hence the separate case.
    acc_ = n >= 64 ? 0 : acc_ << n;
    bits_ -= n;
    consumed_ += static_cast<uint64_t>(n);
  }

  int WalkCode(fax::Tree tree) {
    const fax::Node* nodes = fax::TreeNodes(tree);
    int n = 0, zeros = 0;
    bool allZero = true;
    for (;;) {
      int b = Bit();
      if (b < 0) return kEnd;
      // Leading zeros may be fill before an EOL, so they are counted even after they have left the
      // tree (n negative). The first 1 decides: after eleven or more zeros it completes an EOL,
      // after fewer the walk goes on from the node reached, or fails if there is none.
      if (allZero) {
        if (b == 0) {
          ++zeros;
          if (n >= 0) n = nodes[n].child[0];
          continue;
        }
        if (zeros >= 11) return kEOL;
        allZero = false;
        if (n < 0) return kInvalid;
      }
      n = nodes[n].child[b];
      if (n < 0) return kInvalid;
      if (nodes[n].value != kNone) return nodes[n].value;
    }
  }

  const BYTE* data_;
  size_t len_;
  size_t pos_ = 0;
  bool msb_;
  bool lazy_;
  const int32_t* lookup_[3];  // the trees' code tables, looked up once
  uint64_t acc_ = 0;
  int bits_ = 0;
  uint64_t consumed_ = 0;

 public:
  // A whole run (make-up codes and the terminating code).
  int Run(bool black) {
    int total = 0;
    for (;;) {
      int c = Code(black ? fax::kBlack : fax::kWhite);
      if (c < 0) return c;
      total += c;
      // Values from 64 up are make-up codes and need another code after them: a run of 200 is 192
      // followed by 8. The limit below stops an endless series of make-up codes before total can
      // overflow.
      if (c < 64) return total;
      if (total > (1 << 24)) return kInvalid;
    }
  }
};

// kEOLFirst means an EOL before any code of the row, kEOLShort one after at least one complete
// run.
enum class RowEnd { kDone, kEOLFirst, kEOLShort, kError, kEnd };

struct Decoder {
  BitSource src;
  int width;
  // Positions of the colour changes of the reference and the coding line. Even indices start black
  // runs, odd ones end them; ref also ends with sentinels at width.
  std::vector<int> ref, cur;

  Decoder(const BYTE* data, size_t len, bool msb, int w) : src(data, len, msb), width(w) {
    ref.reserve(static_cast<size_t>(w) + 4);
    cur.reserve(static_cast<size_t>(w) + 4);
    // The line before the first row counts as all white.
    ref.assign({w, w, w});
  }

  void Fail(const char* text) { g_diagnostic = text; }

  // One-dimensional row: alternate runs from white until the width.
  RowEnd Row1D(bool allowShort) {
    cur.clear();
    int a0 = 0;
    bool black = false, first = true;
    while (a0 < width) {
      int run = src.Run(black);
      if (run == kEnd) return RowEnd::kEnd;
      if (run == kEOL) {
        if (first) return RowEnd::kEOLFirst;
        if (allowShort) return RowEnd::kEOLShort;
        Fail("line dot count error\n");
        return RowEnd::kError;
      }
      if (run == kInvalid) {
        Fail(black ? "Black Encode Error\n" : "White Encode Error\n");
        return RowEnd::kError;
      }
      first = false;
      if (a0 + run > width) {
        Fail("line dot count error\n");
        return RowEnd::kError;
      }
      a0 += run;
      cur.push_back(a0);
      black = !black;
    }
    return RowEnd::kDone;
  }

  // Two-dimensional row against the reference line.
  RowEnd Row2D() {
    cur.clear();
    // An imaginary white pixel before the row, so that a change at position 0 still lies to the
    // right of a0.
    int a0 = -1;
    int colour = 0;
    size_t bi = 0;
    bool first = true;
    while (a0 < width) {
      int mode = src.Code(fax::kModes);
      if (mode == kEnd) return RowEnd::kEnd;
      if (mode == kEOL) {
        if (first) return RowEnd::kEOLFirst;
        Fail("line dot count error\n");
        return RowEnd::kError;
      }
      if (mode == kInvalid) {
        Fail("Error dimension code\n");
        return RowEnd::kError;
      }
      // The search for b1 may have to step back, because a vertical mode to the left can put a0
      // before changes already passed.
      first = false;
      while (bi > 0 && ref[bi - 1] > a0) --bi;
      while (ref[bi] <= a0) ++bi;
      // b1 must be a change away from the current colour, so its index has the parity of colour.
      // With ref starting 3, 6 and a0 = 4 on white, 6 is the wrong kind and b1 is the change after
      // it. The three sentinels cover the search, this step and b2.
      if ((bi & 1) != static_cast<size_t>(colour)) ++bi;
      int b1 = ref[bi], b2 = ref[bi + 1];
      int start = a0 < 0 ? 0 : a0;
      switch (mode) {
        case fax::kPass:
          // The run continues below b2, so no change is recorded and the colour stays.
          a0 = b2;
          break;
        case fax::kHorizontal: {
          // The first run has the current colour, the second the opposite one. If the first fails,
          // the second is not read and takes over its code.
          int r1 = src.Run(colour == 1), r2 = r1 >= 0 ? src.Run(colour == 0) : r1;
          if (r1 == kEnd || r2 == kEnd) return RowEnd::kEnd;
          if (r1 < 0 || r2 < 0) {
            Fail(r1 < 0 ? "White Encode Error\n" : "Black Encode Error\n");
            return RowEnd::kError;
          }
          int a1 = start + r1, a2 = a1 + r2;
          if (a2 > width) {
            Fail("line dot count error\n");
            return RowEnd::kError;
          }
          cur.push_back(a1);
          cur.push_back(a2);
          a0 = a2;
          break;
        }
        default: {
          // Indexed by mode number: mode 7 with b1 = 20 gives a1 = 18.
          static const int kDelta[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};
          int a1 = b1 + kDelta[mode];
          // A change must lie to the right of a0, or it would break the rising order that the
          // search in the next row relies on. Only the first change of a row may be at 0.
          if (a1 > width || a1 < start || (a0 >= 0 && a1 <= a0)) {
            Fail("line dot count error\n");
            return RowEnd::kError;
          }
          cur.push_back(a1);
          a0 = a1;
          colour ^= 1;
          break;
        }
      }
    }
    return RowEnd::kDone;
  }

  // The coding line becomes the reference line.
  void NextLine() {
    // Call this after Render, which still needs cur. Swapping keeps the storage of both vectors;
    // the old reference left in cur is cleared when the next row starts.
    ref.swap(cur);
    ref.push_back(width);
    ref.push_back(width);
    ref.push_back(width);
  }
};

// Writes the changes of a decoded row as pixels (1 = black): each black
// run sets its partial end bytes by mask and its whole bytes at once.
void Render(BYTE* row, size_t rowBytes, const std::vector<int>& changes, int width) {
  std::memset(row, 0, rowBytes);
  for (size_t i = 0; i < changes.size(); i += 2) {
    int a = std::min(changes[i], width);
    // A black run without a recorded end reaches the right edge.
    int b = i + 1 < changes.size() ? std::min(changes[i + 1], width) : width;
    if (a >= b) continue;
    // b is exclusive, so the last byte is that of pixel b - 1. For a = 3 and b = 13 the bytes are
    // 0 and 1, with head 0x1F and tail 0xF8.
    int first = a >> 3, last = (b - 1) >> 3;
    BYTE head = static_cast<BYTE>(0xFF >> (a & 7));
    BYTE tail = static_cast<BYTE>(0xFF << (7 - ((b - 1) & 7)));
    if (first == last) {
      // Both ends share a byte, so only the bits in both masks are set. OR keeps earlier runs in
      // the same byte.
      row[first] |= static_cast<BYTE>(head & tail);
    } else {
      row[first] |= head;
      if (last > first + 1) std::memset(row + first + 1, 0xFF, static_cast<size_t>(last - first - 1));
      row[last] |= tail;
    }
  }
}
}  // namespace

const char* FaxDiagnostic() { return g_diagnostic; }

int DecodeCCITTStrip(const BYTE* data, size_t len, BITMAPINFOHEADER* image, int firstRow, int rows,
                     int compression, int fillOrder, bool twoDimensional) {
  g_diagnostic = "";
  int width = image->biWidth;
  long height = std::labs(image->biHeight);
  // Rows beyond the image are cut off; if none remain, the call succeeds without reading data.
  rows = static_cast<int>(std::min<long>(rows, height - firstRow));
  if (rows <= 0) return 0;
  size_t rowBytes = RowBytes(1, width);
  Decoder d(data, len, fillOrder != 0, width);
  int done = 0;
  // Whitens the rows from done onwards, on success as well as on failure, so done must count
  // exactly the rows already rendered.
  auto finish = [&](bool success) {
    for (int r = done; r < rows; ++r) std::memset(DibRowFromTop(image, firstRow + r), 0, rowBytes);
    if (!success) {
      SetLastError(kErrDecode);
      return -1;
    }
    return 0;
  };
  if (compression == kCompressionMH) {
    for (; done < rows; ++done) {
      RowEnd e = d.Row1D(false);
      if (e != RowEnd::kDone) {
        // Row1D sets no text for these two results, so it is supplied here.
        if (e == RowEnd::kEnd || e == RowEnd::kEOLFirst) d.Fail("White Encode Error\n");
        return finish(false);
      }
      Render(DibRowFromTop(image, firstRow + done), rowBytes, d.cur, width);
      d.src.AlignToByte();
    }
    return finish(true);
  }
  if (compression == kCompressionT4) {
    // This takes the EOL before the first row. Later ones are taken after each row, so every pass
    // of the loop starts just behind an EOL.
    if (d.src.Code(fax::kWhite) != kEOL) {
      d.Fail("Start is not EOL\n");
      return finish(false);
    }
    bool seen1D = false;
    for (; done < rows; ++done) {
      RowEnd e;
      if (twoDimensional) {
        // The bit after an EOL tells the coding of the row: 1 is one-dimensional, 0
        // two-dimensional. A two-dimensional row is refused until a one-dimensional one has
        // supplied a reference line.
        int tag = d.src.Bit();
        if (tag < 0) return finish(false);
        if (tag == 0 && !seen1D) {
          d.Fail("Error dimension code\n");
          return finish(false);
        }
        e = tag ? d.Row1D(false) : d.Row2D();
        seen1D = seen1D || tag == 1;
      } else {
        e = d.Row1D(true);
      }
      if (e == RowEnd::kEOLFirst) return finish(true);  // return to control
      if (e == RowEnd::kError || e == RowEnd::kEnd) return finish(false);
      Render(DibRowFromTop(image, firstRow + done), rowBytes, d.cur, width);
      d.NextLine();
      // A short row has already consumed its EOL, and after the last row none is required.
      if (e == RowEnd::kDone && done + 1 < rows) {
        int c = d.src.Code(fax::kWhite);
        if (c != kEOL) {
          d.Fail("line dot count error\n");
          // The row just rendered is good and must not be whitened by finish.
          ++done;
          return finish(false);
        }
      }
    }
    return finish(true);
  }
  if (compression == kCompressionT6) {
    for (; done < rows; ++done) {
      RowEnd e = d.Row2D();
      if (e == RowEnd::kEOLFirst) {
        // A lone EOL is skipped; two in succession end the block.
        e = d.Row2D();
        if (e == RowEnd::kEOLFirst) return finish(true);
      }
      if (e != RowEnd::kDone) return finish(false);
      Render(DibRowFromTop(image, firstRow + done), rowBytes, d.cur, width);
      d.NextLine();
    }
    return finish(true);
  }
  SetLastError(kErrCompression);
  return -1;
}

BITMAPINFOHEADER* DecodeFaxImage(unsigned rows, const char* data, size_t len, unsigned width, int coding,
                                 int fillOrder) {
  if (width == 0 || width > 0xFFFF || rows == 0 || rows > 0xFFFF || coding < 0 || coding > 3) {
    SetLastError(kErrDecode);
    return nullptr;
  }
  BITMAPINFOHEADER* img = AllocDIB(1, static_cast<int>(width), static_cast<int>(rows));
  if (!img) return nullptr;
  RGBQUAD* c = DibColors(img);
  c[0] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
  c[1] = RGBQUAD{0, 0, 0, 0};
  const BYTE* bytes = reinterpret_cast<const BYTE*>(data);
  if (coding == 0) {
    // Raw input rows are padded only to whole bytes, while DIB rows are padded to four: a width of
    // 20 takes 3 bytes here. Hence the copy row by row, with a last row that may be partial.
    size_t in = (width + 7) / 8;
    for (unsigned r = 0; r < rows; ++r) {
      size_t off = static_cast<size_t>(r) * in;
      if (off >= len) break;
      std::memcpy(DibRowFromTop(img, r), bytes + off, std::min(in, len - off));
    }
    return img;
  }
  static const int kCompression[] = {0, kCompressionT4, kCompressionT4, kCompressionT6};
  // Codings 1 and 2 share a compression number and differ only in the last argument. A failed
  // decode frees the image, so no partial result is returned.
  if (DecodeCCITTStrip(bytes, len, img, 0, static_cast<int>(rows), kCompression[coding], fillOrder, coding == 2) != 0) {
    FreeDIB(img);
    return nullptr;
  }
  return img;
}

}  // namespace wjimage
