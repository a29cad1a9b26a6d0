// Connected-component labelling of two-colour images by runs, and the
// removal of small components and of small clusters.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>
#include "wjimage/cdib.h"
#include "last_error.h"
#include "pixel_ops.h"
#include "runs.h"

using namespace wjimage;

namespace wjimage {
bool AreaOfRegion(const BITMAPINFOHEADER* img, const int* region, StoredArea* area) {
  long w = img->biWidth, h = std::labs(img->biHeight);
  long x = region[0], y = region[1], rw = region[2], rh = region[3];
  if (!x && !y && !rw && !rh) {
    rw = w;
    rh = h;
  }
  if (x < 0 || y < 0 || rw < 0 || rh < 0 || x + rw > w || y + rh > h) return false;
  // The rectangle counts rows from the top of the picture.
  bool topDown = img->biHeight < 0;
  area->firstRow = topDown ? y : h - y - rh;
  area->lastRow = area->firstRow + rh - 1;
  area->left = x;
  area->right = x + rw - 1;
  return true;
}
}  // namespace wjimage

namespace {
// Locked block of count 32-bit values copied from data, or null.
void* TableBlock(const void* data, size_t count) {
  HGLOBAL mem = GlobalAlloc(GHND, std::max<size_t>(count, 1) * 4);
  void* p = GlobalLock(mem);
  if (!p) {
    GlobalFree(mem);
    return nullptr;
  }
  if (count) std::memcpy(p, data, count * 4);
  return p;
}

void FreeTableBlock(void* p) {
  if (!p) return;
  HGLOBAL mem = GlobalHandle(p);
  GlobalUnlock(mem);
  GlobalFree(mem);
}

// Palette entry 0 with a blue value of 0 makes bit 0 the black one.
bool BlackIsZero(const BITMAPINFOHEADER* img) { return DibColors(img)[0].rgbBlue == 0; }

bool TwoColourMono(const BITMAPINFOHEADER* img) {
  return IsPlainImage(img) && img->biBitCount == 1 && PaletteCount(img) == 2;
}
}  // namespace

int CDIB::Labelling(BITMAPINFOHEADER* image, int left, int top, int width, int height) {
  const int region[4] = {left, top, width, height};
  StoredArea area{};
  if (!image || !TwoColourMono(image) || !AreaOfRegion(image, region, &area)) {
    SetLastError(kErrArea);
    return 0;
  }
  bool blackIsZero = BlackIsZero(image);
  std::vector<PixelRun> runs;
  std::vector<uint32_t> labels, counts;
  try {
    // Runs on neighbouring rows whose ranges, widened by one column, overlap
    // belong to one component (corner contacts join).
    RunSets sets;
    ConnectRuns(image, area.firstRow, area.lastRow, area.left, area.right, blackIsZero, 1, runs, sets);
    // Labels 1, 2, ... in the order the components were first met.
    labels.resize(runs.size());
    counts.push_back(0);
    for (size_t k = 0; k < runs.size(); ++k) {
      uint32_t root = sets.Find(static_cast<uint32_t>(k));
      if (root == k) {
        labels[k] = static_cast<uint32_t>(counts.size());
        counts.push_back(0);
      } else {
        labels[k] = labels[root];
      }
      counts[labels[k]] += static_cast<uint32_t>(runs[k].end - runs[k].start + 1);
    }
  } catch (const std::bad_alloc&) {
    SetLastError(kErrNoMemory);
    return 0;
  }
  std::vector<int32_t> columns[3];
  try {
    for (auto& c : columns) c.reserve(runs.size());
  } catch (const std::bad_alloc&) {
    SetLastError(kErrNoMemory);
    return 0;
  }
  for (const PixelRun& r : runs) {
    columns[0].push_back(r.start);
    columns[1].push_back(r.row);
    columns[2].push_back(r.end);
  }
  void* blocks[5] = {TableBlock(columns[0].data(), runs.size()), TableBlock(columns[1].data(), runs.size()),
                     TableBlock(columns[2].data(), runs.size()), TableBlock(labels.data(), runs.size()),
                     TableBlock(counts.data(), counts.size())};
  if (std::find(blocks, blocks + 5, nullptr) != blocks + 5) {
    for (void* b : blocks) FreeTableBlock(b);
    SetLastError(kErrNoMemory);
    return 0;
  }
  InitLabel();
  std::copy(blocks, blocks + 5, m_hLabel);
  m_nLabelCount = static_cast<WORD>(std::min<size_t>(runs.size(), 0xFFFF));
  return 1;
}

