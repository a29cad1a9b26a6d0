// Tone curves: tables of 256 output values applied to the colour table of
// palette images or to the pixels of 24- and 32-bit images.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "wjimage/cdib.h"
#include "argument_checks.h"
#include "dib_internal.h"
#include "last_error.h"
#include "histogram_internal.h"

using namespace wjimage;

namespace {
// The image a tone operation may change, or null with 2001 set.
BITMAPINFOHEADER* ToneTarget(BITMAPINFOHEADER* img) {
  if (!img || img->biSize < 40) {
    SetLastError(kErrFormat);
    return nullptr;
  }
  unsigned bits = img->biBitCount;
  // Bilevel and 16-bit images are refused: ApplyTables handles only colour tables and pixels with
  // one byte per channel.
  if (bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    SetLastError(kErrFormat);
    return nullptr;
  }
  return img;
}

// Applies one table per channel (blue, green, red).
void ApplyTables(BITMAPINFOHEADER* img, const int* tb, const int* tg, const int* tr) {
  // For palette images only the colour table changes and the pixel indices stay. Results are cast
  // to BYTE, so table values must already lie in 0..255 or they would wrap.
  unsigned bits = img->biBitCount;
  if (bits <= 8) {
    RGBQUAD* c = DibColors(img);
    for (unsigned i = 0, n = PaletteCount(img); i < n; ++i) {
      c[i].rgbBlue = static_cast<BYTE>(tb[c[i].rgbBlue]);
      c[i].rgbGreen = static_cast<BYTE>(tg[c[i].rgbGreen]);
      c[i].rgbRed = static_cast<BYTE>(tr[c[i].rgbRed]);
    }
    return;
  }
  // Steps 3 or 4 bytes a pixel; the fourth byte of 32-bit pixels is left as it is.
  size_t step = bits / 8;
  long w = img->biWidth, rows = std::labs(img->biHeight);
  for (long y = 0; y < rows; ++y) {
    BYTE* p = DibRow(img, y);
    for (long x = 0; x < w; ++x, p += step) {
      p[0] = static_cast<BYTE>(tb[p[0]]);
      p[1] = static_cast<BYTE>(tg[p[1]]);
      p[2] = static_cast<BYTE>(tr[p[2]]);
    }
  }
}

// The limits are tested before the cast, so a large double never reaches the int conversion;
// fractions are dropped, 254.9 giving 254.
int Clamp255(double v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v); }

// The blue, green and red histograms of an image, freed on scope exit.
struct ChannelHistograms {
  // Owned pointers, in the channel order ApplyTables takes its tables. Copying the struct would
  // free them twice.
  uint32_t* h[3];
  ~ChannelHistograms() {
    for (uint32_t* p : h) FreeHistogram(p);
  }
  // False with 3001 set when one could not be had.
  bool Ok() const {
    if (h[0] && h[1] && h[2]) return true;
    SetLastError(kErrNoMemory);
    return false;
  }
};
}  // namespace

// Uses one table of 256 values for all three channels. The image is checked here, so callers can
// build their table without looking at it.
int CDIB::ApplyToneTable(const int* table) {
  BITMAPINFOHEADER* img = ToneTarget(SelectedSlot());
  if (!img) return 0;
  ApplyTables(img, table, table, table);
  return 1;
}

// The curve crosses the identity near the middle: 64 gives 32, 128 stays 128, and from 181 on the
// product exceeds 255 and is cut.
int CDIB::BrightnessDIB() {
  int t[256];
  for (int i = 0; i < 256; ++i) {
    float x = static_cast<float>(i) / 255.0f;
    t[i] = std::min(255, static_cast<int>(510.0 * x * x));
  }
  return ApplyToneTable(t);
}

// A plain square curve: 0 and 255 stay put and everything between gets darker, 128 giving 64.
int CDIB::DarknessDIB() {
  int t[256];
  for (int i = 0; i < 256; ++i) {
    float x = static_cast<float>(i) / 255.0f;
    t[i] = static_cast<int>(255.0 * x * x);
  }
  return ApplyToneTable(t);
}

int CDIB::GraylevelDIB() {
  int t[256];
  for (int i = 0; i < 256; ++i) {
    float x = static_cast<float>(i) / 255.0f;
    // Splitting at 127 keeps the square root's argument positive, since 2 * 128 - 255 is 1. The
    // halves do not meet exactly: 127 gives 126, 128 gives 134, and 255 ends at 254.
    t[i] = i <= 127 ? static_cast<int>(510.0 * x * x)
                    : static_cast<int>((std::sqrt((2.0 * i - 255.0) / 255.0) + 1.0) * 127.0);
  }
  return ApplyToneTable(t);
}

