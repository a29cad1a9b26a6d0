// The type size of a text region or table cell from the height of its
// lines. The engine's estimate weighs the characters by their shapes and
// then narrows the size to the line's length by character count, which
// halves it on lines of proportional Latin type; the height of a line
// holds for every script.
#include <algorithm>
#include <vector>

#include "region_list.h"

namespace zqcnv {
namespace {

// How much of the type size the measured part of a line fills: an
// ideograph's ink about 0.92 of it, a kana's about 0.87, and a line
// without either (Latin type) from its ascenders to its descenders
// about the whole size.
constexpr double kIdeographShare = 0.92;
constexpr double kKanaShare = 0.87;
constexpr double kLineShare = 1.0;
// A chain longer than any page holds is cut there.
constexpr size_t kMaxChainWalk = size_t(1) << 20;

bool IsIdeograph(uint16_t code) { return (code >= 0x889F && code <= 0x9FFC) || (code >= 0xE040 && code <= 0xEAA4); }
bool IsKana(uint16_t code) { return (code >= 0x829F && code <= 0x82F1) || (code >= 0x8340 && code <= 0x8396); }
bool IsBlank(uint16_t code) { return code == 0x20 || code == 0x8140 || code == 0x09 || code == 0x0D; }

// One line's measures, in pixels across the line.
struct LineMeasure {
  int ideograph = 0, kana = 0;  // the tallest of each
  int low = 0, high = 0;        // the extent of all its characters
  int count = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int LineHeightFontSize(const _TYR_CandInf* chain, bool horizontal, int dpi) {
  if (dpi <= 0) return 0;
  std::vector<LineMeasure> lines(1);
  size_t walked = 0;
  for (const _TYR_CandInf* c = chain; c != nullptr && walked < kMaxChainWalk; c = c->next, ++walked) {
    const uint16_t code = c->cand[0].code;
    if (code == 0x0A) {
      if (lines.back().count > 0) lines.emplace_back();
      continue;
    }
    if (IsBlank(code) || c->width <= 0 || c->height <= 0) continue;
    const int across = horizontal ? c->height : c->width;
    const int from = horizontal ? c->y : c->x;
    LineMeasure& line = lines.back();
    line.low = line.count == 0 ? from : std::min(line.low, from);
    line.high = line.count == 0 ? from + across : std::max(line.high, from + across);
    ++line.count;
    if (IsIdeograph(code)) line.ideograph = std::max(line.ideograph, across);
    if (IsKana(code)) line.kana = std::max(line.kana, across);
  }
  // The lines with ideographs tell the size best, then those with kana,
  // then the others.
  std::vector<double> ideographs, kana, others;
  for (const LineMeasure& line : lines) {
    if (line.count == 0) continue;
    if (line.ideograph > 0) ideographs.push_back(line.ideograph / kIdeographShare);
    else if (line.kana > 0) kana.push_back(line.kana / kKanaShare);
    else others.push_back((line.high - line.low) / kLineShare);
  }
  const std::vector<double>& sizes = !ideographs.empty() ? ideographs : !kana.empty() ? kana : others;
  if (sizes.empty()) return 0;
  // Pixels to tenths of a point.
  return static_cast<int>(Median(sizes) * 720.0 / dpi + 0.5);
}

}  // namespace zqcnv
