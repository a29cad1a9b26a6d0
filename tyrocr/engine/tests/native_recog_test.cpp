// Page, area and step-by-step recognition of the native engine over a
// stand-in segmenter and layout: the size limits of regions, pictures
// searched for text, the progress call-back, the step-by-step calls'
// checks, engines without a dictionary, the class checks of native-only
// operations and the ownership of what the passes hand out.
#include <array>

#include "engine/native/EnginePartialCreators.h"
#include "jchar/Dictionary.h"
#include "jchar/TYRDic.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "engine/tests/native_fixture.h"
#include "engine/outside/tests/aby_standin.h"

using namespace nativetest;

namespace {
// Characters read from the x position of each component, so a result
// tells which regions were read: 'A' + x / 100.
void ReadByColumn(_TYRCandInf& r, const _OUTBOX& b, const TYR::tagTYR_IMAGE&) {
  r.cand[0].Set(static_cast<uint16_t>(u'A' + b.x0 / 100), 100);
}

// The first record that holds a character (the attribute step may put
// empty line records in front).
const TYR::tagITYRCandInf* FirstChar(const TYR::tagITYRCandInf* c) {
  while (c != nullptr && (c->IsCR() || c->GetCode(0) == 0)) c = c->next;
  return c;
}

int CountChars(const TYR::tagITYRCandInf* c) {
  int n = 0;
  for (; c != nullptr; c = c->next)
    if (!c->IsCR() && c->GetCode(0) != 0) ++n;
  return n;
}
}  // namespace

TEST_F(NativeTest, SmallestTextRegionIsReadAndTheOneBelowSkipped) {
  seg.read = ReadByColumn;
  // A 16-pixel-wide region (4 points at 300 dpi) at x 100 and a 15-pixel one
  // (3 points) at x 300, each with one mark.
  BlocksPage(600, 300, {{102, 50, 10, 10}, {302, 50, 10, 10}});
  StandInLayout* layout = UseLayout();
  layout->page = {{100, 40, 116, 80, 0}, {300, 40, 315, 80, 0}};
  TYR::tagITYRCandInf* chain = engine->Recognize(nullptr, false, nullptr, nullptr);
  EXPECT_EQ(Codes(chain), u"B");
  engine->FreeCandInf(chain);

  // The layout step deletes text whose larger side is 3 points or less
  // (15 pixels), white-on-black text of 24 points or less (103 pixels), and
  // makes the rest ordinary text.
  layout->calls = 0;
  layout->page = {{100, 40, 116, 56, 0}, {300, 40, 315, 55, 1}, {0, 100, 103, 203, 0x80}, {200, 100, 304, 204, 0x81}};
  TYR::tagTYRRegn* regions = nullptr;
  engine->RecogLayout(TYR::ITYRRect(), &regions);
  std::vector<std::array<int, 2>> kept;
  for (TYR::tagTYRRegn* r = regions; r != nullptr; r = r->next) kept.push_back({r->Width(), r->kind});
  EXPECT_EQ(kept, (std::vector<std::array<int, 2>>{{16, 0}, {104, 1}}));
  engine->FreeRegion(regions);
}

