// Photographs kept whole. The layout finds pictures on the bi-level page,
// where a photograph's pale parts are white and its dark ground may stand
// apart from the rest of it, and reads the pieces it cannot place as text.
// On the page image itself a picture is one block of what is not paper:
// a picture region that lies on tone grows over all the tone that adjoins
// it, smooth or grainy, pale or dark (out to where a fade has left it
// paper, its faint tail that the paper's noise hides in each pixel
// included), pictures that then overlap become one, and what was read as
// text or as a table on a photograph's tone goes. An even tint that holds
// lines of text (a box, a caption band printed beside or around a
// photograph, a dark banner with light type on it) is no part of any
// picture: the picture stops at it and the text on it stays text. For the Office formats, which draw no more of the
// page than its regions, a block of tone that the layout made no region
// of and that holds no text becomes a picture of its own. A drawing whose
// strokes the engine read as a scatter of signs or a block of unlikely
// readings is no text: they go, and for the Office formats the drawing
// becomes a picture.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cnv_engine.h"
#include "job_table.h"
#include "region_list.h"
#include "wjimage/dib.h"

namespace zqcnv {
namespace {

// A page larger than this (pixels a side) is not looked at.
constexpr long kMaxSide = 32767;
// Tone differs from the paper by at least this many grey levels, or twice
// the paper's own spread, whichever is more.
constexpr int kLeastTone = 8;
// A cell is toned when this share (percent) of its pixels is; a side of a
// picture grows while this share of the cells beyond it are tone it
// takes. Printed text covers far less of a cell than a
// photograph's pale sky does.
constexpr int kTonedPixels = 50;
constexpr int kTonedBand = 40;
// Grain: a pixel steps from its right neighbour by more than the paper's
// own noise and by no more than this many levels (the anti-aliased edge of
// a printed stroke steps further). A photograph's cells have such steps at
// most of their pixels, a tint's (text on it included) at a third or
// fewer.
constexpr int kGrainStep = 32;
constexpr int kGrainyPixels = 50;
// A cell darker than this on average is a photograph's dark part, grain
// or none, unless it is part of a band: an even tint so dark holds text
// only where it stands on the paper as a block of its own (a banner, a
// reversed heading) around the type (kBandBare percent of it under no
// character), its outline that block's box (kBandCells percent of the box
// its own or under characters) and at least half of the cells about it
// paper or characters, not a photograph's other parts.
constexpr int kDarkLevel = 128;
constexpr int kBandBare = 33;
constexpr int kBandCells = 90;
constexpr int kBandPaper = 50;
// A cell is even when this share (percent) of its pixels lie within
// kEvenLevels of its commonest level and it has no grain: a tint, a flat
// colour, or a smooth part of a picture. An even tint is the even cells
// that hang together (sides touching) within kTintLevels of one level: a
// smooth fade leaves that band within a few millimetres, a tint does not.
constexpr int kEvenPixels = 50;
constexpr int kEvenLevels = 2;
constexpr int kTintLevels = 3;
// A picture is a photograph when this share of its cells is toned.
constexpr int kPhotoCells = 50;
// A table lying this much (percent) inside a photograph belongs to it.
constexpr int kTableInside = 90;
// A block of tone that no region holds is a picture when it is at least
// this many millimetres a side and this share (percent) of the cells
// within its bounds are its own: a photograph the layout saw nothing in,
// not a smudge or a heavy stroke.
constexpr int kLeastPictureMm = 8;
constexpr int kPictureCells = 50;
// The parts of a drawing lie at most this many cells apart.
constexpr int kDrawingGap = 2;
// A fade's faint tail, lighter than tone, beyond a photograph's side: the
// cells within kFadeCells of it that keep lightening outward while darker
// than the paper that follows them by the paper's noise on a cell's mean
// averaged over the side's length, and by at least kFadeLevel sixteenths
// of a level (the paper's own unevenness over a few millimetres).
constexpr int kFadeCells = 8;
constexpr int kFadeLevel = 16;

// The page in cells of about a millimetre: whether each is toned, whether
// it is a photograph's (grain on tone, or dark), whether it is even (and
// at which level), and whether it is part of an even tint holding text,
// which no picture takes.
class ToneCells {
 public:
  bool Read(const BITMAPINFOHEADER* page, int dpi);
  int cell() const { return cell_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // Whether a picture takes the cell: it is not paper and not a text tint's.
  bool Takes(int column, int row) const {
    const uint8_t k = kind_[Index(column, row)];
    return (k & (kToned | kPhoto)) != 0 && (k & kTint) == 0;
  }
  // Toned (or photograph's, or taken) cells among those of [c0, c1] x
  // [r0, r1], in percent; 0 when empty.
  int Share(int c0, int r0, int c1, int r1) const { return CountShare(c0, r0, c1, r1, [](uint8_t k) { return (k & kToned) != 0; }); }
  // Cells of a photograph's tone: its grain, and its dark parts that are
  // no band's.
  int PhotoShare(int c0, int r0, int c1, int r1) const {
    return CountShare(c0, r0, c1, r1, [](uint8_t k) { return (k & kGrain) != 0 || (k & (kDark | kTint)) == kDark; });
  }
  // The cell's mean grey level, in sixteenths of a level.
  int Mean(int column, int row) const { return mean_[Index(column, row)]; }
  // How much darker than the paper a cell's mean is in a fade's tail, in
  // sixteenths: a few times the noise of a cell's mean on the paper.
  int FadeMargin() const { return fadeMargin_; }
  // Whether the cell is paper or faint tone only: no picture takes it and
  // no character or tint is on it.
  bool Bare(int column, int row) const {
    return (kind_[Index(column, row)] & (kToned | kPhoto | kTint | kLettered)) == 0;
  }
  // Whether the cell holds ink: at least a cell's length of pixels darker
  // than the paper's tone, as a line drawn across it has.
  bool Inked(int column, int row) const { return inked_[Index(column, row)] != 0; }
  int TakeShare(int c0, int r0, int c1, int r1) const {
    return CountShare(c0, r0, c1, r1, [](uint8_t k) { return (k & (kToned | kPhoto)) != 0 && (k & kTint) == 0; });
  }
  // Cells under a character of the text the layout found: [c0, c1] x
  // [r0, r1].
  void MarkLettered(int c0, int r0, int c1, int r1);
  // Marks the even tints under a character's cells [c0, c1] x [r0, r1]
  // as text tints, and then the character's cells too; nothing when no
  // even cell is among them that is lighter than a photograph's dark
  // parts or part of a dark band.
  void MarkTint(int c0, int r0, int c1, int r1);

 private:
  // kDark: a photograph's dark part as far as its level goes; kLoose: an
  // even dark cell found not to be part of a band; kLettered: under a
  // character; kGrain: grainy.
  static constexpr uint8_t kToned = 1, kPhoto = 2, kEven = 4, kTint = 8, kDark = 16, kLoose = 32, kLettered = 64,
                           kGrain = 128;
  size_t Index(int column, int row) const { return size_t(row) * columns_ + column; }
  template <typename Counts>
  int CountShare(int c0, int r0, int c1, int r1, Counts counts) const;
  // The cells of one level that hang together with `seed` (sides
  // touching) and pass `tint`; they stay marked in inBlock_ until the
  // caller clears them.
  template <typename Tint>
  std::vector<size_t> EvenBlock(size_t seed, Tint tint);
  // Whether the even dark block (marked in inBlock_) is a band standing on
  // the paper.
  bool IsBand(const std::vector<size_t>& block) const;
  int cell_ = 1, columns_ = 0, rows_ = 0, fadeMargin_ = 32;
  std::vector<uint16_t> mean_;
  // inBlock_: the cells of the block being looked at, cleared after each
  // (one page-sized map for every block of the page).
  std::vector<uint8_t> kind_, level_, inked_, inBlock_;
};

// The grey levels of one top-down row of an uncompressed DIB of 1, 4, 8,
// 24 or 32 bits.
void GreyRow(const BITMAPINFOHEADER* page, long y, const uint8_t* palette, std::vector<uint8_t>* out) {
  const long height = page->biHeight < 0 ? -long(page->biHeight) : long(page->biHeight);
  const uint8_t* row = wjimage::DibBits(page) +
                       size_t(page->biHeight < 0 ? y : height - 1 - y) * wjimage::RowBytes(page->biBitCount, page->biWidth);
  const int bits = page->biBitCount;
  for (long x = 0; x < page->biWidth; ++x) {
    if (bits >= 24) {
      const uint8_t* p = row + x * (bits / 8);
      (*out)[x] = static_cast<uint8_t>((p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8);
    } else {
      const int shift = 8 - bits - int(x * bits % 8);
      (*out)[x] = palette[(row[x * bits / 8] >> shift) & ((1 << bits) - 1)];
    }
  }
}

bool ToneCells::Read(const BITMAPINFOHEADER* page, int dpi) {
  if (page == nullptr || page->biCompression != BI_RGB || page->biWidth <= 0 || page->biWidth > kMaxSide) return false;
  const long height = page->biHeight < 0 ? -long(page->biHeight) : long(page->biHeight);
  const int bits = page->biBitCount;
  if (height == 0 || height > kMaxSide || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) return false;
  uint8_t palette[256] = {};
  if (bits <= 8) {
    const unsigned entries = std::min<unsigned>(PaletteCount(page), 1u << bits);
    const RGBQUAD* colors = wjimage::DibColors(page);
    for (unsigned i = 0; i < entries; ++i)
      palette[i] = static_cast<uint8_t>((colors[i].rgbBlue * 29 + colors[i].rgbGreen * 150 + colors[i].rgbRed * 77) >> 8);
  }
  // The paper: the commonest light level; its spread: how far below it the
  // count falls to a sixteenth.
  std::vector<uint8_t> grey(page->biWidth);
  uint64_t histogram[256] = {};
  for (long y = 0; y < height; y += 2) {
    GreyRow(page, y, palette, &grey);
    for (long x = 0; x < page->biWidth; x += 2) ++histogram[grey[x]];
  }
  int paper = 128;
  for (int level = 129; level < 256; ++level)
    if (histogram[level] > histogram[paper]) paper = level;
  if (histogram[paper] == 0) return false;
  int spread = 0;
  while (paper - spread > 0 && histogram[paper - spread - 1] * 16 >= histogram[paper]) ++spread;
  const int toneBelow = paper - std::max(kLeastTone, 2 * spread);

  // Steps between neighbours up to the paper's spread are its noise.
  const int noise = spread;

  cell_ = std::max(4, dpi / 25);
  columns_ = int((page->biWidth + cell_ - 1) / cell_);
  rows_ = int((height + cell_ - 1) / cell_);
  kind_.assign(size_t(columns_) * rows_, 0);
  level_.assign(size_t(columns_) * rows_, 0);
  inked_.assign(size_t(columns_) * rows_, 0);
  inBlock_.assign(size_t(columns_) * rows_, 0);
  mean_.assign(size_t(columns_) * rows_, 0);
  fadeMargin_ = 16 * std::max(2, spread / 4);
  // One row of cells at a time: its toned pixels, its grain, the sum of
  // its grey levels and how many of its pixels have each level (a cell is
  // at most 2621 pixels a side).
  std::vector<uint32_t> toned(columns_), grain(columns_), sum(columns_), levels(size_t(columns_) * 256);
  for (int r = 0; r < rows_; ++r) {
    std::fill(toned.begin(), toned.end(), 0);
    std::fill(grain.begin(), grain.end(), 0);
    std::fill(sum.begin(), sum.end(), 0);
    std::fill(levels.begin(), levels.end(), 0);
    const long y0 = long(r) * cell_, y1 = std::min<long>(height, y0 + cell_);
    for (long y = y0; y < y1; ++y) {
      GreyRow(page, y, palette, &grey);
      for (long x = 0; x < page->biWidth; ++x) {
        const size_t c = size_t(x / cell_);
        toned[c] += grey[x] < toneBelow;
        sum[c] += grey[x];
        ++levels[c * 256 + grey[x]];
        if (x + 1 < page->biWidth) {
          const int step = std::abs(int(grey[x]) - int(grey[x + 1]));
          grain[c] += step > noise && step <= kGrainStep;
        }
      }
    }
    for (int c = 0; c < columns_; ++c) {
      const uint64_t area = uint64_t(std::min<long>(cell_, page->biWidth - long(c) * cell_) * (y1 - y0));
      const bool isToned = toned[c] * 100ull >= area * kTonedPixels;
      const bool grainy = grain[c] * 100ull >= area * kGrainyPixels;
      const bool dark = sum[c] < area * kDarkLevel;
      const uint32_t* count = &levels[size_t(c) * 256];
      const int common = int(std::max_element(count, count + 256) - count);
      uint64_t near = 0;
      for (int l = std::max(0, common - kEvenLevels); l <= std::min(255, common + kEvenLevels); ++l) near += count[l];
      const bool even = isToned && !grainy && near * 100 >= area * kEvenPixels;
      kind_[Index(c, r)] = (isToned ? kToned : 0) | (grainy || (isToned && dark) ? kPhoto : 0) | (even ? kEven : 0) |
                           (isToned && dark ? kDark : 0) | (grainy ? kGrain : 0);
      level_[Index(c, r)] = uint8_t(common);
      mean_[Index(c, r)] = uint16_t(sum[c] * 16ull / area);
      inked_[Index(c, r)] = toned[c] >= uint32_t(cell_);
    }
  }
  return true;
}

template <typename Counts>
int ToneCells::CountShare(int c0, int r0, int c1, int r1, Counts counts) const {
  c0 = std::max(c0, 0), r0 = std::max(r0, 0), c1 = std::min(c1, columns_ - 1), r1 = std::min(r1, rows_ - 1);
  if (c0 > c1 || r0 > r1) return 0;
  int count = 0;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) count += counts(kind_[Index(c, r)]);
  return int(int64_t(count) * 100 / (int64_t(c1 - c0 + 1) * (r1 - r0 + 1)));
}

void ToneCells::MarkLettered(int c0, int r0, int c1, int r1) {
  c0 = std::max(c0, 0), r0 = std::max(r0, 0), c1 = std::min(c1, columns_ - 1), r1 = std::min(r1, rows_ - 1);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) kind_[Index(c, r)] |= kLettered;
}

template <typename Tint>
std::vector<size_t> ToneCells::EvenBlock(size_t seed, Tint tint) {
  const int level = level_[seed];
  std::vector<size_t> block{seed}, todo{seed};
  std::vector<uint8_t>& in = inBlock_;
  in[seed] = 1;
  while (!todo.empty()) {
    const size_t at = todo.back();
    todo.pop_back();
    const int ac = int(at % columns_), ar = int(at / columns_);
    for (const auto& [dc, dr] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
      const int nc = ac + dc, nr = ar + dr;
      if (nc < 0 || nr < 0 || nc >= columns_ || nr >= rows_) continue;
      const size_t next = Index(nc, nr);
      if (in[next] != 0 || !tint(next) || std::abs(level_[next] - level) > kTintLevels) continue;
      in[next] = 1;
      block.push_back(next);
      todo.push_back(next);
    }
  }
  return block;
}

bool ToneCells::IsBand(const std::vector<size_t>& block) const {
  const std::vector<uint8_t>& in = inBlock_;
  int c0 = columns_, r0 = rows_, c1 = -1, r1 = -1;
  for (size_t at : block) {
    const int c = int(at % columns_), r = int(at / columns_);
    c0 = std::min(c0, c), r0 = std::min(r0, r), c1 = std::max(c1, c), r1 = std::max(r1, r);
  }
  // It stands around the type: a good share of it is under no character
  // (the inside of a heavy stroke is not).
  uint64_t bare = 0;
  for (size_t at : block) bare += (kind_[at] & kLettered) == 0;
  if (bare * 100 < block.size() * kBandBare) return false;
  // Its box: the block's cells and the characters on it.
  uint64_t filled = 0;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) filled += in[Index(c, r)] != 0 || (kind_[Index(c, r)] & kLettered) != 0;
  if (filled * 100 < uint64_t(c1 - c0 + 1) * (r1 - r0 + 1) * kBandCells) return false;
  // About it: the cells just outside its box.
  uint64_t around = 0, paper = 0;
  auto look = [&](int c, int r) {
    if (c < 0 || r < 0 || c >= columns_ || r >= rows_) return;
    const uint8_t k = kind_[Index(c, r)];
    ++around;
    paper += (k & (kToned | kPhoto)) == 0 || (k & kLettered) != 0;
  };
  for (int c = c0 - 1; c <= c1 + 1; ++c) look(c, r0 - 1), look(c, r1 + 1);
  for (int r = r0; r <= r1; ++r) look(c0 - 1, r), look(c1 + 1, r);
  return around == 0 || paper * 100 >= around * kBandPaper;
}

void ToneCells::MarkTint(int c0, int r0, int c1, int r1) {
  c0 = std::max(c0, 0), r0 = std::max(r0, 0), c1 = std::min(c1, columns_ - 1), r1 = std::min(r1, rows_ - 1);
  // A tint is even, and lighter than a photograph's dark parts or a band.
  auto tint = [this](size_t at) { return (kind_[at] & (kEven | kLoose | kTint)) == kEven; };
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      const size_t seed = Index(c, r);
      if (!tint(seed)) continue;
      const bool dark = (kind_[seed] & kDark) != 0;
      const std::vector<size_t> block =
          EvenBlock(seed, [&](size_t at) { return tint(at) && ((kind_[at] & kDark) != 0) == dark; });
      const uint8_t mark = !dark || IsBand(block) ? kTint : kLoose;
      for (size_t at : block) kind_[at] |= mark, inBlock_[at] = 0;
    }
  // The character's own cells go with the tint it stands on.
  bool onTint = false;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) onTint |= (kind_[Index(c, r)] & kTint) != 0;
  if (!onTint) return;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) kind_[Index(c, r)] |= kTint;
}

