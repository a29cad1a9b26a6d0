// The layout step of the table-capable engines: the page divided into
// regions by the layout analyser (on a straight copy of a skewed page, the
// regions handed back in page coordinates), text regions too small or not
// text-like deleted, white-on-black text made ordinary text, and figures
// drawn on a varied background made pictures.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/EngineFaults.h"
#include "engine/IEngineFamily.h"
#include "jchar/layout/TYRLayout.h"
#include "jchar/layout/TYRRegn.h"
#include "jchar/table/ITYRTableEngine.h"
#include "preproc/mono/TYRLabel.h"
#include "preproc/pdf/PdfPreProc.h"
#include "preproc/velkocs/IVelkoCs.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/CDib.h"
#include "velko/image/ITYRImage.h"

namespace {
constexpr int16_t kReverseMark = 0x80;
constexpr int kFigureVarianceLimit = 1296;
// A region of one glyph of text at most this wide and high (tenths of a
// millimetre).
constexpr int kOneGlyphMost = 60;

bool IsTextKind(int kind) { return kind == 0 || kind == 1; }
bool IsReverseTextKind(int kind) { return kind == 0x80 || kind == 0x81; }

// Variance of the values, in double precision.
struct Moments {
  double sum = 0, squares = 0;
  int64_t n = 0;
  void Add(double v) {
    sum += v;
    squares += v * v;
    ++n;
  }
  double Variance() const {
    if (n == 0) return 0;
    const double mean = sum / n;
    return squares / n - mean * mean;
  }
};

bool BitAt(const TYR::tagTYR_IMAGE& im, int x, int y) {
  return (im.bits[static_cast<size_t>(y) * im.bytesPerRow + x / 8] & (0x80 >> (x % 8))) != 0;
}
}  // namespace

void IEngineTbl::FreeRegion(TYR::tagTYRRegn* regions) const { TYR2FreeRegionInf(regions); }

double IEngineTbl::PageSkew(ITYRImage10* image) {
  if (!m_straight.Measured(image)) m_straight.SetAngle(image, MeasurePageSkew(image));
  return m_straight.Angle(image);
}

void IEngineTbl::RecogLayout(const TYR::ITYRRect& areaIn, TYR::tagTYRRegn** out) {
  if (out != nullptr) *out = nullptr;
  if (m_pImage == nullptr) TYR_THROW(17, u"image is not inited(IEngineTbl::RecogLayout)");
  ITYRImage10* image = CheckImage(u"", u"image is not Seted(IEngineTbl::RecogLayout)");
  if (out == nullptr) TYR_THROW(2, u"IEngineTbl::RecogLayout");
  TYR::ITYRRect page(0, 0, image->Width(), image->Height());
  TYR::ITYRRect area = page;
  if (areaIn.Width() > 0 || areaIn.Height() > 0) {
    area.Set2(std::max(areaIn.Left(), 0), std::max(areaIn.Top(), 0), std::min(areaIn.Right(), page.Right()),
              std::min(areaIn.Bottom(), page.Bottom()));
    if (area.Width() < 1 || area.Height() < 1) TYR_THROW(2, u"IEngineTbl::RecogLayout");
  }
  // An engine error after the analyser delivered its list frees the list:
  // the caller gets the error and nothing to free.
  try {
    engine::SwallowingFaults([&] {
      IVelkoCs* cs = image->GetVelko();
      if (cs != nullptr) {
        if (image->BitCount() == 1)
          cs->AddToHead(&page, 1, true);
        else
          cs->ColorSegmentation(image->GetDIB(), image->BitData());
      }
      InitLayout();
      // A skewed page is laid out straight, so that a long line or column
      // stays one region and the regions keep their order.
      const double angle = PageSkew(image);
      const TYR::tagTYR_IMAGE* current = image->GetCurrentImage();
      const TYR::tagTYR_IMAGE* straight = angle != 0 ? m_straight.Copy(GetMemory(), image, current) : nullptr;
      m_pLayout->SetTgtFileName(GetFileName());
      if (straight == nullptr) {
        m_pLayout->RecogLayout(*image, area, out, nullptr, true, false);
        CheckRegionSizeForDelete(out);
      } else {
        const TYR::ITYRRect laid = engine::StraightFrame::ToStraight(area, angle, current->width, current->height);
        m_pLayout->RecogLayout(*image, laid, out, straight, true, false);
        CheckRegionSizeForDelete(out, straight);
        engine::StraightFrame::ToPage(*out, angle, current->width, current->height);
      }
      for (TYR::tagTYRRegn* r = *out; r != nullptr; r = r->next)
        if (IsReverseTextKind(r->kind)) r->kind = static_cast<int16_t>(r->kind & ~kReverseMark);
      CheckFigureColour(*out);
      if (cs != nullptr) cs->SetRegion(*out);
    });
  } catch (const TYR::ITYRException&) {
    TYR2FreeRegionInf(*out);
    *out = nullptr;
    throw;
  }
}

