// The colour masks of one region: components, their colours, a palette of
// the dominant text colours, and one mask a palette colour.
#include "preproc/pdf/PDFCompressor.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "preproc/pdf/PdfPreProc.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/image/TYRDib.h"

using TYRPdf::Component;
using TYRPdf::PixelMask;

// The page pointer is kept, not copied, and PagePixel and MakeMasks read through it, so the DIB
// must outlive this object.
PDFCompressor::PDFCompressor(IMem* mem, const BITMAPINFOHEADER* page, const tagTYR_IMAGE* binary)
    : m_mem(mem != nullptr ? mem : IMem::Create()), m_page(page), m_binary(binary) {}

// Cells hold memory only inside MakeMasks, between allocation and the hand-over to the record;
// what is freed here is what a call cut short by an exception left behind.
PDFCompressor::~PDFCompressor() {
  for (Cell& c : m_cells) TYR2MemFree(c.bits);
}

// For example (100, 110, 120) has mean 110 and a sum of 200, so it is achromatic; (100, 115, 130)
// gives 450 and is not.
bool PDFCompressor::Achromatic(const Rgb& c) {
  const double mean = (c.r + c.g + c.b) / 3.0;
  const double d = (c.r - mean) * (c.r - mean) + (c.g - mean) * (c.g - mean) + (c.b - mean) * (c.b - mean);
  return d <= 225.0;
}

