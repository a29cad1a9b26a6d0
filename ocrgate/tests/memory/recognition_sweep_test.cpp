// Recognition under a failed allocation, allocation by allocation: each
// export that reads a page, a line or a cell is called once cleanly, then
// once with each of its allocations failing in turn (the engine's memory
// manager and the run-time's operator new share one count, see
// FailingAllocators.h). A call either reads exactly what the clean call
// read (its failure cost nothing the caller gets) or answers 1 with the
// thread's last error 1 and no result; and the clean call after a failed
// one reads as the clean run again. An empty or partial reading answered
// as success is the fault this catches: a page that would go into a
// searchable PDF without its text.
//
// CI fails a sample of each call's allocations: the first ones, where its
// passes start, then every 3rd (every 10th of the layout of a page, which
// makes some 700), so that a run of failing allocations is met wherever it
// lies, and the last; and it reads cleanly again after the first failed
// call and every 5th after it (the clean reading costs a whole call, a
// failed one only the part before its failure). The full sweep (every
// allocation of every call, each failed one read again; about an hour
// under the sanitizers, most of it the layout) runs by hand, with the
// environment of tools/test.sh:
//   TYR_MEMORY_SWEEP=full build/asan/bin/ocrgate_memory_tests --gtest_filter='RecognitionSweep.*'
// Each call prints its figures: allocations, how many failed through
// operator new and through the memory manager, how many answered 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DrawnPage.h"
#include "FailingAllocators.h"
#include "OcrgateLib.h"
#include "engine/TYRFlatFunctions.h"
#include "jchar/layout/TYRRegn.h"
#include "jchar/table/TYRTableRecords.h"
#include "ocrgate/ocrgate.h"
#include "velko/core/MemFaultInjection.h"
#include "zq/tyr_candinf.h"
#include "zq/tyr_regn.h"

namespace {
using drawnpage::kGothic;

constexpr int kWidth = 1240, kHeight = 1000;

bool FullSweep() {
  const char* mode = std::getenv("TYR_MEMORY_SWEEP");
  return mode != nullptr && std::strcmp(mode, "full") == 0;
}

// A 24-bit colour page (bottom-up, 300 dpi) from the drawn grey page: the
// first line in red ink, the rest black; with `degrees`, turned about its
// centre (nearest pixel, white outside), as a page fed at a slant.
std::vector<uint8_t> ColourPage(const drawnpage::Page& grey, double degrees) {
  const auto* g = reinterpret_cast<const BITMAPINFOHEADER*>(grey.dib.data());
  const int w = g->biWidth, h = g->biHeight;
  const int greyStride = (w + 3) & ~3, stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(stride) * h, 0xFF);
  auto* head = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  *head = *g;
  head->biBitCount = 24;
  head->biClrUsed = 0;
  head->biSizeImage = static_cast<uint32_t>(stride) * h;
  uint8_t* out = dib.data() + sizeof(BITMAPINFOHEADER);
  const uint8_t* in = grey.Bits();
  const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
  for (int y = 0; y < h; ++y)  // top-down rows
    for (int x = 0; x < w; ++x) {
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      const int sx = static_cast<int>(std::lround(w / 2.0 + c * dx + s * dy));
      const int sy = static_cast<int>(std::lround(h / 2.0 - s * dx + c * dy));
      if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
      const uint8_t v = in[static_cast<size_t>(h - 1 - sy) * greyStride + sx];
      uint8_t* p = out + static_cast<size_t>(h - 1 - y) * stride + 3 * x;
      const bool red = sy >= 40 && sy < 130;  // the first line
      p[0] = v, p[1] = v, p[2] = red ? 255 : v;  // blue, green, red
    }
  return dib;
}

