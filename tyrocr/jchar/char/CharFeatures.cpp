/*
 * Turns the black pixels of one rectangle into two byte vectors. The mesh path counts whole pixels
 * through a bit-count table, adds the cut ones singly and stays in integers. The peripheral path
 * walks the run lists of the caller's run-length object, rows first and then columns, and spreads
 * each line's depths over eight bands. Pixel positions are not checked against the image, so the
 * rectangle must lie inside it.
 */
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

// Ascending order matters: t[v >> 1] is already filled, so t[5] = 1 + t[2] = 2.
constexpr std::array<uint8_t, 256> MakeBitCounts() {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>((v & 1) + t[v >> 1]);
  return t;
}
constexpr std::array<uint8_t, 256> kBits = MakeBitCounts();

bool IsBlack(const unsigned char* row, int x) { return (row[x >> 3] & (0x80 >> (x & 7))) != 0; }

// Overlap of the unit interval [p, p + 1) with [a, b).
double Share(int p, double a, double b) { return std::max(0.0, std::min(p + 1.0, b) - std::max<double>(p, a)); }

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
  // An end on a byte boundary leaves the last byte whole. For x = 3 and width 10, end is 13: the
  // head mask 0x1F takes five pixels and the tail mask 0xF8 the other five.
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
  // Positive runs are black, negative ones white, and zero ends the list. A line of 10 with runs
  // -2, 3, -1, 2, -2 gives the depths 2, 6, 2, 5; a missing black run gives the full length.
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
  // In sevenths of a pixel every border is whole: cell k spans columns
  // [k w, (k + 1) w), pixel x spans [7 x, 7 x + 7); the same for rows. The
  // sums are kept exactly, so a cell exactly half black gives 128.
  int64_t cells[49] = {};
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = image->bits + static_cast<ptrdiff_t>(rect->Top() + y) * image->bytesPerRow;
    int64_t line[7] = {};
    for (int k = 0; k < 7; ++k) {
      const int a = k * w, b = (k + 1) * w;
      const int whole0 = (a + 6) / 7, whole1 = b / 7;  // the pixels wholly inside
      if (whole0 < whole1) {
        const int x = rect->Left() + whole0;
        line[k] += 7 * int64_t{CountBlackRow(x, row + (x >> 3), whole1 - whole0)};
      }
      // For w = 10, cell 1 spans [10, 20): pixel 1 adds 4 and pixel 2 adds 6. A cell can also lie
      // inside one pixel, as [3, 6) does for w = 3; min then limits the share to 3, and whole1 >=
      // whole0 below keeps that pixel from counting twice.
      if (a % 7 != 0 && IsBlack(row, rect->Left() + a / 7)) line[k] += std::min(7 * (a / 7) + 7, b) - a;
      if (b % 7 != 0 && whole1 >= whole0 && IsBlack(row, rect->Left() + whole1)) line[k] += b - 7 * whole1;
    }
    for (int r = 0; r < 7; ++r) {
      const int share = std::min(7 * y + 7, (r + 1) * h) - std::max(7 * y, r * h);
      if (share <= 0) continue;
      for (int k = 0; k < 7; ++k) cells[7 * r + k] += share * line[k];
    }
  }
  // S x 255 / ((H / 7) x (W / 7)) + 0.5 with S = cells / 49.
  const int64_t area = int64_t{h} * w;
  // A wholly black cell sums to h * w, and its 255.5 truncates to 255.
  for (int i = 0; i < 49; ++i) out[i] = static_cast<unsigned char>(std::min<int64_t>(255, (cells[i] * 510 + area) / (2 * area)));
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
      // Depths to the first stroke fill elements 0 to 31, those to the second 32 to 63.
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
    // The output is still all zero here, since its bytes are written only after both passes.
    return;
  }
  // A row band and a column band have the same area, w * h / 8, so one factor serves both. Depths
  // that fill a band give 255, and a quarter of it gives 128.
  const double f = 65025.0 / (w * (h / 8.0));
  for (int i = 0; i < 64; ++i) out[i] = ToByte(std::sqrt(sums[i] * f) + 0.5);
}
