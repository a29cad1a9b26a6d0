// Colour sampling of the page image: the average page colour under a 1-bit
// mask or inside a rectangle, the snapping of near-grey colours to black or
// white, and the clustering that gives the characters of a recognition
// result a few shared colours. Colours are 0x00BBGGRR. Sampling never
// throws: -1 means that no colour was found and every caller has a default;
// the memory code 1 means that the 1-bit image could not be made, which
// the engine's own callers (ColourInRect) raise as the memory failure.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <numeric>

#include "engine/EngineColour.h"
#include "engine/IEngineImp.h"
#include "preproc/velkocs/IVelkoCs.h"
#include "velko/cand/tagITYRCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/image/CDib.h"
#include "velko/image/TYRImageDesc.h"

namespace {
constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kBlack = 0;

using engine::Blue;
using engine::Green;
using engine::Red;
using engine::Rgb;

// Channel sums of the sampled pixels.
struct Sums {
  int64_t r = 0, g = 0, b = 0, n = 0;
  void Add(int red, int green, int blue) {
    r += red;
    g += green;
    b += blue;
    ++n;
  }
  unsigned Mean() const {
    return Rgb(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
  }
};

// The page DIB of an engine, or null.
CDib* PageOf(IEngineImp* engine) {
  if (engine == nullptr) return nullptr;
  auto* page = dynamic_cast<CDib*>(engine->GetImage());
  return page != nullptr && page->GetDIB() != nullptr ? page : nullptr;
}

// Adds pixel (x, y) of the page (top-left origin, inside the page); false
// for a depth that cannot be sampled.
bool AddPixel(const CDib& page, int x, int y, Sums& sums) {
  switch (page.BitCount()) {
    case 1:
    case 4:
    case 8: {
      const RGBQUAD* q = page.BitCount() == 1   ? page.GetPColor1(x, y)
                         : page.BitCount() == 4 ? page.GetPColor4(x, y)
                                                : page.GetPColor8(x, y);
      sums.Add(q->rgbRed, q->rgbGreen, q->rgbBlue);
      return true;
    }
    case 16: {
      const unsigned v = page.GetColor16(x, y);
      sums.Add(((v >> 10) & 31) * 8, ((v >> 5) & 31) * 8, (v & 31) * 8);
      return true;
    }
    case 24:
    case 32: {
      const unsigned char* p = page.BitCount() == 24 ? page.GetPColor24(x, y) : page.GetPColor32(x, y);
      sums.Add(p[2], p[1], p[0]);
      return true;
    }
    default:
      return false;
  }
}

bool MaskBit(const TYR::tagTYR_IMAGE& mask, int x, int y) {
  if (mask.bits == nullptr || x < 0 || y < 0 || x >= mask.width || y >= mask.height || x / 8 >= mask.bytesPerRow)
    return false;
  return (mask.bits[static_cast<size_t>(y) * mask.bytesPerRow + x / 8] & (0x80 >> (x % 8))) != 0;
}

// Whether (x, y) lies in a white-on-black area as the binariser found them.
bool InReverse(IEngineImp* engine, int x, int y) {
  IVelkoCs* cs = engine->GetImage()->GetVelko();
  return cs != nullptr && cs->InReverseRect(x, y) != 0;
}

int Distance(unsigned a, unsigned b) { return engine::ColourDistance(a, b); }
}  // namespace

bool IEngineImp::SamplePixel(const CDib& page, int x, int y, unsigned* colour) {
  Sums sums;
  if (!AddPixel(page, x, y, sums)) return false;
  *colour = sums.Mean();
  return true;
}

int IEngineImp::GetColorFromImage(IEngineImp* engine, int x, int y, TYR::tagTYR_IMAGE* mask, unsigned* colour) {
  CDib* page = PageOf(engine);
  if (page == nullptr || mask == nullptr || colour == nullptr) return -1;
  *colour = 0;
  if (x + mask->width > page->Width()) mask->width = page->Width() - x;
  if (y + mask->height > page->Height()) mask->height = page->Height() - y;

  if (page->BitCount() == 1 && !engine->m_mng.m_bBiLevelPalette) {
    *colour = InReverse(engine, x, y) ? kWhite : kBlack;
    return 0;
  }
  Sums sums;
  for (int r = 0; r < mask->height; ++r) {
    if (y + r < 0) continue;
    for (int c = 0; c < mask->width; ++c) {
      if (x + c < 0 || !MaskBit(*mask, c, r)) continue;
      if (!AddPixel(*page, x + c, y + r, sums)) return -1;
    }
  }
  if (sums.n == 0) return -1;
  *colour = sums.Mean();
  return 0;
}

int IEngineImp::GetColorFromRect(IEngineImp* engine, const TYR::ITYRRect* rect, unsigned* colour, char mode) {
  CDib* page = PageOf(engine);
  if (page == nullptr || rect == nullptr || colour == nullptr) return -1;
  *colour = 0;
  const int width = page->Width() < rect->Right() ? page->Width() - rect->Left() : rect->Width();
  const int height = page->Height() < rect->Bottom() ? page->Height() - rect->Top() : rect->Height();

  const TYR::tagTYR_IMAGE* mask = nullptr;
  try {
    mask = engine->m_mng.m_bCurrentImage ? page->GetCurrentImage() : page->GetBinaryImage();
  } catch (const TYR::ITYRException& e) {
    return e.No();
  } catch (const std::bad_alloc&) {
    return TYRException(1).No();  // the memory code, as the memory manager's own failure
  } catch (...) {
    return -1;
  }
  if (mask == nullptr) return -1;
  const bool biLevel = page->BitCount() == 1 && !engine->m_mng.m_bBiLevelPalette;

  Sums sums;
  for (int y = rect->Top(); y < rect->Top() + height; ++y) {
    if (y < 0) continue;
    for (int x = rect->Left(); x < rect->Left() + width; ++x) {
      if (x < 0) continue;
      const bool black = MaskBit(*mask, x, y);
      const bool taken = mode == 1 || (mode == 0 && black) || (mode == 2 && !black);
      if (!taken) continue;
      if (biLevel) {
        const bool reverse = InReverse(engine, x, y);
        *colour = (reverse && mode != 2) || (!reverse && mode == 2) ? kWhite : kBlack;
        return 0;
      }
      if (!AddPixel(*page, x, y, sums)) return -1;
    }
  }
  if (sums.n == 0) return -1;
  *colour = sums.Mean();
  return 0;
}

bool IEngineImp::ColourInRect(IEngineImp* engine, const TYR::ITYRRect* rect, unsigned* colour, char mode) {
  const int found = GetColorFromRect(engine, rect, colour, mode);
  if (found == 1) throw TYRException(1, u"IEngineImp::GetColorFromRect", __FILE__, __LINE__);
  return found == 0;
}

unsigned SnapColor(unsigned colour, bool reverse) {
  const int r = Red(colour), g = Green(colour), b = Blue(colour);
  if (std::abs(r - g) < 32 && std::abs(r - b) < 32 && std::abs(g - b) < 32) {
    const int mean = (r + g + b) / 3;
    if (!reverse) return mean < 104 ? kBlack : colour;
    if (mean > 152) return kWhite;
  }
  if (!reverse) return colour;
  // A channel that dominates both others is driven to full strength.
  auto lift = [](int c, int o1, int o2) { return c > 1.3 * o1 && c > 1.3 * o2 ? 255 : c; };
  return Rgb(lift(r, g, b), lift(g, r, b), lift(b, r, g));
}

int IEngineImp::ClusterCharColors(TYR::tagITYRCandInf* chain, bool reverse) {
  if (chain == nullptr) return 2;
  const unsigned fallback = reverse ? kWhite : kBlack;
  constexpr int kCentres = 8;
  // The records' colour fields hold the work, so that nothing is allocated:
  // each record's own colour (the low 24 bits) and, once the centres are
  // chosen, the centre it is nearest (bits 24-27).
  auto colourOf = [](const TYR::tagITYRCandInf* r) { return static_cast<unsigned>(r->clr) & 0xFFFFFFu; };
  unsigned centre[kCentres];
  int centres = 1;
  centre[0] = kBlack;
  for (TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next) {
    unsigned c = 0;
    if (!ColourInRect(this, r, &c, 0)) c = fallback;
    r->clr = static_cast<int32_t>(c);
    if (Red(c) + Green(c) + Blue(c) < 765) centre[0] = c;
  }

  // Farthest-point seeding of up to seven further centres.
  auto nearest = [&](unsigned c, int* which) {
    int best = Distance(c, centre[0]), at = 0;
    for (int k = 1; k < centres; ++k) {
      const int d = Distance(c, centre[k]);
      if (d < best) best = d, at = k;
    }
    if (which != nullptr) *which = at;
    return best;
  };
  while (centres < kCentres) {
    int far = 0;
    unsigned farthest = 0;
    for (const TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next) {
      const int d = nearest(colourOf(r), nullptr);
      if (d > far) far = d, farthest = colourOf(r);
    }
    if (far == 0) break;
    centre[centres++] = farthest;
  }

  // Each record to its nearest centre; the centres' means.
  Sums sums[kCentres];
  for (TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next) {
    const unsigned c = colourOf(r);
    int member = 0;
    nearest(c, &member);
    sums[member].Add(Red(c), Green(c), Blue(c));
    r->clr = static_cast<int32_t>(c | static_cast<unsigned>(member) << 24);
  }
  unsigned mean[kCentres];
  for (int k = 0; k < centres; ++k) mean[k] = sums[k].n == 0 ? 0 : sums[k].Mean();

  // Centres whose means lie close join one group.
  int group[kCentres];
  std::iota(group, group + kCentres, 0);
  auto root = [&](int k) {
    while (group[k] != k) k = group[k];
    return k;
  };
  for (bool joined = true; joined;) {
    joined = false;
    for (int a = 0; a < centres; ++a)
      for (int b = a + 1; b < centres; ++b)
        if (root(a) != root(b) && Distance(mean[a], mean[b]) < 61) {
          group[root(b)] = root(a);
          joined = true;
        }
  }
  unsigned groupColour[kCentres];
  for (int g = 0; g < centres; ++g) {
    if (root(g) != g) continue;
    Sums total;
    for (int k = 0; k < centres; ++k)
      if (root(k) == g) total.r += sums[k].r, total.g += sums[k].g, total.b += sums[k].b, total.n += sums[k].n;
    groupColour[g] = SnapColor(total.n == 0 ? 0 : total.Mean(), reverse);
  }
  for (TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next)
    r->clr = static_cast<int32_t>(groupColour[root((static_cast<unsigned>(r->clr) >> 24) & 0xF)]);

  // Spaces and line ends take the colour of the character before them.
  int32_t previous = static_cast<int32_t>(fallback);
  for (TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next) {
    if (r->IsCR() || r->IsSpace()) r->clr = previous;
    previous = r->clr;
  }
  return 0;
}
