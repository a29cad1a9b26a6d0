// Test support for the native engine's recognition passes: a native engine
// made directly on the test thread whose layout analyser and segmenter can
// be replaced by stand-ins, a stand-in segmenter that reads every connected
// component of an area as one character (lines by rows, one line a step),
// a stand-in layout analyser with fixed regions, and page builders.
#pragma once
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/IEngineFamily.h"
#include "engine/TYRCandLine.h"
#include "engine/tests/engine_fixture.h"
#include "jchar/layout/TYRLayout.h"
#include "jchar/layout/TYRRegn.h"
#include "jchar/table/ITYRCellSegmenter.h"
#include "preproc/mono/TYRLabel.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/image/TYRDib.h"
#include "velko/testing/MonoPage.h"

namespace nativetest {
using namespace enginetest;

constexpr int kDpm300 = 11811;  // pixels per metre at 300 dpi

// A native engine whose layout analyser a test may replace (the engine
// deletes it).
class ProbeEngine : public IEnginePartial {
 public:
  using IEnginePartial::IEnginePartial;
  void UseLayout(ITYRLayout* layout) {
    InitTable();
    delete m_pLayout;
    m_pLayout = layout;
  }
  // The document-corner detection's level and brightness.
  std::array<int, 2> Trape() const { return {m_nTrapeParam[0], m_nTrapeParam[1]}; }
};

// The reading of one component: its code and value (the box in image
// coordinates and the image it lies in).
using ReadFn = std::function<void(_TYRCandInf&, const _OUTBOX&, const TYR::tagTYR_IMAGE&)>;

// Reads every component of the area as a character, lines by rows (for
// vertical text by columns), one line per step; the result holds the lines
// stepped so far with line feeds between them.
class StandInSegmenter : public ITYRCellSegmenter {
 public:
  ReadFn read = [](_TYRCandInf& r, const _OUTBOX&, const TYR::tagTYR_IMAGE&) { r.cand[0].Set(0x4E8C, 100); };
  int starts = 0, steps = 0, terms = 0;
  int failOnStart = 0;  // a code to throw at the next start (0: none)
  bool horizontal = true;
  TYR::ITYRRect lastArea;

  void InitPartCharRecog(const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* area, bool h, _OUTBOX* boxes) override {
    ++starts;
    if (failOnStart != 0) {
      const int code = failOnStart;
      failOnStart = 0;
      throw TYRException(code, u"stand-in");
    }
    horizontal = h;
    lastArea = *area;
    lines.clear();
    stepped = 0;
    std::vector<_OUTBOX> all;
    if (boxes != nullptr) {
      for (; boxes != nullptr; boxes = boxes->next) all.push_back(*boxes);
    } else {
      std::unique_ptr<ITYRLabel> label(ITYRLabel::CreateLabeler(nullptr, image));
      _OUTBOX* found = nullptr;
      label->GetRect(*area, &found);
      for (; found != nullptr; found = found->next) all.push_back(*found);
    }
    if (all.empty()) throw TYRWarning(514, u"stand-in: nothing");
    image_ = *image;
    // Lines: rows of overlapping components (columns for vertical text).
    auto lo = [&](const _OUTBOX& b) { return h ? b.y0 : -b.x1; };
    auto hi = [&](const _OUTBOX& b) { return h ? b.y1 : -b.x0; };
    auto along = [&](const _OUTBOX& b) { return h ? b.x0 : b.y0; };
    std::sort(all.begin(), all.end(), [&](const _OUTBOX& a, const _OUTBOX& b) { return lo(a) < lo(b); });
    for (const _OUTBOX& b : all) {
      if (lines.empty() || lo(b) > lines.back().end) lines.push_back({{}, hi(b)});
      lines.back().boxes.push_back(b);
      lines.back().end = std::max(lines.back().end, hi(b));
    }
    for (Line& l : lines)
      std::sort(l.boxes.begin(), l.boxes.end(), [&](const _OUTBOX& a, const _OUTBOX& b) { return along(a) < along(b); });
  }
  int PartCharRecog(int* line) override {
    ++steps;
    if (stepped >= static_cast<int>(lines.size())) {
      *line = -1;
      return 0;
    }
    *line = stepped;
    return static_cast<int>(lines[stepped++].boxes.size());
  }
  TYR::tagITYRCandInf* TermPartCharRecog(bool build, int) override {
    ++terms;
    _TYRCandInf* head = nullptr;
    if (build)
      for (int i = 0; i < stepped; ++i) {
        if (i > 0) head = static_cast<_TYRCandInf*>(IListElm::Append(head, new _TYRCandInf(u'\n')));
        for (const _OUTBOX& b : lines[i].boxes) {
          auto* r = new _TYRCandInf(TYR::ITYRRect(b.x0, b.y0, b.x1 + 1, b.y1 + 1));
          r->cand[0].Set(0x4E8C, 100);
          read(*r, b, image_);
          head = static_cast<_TYRCandInf*>(IListElm::Append(head, r));
        }
      }
    lines.clear();
    stepped = 0;
    return head;
  }
  int GetLineSlope() override { return 0; }
  int MinCharSize() override { return 8; }
  void SetCandLineRect(TYR::tagITYRCandInf*, bool, const TYR::ITYRRect*) override {}

