// TYRResizedB: factors, the enlarged page and coordinate mapping.
#include "velko/image/TYRResizedB.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "velko/cand/TYRCandInf.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/geometry/TYRRectList.h"
#include "velko/image/TYRDib.h"

// Keeps a second binary image of the page, enlarged by 1 or 2 on each axis, beside the images of
// TYRBinary. SetDIB chooses the factors; GetResizedImage then enlarges the DIB, binarises it and
// caches the result in m_resized until something it depends on changes. With both factors at 1,
// m_resized merely shares the bits of m_current, so it has to be dropped while m_current still
// holds them. FromOrg and ToOrg carry rectangles and candidates between page and enlarged
// coordinates with the same factors, and Rotate0 and Skew0 turn the cached image along with the
// page.
TYRResizedB::TYRResizedB() : TYRResizedB(nullptr, true) {}
TYRResizedB::TYRResizedB(void* workBlock, bool findReversed) : TYRBinary(workBlock, findReversed) {}

TYRResizedB::~TYRResizedB() {
  DropResized();
  // In a destructor the virtual call resolves to this class's own SetDIB, which resets the factors
  // as well.
  SetDIB(static_cast<const BITMAPINFOHEADER*>(nullptr), nullptr, false);
  m_nXFactor = m_nYFactor = 1;
  m_nResizedResolution = m_nResolution;
}

void TYRResizedB::DropResized() {
  // Shared bits belong to the current image and are left for the base class.
  if (m_resized.bits != m_current.bits) TYR2MemFree(m_resized.bits);
  m_resized = tagTYR_IMAGE();
}

void TYRResizedB::InvalidateCurrent0() {
  // Must come before the base call: once m_current has been emptied, shared bits would look like
  // separate ones here and be freed a second time.
  DropResized();
  TYRBinary::InvalidateCurrent0();
}

bool TYRResizedB::CheckResizeNeedSize() const {
  const int w = m_nWidth, h = m_nHeight;
  // The size limits hold for either orientation: 1700 x 2200 and 2200 x 1700 both pass, but 2000 x
  // 2000 fails because neither side is within 1984. 7874 pixels per metre is about 200 dots per
  // inch.
  return m_nResolution <= 7874 && ((w <= 1984 && h <= 2808) || (h <= 1984 && w <= 2808));
}

bool TYRResizedB::NeedResize() const {
  return m_bLowResolution && m_pDib != nullptr && CheckResizeNeedSize() && m_nBitCount == 24;
}

void TYRResizedB::SetDIB(const BITMAPINFOHEADER* dib, const unsigned char* bits, bool own) {
  // Dropped before the base class replaces the page, while shared bits can still be recognised.
  DropResized();
  TYRBinary::SetDIB(dib, bits, own);
  m_nXFactor = m_nYFactor = 1;
  if (m_pDib != nullptr) {
    const int64_t x = TYRPlausiblePpm(m_pDib->biXPelsPerMeter), y = TYRPlausiblePpm(m_pDib->biYPelsPerMeter);
    // Rounds x / y to the nearest integer and doubles the coarser axis to even out the pixels.
    // With x = 7874 and y = 3937, (1968 + 7874) / 3937 is 2, so the rows are doubled. The test for
    // 0 guards the division when the density is unknown.
    if (y != 0 && (y / 2 + x) / y == 2) m_nYFactor = 2;
    if (x != 0 && (x / 2 + y) / x == 2) m_nXFactor = 2;
    // Both axes are doubled only when the densities did not already call for stretching one of
    // them.
    if (m_nXFactor == 1 && m_nYFactor == 1 && NeedResize()) m_nXFactor = m_nYFactor = 2;
  }
  // The product is formed in 64 bits and capped, since doubling a large resolution could overflow
  // 32 bits.
  m_nResizedResolution = static_cast<int32_t>(
      std::min<int64_t>(static_cast<int64_t>(m_nResolution) * m_nXFactor, INT32_MAX));
}

void TYRResizedB::SetBinaryImage(const tagTYR_IMAGE* image) {
  DropResized();
  TYRBinary::SetBinaryImage(image);
}

TYR::ITYRRect* TYRResizedB::FromOrg(TYR::ITYRRect* r) {
  if (r == nullptr) return r;
  r->Set2(r->Left() * m_nXFactor, r->Top() * m_nYFactor, r->Right() * m_nXFactor, r->Bottom() * m_nYFactor);
  return r;
}

TYR::ITYRRect* TYRResizedB::ToOrg(TYR::ITYRRect* r) {
  if (r == nullptr) return r;
  r->Divide(m_nXFactor, m_nYFactor);
  return r;
}