struct Box {
  long left, top, right, bottom;  // pixels, right and bottom outside
  long Area() const { return std::max(0L, right - left) * std::max(0L, bottom - top); }
  bool Holds(long x, long y) const { return x >= left && x < right && y >= top && y < bottom; }
};

Box BoxOf(const _APL_REGN& r) { return {r.rect.x, r.rect.y, long(r.rect.x) + r.rect.width, long(r.rect.y) + r.rect.height}; }

long Overlap(const Box& a, const Box& b) {
  return Box{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)}
      .Area();
}

// Cells [c0, c1] x [r0, r1] of a box being grown.
struct CellBox {
  int c0, r0, c1, r1;
};

// The picture's cells that hang together with the box (touching it or
// one another, corners included) but lie outside it: what a fade left
// beyond a side that is paper for most of its length, such as a tower's
// top against a sky faded out. The box widened to hold them; true when it
// grew.
bool TakeHangingCells(const ToneCells& tone, CellBox* b) {
  const int columns = tone.columns(), rows = tone.rows();
  std::vector<uint8_t> seen(size_t(columns) * rows, 0);
  std::vector<std::pair<int, int>> todo;
  auto visit = [&](int c, int r) {
    if (c < 0 || r < 0 || c >= columns || r >= rows) return;
    if (c >= b->c0 && c <= b->c1 && r >= b->r0 && r <= b->r1) return;
    uint8_t& s = seen[size_t(r) * columns + c];
    if (s != 0 || !tone.Takes(c, r)) return;
    s = 1;
    todo.emplace_back(c, r);
  };
  for (int c = b->c0 - 1; c <= b->c1 + 1; ++c) visit(c, b->r0 - 1), visit(c, b->r1 + 1);
  for (int r = b->r0; r <= b->r1; ++r) visit(b->c0 - 1, r), visit(b->c1 + 1, r);
  CellBox grown = *b;
  while (!todo.empty()) {
    const auto [c, r] = todo.back();
    todo.pop_back();
    grown = {std::min(grown.c0, c), std::min(grown.r0, r), std::max(grown.c1, c), std::max(grown.r1, r)};
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc) visit(c + dc, r + dr);
  }
  const bool grew = grown.c0 < b->c0 || grown.r0 < b->r0 || grown.c1 > b->c1 || grown.r1 > b->r1;
  *b = grown;
  return grew;
}

