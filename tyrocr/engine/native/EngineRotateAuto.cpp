// Automatic page orientation: the decision over region images and the
// engine operations that apply it.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/IEngineFamily.h"
#include "engine/native/TYRRotateAuto.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "jchar/layout/TYRRegn.h"
#include "jchar/table/ITYRCellSegmenter.h"
#include "preproc/mono/MonoOps.h"
#include "preproc/mono/TYRDelAmi.h"
#include "preproc/velkocs/IVelkoCs.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/ITYRImage.h"

namespace {
constexpr int kMinRegionSide = 30;
constexpr int kUnreadable = 10000;
constexpr int kEnoughCharacters = 10;  // per angle, to stop taking regions
constexpr int kFirstTrialCharacters = 40;

// A cleaned copy of a region image: the specks of a dirty or worn page
// cleared, every black component that fits into a square of 0.7 mm. The
// strokes of text are longer; what goes with the specks (the dots of a
// voiced mark, a worn stroke's crumbs) tells little of a line's direction.
void Clean(IMem* mem, TYR::tagTYR_IMAGE* part, int dpi) {
  if (part == nullptr || part->bits == nullptr || dpi <= 0) return;
  std::unique_ptr<ITYRDelAmi> specks(ITYRDelAmi::CreateDelAmi(mem, part));
  specks->DeleteDots(nullptr, dpi * 7 / 254);
}

// One orientation trial of a region image: the characters' score and count.
struct Trial {
  int score = -1;
  int count = 0;
};

// The region image and the area of it that the trials read; both turn
// with every trial.
struct RegionTrials {
  IMem* mem;
  ITYRCellSegmenter* seg;
  TYR::tagTYR_IMAGE* image;
  TYR::ITYRRect area;
  bool kana;

  Trial Exec(int angle, int previous, int kind) {
    if (ITYRDebug* log = TYRLoggerAbove(3)) log->FLog("ExecRotate:%d\n", angle);
    Trial t;
    const int turn = (angle - previous + 360) % 360;
    if (turn != 0) {
      // rot90 turns counter-clockwise, rot270 clockwise; the area turns
      // with the image.
      const int w = image->width, h = image->height;
      if (turn == 90) {
        area.Rotate(TYR_ROTATE_270, w, h);
        rot90(mem, image);
      } else if (turn == 180) {
        area.Rotate(TYR_ROTATE_180, w, h);
        rot180(mem, image);
      } else {
        area.Rotate(TYR_ROTATE_90, w, h);
        rot270(mem, image);
      }
    }
    bool horizontal = kind == 0;
    if (angle == 90 || angle == 270) horizontal = !horizontal;
    bool started = false;
    TYR::tagITYRCandInf* chain = nullptr;
    try {
      seg->InitPartCharRecog(image, &area, horizontal, nullptr);
      started = true;
      // The upright trial stops once it has read more than 40 characters.
      int characters = 0;
      for (int state = 0; state != -1;) {
        characters += seg->PartCharRecog(&state);
        if (angle == 0 && characters > kFirstTrialCharacters) break;
      }
    } catch (...) {
      // The segmenter lets go of what it read, on every way out.
      if (started) {
        try {
          TYR2FreeCandInf(seg->TermPartCharRecog(false, 1));
        } catch (...) {
        }
      }
      try {
        throw;
      } catch (const TYR::ITYRException& e) {
        if (e.No() == 514 || e.No() == 516) return t;
        throw;
      }
    }
    chain = seg->TermPartCharRecog(true, 1);
    if (chain == nullptr) return t;
    if (angle == 0) NarrowArea(chain);
    ITYRRotateAuto::CalcSimVal(chain, horizontal, &t.score, &t.count, kana);
    TYR2FreeCandInf(chain);
    return t;
  }

  // With more than 40 characters, the later trials read the lines that
  // held the first 41 only.
  void NarrowArea(const TYR::tagITYRCandInf* chain) {
    int characters = 0;
    TYR::ITYRRect box;
    bool any = false;
    for (const TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next) {
      if (r->IsCR()) {
        if (characters > kFirstTrialCharacters) break;
        continue;
      }
      ++characters;
      if (!any) box.Set(*r);
      else box += *r;
      any = true;
    }
    if (characters > kFirstTrialCharacters && any) area.Set(box);
  }
};
}  // namespace

TYRRotateAutoImp::TYRRotateAutoImp(ITYRJCharSeg* segmenter) : m_pSeg(segmenter) {
  if (m_pSeg == nullptr) return;
  m_bSpeed = m_pSeg->SpeedMode();
  m_bItalic = m_pSeg->Italic();
  m_nPostMode = m_pSeg->LangProcMode();
  m_pSeg->SetRotateMode(true);
  m_pSeg->SetSpeedMode(true);
  m_pSeg->SetItalic(false);
  m_pSeg->SetLangProcMode(0);
}