int CDIB::DespeckleDIB(int size) {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!TwoColourMono(img)) {
    SetLastError(kErrFormat);
    return 0;
  }
  if (!Labelling(img, m_rcRgn[0], m_rcRgn[1], m_rcRgn[2], m_rcRgn[3])) return 0;
  const auto* start = static_cast<const int32_t*>(m_hLabel[0]);
  const auto* row = static_cast<const int32_t*>(m_hLabel[1]);
  const auto* end = static_cast<const int32_t*>(m_hLabel[2]);
  const auto* label = static_cast<const uint32_t*>(m_hLabel[3]);
  const auto* count = static_cast<const uint32_t*>(m_hLabel[4]);
  size_t runs = GlobalSize(GlobalHandle(m_hLabel[0])) / 4;
  bool whiteIsOne = BlackIsZero(img);
  for (size_t k = 0; k < runs && size > 0; ++k) {
    if (count[label[k]] > static_cast<uint32_t>(size)) continue;
    BYTE* r = DibRow(img, row[k]);
    for (long x = start[k]; x <= end[k]; ++x) {
      BYTE m = static_cast<BYTE>(0x80 >> (x & 7));
      r[x >> 3] = static_cast<BYTE>(whiteIsOne ? (r[x >> 3] | m) : (r[x >> 3] & ~m));
    }
  }
  return 1;
}

int CDIB::DelNoiseDIB(int size) {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!IsPlainImage(img) || img->biBitCount != 1) {
    SetLastError(kErrFormat);
    return 0;
  }
  auto* copy = reinterpret_cast<BITMAPINFOHEADER*>(CopyDIB(img));
  if (!copy) return 0;
  // A region reaching outside the image is cut to the image.
  long w = img->biWidth, h = std::labs(img->biHeight);
  StoredArea area{0, -1, 0, -1};
  const int none[4] = {0, 0, 0, 0};
  if (!m_rcRgn[0] && !m_rcRgn[1] && !m_rcRgn[2] && !m_rcRgn[3]) {
    AreaOfRegion(copy, none, &area);
  } else {
    long x0 = std::clamp<long>(m_rcRgn[0], 0, w), y0 = std::clamp<long>(m_rcRgn[1], 0, h);
    long x1 = std::clamp<long>(static_cast<long>(m_rcRgn[0]) + std::max(m_rcRgn[2], 0), x0, w);
    long y1 = std::clamp<long>(static_cast<long>(m_rcRgn[1]) + std::max(m_rcRgn[3], 0), y0, h);
    const int clipped[4] = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                            static_cast<int>(y1 - y0)};
    if (x1 > x0 && y1 > y0) AreaOfRegion(copy, clipped, &area);
  }
  try {
    // Components of set bits joined through shared columns of neighbouring
    // rows; the run table grows with the page, whatever its width.
    std::vector<PixelRun> runs;
    RunSets sets;
    ConnectRuns(copy, area.firstRow, area.lastRow, area.left, area.right, false, 0, runs, sets);
    // Bounding boxes, kept at each component's root run.
    std::vector<PixelRun> low(runs), high(runs);
    for (size_t k = 0; k < runs.size(); ++k) {
      uint32_t root = sets.Find(static_cast<uint32_t>(k));
      PixelRun& lo = low[root];
      PixelRun& hi = high[root];
      lo.start = std::min(lo.start, runs[k].start);
      lo.row = std::min(lo.row, runs[k].row);
      hi.end = std::max(hi.end, runs[k].end);
      hi.row = std::max(hi.row, runs[k].row);
    }
    for (size_t k = 0; k < runs.size(); ++k) {
      if (sets.Find(static_cast<uint32_t>(k)) != k) continue;
      long left = low[k].start, right = high[k].end, first = low[k].row, last = high[k].row;
      if (right - left + 1 > size || last - first + 1 > size) continue;
      // The whole box is cleared, whatever else lies in it.
      for (long r = first; r <= last; ++r) {
        BYTE* row = DibRow(copy, r);
        for (long x = left; x <= right; ++x) row[x >> 3] = static_cast<BYTE>(row[x >> 3] & ~(0x80 >> (x & 7)));
      }
    }
  } catch (const std::bad_alloc&) {
    SetLastError(kErrNoMemory);
  }
  ReplaceSelected(copy);
  return 1;
}
