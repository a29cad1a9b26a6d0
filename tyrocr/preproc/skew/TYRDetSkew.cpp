// Skew detection: the fine measure (table engine and segmenter slopes), the
// coarse search over candidate angles, and the detector's driver.
#include "preproc/skew/TYRDetSkew.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "jchar/table/ITYRTableEngine.h"
#include "preproc/mono/RotateBinaryImage.h"
#include "velko/core/IMem.h"
#include "velko/core/MemoryFailure.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"

// Finds the skew in two stages. CheckImageAngle first measures the area on the original bitmap as
// a single table region and returns that angle if it has a slope. Otherwise TurnByBestCandidate
// rotates a private copy by the best coarse angle, the layout analyser splits the copy into
// regions, and MeasureRegions finds the slope that remains, which is added to the coarse angle.
// DetectSkew wraps this and switches the layout analyser's reverse mode off for the duration.
ITYRDetSkew::~ITYRDetSkew() = default;

TYRDetSkew::TYRDetSkew(ITYRCellSegmenter* segmenter, ITYRLayout* layout) : m_pSeg(segmenter), m_pLayout(layout) {}
TYRDetSkew::~TYRDetSkew() = default;

double TYRDetSkew::DetectSkew(ITYRImage* image, const TYR::ITYRRect* area) {
  // The layout analyser is borrowed, so the mode returned here is handed back on both the normal
  // and the throwing path.
  const bool mode = m_pLayout != nullptr ? m_pLayout->SetReverseMode(false) : false;
  try {
    const double angle = CheckImageAngle(image, area);
    if (ITYRDebug* log = TYRLoggerAbove(2)) log->FLog("Skew0 : %f\n", angle);
    if (m_pLayout != nullptr) m_pLayout->SetReverseMode(mode);
    return angle;
  } catch (...) {
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("\n");
    if (m_pLayout != nullptr) m_pLayout->SetReverseMode(mode);
    throw;
  }
}

int TYRDetSkew::MeasureRegionSkew(const tagTYR_IMAGE* image, const TYR::tagTYRRegn* regions, double* sine,
                                  double* cosine, int dpi) {
  // The flag is dropped here, so level text lines and no measurement at all both come back as -1
  // with a sine of 0.
  bool levelLines = false;
  return MeasureRegions(image, regions, sine, cosine, dpi, &levelLines);
}

// Averages sines and cosines over the regions that show a slope. The outputs stay 0 unless the end
// is reached with at least one slope, so callers can test the sine alone. A status from one region
// is reported only if no region gave a slope.
int TYRDetSkew::MeasureRegions(const tagTYR_IMAGE* image, const TYR::tagTYRRegn* regions, double* sine,
                               double* cosine, int dpi, bool* levelLines) {
  double S = 0, K = 0;
  int n = 0, status = 0;
  bool none = true;
  *sine = *cosine = 0;
  for (const TYR::tagTYRRegn* r = regions; r != nullptr; r = r->next) {
    const int kind = r->kind;
    if ((kind == 0 || kind == 1) && m_pSeg != nullptr) {
      TYR::ITYRRect area(*r);
      try {
        m_pSeg->InitPartCharRecog(image, &area, kind == 0, nullptr);
      } catch (const TYRException& e) {
        TYRRethrowMemoryFailure();  // a lack of memory is no measurement
        // A failed init ends the whole measure without TermPartCharRecog; once init has succeeded,
        // each path out of the region calls it.
        return e.No();
      }
      try {
        int line = 0;
        m_pSeg->PartCharRecog(&line);
        int v = m_pSeg->GetLineSlope();
        if (v == 0) {
          *levelLines = true;
        } else {
          if (kind == 1) v = -v;
          // Slopes come in units of 1/10000 radian: 350 is 0.035. The sign is flipped on return,
          // so for kind 0 this yields a sine of about -0.035.
          const double a = v / 10000.0;
          S += std::sin(a);
          K += std::cos(a);
          ++n;
        }
      } catch (const TYRException& e) {
        if (e.No() == 1) {
          m_pSeg->TermPartCharRecog(false, 0);
          throw;
        }
        status = e.No();
      } catch (...) {
        m_pSeg->TermPartCharRecog(false, 0);
        throw;
      }
      m_pSeg->TermPartCharRecog(false, 1);
      none = false;
    } else if (kind == 3 || kind == 4) {
      std::unique_ptr<ITYRTableEngine> engine(ITYRTableEngine::Create(GetMemory()));
      if (engine == nullptr) return 1;
      TYR_TABLECTL* t = nullptr;
      try {
        t = engine->RecogTblStructure(*image, TYR::ITYRRect(*r), dpi);
      } catch (const TYRException& e) {
        TYRRethrowMemoryFailure();
        status = e.No();
      }
      if (t != nullptr) {
        // Level tables are left out of the mean and, unlike level text lines, do not set
        // levelLines.
        if (t->sine != 0) {
          S -= t->sine / 10000.0;
          K += t->cosine / 10000.0;
          ++n;
        }
        // The table goes back to the engine that made it, before that engine is destroyed at the
        // end of the block.
        engine->FreeTblInf(t);
        none = false;
      }
    }
    if (status == 525 || status == 1) break;
  }
  if (none || n == 0) return status != 0 ? status : -1;
  *sine = -(S / n);
  *cosine = K / n;
  return 0;
}