// Grows the box, a side a cell at a time, while enough of the cells
// beyond the side are tone a picture takes, and over such cells that hang
// together with it; in page pixels, clipped to the page. It stops at the
// paper and at an even tint holding text.
Box Grow(const ToneCells& tone, Box box, long width, long height) {
  const int s = tone.cell();
  CellBox b{int(box.left / s), int(box.top / s), int((box.right - 1) / s), int((box.bottom - 1) / s)};
  const CellBox from = b;
  for (bool grown = true; grown;) {
    grown = false;
    if (b.c0 > 0 && tone.TakeShare(b.c0 - 1, b.r0, b.c0 - 1, b.r1) >= kTonedBand) --b.c0, grown = true;
    if (b.c1 + 1 < tone.columns() && tone.TakeShare(b.c1 + 1, b.r0, b.c1 + 1, b.r1) >= kTonedBand) ++b.c1, grown = true;
    if (b.r0 > 0 && tone.TakeShare(b.c0, b.r0 - 1, b.c1, b.r0 - 1) >= kTonedBand) --b.r0, grown = true;
    if (b.r1 + 1 < tone.rows() && tone.TakeShare(b.c0, b.r1 + 1, b.c1, b.r1 + 1) >= kTonedBand) ++b.r1, grown = true;
    if (!grown) grown = TakeHangingCells(tone, &b);
  }
  if (b.c0 < from.c0) box.left = long(b.c0) * s;
  if (b.r0 < from.r0) box.top = long(b.r0) * s;
  if (b.c1 > from.c1) box.right = std::min(width, long(b.c1 + 1) * s);
  if (b.r1 > from.r1) box.bottom = std::min(height, long(b.r1 + 1) * s);
  return box;
}