TYRRotateAutoImp::~TYRRotateAutoImp() {
  if (m_pSeg == nullptr) return;
  m_pSeg->SetSpeedMode(m_bSpeed);
  m_pSeg->SetItalic(m_bItalic);
  m_pSeg->SetLangProcMode(m_nPostMode);
  m_pSeg->SetRotateMode(false);
}

void ITYRRotateAuto::CalcSimVal(const TYR::tagITYRCandInf* chain, bool horizontal, int* score, int* count,
                                bool kana) {
  auto eligible = [kana](char16_t c) {
    return c > 0x4E00 || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           (kana && ((c >= 0x3041 && c <= 0x3093) || (c >= 0x30A1 && c <= 0x30F6)));
  };
  int64_t sum = 0;
  int n = 0;
  for (const TYR::tagITYRCandInf* line = chain; line != nullptr;) {
    const TYR::tagITYRCandInf* end = line;
    while (end != nullptr && !end->IsCR()) end = end->next;
    int lo = 0, hi = 0;
    bool any = false;
    for (const TYR::tagITYRCandInf* r = line; r != end; r = r->next) {
      if (!eligible(r->GetCode(0))) continue;
      const int a = horizontal ? r->Top() : r->Left();
      const int b = horizontal ? r->Bottom() : r->Right();
      lo = any ? std::min(lo, a) : a;
      hi = any ? std::max(hi, b) : b;
      any = true;
    }
    const int limit = 2 * (hi - lo);
    for (const TYR::tagITYRCandInf* r = line; r != end; r = r->next) {
      if (!eligible(r->GetCode(0))) continue;
      if ((horizontal ? r->Width() : r->Height()) >= limit) continue;
      sum += r->GetValue(0);
      ++n;
      if (ITYRDebug* log = TYRLoggerAbove(3))
        log->FLog("ko(%c%c:%d)\n", static_cast<char>(r->GetCode(0) >> 8), static_cast<char>(r->GetCode(0)), r->GetValue(0));
    }
    line = end != nullptr ? end->next : nullptr;
  }
  *count = n;
  *score = n > 0 ? static_cast<int>(sum / n) : kUnreadable;
  if (ITYRDebug* log = TYRLoggerAbove(3)) log->FLog("cnt:%d, simval:%d\n", *count, *score);
}

TYROrientation ITYRRotateAuto::Decide(const int a[4]) {
  TYROrientation o;
  std::copy(a, a + 4, o.averages);
  // Slots 0, 90, 180 and 270 degrees; the trial turned by 90 degrees is
  // undone by a turn of 270 and the other way round.
  constexpr tagTYRRotateDirection kTurnBack[4] = {TYR_ROTATE_NONE, TYR_ROTATE_270, TYR_ROTATE_180, TYR_ROTATE_90};
  int best = 0;
  for (int k = 1; k < 4; ++k)
    if (a[k] < a[best]) best = k;
  int runnerUp = kUnreadable;
  for (int k = 0; k < 4; ++k)
    if (k != best) runnerUp = std::min(runnerUp, a[k]);
  const bool readable = a[best] < kReadable;
  const bool clear = static_cast<int64_t>(runnerUp) * 1000 >= static_cast<int64_t>(a[best]) * (1000 + kClearMargin) &&
                     runnerUp > a[best];
  if (readable && clear) {
    o.direction = kTurnBack[best];
  } else {
    o.decided = false;
  }
  return o;
}

tagTYRRotateDirection ITYRRotateAuto::Do(IEngineORG* engine) { return Judge(engine).direction; }

