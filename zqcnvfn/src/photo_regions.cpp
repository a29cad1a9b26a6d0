// Photographs kept whole. The layout finds pictures on the bi-level page,
// where a photograph's pale parts are white and its dark ground may stand
// apart from the rest of it, and reads the pieces it cannot place as text.
// On the page image itself a photograph is one block of tone: a picture
// region that lies on tone grows over all the tone that adjoins it,
// pictures that then overlap become one, and what was read as text or
// as a table on the tone of such a picture goes.
#include <algorithm>
#include <cstdint>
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
// picture grows while this share of the cells beyond it is toned. Printed
// text covers far less of a cell than a photograph's pale sky does.
constexpr int kTonedPixels = 50;
constexpr int kTonedBand = 40;
// A picture is a photograph when this share of its cells is toned.
constexpr int kPhotoCells = 50;
// A table lying this much (percent) inside a photograph belongs to it.
constexpr int kTableInside = 90;

// The page in cells of about a millimetre: whether each is toned.
class ToneCells {
 public:
  bool Read(const BITMAPINFOHEADER* page, int dpi);
  int cell() const { return cell_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  bool Toned(int column, int row) const { return toned_[size_t(row) * columns_ + column] != 0; }
  // Toned cells among those of [c0, c1] x [r0, r1], in percent; 0 when empty.
  int Share(int c0, int r0, int c1, int r1) const;

 private:
  int cell_ = 1, columns_ = 0, rows_ = 0;
  std::vector<uint8_t> toned_;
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

  cell_ = std::max(4, dpi / 25);
  columns_ = int((page->biWidth + cell_ - 1) / cell_);
  rows_ = int((height + cell_ - 1) / cell_);
  std::vector<uint32_t> counts(size_t(columns_) * rows_, 0);
  for (long y = 0; y < height; ++y) {
    GreyRow(page, y, palette, &grey);
    uint32_t* line = &counts[size_t(y / cell_) * columns_];
    for (long x = 0; x < page->biWidth; ++x)
      if (grey[x] < toneBelow) ++line[x / cell_];
  }
  toned_.assign(counts.size(), 0);
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) {
      const long w = std::min<long>(cell_, page->biWidth - long(c) * cell_), h = std::min<long>(cell_, height - long(r) * cell_);
      toned_[size_t(r) * columns_ + c] = counts[size_t(r) * columns_ + c] * 100 >= uint64_t(w * h * kTonedPixels);
    }
  return true;
}

int ToneCells::Share(int c0, int r0, int c1, int r1) const {
  c0 = std::max(c0, 0), r0 = std::max(r0, 0), c1 = std::min(c1, columns_ - 1), r1 = std::min(r1, rows_ - 1);
  if (c0 > c1 || r0 > r1) return 0;
  int toned = 0;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) toned += Toned(c, r);
  return int(int64_t(toned) * 100 / (int64_t(c1 - c0 + 1) * (r1 - r0 + 1)));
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

// Grows the box, a side a cell at a time, while the cells beyond the side
// are toned enough; in page pixels, clipped to the page.
Box Grow(const ToneCells& tone, Box box, long width, long height) {
  const int s = tone.cell();
  int c0 = int(box.left / s), r0 = int(box.top / s), c1 = int((box.right - 1) / s), r1 = int((box.bottom - 1) / s);
  bool left = false, top = false, right = false, bottom = false;
  for (bool grown = true; grown;) {
    grown = false;
    if (c0 > 0 && tone.Share(c0 - 1, r0, c0 - 1, r1) >= kTonedBand) --c0, left = grown = true;
    if (c1 + 1 < tone.columns() && tone.Share(c1 + 1, r0, c1 + 1, r1) >= kTonedBand) ++c1, right = grown = true;
    if (r0 > 0 && tone.Share(c0, r0 - 1, c1, r0 - 1) >= kTonedBand) --r0, top = grown = true;
    if (r1 + 1 < tone.rows() && tone.Share(c0, r1 + 1, c1, r1 + 1) >= kTonedBand) ++r1, bottom = grown = true;
  }
  if (left) box.left = long(c0) * s;
  if (top) box.top = long(r0) * s;
  if (right) box.right = std::min(width, long(c1 + 1) * s);
  if (bottom) box.bottom = std::min(height, long(r1 + 1) * s);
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
// their box centre lies in one and most of the cells about them are toned.
// Type set on the paper within a picture's bounds (the labels of a chart)
// stays.
bool DropCharacters(const ToneCells& tone, _APL_REGN* record, const std::vector<Box>& photos) {
  const int s = tone.cell();
  return KeepCharacters(record, [&](const _TYR_CandInf& c) {
    const long x = c.x + c.width / 2, y = c.y + c.height / 2;
    if (std::none_of(photos.begin(), photos.end(), [x, y](const Box& b) { return b.Holds(x, y); })) return true;
    return tone.Share(c.x / s - 1, c.y / s - 1, (c.x + c.width - 1) / s + 1, (c.y + c.height - 1) / s + 1) < kPhotoCells;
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
