/*
 * Checks what a caller gets when it asks for an engine by interface version, and how calls travel
 * through it. An older version yields a facade that is typed as TYREngine but has to be cast to
 * its facade class before use, and that holds the current engine in m_pEngine. Calls made on a
 * facade are followed to the engine inside, whose results and exceptions must come back unchanged,
 * apart from IsEnable. Handles from a creator or factory go back through ReleaseEngine, while
 * facades made with TYRWrapEngine are deleted separately from their engine.
 */
#include <functional>
#include <string>

#include "engine/TYREngineFacades.h"
#include "engine/tests/engine_fixture.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/geometry/ITYRRect.h"
#include "engine/outside/tests/aby_standin.h"

using namespace enginetest;
using TYR::TYREngineCreator;

namespace {
// A native engine that records what reaches two of its operations.
class RecordingEngine : public IEngineORG {
 public:
  explicit RecordingEngine(const tagTYRProcMode* mode) : IEngineORG(TYR_LANG_JAPANESE, mode, nullptr, nullptr) {}
  TYR::tagITYRCandInf* RecogLine(const TYR::ITYRRect* rect, bool vertical) override {
    // Copied by value, so the test can compare it after the call even if the rectangle passed in
    // was a temporary. InitPartCharRecog writes the same field, so it shows the latest of the two
    // calls.
    seen = *rect;
    seenVertical = vertical;
    ++calls;
    return nullptr;
  }
  void InitPartCharRecog(const TYR::ITYRRect* rect, bool) override {
    seen = *rect;
    ++partCalls;
  }
  TYR::ITYRRect seen;
  bool seenVertical = false;
  int calls = 0;
  int partCalls = 0;
};
}  // namespace

TEST(EngineFacades, OlderVersionsGetAFacadeThatReleasesOnce) {
  OnNewThread([] {
    TYREngineCreator creator;
    for (int version : {TYR_ENGINE_VERSION_10000000, TYR_ENGINE_VERSION_10000105, TYR_ENGINE_VERSION_10000106}) {
      TYR::TYREngine* h = creator.GetEngine(TYR_LANG_KOREAN, version);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(TYRHandleVersion(h), version);
      // dynamic_cast would need the object to really be a TYREngine, and here it is a facade, so
      // the version is checked first and the pointer reinterpreted.
      auto* facade = reinterpret_cast<TYREngineFacadeBase*>(h);
      EXPECT_EQ(facade->m_nLanguage, TYR_LANG_KOREAN);
      EXPECT_EQ(facade->m_nVersion, version);
      EXPECT_EQ(TYRHandleVersion(facade->m_pEngine), TYR_ENGINE_VERSION);
      EXPECT_NE(dynamic_cast<IEngineORG*>(facade->m_pEngine), nullptr);
      // Facade and inner engine count as one engine, and the single release below must bring the
      // count back to 0.
      EXPECT_EQ(TYRThreadBlock::m_nEngines, 1);
      EXPECT_EQ(TYREngineCreator::ReleaseEngine(h), 0);
      EXPECT_EQ(TYRThreadBlock::m_nEngines, 0);
    }
    // Version 0 is the oldest layout; the factory asks for it.
    TYR::TYREngine* oldest = TYR::TYREngineFactory::GetEngine(TYR_LANG_JAPANESE);
    // The factory call names no version, yet the handle reports 10000000 rather than 0.
    EXPECT_EQ(TYRHandleVersion(oldest), TYR_ENGINE_VERSION_10000000);
    EXPECT_EQ(TYR::TYREngineFactory::ReleaseEngine(oldest), 0);

    // The current version and unknown ones get the engine itself.
    for (int version : {TYR_ENGINE_VERSION, 0x10000200}) {
      TYR::TYREngine* h = creator.GetEngine(TYR_LANG_JAPANESE, version);
      ASSERT_NE(dynamic_cast<IEngineORG*>(h), nullptr);
      // Both report the current version, so a caller that asked for 0x10000200 does not see its
      // own number back.
      EXPECT_EQ(h->GetInterfaceVersion(), TYR_ENGINE_VERSION);
      EXPECT_EQ(TYRHandleVersion(h), TYR_ENGINE_VERSION);
      EXPECT_EQ(TYREngineCreator::ReleaseEngine(h), 0);
    }
    EXPECT_EQ(TYRThreadBlock::m_nEngines, 0);
  });
}