// A text region of one glyph's size (at most 6 mm) holding a glyph 34
// pixels high with specks of 6 pixels around it (the dots of a ※, the
// worn-off end of a 5) stays text; a region 8.5 mm across holding a shape
// with such specks (a fleck of a photograph) is still deleted.
TEST_F(NativeTest, AGlyphWithSpecksAroundItStaysText) {
  struct Case {
    const char* what;
    int glyph;  // the side of the glyph, a frame 4 pixels thick
    int region;
    bool kept;
  } cases[] = {
      {"a glyph and four specks", 34, 60, true},
      {"a shape of 80 pixels and four specks, 8.5 mm", 80, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int r = c.region, g = c.glyph, at = (r - g) / 2;  // (the glyph's offset in the region)
    std::vector<std::array<int, 4>> blocks = {{101, 41, 6, 6}, {93 + r, 41, 6, 6}, {101, 33 + r, 6, 6}, {93 + r, 33 + r, 6, 6}};
    for (const std::array<int, 4>& side : {std::array<int, 4>{100 + at, 40 + at, g, 4}, {100 + at, 36 + at + g, g, 4},
                                          {100 + at, 40 + at, 4, g}, {96 + at + g, 40 + at, 4, g}})
      blocks.push_back(side);
    BlocksPage(400, 300, blocks);
    StandInLayout* layout = UseLayout();
    layout->page = {{100, 40, 100 + r, 40 + r, 0}};
    TYR::tagTYRRegn* regions = nullptr;
    engine->RecogLayout(TYR::ITYRRect(), &regions);
    EXPECT_EQ(regions != nullptr, c.kept);
    engine->FreeRegion(regions);
  }
}

TEST_F(NativeTest, PicturesAreSearchedForTextOnlyWithTheFlagAndFromTwentySixPixels) {
  seg.read = ReadByColumn;
  BlocksPage(600, 200, {{105, 45, 8, 8}, {305, 45, 8, 8}});
  struct Case {
    int width;
    bool flag;
    int innerCalls;
  } cases[] = {{26, true, 1}, {25, true, 0}, {26, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    StandInLayout* layout = UseLayout();
    layout->page = {{100, 40, 100 + c.width, 66, 2}};
    layout->inner = {{100, 40, 100 + c.width, 66, 0}};
    if (c.flag)
      engine->EngineModeOn(2);
    else
      engine->EngineModeOff(2);
    TYR::tagITYRCandInf* chain = engine->Recognize(nullptr, false, nullptr, nullptr);
    EXPECT_EQ(layout->calls - 1, c.innerCalls);
    EXPECT_EQ(Codes(chain), c.innerCalls == 1 ? u"B" : u"");
    engine->FreeCandInf(chain);
  }
}

namespace {
int g_calls = 0;
int StopAtOnce(int, unsigned, void*) {
  ++g_calls;
  return 0;
}
int GoOn(int, unsigned, void*) {
  ++g_calls;
  return 1;
}
}  // namespace

TEST_F(NativeTest, ProgressCallBackAnsweringZeroStopsAfterOneStepAndKeepsItsCharacters) {
  // Three lines of three marks.
  std::vector<std::array<int, 4>> marks;
  for (int line = 0; line < 3; ++line)
    for (int i = 0; i < 3; ++i) marks.push_back({40 + 30 * i, 40 + 40 * line, 12, 12});
  BlocksPage(400, 200, marks);
  g_calls = 0;
  const TYR::ITYRRect area(20, 20, 200, 180);
  TYR::tagITYRCandInf* chain = engine->RecogPartImage(&area, true, StopAtOnce);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(seg.steps, 1);
  EXPECT_EQ(CountChars(chain), 3);  // the first line
  EXPECT_TRUE(engine->IsCancelled());
  ASSERT_NE(FirstChar(chain), nullptr);
  EXPECT_EQ(FirstChar(chain)->Left(), 40);  // page coordinates
  EXPECT_EQ(FirstChar(chain)->Top(), 40);
  engine->FreeCandInf(chain);

  chain = engine->RecogPartImage(&area, true, GoOn);
  EXPECT_EQ(CountChars(chain), 9);
  EXPECT_FALSE(engine->IsCancelled());
  engine->FreeCandInf(chain);

  // Page recognition stops after the region in which the call-back asked.
  StandInLayout* layout = UseLayout();
  layout->page = {{20, 20, 200, 180, 0}, {250, 20, 390, 180, 0}};
  BlocksPage(400, 200, {{40, 40, 12, 12}, {40, 80, 12, 12}, {300, 40, 12, 12}});
  g_calls = 0;
  seg.starts = 0;
  chain = engine->Recognize(nullptr, false, nullptr, StopAtOnce);
  EXPECT_EQ(seg.starts, 1);
  EXPECT_EQ(CountChars(chain), 1);
  engine->FreeCandInf(chain);
}

TEST_F(NativeTest, StepByStepRecognitionChecksItsCallsAndReadsInPageCoordinates) {
  BlocksPage(400, 200, {{40, 40, 12, 12}, {70, 40, 12, 12}, {40, 90, 12, 12}});
  struct Case {
    const char* name;
    std::function<void()> call;
    int code;
    const char16_t* text;
  };
  int minusOne = -1;
  int zero = 0;
  const TYR::ITYRRect outside(500, 500, 600, 600);
  const Case cases[] = {
      {"step before start", [&] { engine->PartCharRecog(&zero); }, 18, u"IEngineORG::PartCharRecog"},
      {"state -1", [&] { engine->PartCharRecog(&minusOne); }, 2, u"IEngineORG::PartCharRecog"},
      {"null state", [&] { engine->PartCharRecog(nullptr); }, 2, u"IEngineORG::PartCharRecog"},
      {"null area", [&] { engine->InitPartCharRecog(nullptr, true); }, 2, u"IEngineORG::InitPartCharRecog-0"},
      {"area off the page", [&] { engine->InitPartCharRecog(&outside, true); }, 2, u"IEngineORG::InitPartCharRecog-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string text;
    EXPECT_EQ(CodeOf(c.call, &text), c.code);
    EXPECT_EQ(text, c.text);
  }

  const TYR::ITYRRect area(20, 20, 200, 150);
  engine->InitPartCharRecog(&area, true);
  int state = 0, steps = 0;
  while (state != -1) {
    engine->PartCharRecog(&state);
    ++steps;
  }
  EXPECT_EQ(steps, 3);  // two lines, then the end
  std::u16string text;
  EXPECT_EQ(CodeOf([&] { engine->PartCharRecog(&state); }, &text), 2);  // -1 after the end
  TYR::tagITYRCandInf* chain = engine->TermPartCharRecog(true);
  EXPECT_EQ(CountChars(chain), 3);
  ASSERT_NE(FirstChar(chain), nullptr);
  EXPECT_EQ(FirstChar(chain)->Left(), 40);
  engine->FreeCandInf(chain);
  EXPECT_EQ(engine->TermPartCharRecog(true), nullptr);  // nothing left to end
}

TEST_F(NativeTest, OneLineAndOneCharacterInPageCoordinatesWithTheirColour) {
  SetPage(Page24(mem, 300, 100, [](int x, int y) {
    return (y >= 40 && y < 52 && ((x >= 40 && x < 52) || (x >= 70 && x < 82))) ? 0x0000C0u : 0xFFFFFFu;
  }));
  const TYR::ITYRRect area(30, 30, 100, 60);
  TYR::tagITYRCandInf* line = engine->RecogLine(&area, true);
  ASSERT_EQ(CountChars(line), 2);
  for (TYR::tagITYRCandInf* r = line; r != nullptr; r = r->next) EXPECT_EQ(r->clr & 0xFF, 0xC0);  // red
  EXPECT_EQ(line->next->Left(), 70);
  engine->FreeCandInf(line);
  TYR::tagITYRCandInf* one = engine->RecogOne(&area);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->next, nullptr);
  EXPECT_EQ(one->Left(), 40);
  engine->FreeCandInf(one);
  // An area without ink is read as nothing.
  const TYR::ITYRRect empty(150, 10, 250, 90);
  EXPECT_EQ(engine->RecogLine(&empty, true), nullptr);
}

TEST_F(NativeTest, RegionThatFailsCostsOnlyThatRegion) {
  seg.read = ReadByColumn;
  BlocksPage(600, 100, {{110, 40, 12, 12}, {310, 40, 12, 12}, {510, 40, 12, 12}});
  StandInLayout* layout = UseLayout();
  layout->page = {{100, 30, 140, 70, 0}, {300, 30, 340, 70, 0}, {500, 30, 540, 70, 0}};
  // The second region's start fails.
  struct Failing : StandInSegmenter {
    void InitPartCharRecog(const TYR::tagTYR_IMAGE* im, const TYR::ITYRRect* a, bool h, _OUTBOX* b) override {
      if (a->Left() >= 290 && a->Left() < 400) throw TYRException(600, u"failing region");
      StandInSegmenter::InitPartCharRecog(im, a, h, b);
    }
  } failing;
  failing.read = ReadByColumn;
  engine->SetPartSegmenter(&failing);
  TYR::tagITYRCandInf* chain = engine->Recognize(nullptr, false, nullptr, nullptr);
  std::u16string codes;
  for (TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next)
    if (!r->IsCR() && r->GetCode(0) != 0) codes += r->GetCode(0);
  EXPECT_EQ(codes, u"BF");
  engine->FreeCandInf(chain);

  // The same road delivering lines.
  layout->calls = 0;
  ITYRCandLine* lines = engine->RecogWithLayout(nullptr, false, nullptr, nullptr);
  int count = 0;
  for (auto* l = dynamic_cast<TYRCandLine*>(lines); l != nullptr; l = l->GetNextLine()) ++count;
  EXPECT_EQ(count, 2);
  for (auto* l = dynamic_cast<TYRCandLine*>(lines); l != nullptr;) {
    TYRCandLine* next = l->GetNextLine();
    delete l;
    l = next;
  }
}

TEST(NativeEngine, DictionaryLessEnginesRefuseWithTheMessage) {
  OnNewThread([] {
    TYR::TYREngineCreator creator;
    std::u16string text;
    EXPECT_EQ(CodeOf([&] { creator.GetEngine(0x100, TYR_ENGINE_VERSION); }, &text), 2);  // low byte 0
    EXPECT_EQ(text, u"pDictTop");
    EXPECT_EQ(CodeOf([&] { creator.GetEngine(0x105, TYR_ENGINE_VERSION); }, &text), 2);  // low byte 5
    EXPECT_EQ(text, u"pDictTop");

    // Language 0: image, layout and tables only.
    TYR::TYREngine* e = creator.GetEngine(0, TYR_ENGINE_VERSION);
    ASSERT_NE(e, nullptr);
    auto* native = dynamic_cast<IEngineORG*>(e);
    Dib d(TYRCreateDIBArea(native->GetMemory(), 100, 100, 24));
    e->SetBmp(d.p, nullptr);
    const TYR::ITYRRect area(0, 0, 50, 50);
    const std::function<void()> calls[] = {
        [&] { e->RecogPartImage(&area, true, nullptr); }, [&] { e->RecogLine(&area, true); },
        [&] { e->InitPartCharRecog(&area, true); },       [&] { e->SetClass(1); },
        [&] { e->RotateAuto(false); },                    [&] { e->SkewAuto(false); },
        [&] { native->LoadDic(0); },                      [&] { native->LoadDic(5); }};
    for (const auto& call : calls) {
      EXPECT_EQ(CodeOf(call, &text), 2);
      EXPECT_EQ(text, u"pDictTop");
    }
    EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(e), 0);

    // A caller's dictionary image is the engine's own, not a shared one.
    const std::vector<uint8_t> dic = SmallDictionary();
    std::vector<uint8_t> image(dic);
    e = creator.GetEngine(2, image.data(), 0, nullptr, TYR_ENGINE_VERSION);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(dynamic_cast<IEngineORG*>(e)->GetDictionary(), image.data());
    EXPECT_FALSE(IEngineORG::m_dics[1].IsLoaded());
    EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(e), 0);
  });
}