namespace {
constexpr uint16_t kResizedT = 0x100;
constexpr uint16_t kResizedO = 0x200;
// Divides with rounding for values from 0 up: with f = 2, 7 gives 4 and 6 gives 3. A factor of 1
// leaves the value unchanged, and a coordinate multiplied by FromOrg0 comes back exactly.
int Back(int v, int f) { return (v + f / 2) / f; }
}  // namespace

// Maps one record into enlarged coordinates in place. The single values sz and attr2[1] follow the
// vertical factor, while the rectangles use one factor for each axis.
ITYRCandInfBase* TYRResizedB::FromOrg0(ITYRCandInfBase* c) {
  if (c == nullptr) return c;
  const int fx = m_nXFactor, fy = m_nYFactor;
  c->Set2(c->Left() * fx, c->Top() * fy, c->Right() * fx, c->Bottom() * fy);
  c->sz *= fy;
  c->attr2[1] *= fy;
  c->lineRect.x = static_cast<int16_t>(c->lineRect.x * fx);
  c->lineRect.width = static_cast<int16_t>(c->lineRect.width * fx);
  c->lineRect.y = static_cast<int16_t>(c->lineRect.y * fy);
  c->lineRect.height = static_cast<int16_t>(c->lineRect.height * fy);
  c->OnCenterOfRect(kResizedT | kResizedO);
  return c;
}

ITYRCandInfBase* TYRResizedB::ToOrg0(ITYRCandInfBase* c) {
  if (c == nullptr) return c;
  const int fx = m_nXFactor, fy = m_nYFactor;
  c->Set2(Back(c->Left(), fx), Back(c->Top(), fy), Back(c->Right(), fx), Back(c->Bottom(), fy));
  c->sz = Back(c->sz, fy);
  c->attr2[1] = Back(c->attr2[1], fy);
  c->lineRect.x = static_cast<int16_t>(Back(c->lineRect.x, fx));
  c->lineRect.width = static_cast<int16_t>(Back(c->lineRect.width, fx));
  c->lineRect.y = static_cast<int16_t>(Back(c->lineRect.y, fy));
  c->lineRect.height = static_cast<int16_t>(Back(c->lineRect.height, fy));
  // kResizedT is switched on by FromOrg0 and off here, so it tells the two coordinate systems
  // apart; kResizedO is switched on in both directions.
  c->OffCenterOfRect(kResizedT);
  c->OnCenterOfRect(kResizedO);
  return c;
}

namespace {
// Applies a step to every record of a candidate chain.
template <typename Step>
ITYRCandInfBase* ForEachCand(ITYRCandInfBase* chain, Step step) {
  for (ITYRCandInfBase* c = chain; c != nullptr;) {
    step(c);
    auto* rec = dynamic_cast<_TYRCandInf*>(c);
    // Only _TYRCandInf records have a successor; a record of another type is still processed but
    // ends the walk.
    c = rec != nullptr ? static_cast<_TYRCandInf*>(rec->GetNext()) : nullptr;
  }
  return chain;
}
}  // namespace

ITYRCandInfBase* TYRResizedB::FromOrg(ITYRCandInfBase* chain) {
  // With both factors at 1 the chain is returned untouched, so the flags that FromOrg0 sets are
  // not set either.
  if (chain == nullptr || (m_nXFactor == 1 && m_nYFactor == 1)) return chain;
  return ForEachCand(chain, [this](ITYRCandInfBase* c) { FromOrg0(c); });
}

ITYRCandInfBase* TYRResizedB::ToOrg(ITYRCandInfBase* chain) {
  if (chain == nullptr || (m_nXFactor == 1 && m_nYFactor == 1)) return chain;
  return ForEachCand(chain, [this](ITYRCandInfBase* c) { ToOrg0(c); });
}