// How many cells a side moves out over a fade's faint tail. Line t of
// the `lines` crossing the side has cell k beyond it (from 1) at
// `at`(t, k); `clear` (c, r) says whether no other region lies on a
// cell. Only cells that every line has clear, of paper or faint tone, are
// looked at; their means, averaged across the lines at each distance
// (which averages the paper's noise away), are the side's profile: the
// fade's tail is the cells before it reaches the paper (the lightest of
// it), lightening all the way.
template <typename At, typename Clear>
int FadeReach(const ToneCells& tone, int lines, At at, Clear clear) {
  int open = kFadeCells;
  for (int t = 0; t < lines && open > 0; ++t) {
    int n = 0;
    for (; n < open; ++n) {
      const auto [c, r] = at(t, n + 1);
      if (c < 0 || r < 0 || c >= tone.columns() || r >= tone.rows() || !clear(c, r) || !tone.Bare(c, r)) break;
    }
    open = n;
  }
  if (open < 2) return 0;
  int64_t profile[kFadeCells] = {};
  for (int t = 0; t < lines; ++t)
    for (int k = 0; k < open; ++k) {
      const auto [c, r] = at(t, k + 1);
      profile[k] += tone.Mean(c, r);
    }
  const int64_t paper = *std::max_element(profile, profile + open);
  const int64_t margin =
      int64_t(lines) * std::max<int64_t>(kFadeLevel, tone.FadeMargin() / std::max(1, int(std::sqrt(lines))));
  for (int k = 0; k < open; ++k) {
    if (profile[k] > paper - margin) return k;
    if (k > 0 && profile[k] < profile[k - 1] - margin) return 0;
  }
  return 0;
}

