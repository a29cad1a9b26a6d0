/*
 * Feeds the Latin engine 1-bit pictures and returns its readings in page coordinates. BeginPage
 * hands over the whole page, but RecogLine replaces that with a copy of one line whenever page
 * pixels exist, and the engine keeps the line until the next call or EndPage. EndPage detaches the
 * engine before the headers and the line's pixels are released.
 */
#include "jchar/revise/LatinEngineReader.h"

#include <algorithm>

#include "engine/TYREngine.h"
#include "engine/tesseract/IEngineTess.h"
#include "preproc/mono/MonoBits.h"
#include "velko/core/IMem.h"
#include "velko/image/ITYRImage.h"

LatinEngineReader::~LatinEngineReader() { EndPage(); }

bool LatinEngineReader::IsEnable() { return engine_ != nullptr && engine_->IsEnable(); }

bool LatinEngineReader::Loaded() {
  const auto* tess = dynamic_cast<const IEngineTess*>(engine_);
  // Any engine other than the Tesseract one, and a null engine too, counts as loaded.
  return tess == nullptr || tess->TessLoaded();
}

void LatinEngineReader::BeginPage() {
  if (engine_ == nullptr || page_ == nullptr || header_ != nullptr) return;
  // Dots per inch to pixels per metre, rounded: 300 gives 11811.
  const int ppm = (dpi_ * 10000 + 127) / 254;
  auto* dib = ITYRImage::ToDIB2(nullptr, page_, ppm, ppm, 1);
  if (dib == nullptr) return;
  header_ = dib;
  engine_->SetBmp(dib, page_->bits);
}

void LatinEngineReader::EndPage() {
  if (header_ == nullptr && lineHeader_ == nullptr) return;
  // The destructor comes through here, so an exception must not escape, and the memory below is to
  // be freed even if detaching fails.
  try {
    engine_->SetBmp(static_cast<const BITMAPINFOHEADER*>(nullptr), nullptr);
  } catch (...) {
  }
  FreeLine();
  if (header_ != nullptr) TYR2MemFree(header_);
  header_ = nullptr;
}

void LatinEngineReader::FreeLine() {
  if (lineHeader_ != nullptr) TYR2MemFree(lineHeader_);
  lineHeader_ = nullptr;
  lineBits_.clear();
}

_TYRCandInf* LatinEngineReader::RecogLine(const TYR::ITYRRect& rect) {
  if (engine_ == nullptr) return nullptr;
  // Without page pixels there is nothing to copy, so the engine reads the rectangle from the
  // picture it already holds.
  if (page_ == nullptr || page_->bits == nullptr) return static_cast<_TYRCandInf*>(engine_->RecogLine(&rect, false));
  const int left = std::max(rect.Left(), 0), top = std::max(rect.Top(), 0);
  const int right = std::min(rect.Right(), page_->width), bottom = std::min(rect.Bottom(), page_->height);
  if (right <= left || bottom <= top) return nullptr;
  // The margin: half the line's height, at least 8 pixels.
  const int margin = std::max(8, (bottom - top) / 2);
  TYR::tagTYR_IMAGE line;
  line.width = right - left + 2 * margin;
  line.height = bottom - top + 2 * margin;
  line.bytesPerRow = (line.width + 31) / 32 * 4;
  FreeLine();
  lineBits_.assign(static_cast<size_t>(line.bytesPerRow) * line.height, 0);
  line.bits = lineBits_.data();
  for (int y = top; y < bottom; ++y) {
    const unsigned char* from = page_->bits + static_cast<size_t>(y) * page_->bytesPerRow;
    unsigned char* to = line.bits + static_cast<size_t>(y - top + margin) * line.bytesPerRow;
    for (int x = left; x < right; ++x) {
      // The leftmost pixel is the highest bit and a set bit is ink; only ink is copied, as the
      // buffer starts out white.
      if ((from[x >> 3] & (0x80 >> (x & 7))) == 0) continue;
      const int at = x - left + margin;
      to[at >> 3] = static_cast<unsigned char>(to[at >> 3] | (0x80 >> (at & 7)));
    }
  }
  const int ppm = (dpi_ * 10000 + 127) / 254;
  lineHeader_ = ITYRImage::ToDIB2(nullptr, &line, ppm, ppm, 1);
  if (lineHeader_ == nullptr) return nullptr;
  engine_->SetBmp(static_cast<const BITMAPINFOHEADER*>(lineHeader_), line.bits);
  const TYR::ITYRRect whole(0, 0, line.width, line.height);
  auto* reading = static_cast<_TYRCandInf*>(engine_->RecogLine(&whole, false));
  // The boxes back into the page's coordinates.
  const int dx = left - margin, dy = top - margin;
  // With left 100 and margin 20 the shift is 80, so a box starting at 25 in the copy starts at 105
  // on the page. Records without any extent are not moved.
  for (_TYRCandInf* r = reading; r != nullptr; r = r->GetNextCand())
    if (r->Width() > 0 || r->Height() > 0) r->Set2(r->Left() + dx, r->Top() + dy, r->Right() + dx, r->Bottom() + dy);
  return reading;
}

// Gives the width of the widest unbroken run of columns from `from` up to, not including, `to`
// that hold no ink within the band, or -1 without page pixels. A band of no height on the page
// makes every column white.
int LatinEngineReader::WhiteColumns(const TYR::ITYRRect& band, int from, int to) {
  if (page_ == nullptr || page_->bits == nullptr) return -1;
  const int top = std::max(band.Top(), 0), bottom = std::min(band.Bottom(), page_->height);
  from = std::max(from, 0);
  to = std::min(to, page_->width);
  int widest = 0, run = 0;
  for (int x = from; x < to; ++x) {
    bool white = true;
    for (int y = top; y < bottom && white; ++y)
      white = !mono::GetPixel(*page_, x, y);
    run = white ? run + 1 : 0;
    widest = std::max(widest, run);
  }
  return widest;
}