BITMAPINFOHEADER* TYRResizedB::CreateResizedImage() {
  const int w = m_nWidth * m_nXFactor, h = m_nHeight * m_nYFactor;
  // The sign of the height is carried over, so stored rows can be copied in order without
  // flipping.
  BITMAPINFOHEADER* out = TYRCreateDIBArea(GetMemory(), w, m_bTopDown ? -h : h, static_cast<int>(m_nBitCount));
  out->biXPelsPerMeter = out->biYPelsPerMeter = m_nResolution;
  out->biCompression = BI_RGB;
  // The smaller count bounds the copy on both sides. An 8-bit page with 16 palette entries fills
  // the first 16, and the others keep the default gray ramp.
  const uint32_t entries = std::min<uint32_t>(GetDIBColorEntries(m_pDib), GetDIBColorEntries(out));
  if (RGBQUAD* t = GetDIBPalettePtr(out)) {
    if (m_pPalette != nullptr) std::memcpy(t, m_pPalette, 4u * entries);
  }
  const size_t ss = TYRDibLineBytes(m_pDib), ds = TYRDibLineBytes(out);
  unsigned char* dst = GetDIBBitsPtr(out);
  // Colour pages doubled on both axes are interpolated; the remaining cases repeat whole pixels,
  // which also keeps palette indexes valid.
  if (m_nXFactor == 2 && m_nYFactor == 2) {
    if (m_nBitCount == 24) {
      Double(out);
      return out;
    }
  }
  const int bytesPerPixel = static_cast<int>(m_nBitCount) / 8;
  for (int y = 0; y < m_nHeight; ++y) {
    const unsigned char* s = m_pBits + static_cast<size_t>(y) * ss;
    for (int rep = 0; rep < m_nYFactor; ++rep) {
      // With a vertical factor of 2, source row 3 fills rows 6 and 7.
      unsigned char* d = dst + static_cast<size_t>(y * m_nYFactor + rep) * ds;
      if (m_nXFactor == 1) {
        // The two strides can differ when the source rows are unpadded, so only the shorter length
        // is copied.
        std::memcpy(d, s, std::min(ss, ds));
      } else if (m_nBitCount == 1) {
        // Only black bits are written, which relies on the zeroed rows from TYRCreateDIBArea.
        // Pixel 5 sets bits 10 and 11.
        for (int x = 0; x < m_nWidth; ++x)
          if ((s[x >> 3] >> (7 - (x & 7))) & 1) {
            d[(2 * x) >> 3] |= static_cast<unsigned char>(0x80 >> ((2 * x) & 7));
            d[(2 * x + 1) >> 3] |= static_cast<unsigned char>(0x80 >> ((2 * x + 1) & 7));
          }
      } else if (m_nBitCount == 4) {
        for (int x = 0; x < m_nWidth; ++x) {
          // An even pixel sits in the high half of its byte. Its index is repeated in both halves,
          // so 0xA becomes 0xAA and each source pixel fills one output byte.
          const unsigned v = (x & 1) ? (s[x >> 1] & 15) : (s[x >> 1] >> 4);
          d[x] = static_cast<unsigned char>(v << 4 | v);  // pixels 2x and 2x + 1
        }
      } else {
        // Whole pixels are duplicated for deeper pages.
        for (int x = 0; x < m_nWidth; ++x) {
          std::memcpy(d + static_cast<size_t>(2 * x) * bytesPerPixel, s + static_cast<size_t>(x) * bytesPerPixel, bytesPerPixel);
          std::memcpy(d + static_cast<size_t>(2 * x + 1) * bytesPerPixel, s + static_cast<size_t>(x) * bytesPerPixel, bytesPerPixel);
        }
      }
    }
  }
  return out;
}

void TYRResizedB::Double(BITMAPINFOHEADER* out) const {
  const int w = m_nWidth, h = m_nHeight, ow = 2 * w, oh = 2 * h;
  const size_t ss = TYRDibLineBytes(m_pDib), ds = TYRDibLineBytes(out);
  unsigned char* dst = GetDIBBitsPtr(out);
  auto pixel = [&](int x, int y) {
    // Clamping repeats the border pixels, so samples that fall just outside the page take the edge
    // colour.
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return m_pBits + static_cast<size_t>(y) * ss + 3 * static_cast<size_t>(x);
  };
  for (int y = 0; y < oh; ++y) {
    unsigned char* d = dst + static_cast<size_t>(y) * ds;
    for (int x = 0; x < ow; ++x) {
      const bool inside = x > 0 && x < ow - 1 && y > 0 && y < oh - 2;
      if (inside) {
        // Sample at (x / 2 - 1/4, y / 2 - 1/4): the nearest pixel weighs 9/16.
        const int nx = x / 2, ny = y / 2;
        // The second neighbour lies on the side of the sample: x = 5 samples at 2.25 and uses
        // columns 2 and 3, x = 4 samples at 1.75 and uses columns 2 and 1.
        const int fx = (x & 1) ? nx + 1 : nx - 1, fy = (y & 1) ? ny + 1 : ny - 1;
        const unsigned char *a = pixel(nx, ny), *b = pixel(fx, ny), *c = pixel(nx, fy), *e = pixel(fx, fy);
        // The weights 144, 48, 48 and 16 add up to 256, so the shift by 8 normalises them. A
        // nearest value of 200 among neighbours of 100 gives 40000 >> 8 = 156.
        for (int ch = 0; ch < 3; ++ch) d[3 * x + ch] = static_cast<unsigned char>((a[ch] * 144 + b[ch] * 48 + c[ch] * 48 + e[ch] * 16) >> 8);
      } else {
        const double sx = x / 2.0 - 0.25, sy = y / 2.0 - 0.25;
        // floor is needed because a plain cast rounds towards zero: x = 0 samples at -0.25, which
        // must give column -1 and a fraction of 0.75.
        const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
        const double ux = sx - x0, uy = sy - y0;
        const unsigned char *a = pixel(x0, y0), *b = pixel(x0 + 1, y0), *c = pixel(x0, y0 + 1), *e = pixel(x0 + 1, y0 + 1);
        for (int ch = 0; ch < 3; ++ch)
          d[3 * x + ch] = static_cast<unsigned char>(a[ch] * (1 - ux) * (1 - uy) + b[ch] * ux * (1 - uy) +
                                                     c[ch] * (1 - ux) * uy + e[ch] * ux * uy);
      }
    }
  }
}