void IEngineTbl::CheckRegionSizeForDelete(TYR::tagTYRRegn** list, const TYR::tagTYR_IMAGE* judged) {
  if (list == nullptr || *list == nullptr) return;
  ITYRImage10* image = m_pImage;
  const TYR::tagTYR_IMAGE* current = judged != nullptr ? judged : image->GetCurrentImage();
  if (current == nullptr) return;
  TYR::tagTYR_IMAGE inverted{};
  const TYR::ITYRRect page(0, 0, current->width, current->height);
  ReverseImage(GetMemory(), &inverted, current, page);
  struct FreeBits {
    TYR::tagTYR_IMAGE* im;
    ~FreeBits() { TYR2MemFree(im->bits); }
  } freeInverted{&inverted};
  const int resolution = image->Resolution();
  int tested = 0;
  TYR::tagTYRRegn** link = list;
  while (*link != nullptr) {
    TYR::tagTYRRegn* r = *link;
    const bool reverse = IsReverseTextKind(r->kind);
    if (!IsTextKind(r->kind) && !reverse) {
      link = &r->next;
      continue;
    }
    const int points =
        resolution > 0 ? TYRConvertDotToPoint(r->Left(), r->Top(), r->Right() - 1, r->Bottom() - 1, resolution) : 1000;
    bool remove = points <= (reverse ? 24 : 3);
    if (!remove) remove = JudgeLabelSize(r, reverse ? &inverted : current, tested++);
    if (remove) {
      *link = r->next;
      r->next = nullptr;
      TYR2FreeRegionInf(r);
    } else {
      link = &r->next;
    }
  }
}

bool IEngineTbl::JudgeLabelSize(const TYR::tagTYRRegn* region, const TYR::tagTYR_IMAGE* im, int) {
  const bool reverse = IsReverseTextKind(region->kind);
  if (!IsTextKind(region->kind) && !reverse) return false;
  std::unique_ptr<ITYRLabel> labeller(ITYRLabel::CreateLabeler(GetMemory(), im));
  _OUTBOX* boxes = nullptr;
  labeller->GetRect(*region, &boxes);
  auto sizeOf = [](const _OUTBOX* b) { return std::max(b->x1 - b->x0 + 1, b->y1 - b->y0 + 1); };
  // In a region of one glyph's size (6 mm across at most) the pieces of
  // five or six pixels that the counts below pass over are left out of the
  // mean too: the dots of a ※ beside its cross, or the worn-off end of a
  // 5, would make the glyph itself too large for type.
  const int64_t perMetre = m_pImage != nullptr ? m_pImage->Resolution() : 0;  // (pixels a metre)
  const bool oneGlyph =
      perMetre > 0 && int64_t{std::max(region->Width(), region->Height())} * 10000 <= kOneGlyphMost * perMetre;
  const int least = reverse || !oneGlyph ? 5 : 6;
  int64_t sum = 0, count = 0;
  for (const _OUTBOX* b = boxes; b != nullptr; b = b->next)
    if (sizeOf(b) > least) sum += sizeOf(b), ++count;
  const int64_t mean = count > 0 ? sum / count : 0;
  int small = 0, normal = 0, large = 0;
  for (const _OUTBOX* b = boxes; b != nullptr; b = b->next) {
    const int s = sizeOf(b);
    const int p = mean > 0 ? static_cast<int>(static_cast<double>(s) / static_cast<double>(mean) * 100.0) : 0;
    if (!reverse) {
      if (s == 5 || s == 6 || (mean > 0 && p == 0)) continue;
      if (mean == 0) {
        ++small;
      } else if (s > 6) {
        if (p <= 10) ++small;
        else if (p < 165) ++normal;
        else ++large;
      } else {
        if (p < 165) ++small;
        else ++large;
      }
    } else {
      if (s == 5) continue;
      if (mean == 0) {
        ++small;
      } else if (s > 5) {
        if (p <= 50) ++small;
        else if (p < 165) ++normal;
        else ++large;
      } else {
        if (p < 165) ++small;
        else ++large;
      }
    }
  }
  const int a = reverse ? 60 : 3;
  return static_cast<int64_t>(normal) * 100 < static_cast<int64_t>(a) * (normal + small + large);
}

void IEngineTbl::CheckFigureColour(TYR::tagTYRRegn* list) {
  auto* page = dynamic_cast<CDib*>(m_pImage);
  if (page == nullptr || page->GetDIB() == nullptr) return;
  const TYR::tagTYR_IMAGE* mono = page->GetCurrentImage();
  if (mono == nullptr || mono->bits == nullptr) return;
  for (TYR::tagTYRRegn* r = list; r != nullptr; r = r->next) {
    if (r->kind != 4) continue;
    Moments saturation, value;
    bool sampled = true;
    const int bottom = std::min({r->Bottom(), page->Height(), mono->height});
    const int right = std::min({r->Right(), page->Width(), mono->width});
    for (int y = std::max(r->Top(), 0); y < bottom && sampled; ++y) {
      for (int x = std::max(r->Left(), 0); x < right; ++x) {
        if (x % 8 == 0 && x + 8 <= right && mono->bits[static_cast<size_t>(y) * mono->bytesPerRow + x / 8] == 0xFF) {
          x += 7;
          continue;
        }
        if (BitAt(*mono, x, y)) continue;
        unsigned colour = 0;
        if (!SamplePixel(*page, x, y, &colour)) {
          sampled = false;
          break;
        }
        const int red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
        const int mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
        saturation.Add(mx == 0 ? 0 : (mx - mn) * 255 / mx);
        value.Add(mx);
      }
    }
    if (!sampled || saturation.n == 0) continue;
    if (saturation.Variance() + value.Variance() >= kFigureVarianceLimit) r->kind = 2;
  }
}