int PDFCompressor::Distance2(const Rgb& a, const Rgb& b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// Colours are counted in a coarse histogram, the bins are taken from fullest to emptiest, and a
// bin's mean enters the palette unless an earlier entry of the same class, gray or coloured, lies
// close to it.
std::vector<PDFCompressor::Rgb> PDFCompressor::Palette(const std::vector<Rgb>& colours,
                                                       const std::vector<bool>& counted) {
  struct Bin {
    int64_t r = 0, g = 0, b = 0;
    int n = 0;
    int index = 0;
  };
  // 16 levels a channel make 4096 cells, doubled to keep achromatic colours apart from coloured
  // ones. Each bin carries its index because sorting loses its position, and the index tells the
  // class.
  std::vector<Bin> bins(8192);
  for (size_t i = 0; i < bins.size(); ++i) bins[i].index = static_cast<int>(i);
  for (size_t i = 0; i < colours.size(); ++i) {
    if (!counted[i]) continue;
    const Rgb& c = colours[i];
    // (200, 30, 40) falls on levels 12, 1 and 2, cell (12 * 16 + 1) * 16 + 2 = 3090; gray (128,
    // 128, 128) gives 2184 + 4096 = 6280.
    const int cell = ((16 * c.r / 256) * 16 + 16 * c.g / 256) * 16 + 16 * c.b / 256 + (Achromatic(c) ? 4096 : 0);
    Bin& b = bins[static_cast<size_t>(cell)];
    b.r += c.r, b.g += c.g, b.b += c.b;
    ++b.n;
  }
  // Stable, so that bins with equal counts keep their index order and the palette is the same on
  // each run.
  std::stable_sort(bins.begin(), bins.end(), [](const Bin& a, const Bin& b) { return a.n > b.n; });
  std::vector<Rgb> palette;
  std::vector<bool> paletteGray;
  for (const Bin& b : bins) {
    if (b.n == 0 || palette.size() >= 12) break;
    const Rgb mean{static_cast<int>(b.r / b.n), static_cast<int>(b.g / b.n), static_cast<int>(b.b / b.n)};
    const bool gray = b.index >= 4096;
    bool similar = false;
    for (size_t k = 0; k < palette.size() && !similar; ++k)
      if (paletteGray[k] == gray) similar = Distance2(palette[k], mean) <= (gray ? 9216 : 1024);
    if (!similar) {
      palette.push_back(mean);
      paletteGray.push_back(gray);
    }
  }
  return palette;
}

// y counts from the top, so a bottom-up DIB (positive height) has its rows turned round. 24-bit
// pixels are stored blue first; any other depth is read as one byte a pixel, and an index the
// colour table does not cover is taken as a gray level.
PDFCompressor::Rgb PDFCompressor::PagePixel(int x, int y) const {
  const int rows = std::abs(m_page->biHeight);
  const int row = m_page->biHeight > 0 ? rows - 1 - y : y;
  const unsigned char* p = GetDIBBitsPtr(m_page) + static_cast<ptrdiff_t>(row) * TYRDibLineBytes(m_page);
  if (m_page->biBitCount == 24) return {p[3 * x + 2], p[3 * x + 1], p[3 * x]};
  const RGBQUAD* table = GetDIBPalettePtr(m_page);
  const uint32_t entries = GetDIBColorEntries(m_page);
  const uint8_t v = p[x];
  if (table == nullptr || v >= entries) return {v, v, v};
  return {table[v].rgbRed, table[v].rgbGreen, table[v].rgbBlue};
}

PDFCompressor::Rgb PDFCompressor::ComponentColour(const tagTYR_IMAGE& image, const Component& c,
                                                  const PixelMask& own) const {
  int64_t r = 0, g = 0, b = 0, n = 0;
  for (int y = c.y0; y <= c.y1; ++y)
    for (int x = c.x0; x <= c.x1; ++x) {
      // The component's own mask has its origin at the corner of the box, the image at the corner
      // of the page.
      const bool on = own.Made() ? own.At(x - c.x0, y - c.y0) : TYRPdf::BlackAt(image, x, y);
      if (!on) continue;
      const Rgb p = PagePixel(x, y);
      r += p.r, g += p.g, b += p.b, ++n;
    }
  if (n == 0) return {};
  return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

// Components are labelled and filtered, coloured from the page, and the larger ones vote for a
// palette; each component is then drawn into the mask of its nearest palette colour, and masks
// with a counted component go to the record.
int PDFCompressor::MakeMasks(const TYRPdf::RegionNode& region, const tagTYR_IMAGE& image,
                             _TYR_MONO_IMAGE_DATA* record) {
  // Positions in the records and in the labeller's boxes are 16-bit: masks
  // cover the page up to column and row 32751 (the repaint's work masks are
  // 16 columns wider than a region).
  constexpr int kLastPosition = 32751;
  const int pageW = std::min(image.width, kLastPosition + 1);
  const int pageH = std::min(image.height, kLastPosition + 1);
  // The region clipped to the page.
  const int x = std::max<int>(region.x, 0);
  const int y = std::max<int>(region.y, 0);
  const int xEnd = std::min(region.x + region.width - 1, pageW - 1);
  const int yEnd = std::min(region.y + region.height - 1, pageH - 1);
  // A region wholly off the page returns before the record is touched, its entryCount included.
  if (xEnd < x || yEnd < y) return 0;
  const int w = xEnd - x + 1;
  const int h = yEnd - y + 1;
  // Enlarged by one pixel where the page allows.
  const int left = x - 1 > 0 ? x - 1 : x;
  const int top = y - 1 > 0 ? y - 1 : y;
  const int right = xEnd + 1 < pageW ? xEnd + 1 : xEnd;
  const int bottom = yEnd + 1 < pageH ? yEnd + 1 : yEnd;

  std::vector<Component> all = TYRPdf::LabelComponents(m_mem, image, left, top, right, bottom);
  const int ppm = m_page->biXPelsPerMeter;
  std::vector<Component> comps;
  for (const Component& c : all) {
    if (TYRConvertDotToPoint(c.x0, c.y0, c.x1, c.y1, ppm) >= 48) continue;
    // A component on the enlarged frame may run on outside the region, so it is left out; on the
    // page's own edge nothing can follow and it stays. With a region from column 100 the frame
    // starts at 99: a component starting at 100 passes, one at 99 does not.
    if ((c.x0 == left && left != 0) || (c.y0 == top && top != 0) || (c.x1 == right && right != pageW - 1) ||
        (c.y1 == bottom && bottom != pageH - 1))
      continue;
    comps.push_back(c);
  }

  // Own pixel masks for components whose box another component's box
  // crosses (unless that one lies almost wholly inside it).
  m_componentMasks.assign(comps.size(), PixelMask{});
  for (size_t i = 0; i < comps.size(); ++i) {
    const Component& a = comps[i];
    for (size_t j = 0; j < comps.size(); ++j) {
      if (i == j) continue;
      const Component& b = comps[j];
      if (!(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)) continue;
      const long long iw = std::min(a.x1, b.x1) - std::max(a.x0, b.x0) + 1;
      const long long ih = std::min(a.y1, b.y1) - std::max(a.y0, b.y0) + 1;
      const long long inter = iw * ih;
      const long long areaB = static_cast<long long>(b.Width()) * b.Height();
      // The second test lets small boxes through: a 10 x 10 box overlapping by 6 pixels leaves 94
      // outside and counts as inside. Without a mask of its own, a component takes all black
      // pixels in its box, the neighbour's too.
      const bool inside = inter * 10 > areaB * 9 || (inter > 5 && areaB - inter < 200);
      if (inside) continue;
      m_componentMasks[i] = TYRPdf::TraceComponent(image, a);
      break;
    }
  }
  m_masksMade = true;

  std::vector<Rgb> colours(comps.size());
  std::vector<bool> counted(comps.size());
  for (size_t i = 0; i < comps.size(); ++i) {
    colours[i] = ComponentColour(image, comps[i], m_componentMasks[i]);
    // Specks and thin marks do not vote for the palette, but are still assigned to its colours
    // below.
    counted[i] = comps[i].Width() >= 6 && comps[i].Height() >= 6;
  }
  const std::vector<Rgb> palette = Palette(colours, counted);

  // One mask a palette colour.
  const int bytesPerRow = (w + 31) / 32 * 4;
  // Rows are padded to 32 bits (33 pixels take 8 bytes), with 16 spare rows that the entry's row
  // count leaves out.
  const size_t maskBytes = static_cast<size_t>(bytesPerRow) * static_cast<size_t>(h + 16);
  if (maskBytes > 0x7FFFFFFFu) TYR_THROW(1, u"image too large");
  m_cellCount = static_cast<int>(palette.size());
  for (int k = 0; k < m_cellCount; ++k) {
    Cell& cell = m_cells[k];
    cell = Cell{};
    cell.r = static_cast<uint8_t>(palette[static_cast<size_t>(k)].r);
    cell.g = static_cast<uint8_t>(palette[static_cast<size_t>(k)].g);
    cell.b = static_cast<uint8_t>(palette[static_cast<size_t>(k)].b);
    cell.bits = static_cast<uint8_t*>(m_mem->MemAlloc(static_cast<unsigned>(maskBytes)));
    cell.width = w, cell.height = h, cell.bytesPerRow = bytesPerRow;
  }

  for (size_t i = 0; i < comps.size(); ++i) {
    const Component& c = comps[i];
    const Rgb& colour = colours[i];
    const bool gray = Achromatic(colour);
    int best = -1;
    int bestD = std::numeric_limits<int>::max();
    for (int k = 0; k < m_cellCount; ++k) {
      const Rgb p{m_cells[k].r, m_cells[k].g, m_cells[k].b};
      if (Achromatic(p) != gray) continue;
      const int d = Distance2(p, colour);
      if (d < bestD) bestD = d, best = k;
    }
    // A gray component takes the nearest gray however far; a coloured one must lie within 56 of
    // its entry (3136 = 56 * 56), or it is drawn in no mask.
    if (best < 0 || (!gray && bestD > 3136)) continue;
    Cell& cell = m_cells[best];
    const bool first = cell.count == 0;
    cell.sumR += colour.r, cell.sumG += colour.g, cell.sumB += colour.b;
    ++cell.count;
    // Tiny components are drawn but kept out of the mean colour. Until a cell has a counted
    // component the limit is 2 x 2, so a 4 x 4 one counts if it comes first and not later.
    const bool tiny = first ? (c.Width() <= 2 && c.Height() <= 2)
                            : ((c.Width() <= 5 && c.Height() <= 5) || c.Width() == 2 || c.Height() == 2);
    if (tiny) {
      cell.sumR -= colour.r, cell.sumG -= colour.g, cell.sumB -= colour.b;
      --cell.count;
    }
    if (c.Width() == 1 && c.Height() == 1) continue;
    const PixelMask& own = m_componentMasks[i];
    for (int yy = c.y0; yy <= c.y1; ++yy) {
      const int v = yy - y;
      if (v < 0 || v >= h) continue;
      for (int xx = c.x0; xx <= c.x1; ++xx) {
        const int u = xx - x;
        // Needed where the frame reaches the page's last column: on a page 1000 wide, a region
        // ending at 998 may keep a component that touches 999, where u equals w.
        if (u < 0 || u >= w) continue;
        const bool on = own.Made() ? own.At(xx - c.x0, yy - c.y0) : TYRPdf::BlackAt(image, xx, yy);
        if (on) cell.bits[static_cast<size_t>(v) * bytesPerRow + (u >> 3)] |= static_cast<uint8_t>(0x80 >> (u & 7));
      }
    }
  }
  m_componentMasks.clear();
  m_masksMade = false;

  int entries = 0;
  for (int k = 0; k < m_cellCount; ++k) {
    Cell& cell = m_cells[k];
    // Only tiny components, or none, fell to this colour: there is no mean to give, and the mask
    // is dropped with what was drawn in it.
    if (cell.count < 1) {
      TYR2MemFree(cell.bits);
      cell.bits = nullptr;
      continue;
    }
    // Entries are packed without gaps, in palette order, and share one box and stride;
    // RepaintBackground takes the region's size from the first.
    _TYR_MONO_IMAGE_ENTRY& e = record->entries[entries++];
    // The mean of the counted components' colours, each weighing the same whatever its size,
    // replaces the palette colour.
    e.red = static_cast<uint32_t>(cell.sumR / cell.count);
    e.green = static_cast<uint32_t>(cell.sumG / cell.count);
    e.blue = static_cast<uint32_t>(cell.sumB / cell.count);
    e.bits = cell.bits;
    cell.bits = nullptr;  // the record owns it now
    e.width = static_cast<uint32_t>(w);
    e.rows = static_cast<uint32_t>(h);
    e.stride = static_cast<uint32_t>(bytesPerRow);
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    e.cx = static_cast<int16_t>(w);
    e.cy = static_cast<int16_t>(h);
  }
  record->entryCount = entries;
  m_cellCount = 0;
  return entries;
}