// The box with each side moved out over the faint tail of a fade beyond
// it (in page pixels, clipped to the page); `clear` as for FadeReach.
template <typename Clear>
Box ReachFades(const ToneCells& tone, Box box, long width, long height, Clear clear) {
  const int s = tone.cell();
  const CellBox b{int(box.left / s), int(box.top / s), int((box.right - 1) / s), int((box.bottom - 1) / s)};
  const int across = b.r1 - b.r0 + 1, down = b.c1 - b.c0 + 1;
  const int left = FadeReach(tone, across, [&](int t, int k) { return std::pair{b.c0 - k, b.r0 + t}; }, clear);
  const int right = FadeReach(tone, across, [&](int t, int k) { return std::pair{b.c1 + k, b.r0 + t}; }, clear);
  const int top = FadeReach(tone, down, [&](int t, int k) { return std::pair{b.c0 + t, b.r0 - k}; }, clear);
  const int bottom = FadeReach(tone, down, [&](int t, int k) { return std::pair{b.c0 + t, b.r1 + k}; }, clear);
  if (left > 0) box.left = long(b.c0 - left) * s;
  if (top > 0) box.top = long(b.r0 - top) * s;
  if (right > 0) box.right = std::min(width, long(b.c1 + 1 + right) * s);
  if (bottom > 0) box.bottom = std::min(height, long(b.r1 + 1 + bottom) * s);
  return box;
}

bool IsPhoto(const ToneCells& tone, const Box& box) {
  const int s = tone.cell();
  return box.Area() > 0 &&
         tone.Share(int(box.left / s), int(box.top / s), int((box.right - 1) / s), int((box.bottom - 1) / s)) >= kPhotoCells;
}

void SetBox(_APL_REGN* r, const Box& box) {
  r->rect = _APL_RECT16{int16_t(box.left), int16_t(box.top), int16_t(box.right - box.left), int16_t(box.bottom - box.top)};
}

// Unlinks and frees the record after `before` (the head when null).
_APL_REGN* Remove(_APL_REGN** head, _APL_REGN* before) {
  _APL_REGN*& link = before != nullptr ? before->next : *head;
  _APL_REGN* gone = link;
  link = gone->next;
  gone->next = nullptr;
  FreeRegionList(gone);
  return link;
}

// Drops the characters of a text region that were read on a photograph:
// their box centre lies in one and most of the cells about them are the
// photograph's. Type set on the paper within a picture's bounds (the
// labels of a chart) or on an even tint stays.
bool DropCharacters(const ToneCells& tone, _APL_REGN* record, const std::vector<Box>& photos) {
  const int s = tone.cell();
  return KeepCharacters(record, [&](const _TYR_CandInf& c) {
    const long x = c.x + c.width / 2, y = c.y + c.height / 2;
    if (std::none_of(photos.begin(), photos.end(), [x, y](const Box& b) { return b.Holds(x, y); })) return true;
    return tone.PhotoShare(c.x / s - 1, c.y / s - 1, (c.x + c.width - 1) / s + 1, (c.y + c.height - 1) / s + 1) <
           kPhotoCells;
  });
}

// Says whether a cell lies clear of the regions beside a picture's box:
// those other than `self` that do not overlap the box (what overlaps it
// was read on it).
auto ClearOfOthers(const ToneCells& tone, const _APL_REGN* head, const _APL_REGN* self, const Box& box) {
  std::vector<Box> others;
  for (const _APL_REGN* r = head; r != nullptr; r = r->next)
    if (r != self && Overlap(box, BoxOf(*r)) == 0) others.push_back(BoxOf(*r));
  return [others, s = long(tone.cell())](int c, int r) {
    const Box cell{c * s, r * s, (c + 1) * s, (r + 1) * s};
    return std::none_of(others.begin(), others.end(), [&cell](const Box& o) { return Overlap(cell, o) > 0; });
  };
}

// Where the text the layout found stands on an even tint, the tint is a
// text tint: no picture takes it.
void MarkTextTints(ToneCells* tone, const _APL_REGN* head) {
  const int s = tone->cell();
  for (const bool mark : {false, true})
    for (const _APL_REGN* r = head; r != nullptr; r = r->next) {
      if (r->attr.kind != APL_KIND_TEXT) continue;
      size_t walked = 0;
      for (auto* c = static_cast<const _TYR_CandInf*>(r->recogPr); c != nullptr && walked < kMaxChainWalk;
           c = c->next, ++walked) {
        if (c->width <= 0 || c->height <= 0 || c->x < 0 || c->y < 0) continue;
        const int c0 = c->x / s, r0 = c->y / s, c1 = (c->x + c->width - 1) / s, r1 = (c->y + c->height - 1) / s;
        if (mark) {
          tone->MarkTint(c0, r0, c1, r1);
        } else {
          tone->MarkLettered(c0, r0, c1, r1);
        }
      }
    }
}