TEST(NativeEngine, NativeOnlyOperationsCheckTheEngineClassOfTheHandle) {
  abytest::StandinScope outsideEngine;  // the outside engine's module in place
  OnNewThread([] {
    TYR::TYREngineCreator creator;
    TYR::TYREngine* native = creator.GetEngine(1, TYR_ENGINE_VERSION);
    TYR::TYREngine* latin = creator.GetEngine(5, TYR_ENGINE_VERSION);
    EXPECT_EQ(TYRNativeEngine(native, u"TYRSetEngMode"), dynamic_cast<IEngineORG*>(native));
    std::u16string text;
    EXPECT_EQ(CodeOf([&] { TYRNativeEngine(latin, u"TYRSetEngMode"); }, &text), TYR_ERR_UNSUPPORTED);
    EXPECT_EQ(text, u"TYRSetEngMode");
    EXPECT_NE(TYRTableEngineOf(latin, u"TYRSetTablePtr"), nullptr);  // the Latin engine has a table part
    EXPECT_EQ(CodeOf([&] { TYRNativeEngine(nullptr, u"TYRSetEngMode"); }), 2);
    EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(latin), 0);

    // An older caller's facade reaches the engine behind it.
    TYR::TYREngine* old = creator.GetEngine(1, TYR_ENGINE_VERSION_10000106);
    EXPECT_NE(TYRNativeEngine(old, u"TYRSetEngMode"), nullptr);
    EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(old), 0);
    EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(native), 0);

    TYR::TYREngine* aby = creator.GetEngine(0x10001, TYR_ENGINE_VERSION);
    EXPECT_EQ(CodeOf([&] { TYRTableEngineOf(aby, u"TYRSetTablePtr"); }), TYR_ERR_UNSUPPORTED);
    EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(aby), 0);

    // The partial creators' engines.
    IEngineCreatorPartialNoRcg tableOnly;
    TYR::TYREngine* noRcg = tableOnly.GetEngine(1, TYR_ENGINE_VERSION);
    EXPECT_NE(dynamic_cast<IEnginePartialNoRcg*>(noRcg), nullptr);
    EXPECT_EQ(CodeOf([&] { TYRNativeEngine(noRcg, u"TYRSetEngMode"); }), TYR_ERR_UNSUPPORTED);
    EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(noRcg), 0);
    IEngineCreatorPartial partial;
    TYR::TYREngine* p = partial.GetEngine(1, TYR_ENGINE_VERSION);
    EXPECT_NE(dynamic_cast<IEnginePartial*>(p), nullptr);
    EXPECT_NE(TYRNativeEngine(p, u"TYRSetEngMode"), nullptr);
    EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(p), 0);
  });
}