 private:
  struct Line {
    std::vector<_OUTBOX> boxes;
    int end;
  };
  std::vector<Line> lines;
  int stepped = 0;
  TYR::tagTYR_IMAGE image_{};
};

// Answers every layout with fixed regions: the first call (the page) with
// `page`, later calls (inside pictures) with `inner`.
class StandInLayout : public ITYRLayout {
 public:
  struct Region {
    int left, top, right, bottom, kind;
  };
  std::vector<Region> page, inner;
  int calls = 0;

  void RecogLayout(ITYRImage&, const TYR::ITYRRect&, TYR::tagTYRRegn** out, const tagTYR_IMAGE*, bool,
                   bool) override {
    const std::vector<Region>& list = calls++ == 0 ? page : inner;
    TYR::tagTYRRegn** link = out;
    for (const Region& r : list) {
      auto* made = new (TYRThreadBlock::m_pMem) TYRRegnImp(TYRThreadBlock::m_pMem);
      made->Set2(r.left, r.top, r.right, r.bottom);
      made->kind = static_cast<int16_t>(r.kind);
      *link = made;
      link = &made->next;
    }
  }
  void SetDiagBoxDeleteMode(bool) override {}
  void SetLayoutMode(tagTYRLayoutMode) override {}
  void SetLayoutMode2(short) override {}
  bool SetReverseMode(bool) override { return false; }
  void SetMaxChar(int) override {}
  void SetTgtFileName(const char16_t*) override {}
};

// A 24-bit page at 300 dpi painted by paint(x, y) -> 0x00RRGGBB.
template <class Paint>
BITMAPINFOHEADER* Page24(IMem* mem, int w, int h, Paint paint) {
  BITMAPINFOHEADER* d = TYRCreateDIBArea(mem, w, h, 24);
  d->biXPelsPerMeter = d->biYPelsPerMeter = kDpm300;
  Fill24(d, paint);
  return d;
}

// A 1-bit page at 300 dpi from a drawn page (1 = black).
inline BITMAPINFOHEADER* Page1(IMem* mem, const MonoPage& p) {
  BITMAPINFOHEADER* d = TYRCreateDIBArea(mem, p.im.width, p.im.height, 1);
  d->biXPelsPerMeter = d->biYPelsPerMeter = kDpm300;
  const RGBQUAD* pal = GetDIBPalettePtr(d);
  const bool zeroIsWhite = pal[0].rgbRed > 128;
  for (int y = 0; y < p.im.height; ++y) {
    unsigned char* row = RowAt(d, y);
    for (int x = 0; x < p.im.width; ++x)
      if (p.Get(x, y) == zeroIsWhite) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
  }
  return d;
}

// A test with a Japanese ProbeEngine on the test thread, a stand-in
// segmenter in place and the page of the test set.
class NativeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TyrOcrInitializer0();
    TYRInitThread(nullptr, nullptr, 0, TYR::TYREngineCreator::c_nMaxImageSize);
    mem = TYRThreadBlock::m_pMem;
    tagTYRProcMode mode;
    TYR::TYREngineCreator::GetProcessMode(mode);
    engine = new (mem) ProbeEngine(1, &mode, nullptr, nullptr);
    engine->Initialize();
    engine->SetPartSegmenter(&seg);
  }
  void TearDown() override {
    TYR2MemFree(page);
    delete engine;
    TYRTermThread(false);
  }
  void SetPage(BITMAPINFOHEADER* d) {
    TYR2MemFree(page);
    page = d;
    engine->SetBmp(page, nullptr);
  }
  // A white page with black blocks (x, y, w, h).
  void BlocksPage(int w, int h, std::vector<std::array<int, 4>> blocks) {
    SetPage(Page24(mem, w, h, [&](int x, int y) {
      for (const auto& b : blocks)
        if (x >= b[0] && x < b[0] + b[2] && y >= b[1] && y < b[1] + b[3]) return 0u;
      return 0xFFFFFFu;
    }));
  }
  StandInLayout* UseLayout() {
    auto* l = new StandInLayout;
    engine->UseLayout(l);
    return l;
  }

  IMem* mem = nullptr;
  ProbeEngine* engine = nullptr;
  StandInSegmenter seg;
  BITMAPINFOHEADER* page = nullptr;
};

// The first codes of a chain (line feeds as '\n').
inline std::u16string Codes(const TYR::tagITYRCandInf* c) {
  std::u16string s;
  for (; c != nullptr; c = c->next) s += c->GetCode(0);
  return s;
}

}  // namespace nativetest
