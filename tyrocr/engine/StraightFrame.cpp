// StraightFrame: the measured angle of the present page, the straight
// copies and the mappings between page and copy.
#include "engine/StraightFrame.h"

#include <algorithm>
#include <cmath>

#include "jchar/layout/TYRRegn.h"
#include "velko/cand/tagITYRCandInf.h"
#include "velko/core/IMem.h"

namespace engine {
namespace {

// The turn that straightens the page, about the centres the engine's 1-bit
// rotation takes (the copy's: integer half of the size; the page's:
// integer half of size - 1).
struct Turn {
  double c, s, cx, cy, px, py;
  int pageWidth, pageHeight;
  Turn(double radians, int width, int height)
      : c(std::cos(radians)), s(std::sin(radians)), cx(width / 2), cy(height / 2), px((width - 1) / 2),
        py((height - 1) / 2), pageWidth(width), pageHeight(height) {}
  // A point of the straight copy to the page.
  void ToPage(double x, double y, double* u, double* v) const {
    *u = (x - cx) * c + (y - cy) * s + px;
    *v = -(x - cx) * s + (y - cy) * c + py;
  }
  // A point of the page to the straight copy.
  void ToStraight(double u, double v, double* x, double* y) const {
    *x = (u - px) * c - (v - py) * s + cx;
    *y = (u - px) * s + (v - py) * c + cy;
  }
};

int Down(double v) { return static_cast<int>(std::floor(v)); }
int Up(double v) { return static_cast<int>(std::ceil(v)); }

// The upright bounding box of the four corners moved by `move`.
template <class Move>
TYR::ITYRRect Bounds(const TYR::ITYRRect& r, Move move) {
  const double xs[2] = {static_cast<double>(r.Left()), static_cast<double>(r.Right())};
  const double ys[2] = {static_cast<double>(r.Top()), static_cast<double>(r.Bottom())};
  double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
  for (double x : xs)
    for (double y : ys) {
      double u = 0, v = 0;
      move(x, y, &u, &v);
      x0 = std::min(x0, u), y0 = std::min(y0, v), x1 = std::max(x1, u), y1 = std::max(y1, v);
    }
  return TYR::ITYRRect(Down(x0), Down(y0), Up(x1), Up(y1));
}

// The upright box on the page of a straight rectangle. The box stays on the
// page: the corners of a box that touches the copy's edge turn past the
// page's edge, where nothing of the page lies (a box wholly past it keeps a
// pixel at the edge).
void MapRect(TYR::ITYRRect* r, const Turn& t) {
  if (r->Width() <= 0 && r->Height() <= 0) return;
  const TYR::ITYRRect m = Bounds(*r, [&](double x, double y, double* u, double* v) { t.ToPage(x, y, u, v); });
  if (t.pageWidth < 1 || t.pageHeight < 1) {
    r->Set2(m.Left(), m.Top(), m.Right(), m.Bottom());
    return;
  }
  const int left = std::clamp(m.Left(), 0, t.pageWidth - 1), top = std::clamp(m.Top(), 0, t.pageHeight - 1);
  r->Set2(left, top, std::clamp(m.Right(), left + 1, t.pageWidth), std::clamp(m.Bottom(), top + 1, t.pageHeight));
}

int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// The page turned straight into `out` (same size and row bytes, white
// where nothing of the page lands). Every pixel of the copy is black when
// the black among the four page pixels around the point the turn puts
// there weigh at least half (bilinear weights): strokes keep their width.
// A 16.16 fixed-point walk along each row keeps it to a few operations a
// pixel, and a byte of the copy whose page pixels are all white is passed
// over after a look at the few page bytes under it.
void Turned(IMem* mem, const tagTYR_IMAGE& in, const Turn& t, tagTYR_IMAGE* out) {
  const int w = in.width, h = in.height, stride = in.bytesPerRow;
  const size_t bytes = in.ImageBytes();
  auto* bits = static_cast<unsigned char*>(mem->MemAllocNoInit(static_cast<unsigned>(bytes > 0 ? bytes : 1)));
  std::fill(bits, bits + bytes, static_cast<unsigned char>(0));
  auto black = [&](int64_t x, int64_t y) -> int {
    if (x < 0 || x >= w || y < 0 || y >= h) return 0;
    return (in.bits[static_cast<size_t>(y) * stride + static_cast<size_t>(x >> 3)] >> (7 - (x & 7))) & 1;
  };
  // True when every page pixel in columns u0..u1 of rows v0..v1 is white.
  auto white = [&](int64_t u0, int64_t u1, int64_t v0, int64_t v1) {
    u0 = std::max<int64_t>(u0, 0), u1 = std::min<int64_t>(u1, w - 1);
    v0 = std::max<int64_t>(v0, 0), v1 = std::min<int64_t>(v1, h - 1);
    if (u0 > u1 || v0 > v1) return true;
    for (int64_t v = v0; v <= v1; ++v) {
      const unsigned char* r = in.bits + static_cast<size_t>(v) * stride;
      for (int64_t b = u0 >> 3; b <= (u1 >> 3); ++b)
        if (r[b] != 0) return false;
    }
    return true;
  };
  constexpr double kOne = 65536.0;
  const auto du = static_cast<int64_t>(std::llround(t.c * kOne)), dv = static_cast<int64_t>(std::llround(-t.s * kOne));
  for (int y = 0; y < h; ++y) {
    double u0 = 0, v0 = 0;
    t.ToPage(0, y, &u0, &v0);
    auto U = static_cast<int64_t>(std::llround(u0 * kOne)), V = static_cast<int64_t>(std::llround(v0 * kOne));
    unsigned char* row = bits + static_cast<size_t>(y) * stride;
    for (int x = 0; x < w; ++x, U += du, V += dv) {
      if ((x & 7) == 0) {
        // The page pixels the byte's eight samples read (each sample its
        // pixel and the next right and down): white ones leave it white.
        const int n = std::min(8, w - x) - 1;
        const int64_t ua = U >> 16, ub = (U + n * du) >> 16, va = V >> 16, vb = (V + n * dv) >> 16;
        if (white(std::min(ua, ub), std::max(ua, ub) + 1, std::min(va, vb), std::max(va, vb) + 1)) {
          x += n;
          U += n * du;
          V += n * dv;
          continue;
        }
      }
      const int64_t iu = U >> 16, iv = V >> 16;
      const int a = black(iu, iv), b = black(iu + 1, iv), c = black(iu, iv + 1), d = black(iu + 1, iv + 1);
      if ((a | b | c | d) == 0) continue;
      const int fu = static_cast<int>((U >> 8) & 255), fv = static_cast<int>((V >> 8) & 255);
      const int sum = a * (256 - fu) * (256 - fv) + b * fu * (256 - fv) + c * (256 - fu) * fv + d * fu * fv;
      if (sum >= 32768) row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
  }
  out->bits = bits;
  out->width = w;
  out->height = h;
  out->bytesPerRow = stride;
}

}  // namespace

StraightFrame::~StraightFrame() { Reset(); }

void StraightFrame::Free(Slot* slot) {
  TYR2MemFree(slot->copy.bits);
  *slot = Slot();
}

void StraightFrame::Reset() {
  for (Slot& s : m_slots) Free(&s);
  m_pImage = m_pBits = nullptr;
  m_nImgRev = m_nWidth = m_nHeight = 0;
  m_dAngle = 0;
}

bool StraightFrame::Measured(const ITYRImage* image) const {
  return image != nullptr && m_pImage == image && m_nImgRev == image->GetImgRev() && m_pBits == image->BitData() &&
         m_nWidth == image->Width() && m_nHeight == image->Height();
}

void StraightFrame::SetAngle(const ITYRImage* image, double radians) {
  Reset();
  if (image == nullptr) return;
  m_pImage = image;
  m_pBits = image->BitData();
  m_nImgRev = image->GetImgRev();
  m_nWidth = image->Width();
  m_nHeight = image->Height();
  m_dAngle = std::isfinite(radians) && std::fabs(radians) >= kMinAngle ? radians : 0;
}

const tagTYR_IMAGE* StraightFrame::Copy(IMem* mem, const ITYRImage* owner, const tagTYR_IMAGE* im) {
  if (im == nullptr || im->bits == nullptr || !Measured(owner) || m_dAngle == 0) return nullptr;
  Source key;
  key.image = owner;
  key.bits = im->bits;
  key.width = im->width;
  key.height = im->height;
  key.imgRev = owner->GetImgRev();
  key.currentRev = owner->GetCurrentRev();
  for (Slot& s : m_slots)
    if (s.copy.bits != nullptr && s.source == key) return &s.copy;
  const size_t bytes = im->ImageBytes();
  for (Slot& s : m_slots)
    if (s.copy.bits != nullptr && s.source.image == owner && s.source.imgRev == key.imgRev &&
        s.copy.width == im->width && s.copy.height == im->height && s.copy.bytesPerRow == im->bytesPerRow &&
        s.sourceBits.size() == bytes && std::equal(s.sourceBits.begin(), s.sourceBits.end(), im->bits)) {
      s.source = key;
      return &s.copy;
    }
  Slot& slot = m_slots[m_nNext];
  m_nNext = (m_nNext + 1) % 2;
  Free(&slot);
  Straighten(mem, *im, m_dAngle, &slot.copy);
  slot.source = key;
  slot.sourceBits.assign(im->bits, im->bits + bytes);
  return &slot.copy;
}

void StraightFrame::Straighten(IMem* mem, const tagTYR_IMAGE& page, double radians, tagTYR_IMAGE* out) {
  Turned(mem, page, Turn(radians, page.width, page.height), out);
}

TYR::ITYRRect StraightFrame::ToStraight(const TYR::ITYRRect& page, double radians, int width, int height) {
  const Turn t(radians, width, height);
  const TYR::ITYRRect whole(0, 0, width, height);
  if (page.IsInclude(whole)) return whole;
  // The page rectangle as the box of a turned straight one: its centre
  // turns back, and its sides solve W = w c + h s, H = w s + h c.
  const double c = std::fabs(t.c), s = std::fabs(t.s), det = c * c - s * s;
  const double W = page.Width(), H = page.Height();
  const double w = det > 0.5 ? (W * c - H * s) / det : -1, h = det > 0.5 ? (H * c - W * s) / det : -1;
  TYR::ITYRRect out;
  if (w >= 1 && h >= 1) {
    double x = 0, y = 0;
    t.ToStraight((page.Left() + page.Right()) / 2.0, (page.Top() + page.Bottom()) / 2.0, &x, &y);
    out = TYR::ITYRRect(Down(x - w / 2), Down(y - h / 2), Up(x + w / 2), Up(y + h / 2));
  } else {
    // Too thin to be such a box: the box of the page rectangle turned back.
    out = Bounds(page, [&](double u, double v, double* x, double* y) { t.ToStraight(u, v, x, y); });
  }
  out.Set2(std::max(out.Left(), 0), std::max(out.Top(), 0), std::min(out.Right(), width),
           std::min(out.Bottom(), height));
  if (out.Width() < 1 || out.Height() < 1) return page;
  return out;
}

TYR::ITYRRect StraightFrame::ToPage(const TYR::ITYRRect& straight, double radians, int width, int height) {
  TYR::ITYRRect r(straight);
  MapRect(&r, Turn(radians, width, height));
  return r;
}

void StraightFrame::ToPage(TYR::tagITYRCandInf* chain, double radians, int width, int height) {
  const Turn t(radians, width, height);
  for (TYR::tagITYRCandInf* c = chain; c != nullptr; c = c->next) {
    MapRect(c, t);
    TYR::ITYRRect line(&c->lineRect);
    if (line.Width() > 0 && line.Height() > 0) {
      MapRect(&line, t);
      c->lineRect = _TYR_RECT{Clamp16(line.Left()), Clamp16(line.Top()), Clamp16(line.Width()),
                              Clamp16(line.Height())};
    }
  }
}

void StraightFrame::ToPage(TYR::tagTYRRegn* regions, double radians, int width, int height) {
  const Turn t(radians, width, height);
  for (TYR::tagTYRRegn* r = regions; r != nullptr; r = r->next) {
    MapRect(r, t);
    if (r->body != nullptr) MapRect(r->body, t);
    if (r->child != nullptr) ToPage(r->child, radians, width, height);
  }
}

}  // namespace engine