TEST_F(EngineTest, FacadeSlotsForwardToTheEngine) {
  tagTYRProcMode mode = TYREngineCreator::c_DefaultMode;
  // Allocated from the fixture engine's memory, so it has to be deleted before TearDown releases
  // that engine.
  auto* inner = new (mem) RecordingEngine(&mode);
  inner->Initialize();

  auto* v106 = reinterpret_cast<TYREngine10000106*>(TYRWrapEngine(inner, TYR_ENGINE_VERSION_10000106));
  const _TYR_RECT flat{10, 20, 30, 40};
  EXPECT_EQ(v106->RecogLine(&flat, true), nullptr);
  EXPECT_EQ(inner->calls, 1);
  // The flat rectangle holds left, top, width and height, while ITYRRect takes corners: 10 + 30 =
  // 40 and 20 + 40 = 60.
  EXPECT_TRUE(inner->seen == TYR::ITYRRect(10, 20, 40, 60));
  EXPECT_TRUE(inner->seenVertical);
  v106->SetLayoutMode(TYR_LAYOUT_VERT);
  EXPECT_EQ(inner->GetLayoutMode(), TYR_LAYOUT_VERT);
  // The engine's answers come back through the facade too.
  std::u16string text;
  // No page has been set and RecordingEngine does not override Recognize, so the inner engine
  // throws and its code and text pass through the facade.
  EXPECT_EQ(CodeOf([&] { v106->Recognize(nullptr, false, nullptr, nullptr); }, &text), 18);
  EXPECT_EQ(text, u"image is not Seted(IEngineORG::Recognize)");

  // Without Recognize the slot after RecogPartImage is InitPartCharRecog.
  auto* v100 = reinterpret_cast<TYREngine10000000*>(TYRWrapEngine(inner, TYR_ENGINE_VERSION_10000000));
  const TYR::ITYRRect area(1, 2, 3, 4);
  v100->InitPartCharRecog(&area, false);
  EXPECT_EQ(inner->partCalls, 1);
  // The field still held (10, 20, 40, 60) from RecogLine, so a match proves that this call wrote
  // it.
  EXPECT_TRUE(inner->seen == area);

  delete v106;  // a facade goes alone
  delete v100;
  // The engine still answers after both facades are gone, and keeps the mode set through the first
  // one.
  EXPECT_EQ(inner->GetLayoutMode(), TYR_LAYOUT_VERT);
  delete inner;
}

TEST(EngineFacades, FacadeIsEnabledWhateverTheEngineSays) {
  abytest::StandinScope outsideEngine;  // the outside engine's module in place
  OnNewThread([] {
    TYREngineCreator creator;
    TYR::TYREngine* aby = creator.GetEngine(static_cast<tagTYRLanguageID>(0x10001), TYR_ENGINE_VERSION);
    ASSERT_NE(aby, nullptr);
    EXPECT_FALSE(aby->IsEnable());
    TYR::TYREngine* h = creator.GetEngine(static_cast<tagTYRLanguageID>(0x10001), TYR_ENGINE_VERSION_10000106);
    ASSERT_NE(h, nullptr);
    // The facade answers true by itself instead of forwarding: the engine inside still says false
    // on the next line.
    EXPECT_TRUE(reinterpret_cast<TYREngine10000106*>(h)->IsEnable());
    EXPECT_FALSE(reinterpret_cast<TYREngineFacadeBase*>(h)->m_pEngine->IsEnable());
    TYREngineCreator::ReleaseEngine(h);
    TYREngineCreator::ReleaseEngine(aby);
  });
}

TEST(EngineFacades, LatinEngineRefusesNativeOperationsByName) {
  OnNewThread([] {
    TYREngineCreator creator;
    TYR::TYREngine* tess = creator.GetEngine(static_cast<tagTYRLanguageID>(5), TYR_ENGINE_VERSION);
    ASSERT_NE(dynamic_cast<IEngineTess*>(tess), nullptr);
    struct Case {
      const char16_t* name;
      std::function<void()> call;
    };
    const Case cases[] = {
        {u"TYREngine::SetUserPtn", [&] { tess->SetUserPtn(u"user.ptn"); }},
        {u"TYREngine::HandInit", [&] { tess->HandInit(); }},
        {u"TYREngine::CreateWordDicIt", [&] { tess->CreateWordDicIt(true); }},
        {u"IEngineBase::NameKanaRecog",
         [&] { dynamic_cast<IEngineBase*>(tess)->NameKanaRecog(nullptr, TYR_KANA_KATAKANA); }},
        {u"TYREngine::TranslateToLine() is not supported",
         [&] { dynamic_cast<IEngineBase*>(tess)->TranslateToLine(nullptr, nullptr, 0); }},
    };
    for (const Case& k : cases) {
      // Declared inside the loop so that a message from the previous case cannot satisfy this one.
      // If nothing is thrown, CodeOf gives -1 and the text stays empty.
      std::u16string text;
      EXPECT_EQ(CodeOf(k.call, &text), TYR_ERR_UNSUPPORTED);
      EXPECT_EQ(text, k.name);
    }
    // The same through the facade of an older caller.
    TYR::TYREngine* h = creator.GetEngine(static_cast<tagTYRLanguageID>(5), TYR_ENGINE_VERSION_10000106);
    std::u16string text;
    EXPECT_EQ(CodeOf([&] { reinterpret_cast<TYREngine10000106*>(h)->SetUserPtn(u"user.ptn"); }, &text),
              TYR_ERR_UNSUPPORTED);
    EXPECT_EQ(text, u"TYREngine::SetUserPtn");
    // This handle came from a second GetEngine call, so it and tess each need their own release.
    TYREngineCreator::ReleaseEngine(h);
    TYREngineCreator::ReleaseEngine(tess);
  });
}
