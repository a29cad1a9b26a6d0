// The table part of the engines: the table engine made on first use, the
// table-form layout analyser over it, table structures of a page area with
// the colours of their ruled lines and cell backgrounds, and the labelling
// of one cell. Colours are 0x00BBGGRR.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/EngineColour.h"
#include "engine/IEngineFamily.h"
#include "jchar/layout/TYRLayout.h"
#include "jchar/table/ITYRTableEngine.h"
#include "preproc/mono/TYRLabel.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/ITYRImage.h"

namespace {
constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kBlack = 0;
// Caps the starting palette: however many lines a table has, their colours are gathered round at
// most eight centres before close ones are merged.
constexpr int kMaxCentres = 8;
// The test is strict, so two mean colours at distance 60 fall into one group and two at 61 stay
// apart.
constexpr int kMergeBelow = 61;

using engine::Blue;
using engine::Green;
using engine::Red;
using engine::Rgb;
int Distance(unsigned a, unsigned b) { return engine::ColourDistance(a, b); }

// One ruled line of a table result as the colour analysis sees it.
struct RuledLine {
  // Points into the table structure itself, so the table must outlive the collected lines.
  uint8_t* colour;  // where the colour is stored
  int x0, y0, x1, y1;  // relative to the table origin
  int thickness;
  bool present;
  bool vertical;  // for a straight line: sampled along a column
  bool straight;
};

// Writes four bytes, so the target needs room for all of them; on a little-endian machine
// 0x00BBGGRR lands as red, green, blue, zero. Going through memcpy means the field needs no
// alignment.
void StoreColour(uint8_t* at, unsigned colour) { std::memcpy(at, &colour, sizeof colour); }

// Gathers horizontal segments, vertical segments and then the lone lines, with each count held to
// its array limit. Frame segments and lone lines of kind 0 are kept with present false, because
// they too are given a colour at the end.
std::vector<RuledLine> CollectLines(TYR_TABLECTL* t) {
  std::vector<RuledLine> lines;
  auto addTable = [&](_TYR_lineList* list, bool vertical) {
    if (list == nullptr) return;
    for (int i = 0; i < std::min<int>(list->count, kTYRMaxLines); ++i) {
      _TYR_lineTable* group = list->line[i];
      if (group == nullptr) continue;
      for (int j = 0; j < std::min<int>(group->count, kTYRMaxSegments); ++j) {
        TYR_line* s = group->seg[j];
        if (s == nullptr) continue;
        const bool straight = vertical ? s->x1 == s->x2 : s->y1 == s->y2;
        lines.push_back({s->colour, s->x1, s->y1, s->x2, s->y2, s->thickness, s->kind != TYR_LINE_FRAME, vertical,
                         straight});
      }
    }
  };
  addTable(t->hLines, false);
  addTable(t->vLines, true);
  if (t->alone != nullptr)
    for (int i = 0; i < std::min<int>(t->aloneCount, kTYRMaxAloneLines); ++i) {
      TYR_AloneLine& a = t->alone[i];
      // A lone line states no direction, so its longer side decides: (0,0)-(10,30) spans 11 by 31
      // pixels and is vertical. An exact diagonal counts as horizontal.
      const bool vertical = a.mx1 == a.mx2 || std::abs(a.my2 - a.my1) + 1 > std::abs(a.mx2 - a.mx1) + 1;
      const bool straight = a.mx1 == a.mx2 || a.my1 == a.my2;
      lines.push_back({a.colour, a.mx1, a.my1, a.mx2, a.my2, a.thickness, a.kind != 0, vertical, straight});
    }
  return lines;
}

// The pixel mask of a slanted line in page pixels: the band of the line
// copied from the page's 1-bit image; (left, top) its place on the page.
struct LineMask {
  // Once filled, its bits member points into the vector below, so a copied mask would still refer
  // to the pixels of the first one.
  TYR::tagTYR_IMAGE image{};
  std::vector<uint8_t> bits;
  int left = 0, top = 0;
};

// Points off the page read as white, which lets callers run a band past the page edge. The
// leftmost pixel is the highest bit: x = 10 tests 0x20 in byte 1.
bool PageBit(const TYR::tagTYR_IMAGE& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return false;
  return (p.bits[static_cast<size_t>(y) * p.bytesPerRow + x / 8] & (0x80 >> (x % 8))) != 0;
}

// Has no bounds test of its own; the caller must keep x and y within the mask's width and height.
void SetMaskBit(LineMask& m, int x, int y) {
  m.bits[static_cast<size_t>(y) * m.image.bytesPerRow + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// Walks the long axis one pixel at a time and copies a band of the line's thickness at each step,
// taking only black page pixels, so that gaps in the line do not enter the colour sample. False
// means that no area is left after limiting it to the page.
bool MakeLineMask(const TYR::tagTYR_IMAGE& page, int ox, int oy, const RuledLine& l, LineMask& m) {
  const int t = std::max(l.thickness, 1);
  int width, height;
  if (!l.vertical) {
    m.left = ox + l.x0;
    // The end points are taken as the middle of the stroke. With thickness 3 and y from 10 to 20
    // the band starts at row 9 and is 3 + 10 = 13 rows high.
    m.top = std::max(oy + std::min(l.y0, l.y1) - t / 2, 0);
    width = std::min(l.x1 - l.x0 + 1, page.width - m.left);
    height = std::min(t + std::abs(l.y1 - l.y0), page.height - m.top);
  } else {
    m.left = std::max(ox + std::min(l.x0, l.x1) - t / 2, 0);
    m.top = oy + l.y0;
    width = std::min(t + std::abs(l.x1 - l.x0), page.width - m.left);
    height = std::min(l.y1 - l.y0 + 1, page.height - m.top);
  }
  if (width < 1 || height < 1) return false;
  m.image.width = width;
  m.image.height = height;
  // Rows are padded to whole 32-bit words: a width of 100 takes 16 bytes.
  m.image.bytesPerRow = (width + 31) / 32 * 4;
  m.bits.assign(static_cast<size_t>(m.image.bytesPerRow) * height, 0);
  m.image.bits = m.bits.data();
  if (!l.vertical) {
    // Only height - t rows are left for the slope, so the band still fits at the far end. With
    // height 13, t 3 and width 100 the step is 0.1, and the last column rises by 10, filling rows
    // 10 to 12.
    const float step = static_cast<float>(height - t) / static_cast<float>(width);
    for (int i = 0; i < width; ++i) {
      const int rise = static_cast<int>(static_cast<float>(i) * step + 0.5f);
      int j = l.y0 < l.y1 ? rise : height - t - rise;
      for (int k = 0; k < t && j >= 0 && j < height; ++k, ++j)
        if (PageBit(page, ox + l.x0 + i, m.top + j)) SetMaskBit(m, i, j);
    }
  } else {
    const float step = static_cast<float>(width - t) / static_cast<float>(height);
    for (int i = 0; i < height; ++i) {
      int j = static_cast<int>(static_cast<float>(i) * step + 0.5f);
      // j always grows from left to right, so a line leaning the other way is followed from its
      // bottom row upwards.
      const int r = l.x0 < l.x1 ? i : height - 1 - i;
      for (int k = 0; k < t && j >= 0 && j < width; ++k, ++j)
        if (PageBit(page, m.left + j, oy + l.y0 + r)) SetMaskBit(m, j, r);
    }
  }
  return true;
}
}  // namespace

// The layout analyser was given the table engine when it was made, so it goes first; the engine's
// current table is cleared before the engine itself is deleted.
IEngineTbl::~IEngineTbl() {
  delete m_pLayout;
  if (m_pTable != nullptr) {
    m_pTable->ClearTblInf();
    delete m_pTable;
  }
}

ITYRImage10* IEngineTbl::CreateImage() {
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("Create TYRBinaryB\n");
  ITYRImage* image = ITYRImage::Create(GetMemory(), ITYRImage::RESIZED, nullptr, true);
  if (image == nullptr) TYR_THROW(1, u"IEngineTbl::CreateImage");
  // The cast is unchecked and relies on Create answering RESIZED with an ITYRImage10.
  return static_cast<ITYRImage10*>(image);
}

void IEngineTbl::InitTable() {
  if (m_pTable != nullptr) return;
  m_pTable = ITYRTableEngine::Create(GetMemory());
  if (m_pTable == nullptr) TYR_THROW(1, u"IEngineTbl::InitTable");
}

// The table engine must exist before the analyser is built over it. Once the analyser is there,
// later calls return at once, so changed mode members are not handed to it again.
void IEngineTbl::InitLayout() {
  if (m_pLayout != nullptr) return;
  InitTable();
  m_pLayout = new (GetMemory()) TYRLayoutTbl(m_nLayoutMode, m_bCancelLine, 100, m_bBaseFlag, m_pTable);
}

// Does not create the engine: before its first use the table is not stored and the answer is null.
const TYR_TABLECTL* IEngineTbl::SetTblInf(TYR_TABLECTL* table) {
  return m_pTable != nullptr ? m_pTable->SetTblInf(table) : nullptr;
}

ITYRTableEngine* IEngineTbl::GetTblEngine() {
  InitTable();
  return m_pTable;
}

void IEngineTbl::Reset() {
  // Colour analysis is switched back on, so the next RecogTblStructure fills in colours again.
  m_bColorFlag = true;
  m_straight.Reset();
  IEngineImp::Reset();
}

const TYR_TABLECTL* IEngineTbl::GetTblInf() const { return m_pTable != nullptr ? m_pTable->GetTblInf() : nullptr; }

void IEngineTbl::ClearTblInf() {
  if (m_pTable != nullptr) m_pTable->ClearTblInf();
}

void IEngineTbl::ChangeTblRectFlag(bool flag) {
  InitTable();
  m_pTable->RectChangeFlag(flag);
}

// The static road lets a table be freed even when this object has not made a table engine.
void IEngineTbl::FreeTblInf(TYR_TABLECTL* table) {
  if (m_pTable != nullptr)
    m_pTable->FreeTblInf(table);
  else
    ITYRTableEngine::DestroyTbl(table);
}

// The caller owns the returned table and gives it back through FreeTblInf. A null rect means the
// whole page; any other is clipped to the page first.
TYR_TABLECTL* IEngineTbl::RecogTblStructure(const TYR::ITYRRect* rect) {
  ITYRImage10* image = CheckImage(u"image is not inited(IEngineORG::RecogTblStructure)",
                                  u"image is not Seted(IEngineORG::RecogTblStructure)");
  TYR::ITYRRect area(0, 0, image->Width(), image->Height());
  if (rect != nullptr) {
    area.Set2(std::max(rect->Left(), 0), std::max(rect->Top(), 0), std::min(rect->Right(), image->Width()),
              std::min(rect->Bottom(), image->Height()));
  }
  // Clipping can turn a rectangle inside out: 700 to 800 on a page 600 wide becomes 700 to 600,
  // which ends here with code 2.
  if (area.Width() < 1 || area.Height() < 1) TYR_THROW(2, u"IEngineORG::RecogTblStructure");
  InitTable();
  const TYR::tagTYR_IMAGE* current = image->GetCurrentImage();
  TYR_TABLECTL* table = m_pTable->RecogTblStructure(*current, area, image->DPI());
  if (!m_bColorFlag || table == nullptr) return table;
  // The caller has not received the table yet, so any failure during colouring, including the code
  // thrown just below, must free it here.
  try {
    const bool reverse = image->IsReverseRect(area);
    const int code = SetColorHyou(&table, current, reverse);
    if (code != 0) TYR_THROW(code, u"IEngineTbl::SetColorHyou");
    SetColorCell(&table, reverse);
  } catch (...) {
    m_pTable->FreeTblInf(table);
    throw;
  }
  return table;
}

// Samples a colour for each line, picks up to eight centres, assigns each line to its nearest,
// merges centres with close means and writes the merged colour back, so that small sampling
// differences do not give one table many line colours. Returns 1 when memory runs out while the
// lines are collected, and 0 for no table or no lines.
int IEngineTbl::SetColorHyou(TYR_TABLECTL** tablePtr, const TYR::tagTYR_IMAGE* image, bool reverse) {
  TYR_TABLECTL* t = tablePtr != nullptr ? *tablePtr : nullptr;
  if (t == nullptr) return 0;
  const unsigned lineDefault = reverse ? kWhite : kBlack;
  const unsigned backDefault = reverse ? kBlack : kWhite;
  // A 1-bit page has nothing to sample, so its lines take the default colours directly.
  const bool biLevel = m_pImage != nullptr && m_pImage->BitCount() == 1;
  std::vector<RuledLine> lines;
  std::vector<unsigned> colours;
  try {
    lines = CollectLines(t);
    colours.resize(lines.size());
  } catch (const std::bad_alloc&) {
    return 1;
  }
  if (lines.empty()) return 0;

  // The colour of each line.
  for (size_t i = 0; i < lines.size(); ++i) {
    const RuledLine& l = lines[i];
    unsigned c = 0;
    if (biLevel) {
      c = l.present ? lineDefault : backDefault;
    } else if (!l.present) {
      c = kWhite;
    } else if (l.straight) {
      // A straight line is sampled along a strip one pixel wide; the + 1 takes in the end point.
      // At table origin (100,200), a vertical line at x 12 from y 0 to 50 gives 112 to 113 by 200
      // to 251.
      TYR::ITYRRect strip;
      if (l.vertical)
        strip.Set2(std::max(t->x + l.x0, 0), std::max(t->y + std::min(l.y0, l.y1), 0), t->x + l.x0 + 1,
                   t->y + std::max(l.y0, l.y1) + 1);
      else
        strip.Set2(std::max(t->x + std::min(l.x0, l.x1), 0), std::max(t->y + l.y0, 0),
                   t->x + std::max(l.x0, l.x1) + 1, t->y + l.y0 + 1);
      if (!ColourInRect(this, &strip, &c, 0)) c = lineDefault;
    } else {
      LineMask mask;
      if (image == nullptr || !MakeLineMask(*image, t->x, t->y, l, mask) ||
          GetColorFromImage(this, mask.left, mask.top, &mask.image, &c) != 0)
        c = lineDefault;
    }
    colours[i] = c;
  }

  // Centres: the darkest colour, then each time the colour farthest from
  // its nearest centre.
  std::vector<unsigned> centre;
  size_t darkest = 0;
  for (size_t i = 1; i < colours.size(); ++i)
    if (Red(colours[i]) + Green(colours[i]) + Blue(colours[i]) <
        Red(colours[darkest]) + Green(colours[darkest]) + Blue(colours[darkest]))
      darkest = i;
  centre.push_back(colours[darkest]);
  // Ties go to the lower index, so the selection below and the later assignment agree on the
  // centre of a colour.
  auto nearest = [&](unsigned c, int* distance) {
    int best = 0, bestDistance = Distance(c, centre[0]);
    for (size_t k = 1; k < centre.size(); ++k) {
      const int d = Distance(c, centre[k]);
      if (d < bestDistance) best = static_cast<int>(k), bestDistance = d;
    }
    if (distance != nullptr) *distance = bestDistance;
    return best;
  };
  while (centre.size() < kMaxCentres) {
    int farthest = -1, farthestDistance = 0;
    for (size_t i = 0; i < colours.size(); ++i) {
      int d = 0;
      nearest(colours[i], &d);
      if (d > farthestDistance) farthest = static_cast<int>(i), farthestDistance = d;
    }
    // No colour lies away from its nearest centre any more, so another centre would only repeat
    // one. A table of one colour stops here with a single centre.
    if (farthest < 0) break;
    centre.push_back(colours[farthest]);
  }

  // Members of each centre and their mean colours.
  struct Sum {
    int64_t r = 0, g = 0, b = 0, n = 0;
  };
  std::vector<Sum> sums(centre.size());
  std::vector<int> member(colours.size());
  for (size_t i = 0; i < colours.size(); ++i) {
    const int k = nearest(colours[i], nullptr);
    member[i] = k;
    sums[k].r += Red(colours[i]), sums[k].g += Green(colours[i]), sums[k].b += Blue(colours[i]), ++sums[k].n;
  }
  std::vector<unsigned> mean(centre.size());
  for (size_t k = 0; k < centre.size(); ++k)
    mean[k] = sums[k].n == 0 ? 0 : Rgb(sums[k].r / sums[k].n, sums[k].g / sums[k].n, sums[k].b / sums[k].n);

  // Groups of centres whose means lie closer than the merge distance.
  std::vector<std::vector<int>> groups;
  for (size_t k = 0; k < centre.size(); ++k) groups.push_back({static_cast<int>(k)});
  // One close pair is enough to join two groups, so closeness chains: with A-B and B-C at 50 but
  // A-C at 100, all three end up together. The scan starts afresh after each merge because the
  // groups have moved.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t a = 0; a < groups.size() && !merged; ++a)
      for (size_t b = a + 1; b < groups.size() && !merged; ++b)
        for (int ka : groups[a]) {
          for (int kb : groups[b])
            if (Distance(mean[ka], mean[kb]) < kMergeBelow) {
              merged = true;
              break;
            }
          if (merged) {
            // Inserting may move the storage that the loop over groups[a] is walking, so the break
            // below has to follow before another element is read.
            groups[a].insert(groups[a].end(), groups[b].begin(), groups[b].end());
            // The last group fills the freed slot; if b is itself the last, the pop simply drops
            // it.
            groups[b] = std::move(groups.back());
            groups.pop_back();
            break;
          }
        }
  }
  std::vector<unsigned> centreColour(centre.size());
  for (const std::vector<int>& g : groups) {
    Sum total;
    // Sums are added, not means, so each line weighs the same: three lines with red 0 and one with
    // red 40 give 10, not 20.
    for (int k : g) total.r += sums[k].r, total.g += sums[k].g, total.b += sums[k].b, total.n += sums[k].n;
    const unsigned c =
        total.n == 0 ? 0 : Rgb(total.r / total.n, total.g / total.n, total.b / total.n);
    for (int k : g) centreColour[k] = SnapColor(c, reverse);
  }
  for (size_t i = 0; i < lines.size(); ++i) StoreColour(lines[i].colour, centreColour[member[i]]);
  return 0;
}

// Cells hang from the horizontal segments, so walking that list alone reaches them. It runs after
// the table has its structure, and a cell whose colour cannot be found gets the plain background,
// black in a reversed area.
int IEngineTbl::SetColorCell(TYR_TABLECTL** tablePtr, bool reverse) {
  TYR_TABLECTL* t = tablePtr != nullptr ? *tablePtr : nullptr;
  if (t == nullptr || t->hLines == nullptr) return 0;
  for (int i = 0; i < std::min<int>(t->hLines->count, kTYRMaxLines); ++i) {
    _TYR_lineTable* group = t->hLines->line[i];
    if (group == nullptr) continue;
    for (int j = 0; j < std::min<int>(group->count, kTYRMaxSegments); ++j) {
      TYR_Cell* cell = group->seg[j] != nullptr ? group->seg[j]->cell : nullptr;
      if (cell == nullptr) continue;
      TYR::ITYRRect r;
      r.Set2(t->x + cell->x, t->y + cell->y, t->x + cell->x + cell->width, t->y + cell->y + cell->height);
      unsigned c = 0;
      if (!ColourInRect(this, &r, &c, 2)) c = reverse ? kBlack : kWhite;
      StoreColour(cell->colour, c);
    }
  }
  return 0;
}

// Labels a cell through a temporary labeller and leaves cell->boxes as a chain in engine memory
// that outlasts it.
void IEngineTbl::LabelOneCell(TYR_Cell* cell, TYR_TABLECTL* table) {
  ITYRImage10* image = CheckImage(u"image is not inited(IEngineTbl::LabelOneCell)",
                                  u"image is not Seted(IEngineTbl::LabelOneCell)");
  if (cell == nullptr) TYR_THROW(2, u"IEngineTbl::LabelOneCell");
  InitTable();
  std::unique_ptr<ITYRLabel> labeller(ITYRLabel::CreateLabeler(GetMemory(), image->GetCurrentImage()));
  // The given table becomes the engine's current one before the cell is labelled, and it stays so
  // afterwards.
  m_pTable->SetTblInf(table);
  m_pTable->LabelOneCell(cell, labeller.get());
  // Neither value is the address of a box, so the walk below must not start from them.
  if (cell->boxes == 0 || cell->boxes == kTYRCellToLabel) return;
  // The boxes live in the labeller's blocks: copy them into one array of
  // engine memory, linked in the same order.
  int n = 0;
  // Counting first allows a single allocation; the boxes are therefore one block and cannot be
  // freed one by one.
  for (auto* b = reinterpret_cast<_OUTBOX*>(cell->boxes); b != nullptr; b = b->next) ++n;
  auto* copy = static_cast<_OUTBOX*>(GetMemory()->MemAlloc(sizeof(_OUTBOX) * n));
  int i = 0;
  for (auto* b = reinterpret_cast<_OUTBOX*>(cell->boxes); b != nullptr; b = b->next, ++i) {
    copy[i] = *b;
    // The copied runs pointer came from the labeller's box, and the labeller is destroyed on
    // return.
    copy[i].runs = nullptr;
    copy[i].next = i + 1 < n ? &copy[i + 1] : nullptr;
  }
  cell->boxes = reinterpret_cast<intptr_t>(copy);
}