// Whether a character of the text regions within the box stands off a
// photograph's tone (one that the drop step would keep).
bool HoldsText(const ToneCells& tone, const _APL_REGN* head, const Box& box) {
  const int s = tone.cell();
  for (const _APL_REGN* r = head; r != nullptr; r = r->next) {
    if (r->attr.kind != APL_KIND_TEXT || Overlap(box, BoxOf(*r)) == 0) continue;
    size_t walked = 0;
    for (auto* c = static_cast<const _TYR_CandInf*>(r->recogPr); c != nullptr && walked < kMaxChainWalk;
         c = c->next, ++walked) {
      if (c->width <= 0 || c->height <= 0 || !box.Holds(c->x + c->width / 2, c->y + c->height / 2)) continue;
      if (tone.PhotoShare(c->x / s - 1, c->y / s - 1, (c->x + c->width - 1) / s + 1, (c->y + c->height - 1) / s + 1) <
          kPhotoCells)
        return true;
    }
  }
  return false;
}

// The cells that hang together (corners included) with (c0, r0) and pass
// `takes`, none marked in `seen` (which marks them): `visit` is given
// each; their bounds.
template <typename Takes, typename Visit>
CellBox Flood(int columns, int rows, int c0, int r0, std::vector<uint8_t>* seen, Takes takes, Visit visit) {
  CellBox block{c0, r0, c0, r0};
  std::vector<std::pair<int, int>> todo{{c0, r0}};
  (*seen)[size_t(r0) * columns + c0] = 1;
  while (!todo.empty()) {
    const auto [c, r] = todo.back();
    todo.pop_back();
    visit(c, r);
    block = {std::min(block.c0, c), std::min(block.r0, r), std::max(block.c1, c), std::max(block.r1, r)};
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc) {
        const int nc = c + dc, nr = r + dr;
        if (nc < 0 || nr < 0 || nc >= columns || nr >= rows) continue;
        uint8_t& was = (*seen)[size_t(nr) * columns + nc];
        if (was != 0 || !takes(nc, nr)) continue;
        was = 1;
        todo.emplace_back(nc, nr);
      }
  }
  return block;
}

// Blocks of tone a picture would take that no region covers, of a
// picture's size and holding no text: each becomes a picture record at
// the end of the list. Records that cannot be made are left out.
void AddUnclaimedPictures(const ToneCells& tone, int dpi, long width, long height, _APL_REGN** head) {
  const int s = tone.cell(), columns = tone.columns(), rows = tone.rows();
  // Covered: under a region of any kind, or seen.
  std::vector<uint8_t> covered(size_t(columns) * rows, 0);
  _APL_REGN** tail = head;
  int16_t xRes = int16_t(dpi), yRes = int16_t(dpi);
  for (_APL_REGN* r = *head; r != nullptr; tail = &r->next, r = r->next) {
    if (r->xRes > 0) xRes = r->xRes, yRes = r->yRes;
    const Box b = BoxOf(*r);
    if (b.Area() == 0) continue;
    for (long row = std::max(0L, b.top / s); row <= std::min<long>(rows - 1, (b.bottom - 1) / s); ++row)
      for (long column = std::max(0L, b.left / s); column <= std::min<long>(columns - 1, (b.right - 1) / s); ++column)
        covered[size_t(row) * columns + column] = 1;
  }
  const long least = std::max(1L, long(kLeastPictureMm) * dpi * 10 / 254);
  auto takes = [&tone](int c, int r) { return tone.Takes(c, r); };
  for (int r0 = 0; r0 < rows; ++r0)
    for (int c0 = 0; c0 < columns; ++c0) {
      if (covered[size_t(r0) * columns + c0] != 0 || !tone.Takes(c0, r0)) continue;
      // The block: the cells a picture takes that hang together (corners
      // included) and no region covers.
      long cells = 0;
      const CellBox block = Flood(columns, rows, c0, r0, &covered, takes, [&cells](int, int) { ++cells; });
      const Box box{long(block.c0) * s, long(block.r0) * s, std::min(width, long(block.c1 + 1) * s),
                    std::min(height, long(block.r1 + 1) * s)};
      const long bounds = long(block.c1 - block.c0 + 1) * (block.r1 - block.r0 + 1);
      if (box.right - box.left < least || box.bottom - box.top < least || cells * 100 < bounds * kPictureCells ||
          HoldsText(tone, *head, box))
        continue;
      auto* picture = static_cast<_APL_REGN*>(AllocGlobal(sizeof(_APL_REGN)));
      if (picture == nullptr) return;
      SetBox(picture, ReachFades(tone, box, width, height, ClearOfOthers(tone, *head, nullptr, box)));
      picture->reserved16 = 1;
      picture->attr.kind = APL_KIND_PICTURE;
      picture->xRes = xRes, picture->yRes = yRes;
      *tail = picture;
      tail = &picture->next;
    }
}