TYROrientation ITYRRotateAuto::Judge(IEngineORG* engine) {
  ITYRImage10* image = engine->GetImage();
  ITYRCellSegmenter* seg = engine->GetPartSegmenter();
  if (seg == nullptr) TYR_THROW(2, u"pDictTop");
  TYRRotateAutoImp guard(static_cast<TYRJCharSeg*>(engine->GetCharSeg()));
  IMem* mem = engine->GetMemory();
  TYR::tagTYRRegn* regions = nullptr;
  TYR::tagTYR_IMAGE* part = nullptr;
  auto cleanUp = [&] {
    ITYRImage::FreeCopy(part);
    part = nullptr;
    TYR2FreeRegionInf(regions);
    regions = nullptr;
    if (IVelkoCs* cs = image->GetVelko()) cs->RemoveAll();
  };
  TYROrientation result;
  try {
    const int width = image->Width(), height = image->Height();
    engine->RecogLayout(TYR::ITYRRect(0, 0, width, height), &regions);
    const int cx = width / 2, cy = height / 2;
    if (ITYRDebug* log = TYRLoggerAbove(3)) log->FLog("AutoRoto Min : %d\n", kMinRegionSide);
    struct Candidate {
      int distance;
      TYR::tagTYRRegn* region;
    };
    std::vector<Candidate> candidates;
    auto gather = [&](bool anyKind) {
      for (TYR::tagTYRRegn* r = regions; r != nullptr; r = r->next) {
        if (ITYRDebug* log = TYRLoggerAbove(4))
          log->FLog("(%d,%d)-(%d,%d):%d\n", r->Left(), r->Top(), r->Right(), r->Bottom(), r->kind);
        if (!anyKind && r->kind != 0 && r->kind != 1) continue;
        if (r->Width() < kMinRegionSide || r->Height() < kMinRegionSide) continue;
        if (ITYRDebug* log = TYRLoggerAbove(4)) log->FLog("***\n");
        const int d = std::abs(r->Right() - cx - 1) + std::abs(r->Bottom() - cy - 1) + std::abs(r->Left() - cx) +
                      std::abs(r->Top() - cy);
        candidates.push_back({d, r});
      }
    };
    gather(false);
    const bool fallback = candidates.empty();
    if (fallback) gather(true);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });

    const bool kana = (engine->GetLanguage() & 0xFF) == 1;
    // The trials over the candidates, on their region images as they are
    // or on cleaned copies, into the averages.
    int averages[4];
    auto trialsOver = [&](bool cleaned) {
      int64_t sums[4] = {};
      int64_t totals[4] = {};
      for (const Candidate& c : candidates) {
        int kind = c.region->kind;
        if (fallback) kind = height >= width ? 1 : 0;
        part = image->GetPartCurrent(c.region);
        if (cleaned) Clean(mem, part, image->DPI());
        RegionTrials trials{mem, seg, part, TYR::ITYRRect(0, 0, part->width, part->height), kana};
        // Angles in trial order and their slots (0, 90, 180, 270).
        const Trial t0 = trials.Exec(0, 0, kind);
        const Trial t180 = trials.Exec(180, 0, kind);
        const Trial t90 = trials.Exec(90, 180, kind);
        const Trial t270 = trials.Exec(270, 90, kind);
        const Trial bySlot[4] = {t0, t90, t180, t270};
        bool counts = false;
        for (const Trial& t : bySlot)
          if (t.score >= 0 && t.score < ITYRRotateAuto::kReadable && t.count > 0) counts = true;
        ITYRImage::FreeCopy(part);
        part = nullptr;
        if (counts)
          for (int k = 0; k < 4; ++k)
            if (bySlot[k].count > 0) {
              sums[k] += static_cast<int64_t>(bySlot[k].count) * bySlot[k].score;
              totals[k] += bySlot[k].count;
            }
        if (totals[0] > kEnoughCharacters && totals[1] > kEnoughCharacters && totals[2] > kEnoughCharacters &&
            totals[3] > kEnoughCharacters)
          break;
        if (!engine->CheckCallBack()) TYR_THROW(525, u"ITYRRotateAuto::Do");
      }
      for (int k = 0; k < 4; ++k) {
        averages[k] = totals[k] > 0 ? static_cast<int>(sums[k] / totals[k]) : kUnreadable;
        if (totals[k] < 3) averages[k] = kUnreadable;
      }
    };
    if (!candidates.empty()) {
      trialsOver(false);
      result = Decide(averages);
      // A worn or dirty page that no orientation reads clearly (specks read
      // as characters every way round, or no region read at all) is tried
      // again on cleaned copies of the regions. Clean pages are decided
      // without, and the cleaning would cost the strokes of worn ones.
      if (!result.decided) {
        trialsOver(true);
        result = Decide(averages);
      }
    }
    if (ITYRDebug* log = TYRLoggerAbove(3)) {
      log->FLog("Rotation::%d\n", static_cast<int>(result.direction));
      if (!result.decided)
        log->FLog("Rotation undecided: %d %d %d %d\n", result.averages[0], result.averages[1], result.averages[2],
                  result.averages[3]);
    }
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
  return result;
}

tagTYRRotateDirection IEngineORG::RotateAuto(bool turn) {
  CheckImage(u"image is not inited(IEngineORG::RotateAuto)", u"image is not Seted(IEngineORG::RotateAuto)");
  CheckRecogniser();
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog(",RTm, 02, IEO::RotateAuto, 0, %lld\n", 0LL);
  TYROrientation found;
  try {
    found = ITYRRotateAuto::Judge(this);
  } catch (const TYRWarning&) {
    found = TYROrientation();
  }
  const tagTYRRotateDirection direction = found.direction;
  if (ITYRDebug* log = TYRLoggerAbove(2)) log->FLog("Rot:%d\n", static_cast<int>(direction));
  // Text was read but no orientation is clearly best: the page stays as it
  // is and the caller hears it as the soft result 256.
  if (!found.decided) {
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog(",RTm, 02, IEO::RotateAuto, 1, %lld\n", 0LL);
    throw TYRWarning(256, u"IEngineORG::RotateAuto: no clear orientation", __FILE__, __LINE__);
  }
  if (turn && direction != TYR_ROTATE_NONE) RotateManual(direction);
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog(",RTm, 02, IEO::RotateAuto, 1, %lld\n", 0LL);
  return direction;
}
