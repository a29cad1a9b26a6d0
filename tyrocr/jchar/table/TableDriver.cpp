// The recognition driver: argument checks, the result record, the pass
// brecog3 (skew estimate, boxes, character size, table rectangle, candidate
// and shaping stages, column separators) and the work area.
#include <algorithm>
#include <vector>

#include "jchar/table/TYRTableEngine.h"
#include "jchar/table/TableDebugImages.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"

using namespace tbl;

namespace {
constexpr const char* kStructty = "jchar\\table\\structty";
constexpr const char* kHdRecog = "jchar\\table\\Hd_recog";
}  // namespace

TYR_TABLECTL* TYRTableEngine::RecogTblStructure(const TYR::tagTYR_IMAGE& image, const TYR::ITYRRect& area,
                                                int resolution) {
  m_nResolution = resolution;
  m_pImage = &image;
  // Bad arguments are refused before anything is allocated, outside the try block, so m_pTable
  // keeps its earlier value in that case.
  if (image.bits == nullptr || image.width <= 0 || image.height <= 0 || image.bytesPerRow <= 0 ||
      area.Left() < 0 || area.Top() < 0 || area.Width() <= 0 || area.Height() <= 0 ||
      area.Right() > image.width || area.Bottom() > image.height)
    throw TYRException(4, static_cast<const char16_t*>(nullptr));
  try {
    // The record goes into the member at once, so that the handlers below can release a partly
    // built one. They also clear the member, so no pointer to freed memory remains when the
    // exception reaches the caller.
    m_pTable = static_cast<TYR_TABLECTL*>(Alloc(sizeof(TYR_TABLECTL)));
    m_pTable->alone = static_cast<TYR_AloneLine*>(Alloc(sizeof(TYR_AloneLine) * kTYRMaxAloneLines));
    m_pTable->hLines = static_cast<_TYR_lineList*>(Alloc(sizeof(_TYR_lineList)));
    m_pTable->vLines = static_cast<_TYR_lineList*>(Alloc(sizeof(_TYR_lineList)));
    brecog3(area);
    SaveTableDebugImages(m_pMem, image, m_pTable);
    return m_pTable;
  } catch (const TYRException& e) {
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog1(kStructty, 76, "catch TYRExceptionJump : %d", e.No());
    FreeTblInf(m_pTable);
    m_pTable = nullptr;
    throw;
  } catch (...) {
    FreeTblInf(m_pTable);
    m_pTable = nullptr;
    throw;
  }
}

void TYRTableEngine::AllocWork() {
  if (m_pWork != nullptr) return;
  m_pWork = static_cast<TableWork*>(Alloc(sizeof(TableWork)));
}

void TYRTableEngine::FreeWork() {
  TYR2MemFree(m_pWork);
  m_pWork = nullptr;
}

int TYRTableEngine::get_charsize(const Box* boxes) {
  const int r = m_nResolution;
  // The limits scale with resolution. At 300 they are 3150 / 300 = 10 and 51150 / 300 = 170, and
  // both sides of a box have to lie strictly between them.
  const int lower = (5 * r + 75) * 2 / 300;
  const int upper = (170 * r + 150) / 300;
  int n = 0;
  long long sum = 0;
  for (const Box* b = boxes; b != nullptr; b = b->next) {
    const int w = b->x1 - b->x0 + 1, h = b->y1 - b->y0 + 1;
    if (w <= lower || h <= lower || w >= upper || h >= upper) continue;
    if (w > 5 * h || h > 5 * w) continue;
    ++n;
    sum += std::max(w, h);
  }
  int size;
  // A mean of 30 boxes or fewer is not used; fixed values stand in, and the half size is then 10
  // rather than half of 45.
  if (n > 30) {
    size = static_cast<int>(sum / n);
    m_nHalfChar = size / 2;
  } else {
    size = 45;
    m_nHalfChar = 10;
  }
  m_nUpperBox = size * 3 / 2;
  return size;
}

void TYRTableEngine::brecog3(const TYR::ITYRRect& area) {
  AllocWork();
  try {
    const double est = get_slope(area);
    // The value 999 from get_slope stands for no estimate and gives zero skew. Any other estimate
    // is used with its sign reversed.
    double skew = est == 999 ? 0.0 : -est;
    // The limit keeps width and height within the 16-bit fields they are narrowed to below.
    if (area.Width() >= 10000 || area.Height() >= 10000)
      throw TYRExceptionJump(2, u"TYRTableEngine::brecog3-1", kHdRecog, 128);
    if (area.Width() < 1 || area.Height() < 1) throw TYRExceptionJump(2, u"TYRTableEngine::brecog3-2", kHdRecog, 132);

    BoxSet boxes(m_pMem, m_pImage);
    Box* chain = boxes.Label(area);
    m_pTable->charSize = static_cast<int16_t>(get_charsize(chain));
    // The box limit may not exceed 80 percent of either side of the area: for an area 50 wide it
    // is at most 40.
    m_nUpperBox = std::min({m_nUpperBox, area.Width() * 80 / 100, area.Height() * 80 / 100});

    Rect16 rect{static_cast<int16_t>(area.Left()), static_cast<int16_t>(area.Top()),
                static_cast<int16_t>(area.Width()), static_cast<int16_t>(area.Height())};
    // With the flag set, the table rectangle shrinks to the bounds of the labelled boxes, unless
    // those bounds are a pixel or less in either direction.
    if (m_bRectChange && chain != nullptr) {
      TYR::ITYRRect all;
      TyrGetBoxListRect(chain, &all);
      if (all.Width() > 1 && all.Height() > 1)  // left < right and top < bottom, edges inclusive
        rect = {static_cast<int16_t>(all.Left()), static_cast<int16_t>(all.Top()), static_cast<int16_t>(all.Width()),
                static_cast<int16_t>(all.Height())};
    }
    m_pTable->x = rect.x;
    m_pTable->y = rect.y;
    m_pTable->width = rect.width;
    m_pTable->height = rect.height;

    // The skew goes by pointer, so shaping sees whatever value the candidate stage leaves in it.
    // The box chain comes from boxes, which therefore stays alive through the separator pass.
    brecog_sub(rect, &skew, chain);
    SeikeiTable(rect, &skew);
    FreeWork();
    // Columns are sought with at least three horizontal lines, that is, two rows or more.
    if (m_pTable->hLines->count >= 3) ColumnSeparators(boxes);
  } catch (...) {
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("\n");
    // The work area is released here, while the table record is left to the handlers in
    // RecogTblStructure.
    FreeWork();
    throw;
  }
}