// Drawings kept whole. Text the engine read off a drawing's strokes
// marks its ink: a scatter of signs off ink whose strokes lie mostly
// outside its characters (lines it could not read), or a block of
// unlikely readings, whose characters cover the strokes they were read
// off. That ink (a block's pieces all together), the ink that hangs
// together with it and the ink whose box overlaps or nears it is the
// drawing when it is of a picture's size and touches no character of
// other text and no table. Printed text beside it (a label, a caption)
// is left out of it and stays; text within its bounds keeps everything
// as it was.
// The characters read off it within its box go; with `addPicture` it
// becomes a picture, the pictures it overlaps joined to it.
void KeepDrawingsWhole(const ToneCells& tone, int dpi, long width, long height, bool addPicture, _APL_REGN** head) {
  const int s = tone.cell(), columns = tone.columns(), rows = tone.rows();
  // Cells under a character (1), or under other text or a table (2), a
  // table's (4); and the block of unlikely readings (its place in the
  // list, from 1) a cell is under.
  std::vector<uint8_t> under(size_t(columns) * rows, 0);
  std::vector<uint32_t> blockUnder(size_t(columns) * rows, 0);
  auto mark = [&](long left, long top, long right, long bottom, uint8_t what, uint32_t block) {
    for (long r = std::max(0L, top / s); r <= std::min<long>(rows - 1, (bottom - 1) / s); ++r)
      for (long c = std::max(0L, left / s); c <= std::min<long>(columns - 1, (right - 1) / s); ++c) {
        under[size_t(r) * columns + c] |= what;
        if (block != 0) blockUnder[size_t(r) * columns + c] = block;
      }
  };
  bool anyDrawn = false;
  uint32_t place = 0;
  for (const _APL_REGN* r = *head; r != nullptr; r = r->next) {
    ++place;
    const bool block = ReadsAsStrokes(*r), drawn = block || IsScatter(*r);
    anyDrawn |= drawn;
    if (r->attr.kind == APL_KIND_TABLE) mark(BoxOf(*r).left, BoxOf(*r).top, BoxOf(*r).right, BoxOf(*r).bottom, 6, 0);
    if (r->attr.kind != APL_KIND_TEXT) continue;
    // Printed words run into them are other text.
    const std::vector<uint8_t> printed = drawn ? PrintedWords(*r) : std::vector<uint8_t>();
    size_t walked = 0;
    for (auto* c = static_cast<const _TYR_CandInf*>(r->recogPr); c != nullptr && walked < kMaxChainWalk;
         c = c->next, ++walked) {
      const bool word = walked < printed.size() && printed[walked] != 0;
      if (c->width > 0 && c->height > 0)
        mark(c->x, c->y, long(c->x) + c->width, long(c->y) + c->height, drawn && !word ? 1 : 3,
             block && !word ? place : 0);
    }
  }
  if (!anyDrawn) return;
  // The page's ink in pieces that hang together (cells touching, corners
  // included), with what lies under their cells.
  struct Piece {
    CellBox box;
    long cells = 0, unread = 0;
    bool text = false, signs = false, table = false;
    uint32_t block = 0;
    CellBox read{0, 0, -1, -1};  // the bounds of its cells under other text
  };
  std::vector<Piece> pieces;
  std::vector<uint8_t> seen(size_t(columns) * rows, 0);
  auto inked = [&tone](int c, int r) { return tone.Inked(c, r); };
  for (int r0 = 0; r0 < rows; ++r0)
    for (int c0 = 0; c0 < columns; ++c0) {
      if (seen[size_t(r0) * columns + c0] != 0 || !tone.Inked(c0, r0)) continue;
      Piece piece;
      piece.box = Flood(columns, rows, c0, r0, &seen, inked, [&](int c, int r) {
        const uint8_t u = under[size_t(r) * columns + c];
        ++piece.cells, piece.unread += u == 0, piece.text |= (u & 2) != 0, piece.signs |= u == 1;
        piece.table |= (u & 4) != 0;
        if ((u & 2) != 0)
          piece.read = piece.read.c1 < 0 ? CellBox{c, r, c, r}
                                         : CellBox{std::min(piece.read.c0, c), std::min(piece.read.r0, r),
                                                   std::max(piece.read.c1, c), std::max(piece.read.r1, r)};
        if (piece.block == 0) piece.block = blockUnder[size_t(r) * columns + c];
      });
      pieces.push_back(piece);
    }
  // A drawing: a piece holding characters read off strokes, the pieces of
  // its block and the pieces whose boxes overlap its box or come within
  // kDrawingGap cells of it, as it grows; it is one when none of them is
  // text's, no text's piece lies within its box, it is of a picture's
  // size and most of its ink was not read (all of it may have been, where
  // it holds a block of unlikely readings).
  const long least = std::max(1L, long(kLeastPictureMm) * dpi * 10 / 254);
  std::vector<uint8_t> taken(pieces.size(), 0);
  std::vector<Box> drawings;
  for (size_t seed = 0; seed < pieces.size(); ++seed) {
    if (taken[seed] != 0 || !pieces[seed].signs || pieces[seed].text) continue;
    Piece drawing = pieces[seed];
    std::vector<uint32_t> blocks;
    if (drawing.block != 0) blocks.push_back(drawing.block);
    taken[seed] = 1;
    for (bool joined = true; joined;) {
      joined = false;
      for (size_t i = 0; i < pieces.size(); ++i) {
        const CellBox& b = pieces[i].box;
        const bool inBlock = pieces[i].block != 0 && std::count(blocks.begin(), blocks.end(), pieces[i].block) != 0;
        if (taken[i] != 0 || (!inBlock && (b.c0 > drawing.box.c1 + kDrawingGap || b.c1 + kDrawingGap < drawing.box.c0 ||
                                           b.r0 > drawing.box.r1 + kDrawingGap || b.r1 + kDrawingGap < drawing.box.r0)))
          continue;
        if (pieces[i].text) {
          // Printed type beside it (ink read for the most part, its read
          // cells outside the drawing's box) is a label, a leader line
          // run into it included.
          const CellBox& t = pieces[i].read;
          const bool within =
              t.c0 <= drawing.box.c1 && t.c1 >= drawing.box.c0 && t.r0 <= drawing.box.r1 && t.r1 >= drawing.box.r0;
          drawing.text |= within || pieces[i].table || pieces[i].unread * 2 >= pieces[i].cells;
          continue;
        }
        taken[i] = 1, joined = true;
        drawing.cells += pieces[i].cells, drawing.unread += pieces[i].unread;
        if (pieces[i].block != 0 && !inBlock) blocks.push_back(pieces[i].block);
        drawing.box = {std::min(drawing.box.c0, b.c0), std::min(drawing.box.r0, b.r0), std::max(drawing.box.c1, b.c1),
                       std::max(drawing.box.r1, b.r1)};
      }
    }
    const Box box{long(drawing.box.c0) * s, long(drawing.box.r0) * s, std::min(width, long(drawing.box.c1 + 1) * s),
                  std::min(height, long(drawing.box.r1 + 1) * s)};
    if (!drawing.text && (!blocks.empty() || drawing.unread * 2 >= drawing.cells) && box.right - box.left >= least &&
        box.bottom - box.top >= least)
      drawings.push_back(box);
  }
  for (const Box& box : drawings) {
    // The first picture it overlaps takes it and the others it overlaps.
    _APL_REGN* picture = nullptr;
    for (_APL_REGN *before = nullptr, *r = *head; r != nullptr;) {
      bool remove = false;
      if (IsScatter(*r) || ReadsAsStrokes(*r)) {
        // Printed words run into them stay.
        std::vector<const _TYR_CandInf*> words;
        size_t walked = 0;
        const std::vector<uint8_t> printed = PrintedWords(*r);
        for (auto* c = static_cast<const _TYR_CandInf*>(r->recogPr); c != nullptr && walked < printed.size();
             c = c->next, ++walked)
          if (printed[walked] != 0) words.push_back(c);
        auto outside = [&box, &words](const _TYR_CandInf& c) {
          return !box.Holds(c.x + c.width / 2, c.y + c.height / 2) || std::count(words.begin(), words.end(), &c) != 0;
        };
        remove = KeepCharacters(r, outside) && !RefitTextRecord(r);
      } else if (addPicture && r->attr.kind == APL_KIND_PICTURE && Overlap(box, BoxOf(*r)) > 0) {
        const Box other = BoxOf(*r), was = picture != nullptr ? BoxOf(*picture) : box;
        if (picture == nullptr) picture = r;
        SetBox(picture, {std::min(was.left, other.left), std::min(was.top, other.top), std::max(was.right, other.right),
                         std::max(was.bottom, other.bottom)});
        remove = r != picture;
      }
      if (remove) {
        r = Remove(head, before);
      } else {
        before = r, r = r->next;
      }
    }
    if (!addPicture || picture != nullptr) continue;
    picture = static_cast<_APL_REGN*>(AllocGlobal(sizeof(_APL_REGN)));
    if (picture == nullptr) return;
    SetBox(picture, box);
    picture->reserved16 = 1;
    picture->attr.kind = APL_KIND_PICTURE;
    picture->xRes = picture->yRes = int16_t(dpi);
    _APL_REGN** tail = head;
    for (; *tail != nullptr; tail = &(*tail)->next)
      if ((*tail)->xRes > 0) picture->xRes = (*tail)->xRes, picture->yRes = (*tail)->yRes;
    *tail = picture;
  }
}

}  // namespace