// What a call gave back, written out so that two readings compare.
std::string Records(const _TYR_CandInf* list) {
  std::string s;
  char buf[96];
  for (const _TYR_CandInf* r = list; r != nullptr; r = r->next) {
    std::snprintf(buf, sizeof buf, "[%d,%d,%d,%d #%06x %d %x %x:", r->x, r->y, r->width, r->height, r->color,
                  r->fontSize, r->effects, r->flags);
    s += buf;
    for (int k = 0; k < TYR_CAND_MAX && r->cand[k].code != 0; ++k) {
      std::snprintf(buf, sizeof buf, " %04x", r->cand[k].code);
      s += buf;
    }
    s += "]";
  }
  return s;
}
std::string Regions(const _TYR_REGN* list) {
  std::string s;
  char buf[64];
  for (const _TYR_REGN* r = list; r != nullptr; r = r->next) {
    std::snprintf(buf, sizeof buf, "[%d %d,%d,%d,%d]", r->kind, r->rect->x, r->rect->y, r->rect->width,
                  r->rect->height);
    s += buf;
  }
  return s;
}
size_t Characters(const _TYR_CandInf* list) {
  size_t n = 0;
  for (const _TYR_CandInf* r = list; r != nullptr; r = r->next)
    if (r->cand[0].code != 0 && r->cand[0].code != 10 && r->cand[0].code != 13) ++n;
  return n;
}

struct Reading {
  int status = 0;
  std::string text;  // empty: no result
  size_t characters = 0;
};

template <class F, class... A>
F* Gate(const char* name) {
  return Lib().Fn<F>(name);
}

// The pages, Ocrgate's engines, the table the cell calls read, and what
// the last call gave back (read once nothing is failing: reading it
// allocates).
struct Ctx {
  std::vector<uint8_t> level, slanted;
  _TYR_RECT whole{0, 0, kWidth, kHeight}, line{60, 40, 600, 90}, kana{60, 220, 900, 90}, table{30, 375, 700, 220};
  TYR_TABLECTL* gateTable = nullptr;
  int status = 0;
  _TYR_CandInf* list = nullptr;  // a gate list, or the engine's own when `engineList`
  bool engineList = false;
  TYR::tagTYRRegn* regions = nullptr;  // Ocrgate hands out the flat records under this type

  void Page(std::vector<uint8_t>& dib) {
    if (Lib().Engine() == nullptr) Gate<int(int)>("TYRInitJCharRecog")(0);
    Gate<int(BITMAPINFOHEADER*, int, int)>("TYRSetOriginalImage")(reinterpret_cast<BITMAPINFOHEADER*>(dib.data()),
                                                                 300, 300);
  }
  TYR_Cell* Cell() {
    if (gateTable == nullptr)
      Gate<int(_TYR_RECT*, TYR_TABLECTL**)>("TYRColorTableStructureRecog")(&table, &gateTable);
    const TYR_TABLECTL* t = gateTable;
    if (t == nullptr || t->hLines == nullptr || t->hLines->count == 0 || t->hLines->line[0] == nullptr) return nullptr;
    const _TYR_lineTable* row = t->hLines->line[0];
    return row->count > 0 && row->seg[0] != nullptr ? row->seg[0]->cell : nullptr;
  }
  // What the call gave back, written out; the results are freed.
  Reading Take() {
    Reading r{status, list != nullptr ? Records(list) : Regions(reinterpret_cast<_TYR_REGN*>(regions)),
              Characters(list)};
    if (list != nullptr && engineList) TYRFreeCand(Lib().Engine(), list);
    if (list != nullptr && !engineList) Gate<int(_TYR_CandInf*)>("TYRFreeCandInf")(list);
    if (regions != nullptr) Gate<int(TYR::tagTYRRegn*)>("TYRFreeRegionInf")(regions);
    if (gateTable != nullptr) Gate<int(TYR_TABLECTL*)>("TYRFreeTableInf")(gateTable);
    status = 0, list = nullptr, engineList = false, regions = nullptr, gateTable = nullptr;
    return r;
  }
};