int CDIB::GammaCorrectionDIB(double gamma) {
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!(gamma > 0.0)) {
    SetLastError(kErrFormat);
    return 0;
  }
  int t[256];
  MakeGammaTable(gamma, t);
  return ApplyToneTable(t);
}

int CDIB::BrightnessLinearDIB(int amount) {
  // Zero succeeds at once, even when no image is selected.
  if (amount == 0) return 1;
  if (!AmountInRange(amount)) {
    SetLastError(kErrFormat);
    return 0;
  }
  int t[256];
  for (int i = 0; i < 256; ++i) t[i] = std::clamp(i + amount, 0, 255);
  return ApplyToneTable(t);
}

int CDIB::ContrastLinearDIB(int amount) {
  if (amount == 0) return 1;
  if (!AmountInRange(amount)) {
    SetLastError(kErrFormat);
    return 0;
  }
  int lo, hi, outLow, outHigh;
  if (amount > 0) {
    lo = amount;
    hi = static_cast<int>(255.0f - 1.55f * static_cast<float>(amount));
    // Keeps the divisor hi - lo from being zero: an amount of 100 puts both ends at 100, so hi
    // becomes 101. With 20 the range is 20..224, and 122 maps to 102 * 255 / 204 = 127.
    if (hi == lo) hi = amount + 1;
    outLow = 0;
    outHigh = 255;
  } else {
    int e = -amount;
    lo = 0;
    hi = 255;
    outLow = e;
    outHigh = static_cast<int>(255.0f - 1.55f * static_cast<float>(e));
    if (outHigh == e) outHigh = e + 1;
  }
  int t[256];
  for (int i = 0; i < 256; ++i)
    t[i] = Clamp255(std::trunc(static_cast<double>(i - lo + outLow) * (outHigh - outLow) / (hi - lo)));
  return ApplyToneTable(t);
}

// Stretches each channel over its own occupied range, so the balance between channels can shift.
// Nothing is changed until all three histograms are there.
int CDIB::ContrastDIB() {
  BITMAPINFOHEADER* img = ToneTarget(SelectedSlot());
  if (!img) return 0;
  ChannelHistograms channels{{Histogram(img, 0), Histogram(img, 1), Histogram(img, 2)}};
  if (!channels.Ok()) return 0;
  uint32_t* const* hist = channels.h;
  int tables[3][256];
  for (int c = 0; c < 3; ++c) {
    int lo, hi;
    GetHistogramRange(hist[c], &lo, &hi);
    // A channel that already fills the range, or has a single level, is kept; the latter would
    // divide by zero. For a range of 50..200, 125 becomes 75 * 255 / 150 = 127.
    bool keep = (lo == 0 && hi == 255) || lo == hi;
    for (int i = 0; i < 256; ++i)
      tables[c][i] = keep ? i : i < lo ? 0 : i > hi ? 255 : (i - lo) * 255 / (hi - lo);
  }
  ApplyTables(img, tables[0], tables[1], tables[2]);
  return 1;
}