TEST(NativeEngine, LanguageIdChoosesSegmenterLatinEngineAndSecondDictionary) {
  OnNewThread([] {
    TYR::TYREngineCreator creator;
    // Every Japanese engine has a Latin engine: with a second byte for its
    // English runs, without for its lines that read as Latin.
    struct Case {
      int lang;
      bool tess, latin, japanese, second;
    } cases[] = {{0x101, true, true, true, true}, {0x201, true, true, true, true}, {1, false, true, true, true},
                 {0x102, false, false, false, false}, {2, false, false, false, false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.lang);
      TYR::TYREngine* e = creator.GetEngine(c.lang, TYR_ENGINE_VERSION);
      auto* native = dynamic_cast<IEngineORG*>(e);
      ASSERT_NE(native, nullptr);
      auto* seg = static_cast<TYRJCharSeg*>(native->GetCharSeg());
      EXPECT_EQ(dynamic_cast<TYRJCharSegTess*>(seg) != nullptr, c.tess);
      EXPECT_EQ(dynamic_cast<TYRJCharSegJP*>(seg) != nullptr, c.japanese);
      EXPECT_NE(dynamic_cast<TYRJCharSeg2*>(seg), nullptr);
      EXPECT_EQ(dynamic_cast<IEngineTess*>(native->GetLatinEngine()) != nullptr, c.latin);
      // The default process mode asks for the second dictionary: Japanese only.
      EXPECT_EQ(native->GetDicCore()->GetZulDic() != nullptr, c.second);
      if (!c.japanese) {
        EXPECT_EQ(native->HandRecogOne(nullptr), nullptr);  // hand-written: Japanese only
      }
      EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(e), 0);
    }
    EXPECT_FALSE(IEngineORG::CheckUnloadedDictionaries());  // the last user freed them
  });
}

