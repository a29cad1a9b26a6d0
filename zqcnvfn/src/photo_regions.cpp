// Photographs kept whole. The layout finds pictures on the bi-level page,
// where a photograph's pale parts are white and its dark ground may stand
// apart from the rest of it, and reads the pieces it cannot place as text.
// On the page image itself a photograph is one block of tone with the
// grain of a photograph: a picture region that lies on tone grows over
// all the photograph's tone that adjoins it (out to where a fade has left
// it paper), pictures that then overlap become one, and what was read as
// text or as a table on the tone of such a picture goes. An even tint
// printed beside or around a photograph (a box, a caption band) is as
// smooth as the paper it is printed on: the photograph does not grow over
// it, and the text on it stays text.
#include <algorithm>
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
// picture grows while this share of the cells beyond it are a
// photograph's. Printed text covers far less of a cell than a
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
// or none: no tint that text is printed on is so dark.
constexpr int kDarkLevel = 128;
// A picture is a photograph when this share of its cells is toned.
constexpr int kPhotoCells = 50;
// A table lying this much (percent) inside a photograph belongs to it.
constexpr int kTableInside = 90;

// The page in cells of about a millimetre: whether each is toned, and
// whether it is a photograph's (grain on tone, or dark).
class ToneCells {
 public:
  bool Read(const BITMAPINFOHEADER* page, int dpi);
  int cell() const { return cell_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  bool Photo(int column, int row) const { return (kind_[Index(column, row)] & kPhoto) != 0; }
  // Toned (or photograph's) cells among those of [c0, c1] x [r0, r1], in
  // percent; 0 when empty.
  int Share(int c0, int r0, int c1, int r1) const { return CountShare(c0, r0, c1, r1, kToned); }
  int PhotoShare(int c0, int r0, int c1, int r1) const { return CountShare(c0, r0, c1, r1, kPhoto); }

 private:
  static constexpr uint8_t kToned = 1, kPhoto = 2;
  size_t Index(int column, int row) const { return size_t(row) * columns_ + column; }
  int CountShare(int c0, int r0, int c1, int r1, uint8_t kind) const;
  int cell_ = 1, columns_ = 0, rows_ = 0;
  std::vector<uint8_t> kind_;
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
  // One row of cells at a time: its toned pixels, its grain and the sum of
  // its grey levels (a cell is at most 2621 pixels a side).
  std::vector<uint32_t> toned(columns_), grain(columns_), sum(columns_);
  for (int r = 0; r < rows_; ++r) {
    std::fill(toned.begin(), toned.end(), 0);
    std::fill(grain.begin(), grain.end(), 0);
    std::fill(sum.begin(), sum.end(), 0);
    const long y0 = long(r) * cell_, y1 = std::min<long>(height, y0 + cell_);
    for (long y = y0; y < y1; ++y) {
      GreyRow(page, y, palette, &grey);
      for (long x = 0; x < page->biWidth; ++x) {
        const size_t c = size_t(x / cell_);
        toned[c] += grey[x] < toneBelow;
        sum[c] += grey[x];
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
      kind_[Index(c, r)] = (isToned ? kToned : 0) | (grainy || (isToned && dark) ? kPhoto : 0);
    }
  }
  return true;
}

int ToneCells::CountShare(int c0, int r0, int c1, int r1, uint8_t kind) const {
  c0 = std::max(c0, 0), r0 = std::max(r0, 0), c1 = std::min(c1, columns_ - 1), r1 = std::min(r1, rows_ - 1);
  if (c0 > c1 || r0 > r1) return 0;
  int count = 0;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) count += (kind_[Index(c, r)] & kind) != 0;
  return int(int64_t(count) * 100 / (int64_t(c1 - c0 + 1) * (r1 - r0 + 1)));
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

// The photograph's cells that hang together with the box (touching it or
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
    if (s != 0 || !tone.Photo(c, r)) return;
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

// Grows the box, a side a cell at a time, while the cells beyond the side
// are a photograph's enough, and over the photograph's cells that hang
// together with it; in page pixels, clipped to the page. An even tint is
// no photograph's: the box stops at it.
Box Grow(const ToneCells& tone, Box box, long width, long height) {
  const int s = tone.cell();
  CellBox b{int(box.left / s), int(box.top / s), int((box.right - 1) / s), int((box.bottom - 1) / s)};
  const CellBox from = b;
  for (bool grown = true; grown;) {
    grown = false;
    if (b.c0 > 0 && tone.PhotoShare(b.c0 - 1, b.r0, b.c0 - 1, b.r1) >= kTonedBand) --b.c0, grown = true;
    if (b.c1 + 1 < tone.columns() && tone.PhotoShare(b.c1 + 1, b.r0, b.c1 + 1, b.r1) >= kTonedBand) ++b.c1, grown = true;
    if (b.r0 > 0 && tone.PhotoShare(b.c0, b.r0 - 1, b.c1, b.r0 - 1) >= kTonedBand) --b.r0, grown = true;
    if (b.r1 + 1 < tone.rows() && tone.PhotoShare(b.c0, b.r1 + 1, b.c1, b.r1 + 1) >= kTonedBand) ++b.r1, grown = true;
    if (!grown) grown = TakeHangingCells(tone, &b);
  }
  if (b.c0 < from.c0) box.left = long(b.c0) * s;
  if (b.r0 < from.r0) box.top = long(b.r0) * s;
  if (b.c1 > from.c1) box.right = std::min(width, long(b.c1 + 1) * s);
  if (b.r1 > from.r1) box.bottom = std::min(height, long(b.r1 + 1) * s);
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

}  // namespace

void KeepPhotosWhole(const BITMAPINFOHEADER* page, int dpi, _APL_REGN** head) {
  bool anyPicture = false;
  for (const _APL_REGN* r = *head; r != nullptr; r = r->next) anyPicture |= r->attr.kind == APL_KIND_PICTURE;
  ToneCells tone;
  if (!anyPicture || !tone.Read(page, dpi)) return;
  const long width = page->biWidth, height = page->biHeight < 0 ? -long(page->biHeight) : long(page->biHeight);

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
    SetBox(r, box);
  }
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