// Fills all 256 entries of t with the curve chosen by type, the identity for unknown types. The
// meaning of start, end, low and high changes with the type, and the clamp at the end brings
// overshooting curves into byte range.
void CDIB::MakeLookupTable(int type, int start, int end, int low, int high, int* t) {
  int n = end - start;
  switch (type) {
    case 1:
      for (int j = 0; j < 256; ++j) t[j] = (j >= start && j < end) ? 255 : 0;
      break;
    case 2:
    case 5: {
      // Alternating runs; lengths of 0 or below would never advance.
      int j = 0;
      bool first = true;
      while (j < 256) {
        // With start 50 and end 80, 50 entries of 0 alternate with 30 of 255. Type 5 differs only
        // in its first run, which ramps with slope high / 255.
        int run0 = std::max(start, 1), run1 = std::max(n, 1);
        for (int k = 0; k < run0 && j < 256; ++k, ++j)
          t[j] = (type == 5 && first) ? static_cast<int>(high / 255.0 * j) : 0;
        for (int k = 0; k < run1 && j < 256; ++k, ++j) t[j] = 255;
        first = false;
      }
      break;
    }
    case 3: {
      int j = 0, level = 0;
      // A staircase where end - start is the step's width and start its height: 40 and 72 give 0
      // for 0..31, 40 for 32..63, and 255 by the last step.
      int run = std::max(n, 1);
      while (j < 256) {
        for (int k = 0; k < run && j < 256; ++k, ++j) t[j] = level;
        level = std::min(255, level + start);
      }
      break;
    }
    case 4:
      for (int j = 0; j < 256; ++j) t[j] = static_cast<int>(high / 255.0 * j);
      // The bounds are cut to the table so that a window reaching outside 0..255 writes nothing
      // beyond t.
      for (int j = std::max(start, 0); j < std::min(end, 256); ++j) t[j] = 255;
      break;
    case 6:
      for (int j = 0; j < 256; ++j) t[j] = n ? static_cast<int>(static_cast<double>(high - low) / n * (low + j - start)) : 0;
      break;
    case 7: {
      // Slope 1/3 outside start..end and a steeper line between, joined at s and c. For 60 and 195
      // these are 20 and 235, and entry 255 gives 235 + 60 / 3 = 255. The division by n is reached
      // only when start < end.
      int s = start / 3;
      int c = 255 - (255 - end) / 3;
      for (int j = 0; j < 256; ++j) {
        if (j < start)
          t[j] = j / 3;
        else if (j < end)
          t[j] = static_cast<int>(s + static_cast<double>(c - s) * (j - start) / n);
        else
          t[j] = static_cast<int>(c + (j - end) / 3.0);
      }
      break;
    }
    case 8:
      for (int j = 0; j < 256; ++j) t[j] = static_cast<int>(std::sqrt(j / 255.0) * 255);
      break;
    case 9:
      // Negative for entries below 64, which the final clamp turns into 0; 128 gives 75.
      for (int j = 0; j < 256; ++j) t[j] = static_cast<int>((2 * (j / 255.0) - std::sqrt(j / 255.0)) * 255);
      break;
    case 10:
      for (int j = 0; j < 256; ++j) t[j] = 255 - j;
      break;
    default:
      for (int j = 0; j < 256; ++j) t[j] = j;
      break;
  }
  for (int j = 0; j < 256; ++j) t[j] = std::clamp(t[j], 0, 255);
}

// Maps lo..hi onto 0..255, with r added before the division for rounding: 125 in 50..200 gives 127
// with r = 0 and 128 with r = 75. When lo equals hi, r itself is the result for that one value.
int CDIB::GetVal(int v, int lo, int hi, int r) {
  if (lo == hi) return v < lo ? 0 : v > lo ? 255 : std::clamp(r, 0, 255);
  return std::clamp(((v - lo) * 255 + r) / (hi - lo), 0, 255);
}

int CDIB::GetVal(int v, int lo, int hi) {
  if (lo == hi && v == lo) return 128;
  return GetVal(v, lo, hi, (hi - lo) / 2);
}

int CDIB::HistoContrastDIB(int amount) {
  if (!AmountInRange(amount)) {
    SetLastError(kErrFormat);
    return 0;
  }
  BITMAPINFOHEADER* img = ToneTarget(SelectedSlot());
  if (!img) return 0;
  ChannelHistograms channels{{Histogram(img, 0), Histogram(img, 1), Histogram(img, 2)}};
  if (!channels.Ok()) return 0;
  uint32_t* const* hist = channels.h;
  int tables[3][256];
  for (int c = 0; c < 3; ++c) {
    int lo, hi;
    GetHistogramRange(hist[c], &lo, &hi);
    int middle = (lo + hi) / 2;
    float a = static_cast<float>(amount);
    // The upper end depends on the middle of the channel's range: amount 20 and middle 100 give
    // 255 - 1.55 * 20 = 224. Input 20..224 then spreads over 0..255 with ratio 1.25, so 120
    // becomes 125.
    int top = static_cast<int>(255.0f - static_cast<float>(255 - middle) / 100.0f * a);
    if (top == amount) top = amount + 1;
    // An amount of 0 leaves 0..255 on both sides, a ratio of 1 and thus an unchanged image.
    int inLow = 0, inTop = 255, outLow = amount, outTop = top;
    if (amount > 0) {
      inLow = amount;
      inTop = top;
      outLow = 0;
      outTop = 255;
    }
    float ratio = static_cast<float>(outTop - outLow) / static_cast<float>(inTop - inLow);
    for (int i = 0; i < 256; ++i)
      tables[c][i] = Clamp255(std::trunc(static_cast<double>(ratio) * (i + outLow - inLow)));
  }
  ApplyTables(img, tables[0], tables[1], tables[2]);
  return 1;
}
