// Square, resampling and digit values of the network-backed recognizer.
#include "jchar/smart/HandDnnInput.h"

#include <algorithm>
#include <cmath>

// Turns the black part of a character into network input and the network's scores into ranked
// digits. The square built here sets the 22 x 22 grid that HandDnnResample lays over the image,
// gathering black area cell by cell. HandDnnSetDigits handles the other end, passing each score
// through HandDnnValue and inserting the digit by value.
HandDnnSquare HandDnnSquareAround(int left, int top, int width, int height) {
  if (width < height) return {left - (height - width) / 2, top, height};
  return {left, top - (width - height) / 2, width};
}

namespace {

bool IsBlack(const TYR::tagTYR_IMAGE& image, int x, int y) {
  // The square may reach past the image, so coordinates can be negative; the test must precede the
  // bit lookup.
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
  return (image.bits[static_cast<size_t>(y) * image.bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
}

// Border i of the grid over [origin, origin + side), in single precision.
float Border(int origin, int side, int i) {
  // Neighbouring cells compute their common border identically, so no area is lost or counted
  // twice.
  return static_cast<float>(kHandDnnCells * origin + i * side) / static_cast<float>(kHandDnnCells);
}

// The part of pixel [p, p + 1) inside [from, to).
float Overlap(int p, float from, float to) {
  const float lo = std::max(static_cast<float>(p), from);
  const float hi = std::min(static_cast<float>(p + 1), to);
  return hi > lo ? hi - lo : 0.0f;
}

}  // namespace

void HandDnnResample(const TYR::tagTYR_IMAGE& image, const HandDnnSquare& square,
                     float input[kHandDnnInputSide * kHandDnnInputSide]) {
  std::fill(input, input + kHandDnnInputSide * kHandDnnInputSide, 0.0f);
  if (square.side <= 0) return;
  const float cell = static_cast<float>(square.side) / static_cast<float>(kHandDnnCells);
  // With side 44 a cell covers 4 pixels and scale is 63.75: two black pixels give 127.5, so a
  // half-covered cell turns black.
  const float scale = 255.0f / (cell * cell);
  for (int cy = 0; cy < kHandDnnCells; ++cy) {
    const float y0 = Border(square.top, square.side, cy), y1 = Border(square.top, square.side, cy + 1);
    for (int cx = 0; cx < kHandDnnCells; ++cx) {
      const float x0 = Border(square.left, square.side, cx), x1 = Border(square.left, square.side, cx + 1);
      float area = 0.0f;
      // Floor, unlike a cast alone, rounds negative borders down, keeping the first partly covered
      // pixel.
      for (int y = static_cast<int>(std::floor(y0)); y < y1; ++y) {
        const float a = Overlap(y, y0, y1);
        if (a == 0.0f) continue;
        for (int x = static_cast<int>(std::floor(x0)); x < x1; ++x)
          if (IsBlack(image, x, y)) area += a * Overlap(x, x0, x1);
      }
      if (area * scale > 127.0f)
        input[(cy + kHandDnnBorder) * kHandDnnInputSide + cx + kHandDnnBorder] = kHandDnnBlack;
    }
  }
}

int HandDnnValue(float score) {
  if (!(score >= 0.0f)) score = 0.0f;  // also not a number
  if (score > 1.0f) score = 1.0f;
  return static_cast<int>((1.0 - score) * 2000 + 1000);
}

void HandDnnSetDigits(const float scores[10], TYR::tagITYRCandInf* record) {
  int filled = 0;
  for (int d = 0; d < 10; ++d) {
    const uint16_t value = static_cast<uint16_t>(HandDnnValue(scores[d]));
    int at = filled;
    // Strictly greater keeps equal values in digit order. Scores 0.25 for 0 and 0.75 for 1 give
    // 2500 and 1500, so 1 moves ahead.
    while (at > 0 && record->cand[at - 1].value > value) {
      record->cand[at] = record->cand[at - 1];
      --at;
    }
    record->cand[at].Set(static_cast<uint16_t>(u'0' + d), value);
    ++filled;
  }
}