void KeepPhotosWhole(const BITMAPINFOHEADER* page, int dpi, _APL_REGN** head, bool keepUnclaimed) {
  bool anyPicture = false, anyScatter = false;
  for (const _APL_REGN* r = *head; r != nullptr; r = r->next)
    anyPicture |= r->attr.kind == APL_KIND_PICTURE, anyScatter |= IsScatter(*r) || ReadsAsStrokes(*r);
  // A page of text alone, none of it read as a drawing's scatter of signs,
  // has nothing to keep whole: its pixels are not read.
  if (!anyPicture && !keepUnclaimed && !anyScatter) return;
  ToneCells tone;
  if (!tone.Read(page, dpi)) return;
  const long width = page->biWidth, height = page->biHeight < 0 ? -long(page->biHeight) : long(page->biHeight);
  KeepDrawingsWhole(tone, dpi, width, height, keepUnclaimed, head);
  if (!anyPicture && !keepUnclaimed) return;
  MarkTextTints(&tone, *head);

  // Each photograph grows over its tone; pictures that it then overlaps
  // join it, and it grows again.
  for (_APL_REGN* r = *head; r != nullptr; r = r->next) {
    if (r->attr.kind != APL_KIND_PICTURE || !IsPhoto(tone, BoxOf(*r))) continue;
    Box box = Grow(tone, BoxOf(*r), width, height);
    for (bool joined = true; joined;) {
      joined = false;
      for (_APL_REGN *before = nullptr, *o = *head; o != nullptr;) {
        if (o != r && o->attr.kind == APL_KIND_PICTURE && Overlap(box, BoxOf(*o)) > 0) {
          const Box other = BoxOf(*o);
          box = Grow(tone, {std::min(box.left, other.left), std::min(box.top, other.top),
                            std::max(box.right, other.right), std::max(box.bottom, other.bottom)},
                     width, height);
          o = Remove(head, before);
          joined = true;
        } else {
          before = o, o = o->next;
        }
      }
    }
    SetBox(r, ReachFades(tone, box, width, height, ClearOfOthers(tone, *head, r, box)));
  }
  if (keepUnclaimed) AddUnclaimedPictures(tone, dpi, width, height, head);
  std::vector<Box> photos;
  for (const _APL_REGN* r = *head; r != nullptr; r = r->next)
    if (r->attr.kind == APL_KIND_PICTURE && IsPhoto(tone, BoxOf(*r))) photos.push_back(BoxOf(*r));
  if (photos.empty()) return;

  // What was read on a photograph goes: the characters of text on its
  // tone, tables that lie in it; a text region left without characters
  // goes too.
  for (_APL_REGN *before = nullptr, *r = *head; r != nullptr;) {
    bool remove = false;
    if (r->attr.kind == APL_KIND_TABLE) {
      const Box box = BoxOf(*r);
      for (const Box& p : photos)
        remove |= box.Area() > 0 && Overlap(box, p) * 100 >= box.Area() * kTableInside && IsPhoto(tone, box);
    } else if (r->attr.kind == APL_KIND_TEXT && DropCharacters(tone, r, photos)) {
      remove = !RefitTextRecord(r);
    }
    if (remove) {
      r = Remove(head, before);
    } else {
      before = r, r = r->next;
    }
  }
}

}  // namespace zqcnv