TEST_F(NativeTest, CornerParametersAndUserDictionariesWithoutRecords) {
  ProbeEngine* probe = engine;
  int32_t params[3] = {1, 5, 200};
  engine->SetTrapezoidParam(params);
  EXPECT_EQ(probe->Trape(), (std::array<int, 2>{5, 200}));
  params[0] = 0;
  params[1] = 9;
  engine->SetTrapezoidParam(params);  // disabled: nothing changes
  EXPECT_EQ(probe->Trape(), (std::array<int, 2>{5, 200}));
  params[0] = 1;
  params[1] = -1;
  engine->SetTrapezoidParam(params);
  EXPECT_EQ(probe->Trape(), (std::array<int, 2>{-1, -1}));
  params[1] = 3;
  params[2] = 256;
  std::u16string text;
  EXPECT_EQ(CodeOf([&] { engine->SetTrapezoidParam(params); }, &text), 2);
  EXPECT_EQ(text, u"IEngineORG::SetTrapezoidParam brightness must be smaller than 256");
  EXPECT_EQ(CodeOf([&] { engine->SetTrapezoidParam(nullptr); }), 2);

  BlocksPage(100, 100, {{10, 10, 20, 20}});
  const TYR::ITYRRect r(0, 0, 50, 50);
  // No pattern file opened: nothing to edit or walk. Language processing
  // off: no post-processor, so no word dictionary at all.
  EXPECT_EQ(CodeOf([&] { engine->AddUserPtn(&r, u'A'); }), 512);
  EXPECT_EQ(CodeOf([&] { engine->DelUserPtn(0); }), 527);
  EXPECT_EQ(engine->CreateUserPtnIt(true), nullptr);
  EXPECT_FALSE(engine->SetWordDic(u"user.wdc"));
  EXPECT_EQ(CodeOf([&] { engine->AddWordDic(u"ab", 2, 1); }), 527);
  EXPECT_EQ(CodeOf([&] { engine->DelWordDic(u"ab", 2, 1); }), 512);
  EXPECT_EQ(engine->CreateWordDicIt(false), nullptr);
  // A pattern file that is not there opens empty (and stays unwritten while
  // nothing changes); the same name again changes nothing.
  EXPECT_TRUE(engine->SetUserPtn(u"user.ptn"));
  EXPECT_FALSE(engine->SetUserPtn(u"user.ptn"));
  TYR::TYRConstIterator* walk = engine->CreateUserPtnIt(true);
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(walk->Next(), nullptr);
  delete walk;
  EXPECT_EQ(CodeOf([&] { engine->DelUserPtn(0); }), 2);  // no pattern 0
}

