#include "jchar/char/CharFeatures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "preproc/mono/TYRRunLen.h"
#include "velko/core/TYRException.h"

namespace {
// The k most significant bits of a byte, k = 0..8.
constexpr std::array<uint8_t, 9> kLeading = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};

constexpr std::array<uint8_t, 256> MakeBitCounts() {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>((v & 1) + t[v >> 1]);
  return t;
}
constexpr std::array<uint8_t, 256> kBits = MakeBitCounts();

bool IsBlack(const unsigned char* row, int x) { return (row[x >> 3] & (0x80 >> (x & 7))) != 0; }

// Overlap of the unit interval [p, p + 1) with [a, b).
double Share(int p, double a, double b) { return std::max(0.0, std::min(p + 1.0, b) - std::max<double>(p, a)); }

// Adds to sums[k] the black area of one line inside each of n bands
// (borders[0..n]) of a line starting at pixel x0 of row.
template <int N>
void BandsOfLine(const unsigned char* row, int x0, const double (&borders)[N + 1], double (&sums)[N]) {
  for (int k = 0; k < N; ++k) {
    const double a = borders[k], b = borders[k + 1];
    const int whole0 = static_cast<int>(std::ceil(a)), whole1 = static_cast<int>(std::floor(b));
    if (whole0 < whole1) {
      const int x = x0 + whole0;
      sums[k] += CountBlackRow(x, row + (x >> 3), whole1 - whole0);
    }
    if (a < whole0) {  // the pixel cut by the left border (the whole cell when it is thinner)
      const int p = static_cast<int>(std::floor(a));
      if (IsBlack(row, x0 + p)) sums[k] += std::min<double>(whole0, b) - a;
    }
    if (whole1 < b && whole1 >= whole0) {  // the pixel cut by the right border
      if (IsBlack(row, x0 + whole1)) sums[k] += b - whole1;
    }
  }
}

// Spreads one line's value over the bands it overlaps.
template <int N>
void AddToBands(int line, double value, const double (&borders)[N + 1], double* bands) {
  for (int k = 0; k < N; ++k) {
    if (borders[k + 1] <= line) continue;
    if (borders[k] >= line + 1) break;
    bands[k] += value * Share(line, borders[k], borders[k + 1]);
  }
}

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::min(255.0, std::floor(v))); }
}  // namespace

int CountBlackRow(int x, const unsigned char* bits, int width) {
  if (width <= 0) return 0;
  const int first = x & 7;
  const int end = first + width;  // bit position after the last pixel, from the first byte
  const uint8_t head = static_cast<uint8_t>(~kLeading[first]);
  const uint8_t tailMask = kLeading[end & 7] == 0 ? 0xFF : kLeading[end & 7];
  const int last = (end - 1) >> 3;
  if (last == 0) return kBits[bits[0] & head & tailMask];
  int n = kBits[bits[0] & head];
  for (int i = 1; i < last; ++i) n += kBits[bits[i]];
  return n + kBits[bits[last] & tailMask];
}

int CountBlack(const unsigned char* bits, int stride, int x, int width, int rows) {
  int n = 0;
  for (int r = 0; r < rows; ++r) n += CountBlackRow(x, bits + static_cast<ptrdiff_t>(r) * stride, width);
  return n;
}

const int16_t* GetPeriDepths(const int16_t* runs, int length, uint16_t depths[4]) {
  // Starts and ends of the first two and the last two black runs.
  int pos = 0, blackRuns = 0;
  int start[2] = {length, length};
  int lastEnd = -1, prevEnd = -1;
  for (; *runs != 0; ++runs) {
    const int run = *runs;
    if (run > 0) {
      if (blackRuns < 2) start[blackRuns] = pos;
      ++blackRuns;
      prevEnd = lastEnd;
      lastEnd = pos + run;
      pos += run;
    } else {
      pos -= run;
    }
  }
  auto clamp = [length](int v) { return static_cast<uint16_t>(std::clamp(v, 0, std::max(length, 0))); };
  depths[0] = clamp(start[0]);
  depths[1] = clamp(start[1]);
  depths[2] = clamp(lastEnd < 0 ? length : length - lastEnd);
  depths[3] = clamp(prevEnd < 0 ? length : length - prevEnd);
  return runs + 1;
}

void CalcMeshFeat49(const tagTYR_IMAGE* image, const TYR::ITYRRect* rect, unsigned char out[49]) {
  std::memset(out, 0, 49);
  const int w = rect->Width(), h = rect->Height();
  if (w <= 0 || h <= 0) return;
  double cols[8], rows[8];
  for (int k = 0; k <= 7; ++k) {
    cols[k] = k * static_cast<double>(w) / 7;
    rows[k] = k * static_cast<double>(h) / 7;
  }
  double cells[49] = {};
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = image->bits + static_cast<ptrdiff_t>(rect->Top() + y) * image->bytesPerRow;
    double line[7] = {};
    BandsOfLine<7>(row, rect->Left(), cols, line);
    for (int r = 0; r < 7; ++r) {
      const double share = Share(y, rows[r], rows[r + 1]);
      if (share <= 0) continue;
      for (int k = 0; k < 7; ++k) cells[7 * r + k] += share * line[k];
    }
  }
  const double area = (h / 7.0) * (w / 7.0);
  for (int i = 0; i < 49; ++i) out[i] = ToByte(cells[i] * 255 / area + 0.5);
}

void CalcPeriFeat64(const TYR::ITYRRect* rect, const tagTYR_IMAGE* image, unsigned char out[64], TYRRunLen* runs) {
  std::memset(out, 0, 64);
  const int w = rect->Width(), h = rect->Height();
  if (w <= 0 || h <= 0) return;
  double rowBands[9], colBands[9];
  for (int k = 0; k <= 8; ++k) {
    rowBands[k] = k * static_cast<double>(h) / 8;
    colBands[k] = k * static_cast<double>(w) / 8;
  }
  double sums[64] = {};
  uint16_t d[4];
  try {
    const int16_t* line = runs->HoriRunlen(image, rect);
    for (int y = 0; y < h; ++y) {
      line = GetPeriDepths(line, w, d);
      AddToBands<8>(y, d[0], rowBands, sums + 0);
      AddToBands<8>(y, d[2], rowBands, sums + 8);
      AddToBands<8>(y, d[1], rowBands, sums + 32);
      AddToBands<8>(y, d[3], rowBands, sums + 40);
    }
    line = runs->VertRunlen(image, rect);
    for (int x = 0; x < w; ++x) {
      line = GetPeriDepths(line, h, d);
      AddToBands<8>(x, d[0], colBands, sums + 16);
      AddToBands<8>(x, d[2], colBands, sums + 24);
      AddToBands<8>(x, d[1], colBands, sums + 48);
      AddToBands<8>(x, d[3], colBands, sums + 56);
    }
  } catch (const TYRExceptionJump&) {
    return;
  }
  const double f = 65025.0 / (w * (h / 8.0));
  for (int i = 0; i < 64; ++i) out[i] = ToByte(std::sqrt(sums[i] * f) + 0.5);
}