const tagTYR_IMAGE* TYRResizedB::GetResizedImage() {
  if (m_pDib == nullptr) TYR_THROW(18, u"TYRResizedB::GetBinaryImage0");
  // Checked before the cache, so that changed converter settings cannot return an image made with
  // the old ones.
  if (m_pCs != nullptr && m_pCs->IsEdited()) {
    InvalidateCurrent0();
    m_pCs->ResetEdited();
  }
  if (m_resized.bits != nullptr) return &m_resized;
  if (m_nXFactor == 1 && m_nYFactor == 1) {
    m_resized = *GetCurrentImage();
    return &m_resized;
  }
  BITMAPINFOHEADER* big = CreateResizedImage();
  tagTYR_IMAGE out;
  try {
    Binarize(&out, big, nullptr);
    ++m_nCurrentRev;
    delete m_pReversed;
    // Cleared at once, so that a failure in FindReversed leaves no pointer to the deleted list.
    m_pReversed = nullptr;
    // The converter's boxes are scaled by the factors to fit the enlarged image, and the blocks
    // judged light on dark are inverted in out itself.
    if (m_bFindReversed) m_pReversed = FindReversed(&out, m_nXFactor, m_nYFactor);
  } catch (...) {
    TYR2MemFree(big);
    TYR2MemFree(out.bits);
    m_resized = tagTYR_IMAGE();
    throw;
  }
  TYR2MemFree(big);
  m_resized = out;
  if (ITYRDebugEx* log = static_cast<ITYRDebugEx*>(TYRLoggerAbove(3)))
    if (log->GetLevel() & 0x20) log->Save2(GetMemory(), "Resize", &m_resized);
  return &m_resized;
}

void TYRResizedB::SaveResized(const char* path) {
  ITYRImage::Save(GetMemory(), path, GetResizedImage(), m_nResizedResolution, m_nResizedResolution, 1, nullptr);
}

namespace {
// With this debug bit set, the turned enlarged image is discarded and m_resized stays empty, so
// the next GetResizedImage makes a new one from the turned page.
bool KeepOld() {
  ITYRDebug* log = TYRThreadBlock::m_pLogger;
  return log != nullptr && (log->GetLevel() & 0x1000) != 0;
}
}  // namespace

void TYRResizedB::Rotate0(tagTYRRotateDirection direction) {
  // Without an enlarged image of its own there is nothing extra to turn; shared bits are handled
  // with the current image.
  if (m_resized.bits == nullptr || m_resized.bits == m_current.bits) return TYRBinary::Rotate0(direction);
  // Taken out of the member first, because the base turn can reach DropResized and would free the
  // rows still needed as the source.
  tagTYR_IMAGE aside = m_resized;
  m_resized = tagTYR_IMAGE();
  try {
    TYRBinary::Rotate0(direction);
  } catch (...) {
    TYR2MemFree(aside.bits);
    throw;
  }
  tagTYR_IMAGE turned;
  try {
    RotatedBinary(GetMemory(), &turned, direction, &aside);
  } catch (...) {
    TYR2MemFree(aside.bits);
    throw;
  }
  TYR2MemFree(aside.bits);
  DropResized();
  if (KeepOld()) TYR2MemFree(turned.bits);
  else m_resized = turned;
}

void TYRResizedB::Skew0(double radians, bool resize) {
  if (m_resized.bits == nullptr || m_resized.bits == m_current.bits) return TYRBinary::Skew0(radians, resize);
  tagTYR_IMAGE aside = m_resized;
  m_resized = tagTYR_IMAGE();
  try {
    TYRBinary::Skew0(radians, resize);
  } catch (...) {
    // After a failure in either step the old rows are freed and m_resized stays empty, so an image
    // at the former angle is not served for the page.
    TYR2MemFree(aside.bits);
    throw;
  }
  tagTYR_IMAGE turned;
  try {
    SkewedBinary(GetMemory(), &turned, radians, resize, &aside);
  } catch (...) {
    TYR2MemFree(aside.bits);
    throw;
  }
  TYR2MemFree(aside.bits);
  // Releases anything cached during the base turn before the member is overwritten.
  DropResized();
  if (KeepOld()) TYR2MemFree(turned.bits);
  else m_resized = turned;
}