TEST(NativeEngine, RealLayoutTableSkewAndSegmenterRunOnAPage) {
  // The engine's own parts end to end on a page of text-like marks and a
  // ruled table: every pass runs and hands out what the caller frees.
  OnNewThread([] {
    TYR::TYREngine* e = TYR::TYREngineCreator().GetEngine(1, TYR_ENGINE_VERSION);
    auto* native = dynamic_cast<IEngineORG*>(e);
    BITMAPINFOHEADER* d = Page24(native->GetMemory(), 800, 600, [](int x, int y) -> unsigned {
      const bool mark = y >= 60 && y < 220 && (y - 60) % 40 < 24 && x >= 60 && x < 700 && (x - 60) % 32 < 22 &&
                        ((x + y) % 7 != 0);
      const bool rule = y >= 300 && y <= 540 && x >= 100 && x <= 600 && ((y - 300) % 60 < 3 || (x - 100) % 100 < 3);
      return mark || rule ? 0u : 0xFFFFFFu;
    });
    e->SetBmp(d, nullptr);
    TYR::tagTYRRegn* regions = nullptr;
    e->RecogLayout(TYR::ITYRRect(), &regions);
    EXPECT_NE(regions, nullptr);
    e->FreeRegion(regions);
    tagTYRRotateDirection dir = TYR_ROTATE_NONE;
    e->FreeCandInf(e->Recognize(nullptr, false, &dir, nullptr));
    ITYRCandLine* lines = native->RecogWithLayout(nullptr, false, &dir, nullptr);
    for (auto* l = dynamic_cast<TYRCandLine*>(lines); l != nullptr;) {
      TYRCandLine* next = l->GetNextLine();
      delete l;
      l = next;
    }
    const TYR::ITYRRect text(50, 50, 710, 230);
    e->FreeCandInf(e->RecogPartImage(&text, true, nullptr));
    e->InitPartCharRecog(&text, true);
    for (int state = 0; state != -1;) e->PartCharRecog(&state);
    e->FreeCandInf(e->TermPartCharRecog(true));
    const TYR::ITYRRect table(90, 290, 610, 550);
    TYR_TABLECTL* t = e->RecogTblStructure(&table);
    EXPECT_NE(t, nullptr);
    e->FreeTblInf(t);
    // Marks that read alike every way round: no clear orientation, the soft
    // result.
    EXPECT_EQ(CodeOf([&] { e->RotateAuto(false); }), 256);
    EXPECT_EQ(e->SkewAuto(false), 0.0);  // level text: no skew worth turning
    EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(e), 0);
    TYR2MemFree(d);
  });
}