struct Call {
  const char* name;
  std::function<void(Ctx&)> run;     // sets the context's status and results
  std::function<void(Ctx&)> before;  // unarmed, before each call: the page and what the call reads
  // A failed step of the piece-by-piece recognition ends it and hands out
  // what the earlier steps read, with the step's status.
  bool listOnFailure = false;
};

std::vector<Call> Calls() {
  auto levelPage = [](Ctx& c) { c.Page(c.level); };
  auto withTable = [](Ctx& c) {
    c.Page(c.level);
    c.Cell();
  };
  return {
      {"TYRRecognition",
       [](Ctx& c) {
         _TYR_RECOGREQ request{};
         request.kind = TYR_REQ_PRINTED;
         request.area[0] = c.line.x, request.area[1] = c.line.y, request.area[2] = c.line.width;
         request.area[3] = c.line.height;
         c.status = Gate<int(_TYR_RECOGREQ*)>("TYRRecognition")(&request);
         c.list = request.result;
       },
       levelPage},
      {"TYRColorRecogLine",
       [](Ctx& c) { c.status = Gate<int(_TYR_CandInf**, _TYR_RECT*, uint32_t)>("TYRColorRecogLine")(&c.list, &c.line, 0u); },
       levelPage},
      {"TYRColorCellCharRecog",
       [](Ctx& c) {
         c.status = Gate<int(TYR_Cell*, uint32_t, _TYR_CandInf**)>("TYRColorCellCharRecog")(c.Cell(), 0u, &c.list);
       },
       withTable},
      {"TYRColorCellCharRecog(direction judged)",
       [](Ctx& c) {
         c.status = Gate<int(TYR_Cell*, uint32_t, _TYR_CandInf**)>("TYRColorCellCharRecog")(c.Cell(), 2u, &c.list);
       },
       withTable},
      {"TYRColorLayoutRecogEx",
       [](Ctx& c) {
         c.status = Gate<int(_TYR_RECT*, TYR::tagTYRRegn**, int)>("TYRColorLayoutRecogEx")(&c.whole, &c.regions, 0);
       },
       [](Ctx& c) { c.Page(c.slanted); }},
      {"TYRColorPartCharRecog",
       [](Ctx& c) {
         auto step = Gate<int(void*, _TYR_RECT*, uint32_t, int16_t*, _TYR_CandInf**)>("TYRColorPartCharRecog");
         int16_t state = 0;
         for (int steps = 0; c.status == 0 && state != -1 && steps < 100; ++steps)
           c.status = step(nullptr, &c.line, 0u, &state, &c.list);
       },
       levelPage, true},
      {"TYRRecogPartImage",  // the engine's own, on Ocrgate's engine
       [](Ctx& c) {
         c.engineList = true;
         c.status = TYRRecogPartImage(Lib().Engine(), &c.list, &c.line, 1, nullptr);
       },
       levelPage},
      {"TYRColorNameKanaRecog",
       [](Ctx& c) { c.status = Gate<int(_TYR_RECT*, int, _TYR_CandInf**)>("TYRColorNameKanaRecog")(&c.kana, 1, &c.list); },
       levelPage},
  };
}

// The allocations a sweep fails: every one, or in CI the first 32, then
// every 3rd (every 10th of a call of more than 400, the layout of a page)
// and the last.
std::vector<long> Sample(long count) {
  std::vector<long> at;
  const long stride = FullSweep() ? 1 : count <= 400 ? 3 : 10;
  for (long i = 1; i <= count; ++i)
    if (i <= 32 || i % stride == 0 || i == count) at.push_back(i);
  return at;
}

class RecognitionSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kGothic, R_OK) != 0) GTEST_SKIP() << "no IPA Gothic face";
    ASSERT_NE(Lib().handle(), nullptr);
    drawnpage::Page grey =
        drawnpage::Draw({u"東京大阪の天気", u"今日は晴れです。", u"トウキョウ タロウ", u"", u"東京", u"大阪"}, kWidth, kHeight);
    ASSERT_FALSE(grey.dib.empty());
    drawnpage::DrawTable(grey);
    c_.level = ColourPage(grey, 0);
    c_.slanted = ColourPage(grey, 1.5);
    ASSERT_EQ(Gate<int(int)>("TYRInitJCharRecog")(0), 0);
  }
  void TearDown() override {
    c_.Take();
    if (Lib().handle() != nullptr) Gate<int()>("TYRTerminateJCharRecog")();
  }

  // One call: cleanly, then with each allocation of the sample failing.
  void Sweep(const Call& call) {
    SCOPED_TRACE(call.name);
    // A call; `fresh` sets its page first (the call after a failed one
    // reads the page as the failed one left it, as a caller's next call
    // does).
    auto run = [&](long failAt, long* counted, bool* met, bool* inNew, int* lastError, bool fresh = true) {
      if (fresh) call.before(c_);
      TYRResetLastExNo(nullptr);
      failing::FailAllocationAt(failAt);
      call.run(c_);
      *counted = velko::AllocationsCounted();
      *met = velko::InjectedFailureMet();
      *inNew = failing::FailedInNew();
      failing::FailAllocationAt(0);
      *lastError = TYRGetLastExNo(nullptr);
      return c_.Take();
    };
    long allocations = 0;
    bool met = false, inNew = false;
    int lastError = 0;
    const Reading clean = run(0, &allocations, &met, &inNew, &lastError);
    ASSERT_EQ(clean.status, 0);
    ASSERT_FALSE(clean.text.empty()) << "the clean call read nothing";
    ASSERT_GT(allocations, 0);
    long failed = 0, answered = 0, absorbed = 0, throughNew = 0;
    for (long at : Sample(allocations)) {
      long counted = 0;
      const Reading r = run(at, &counted, &met, &inNew, &lastError);
      if (!met || r.status == 0) {  // nothing failed, or the failure cost nothing
        EXPECT_EQ(r.status, 0) << "allocation " << at;
        EXPECT_EQ(r.text, clean.text) << "allocation " << at << " of " << allocations
                                      << (met ? (inNew ? " (new)" : " (memory manager)") : "");
        if (met) ++failed, ++absorbed, throughNew += inNew;
        continue;
      }
      ++failed, ++answered, throughNew += inNew;
      EXPECT_EQ(r.status, 1) << "allocation " << at << (inNew ? " (new)" : " (memory manager)");
      EXPECT_EQ(lastError, 1) << "allocation " << at;
      if (!call.listOnFailure) EXPECT_TRUE(r.text.empty()) << "allocation " << at;
      if (!FullSweep() && answered % 5 != 1) continue;
      const Reading again = run(0, &counted, &met, &inNew, &lastError, false);
      EXPECT_EQ(again.status, 0) << "after allocation " << at;
      EXPECT_EQ(again.text, clean.text) << "after allocation " << at;
    }
    std::printf("%s: %ld allocations, %ld failed (%ld through operator new, %ld through the memory manager): "
                "%ld answered 1, %ld read as the clean call\n",
                call.name, allocations, failed, throughNew, failed - throughNew, answered, absorbed);
    EXPECT_GT(answered, 0);
  }

  Ctx c_;
};

TEST_F(RecognitionSweep, LinesAndAreas) {
  for (const Call& call : Calls())
    if (std::strstr(call.name, "Cell") == nullptr && std::strstr(call.name, "Layout") == nullptr) Sweep(call);
}

TEST_F(RecognitionSweep, Cells) {
  for (const Call& call : Calls())
    if (std::strstr(call.name, "Cell") != nullptr) Sweep(call);
}

TEST_F(RecognitionSweep, LayoutOfASlantedPage) {
  for (const Call& call : Calls())
    if (std::strstr(call.name, "Layout") != nullptr) Sweep(call);
}

}  // namespace