void TYRDetSkew::GetAngleAndTurn3(const tagTYR_IMAGE* source, tagTYR_IMAGE* copy, const TYR::tagTYRRegn* regions,
                                  double* angle) {
  TurnByBestCandidate(source, copy, regions, angle);
}

int TYRDetSkew::TurnByBestCandidate(const tagTYR_IMAGE* source, tagTYR_IMAGE* copy, const TYR::tagTYRRegn* regions,
                                    double* angle) {
  std::vector<int> cand(m_nCount), total(m_nCount, 0);
  // With a count of 44 this runs from -44 to 42 degrees in steps of 2, with 0 at i = 22.
  for (int i = 0; i < m_nCount; ++i) cand[i] = 2 * i - m_nCount;
  std::unique_ptr<ITYRLabel> label(ITYRLabel::CreateLabeler(GetMemory(), source));
  int measured = 0;
  auto add = [&](const TYR::ITYRRect& area, int mode) {  // 0 horizontal, 1 vertical, 2 the larger
    _OUTBOX* boxes = nullptr;
    label->GetRect(area, &boxes);
    FilterSkewBoxes(&boxes);
    for (int i = 0; i < m_nCount; ++i) {
      const int h = mode == 1 ? 0 : ProjectionScoreHori(boxes, GetMemory(), &area, cand[i]);
      const int v = mode == 0 ? 0 : ProjectionScoreVert(boxes, GetMemory(), &area, cand[i]);
      // Outside kinds 0 and 1 the writing direction is not given, so the stronger of the two
      // profiles counts, decided anew for each tile and angle.
      total[i] += mode == 0 ? h : (mode == 1 ? v : (h > v ? h : v));
    }
    ++measured;
  };
  for (const TYR::tagTYRRegn* r = regions; r != nullptr; r = r->next) {
    // Both sides must be short to be skipped; a strip of 50 by 800 is still measured.
    if (r->Width() < 100 && r->Height() < 100) continue;
    if (r->kind == 0 || r->kind == 1) {
      add(*r, r->kind);
      continue;
    }
    // Tiles stay under 500 pixels a side: a width of 1200 gives three of 400. Remainder pixels at
    // the right and bottom are not scored.
    const int nx = r->Width() / 500 + 1, ny = r->Height() / 500 + 1;
    const int tw = r->Width() / nx, th = r->Height() / ny;
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < ny; ++j) {
        TYR::ITYRRect tile;
        tile.Set(r->Left() + i * tw, r->Top() + j * th, tw, th);
        add(tile, 2);
      }
  }
  label.reset();
  if (measured == 0) TYR_THROW(1, u"TYRDetSkew::GetAngleAndTurn3 - 2");
  int best = 0;
  // On a tie the lowest angle wins. If all totals are 0 that is -44 degrees, so the total is
  // returned for the caller to judge the choice.
  for (int i = 1; i < m_nCount; ++i)
    if (total[i] > total[best]) best = i;
  const double r = cand[best] * M_PI / 180, s = std::sin(r), c = std::cos(r);
  // At 0 degrees neither copy nor *angle is written: the caller must pass a copy that already
  // holds the source's pixels and an angle already set to 0.
  if (s != 0) {
    RotateBinaryImage(source, copy, s, c);
    *angle = r;
  }
  return total[best];
}

double TYRDetSkew::CheckImageAngle(ITYRImage* image, const TYR::ITYRRect* area) {
  const int dpi = image->DPI();
  const tagTYR_IMAGE* B = image->GetCurrentImage();
  if (B == nullptr || B->bits == nullptr) TYR_THROW(2, u"at detecting skew angle, specified rect is too small.");
  TYR::ITYRRect work;
  if (area == nullptr) {
    work.Set2(10, 10, B->width - 10, B->height - 10);
  } else {
    work.Set2(std::max(0, area->Left()), std::max(0, area->Top()), std::min(B->width, area->Right()),
              std::min(B->height, area->Bottom()));
  }
  if (work.Width() < 1 || work.Height() < 1) TYR_THROW(2, u"at detecting skew angle, specified rect is too small.");
  TYR::tagTYRRegn whole;
  whole.Set(work);
  // Kind 3 sends the area to the table engine here and to the tiled, two-direction scoring in the
  // coarse search.
  whole.kind = 3;
  double s = 0, c = 0;
  const int e0 = MeasureRegionSkew(B, &whole, &s, &c, dpi);
  if (s != 0) return std::asin(s);
  // Status 525 ends the search with no angle; other failures go on to the coarse stage.
  if (e0 == 525) return 0;

  std::vector<unsigned char> bits(B->ImageBytes());
  std::memcpy(bits.data(), B->bits, bits.size());
  // C takes its dimensions from B but has its own pixels, so the rotation leaves the caller's
  // image untouched.
  tagTYR_IMAGE C = *B;
  C.bits = bits.data();
  double angle = 0;
  const int evidence = TurnByBestCandidate(B, &C, &whole, &angle);
  TYR::tagTYRRegn* list = nullptr;
  if (m_pLayout != nullptr) {
    TYR::ITYRRect all;
    all.Set(0, 0, B->width, B->height);
    try {
      m_pLayout->RecogLayout(*image, all, &list, &C, false, false);
    } catch (const TYRException& e) {
      if (e.No() == 1) throw;
      if (e.No() == 256) return 0;
      if (e.No() == 257) TYR_THROW(-1, u"TYRDetSkew::CheckImageAngle - 3");
      // With a null list, as when there is no layout analyser, MeasureRegions returns -1 with
      // levelLines false and the result is 0.
      list = nullptr;
    }
  }
  int e = -1;
  bool levelLines = false;
  try {
    e = MeasureRegions(&C, list, &s, &c, dpi, &levelLines);
  } catch (...) {
    // The region list is released on both paths, since MeasureRegions can throw.
    TYR2FreeRegionInf(list);
    throw;
  }
  TYR2FreeRegionInf(list);
  // Nothing measured on the turned copy: no angle, unless its text lines
  // were measured and found level (the best candidate was the skew itself);
  // then the candidate stands when the profiles chose it.
  if (e == -1) return levelLines && evidence > 0 ? angle : 0;
  // Any other failure status leaves s at 0, so the coarse angle is returned alone. With -4 degrees
  // (-0.0698) and a remaining sine of 0.01 the result is about -0.0598.
  return angle + std::asin(s);
}
