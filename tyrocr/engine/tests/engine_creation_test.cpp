/*
 * Creates and releases engines through TYREngineCreator and checks what this does to the state of
 * the thread and of the process. The engine count, context, memory and logger of a thread are held
 * in TYRThreadBlock, so tests that look at them work on new threads and start from a clean count.
 * The process mode is shared by the whole process: tests set it before they create an engine, and
 * DefaultModeAfter puts the default back. CodeOf turns a thrown error into its number and gives -1
 * when nothing was thrown. The last test looks at what process start-up has set up.
 */
#include <cstring>
#include <latch>
#include <string>
#include <vector>

#include "engine/tests/engine_fixture.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/VelkoInit.h"
#include "velko/tools/tools.h"
#include "velko/imagelib/TYRImageFile.h"
#include "platform/codepage.h"
#include "velko/param/TYRParam.h"
#include "engine/outside/tests/aby_standin.h"

using namespace enginetest;
using TYR::TYREngineCreator;

namespace {
// Restores the default process mode at the end of a test.
struct DefaultModeAfter {
  // Working in a destructor, it also runs when an ASSERT ends the test early, so a changed mode
  // does not leak into later tests.
  ~DefaultModeAfter() { TYREngineCreator::SetProcessMode(TYREngineCreator::c_DefaultMode); }
};

// Starts from the default mode, so fields not named here keep valid values.
tagTYRProcMode ModeWith(int sizeClass, int postMode = 2, int option = 0) {
  tagTYRProcMode m = TYREngineCreator::c_DefaultMode;
  m.sizeClass = sizeClass;
  m.postMode = postMode;
  m.option = option;
  return m;
}
}  // namespace

TEST(EngineCreation, ThirdEngineOnAThreadIsRefusedUntilOneIsReleased) {
  OnNewThread([] {
    TYREngineCreator creator;
    TYR::TYREngine* a = creator.GetEngine(TYR_LANG_JAPANESE, TYR_ENGINE_VERSION);
    // An engine without a language counts towards the limit of two like the others.
    TYR::TYREngine* b = creator.GetEngine(TYR_LANG_NONE, TYR_ENGINE_VERSION);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ITYRConst* context = TYRThreadBlock::m_pConst;
    ASSERT_NE(context, nullptr);
    // The thread has a context of its own and does not use the one of the process.
    EXPECT_NE(context, TYRGetProcessConst());

    // The refusal is a null result with a message, not an exception, and it leaves the count at 2.
    EXPECT_EQ(creator.GetEngine(TYR_LANG_JAPANESE, TYR_ENGINE_VERSION), nullptr);
    EXPECT_STREQ(TYREngineCreator::GetErrorMessage(), "Thread has already engine");
    EXPECT_EQ(TYRThreadBlock::m_nEngines, 2);

    EXPECT_EQ(TYREngineCreator::ReleaseEngine(a), 0);
    EXPECT_EQ(TYRThreadBlock::m_nEngines, 1);
    TYR::TYREngine* c = creator.GetEngine(TYR_LANG_JAPANESE, TYR_ENGINE_VERSION);
    ASSERT_NE(c, nullptr);
    // A successful creation clears the message of the earlier refusal.
    EXPECT_STREQ(TYREngineCreator::GetErrorMessage(), "");
    EXPECT_EQ(TYRThreadBlock::m_pConst, context);  // the context stays while engines live

    EXPECT_EQ(TYREngineCreator::ReleaseEngine(b), 0);
    EXPECT_EQ(TYREngineCreator::ReleaseEngine(c), 0);
    EXPECT_EQ(TYRThreadBlock::m_nEngines, 0);
    EXPECT_EQ(TYRThreadBlock::m_pConst, nullptr);  // torn down after the last one
    EXPECT_EQ(TYRThreadBlock::m_pLogger, nullptr);
    // Releasing null is accepted and must not take the count below 0.
    EXPECT_EQ(TYREngineCreator::ReleaseEngine(nullptr), 0);
    EXPECT_EQ(TYRThreadBlock::m_nEngines, 0);
  });
}

TEST(EngineCreation, TwoThreadsHoldTheirOwnEnginesAndContexts) {
  // The threads just record what they see, and the checks follow after both have ended. The flag
  // third starts as true, so a thread that never reached its attempt would fail the test.
  struct Seen {
    ITYRConst* context = nullptr;
    IMem* threadMem = nullptr;
    IMem* engineMem[2] = {};
    int count = 0;
    bool third = true;
  } seen[2];
  // The first latch holds both threads until four engines exist at once, so a count shared between
  // threads would show up as more than 2. The second keeps the engines alive until both threads
  // have tried for a third; an early release could otherwise let the other one succeed.
  std::latch bothHold(2), checked(2);
  auto work = [&](Seen& s) {
    TYREngineCreator creator;
    TYR::TYREngine* e[2] = {creator.GetEngine(TYR_LANG_JAPANESE, TYR_ENGINE_VERSION),
                            creator.GetEngine(TYR_LANG_JAPANESE, TYR_ENGINE_VERSION)};
    s.context = TYRThreadBlock::m_pConst;
    s.threadMem = TYRThreadBlock::m_pMem;
    for (int i = 0; i < 2; ++i)
      if (e[i] != nullptr) s.engineMem[i] = dynamic_cast<IEngineImp*>(e[i])->GetMemory();
    bothHold.arrive_and_wait();
    s.count = TYRThreadBlock::m_nEngines;
    s.third = creator.GetEngine(TYR_LANG_JAPANESE, TYR_ENGINE_VERSION) != nullptr;
    checked.arrive_and_wait();
    for (TYR::TYREngine* x : e) TYREngineCreator::ReleaseEngine(x);
  };
  std::thread t1(work, std::ref(seen[0])), t2(work, std::ref(seen[1]));
  t1.join();
  t2.join();
  for (const Seen& s : seen) {
    ASSERT_NE(s.context, nullptr);
    EXPECT_EQ(s.count, 2);
    EXPECT_FALSE(s.third);
    // Both engines of a thread work on the memory object of that thread.
    EXPECT_EQ(s.engineMem[0], s.threadMem);
    EXPECT_EQ(s.engineMem[1], s.threadMem);
  }
  // The pointers were taken while both threads held their engines, so equal addresses could not
  // come from memory being used again.
  EXPECT_NE(seen[0].context, seen[1].context);
  EXPECT_NE(seen[0].threadMem, seen[1].threadMem);
}

TEST(EngineCreation, LanguageIdsChooseTheClassAndOutOfRangeIdsGiveCode2) {
  abytest::StandinScope outsideEngine;  // the outside engine's module in place
  OnNewThread([] {
    TYREngineCreator creator;
    struct Case {
      int lang;
      const char* kind;  // "ORG", "Tess", "Aby", "" for code 2 "lid", "-" for code 2 "pDictTop"
    };
    // The cases sit on the edges of the ranges. 1281 is the last native id and 1282 is refused.
    // From 0x10000 on the outside engine is chosen, and the rest is checked as a language id of
    // its own: 0x10502 is 0x10000 + 1282 and is refused too. 256 is within the range but has no
    // dictionary.
    const Case cases[] = {{0, "ORG"},      {1, "ORG"},         {4, "ORG"},         {5, "Tess"},
                          {255, "Tess"},   {256, "-"},         {1281, "ORG"},      {0x10001, "Aby"},
                          {0x10005, "Aby"}, {-1, ""},          {1282, ""},         {0xFFFF, ""},
                          {0x10502, ""},   {0x10000 - 1, ""}};
    for (const Case& k : cases) {
      std::u16string text;
      TYR::TYREngine* e = nullptr;
      const int code = CodeOf([&] { e = creator.GetEngine(static_cast<tagTYRLanguageID>(k.lang), TYR_ENGINE_VERSION); },
                              &text);
      if (*k.kind == 0 || *k.kind == '-') {
        // Outside the ids, or a native id without a language dictionary.
        EXPECT_EQ(code, 2) << k.lang;
        EXPECT_EQ(text, *k.kind == 0 ? u"lid" : u"pDictTop") << k.lang;
        // A failed creation must not leave a count or a context behind, or the thread would have
        // fewer engines left to create.
        EXPECT_EQ(TYRThreadBlock::m_nEngines, 0) << k.lang;
        EXPECT_EQ(TYRThreadBlock::m_pConst, nullptr) << k.lang;  // no engine left: torn down
        continue;
      }
      ASSERT_EQ(code, -1) << k.lang;
      const std::string kind = k.kind;
      EXPECT_EQ(dynamic_cast<IEngineORG*>(e) != nullptr, kind == "ORG") << k.lang;
      EXPECT_EQ(dynamic_cast<IEngineTess*>(e) != nullptr, kind == "Tess") << k.lang;
      EXPECT_EQ(dynamic_cast<IEngineAby*>(e) != nullptr, kind == "Aby") << k.lang;
      // The engine reports the id without the offset, so 0x10005 gives 5.
      EXPECT_EQ(e->GetLanguage(), k.lang >= 0x10000 ? k.lang - 0x10000 : k.lang);
      EXPECT_EQ(TYREngineCreator::ReleaseEngine(e), 0);
    }
  });
}

TEST(EngineCreation, ProcessModeMapsSizeClassesAndRefusesBadValues) {
  DefaultModeAfter restore;
  struct Case {
    int in;
    int stored;  // -1: refused
  };
  // Below 9 and at 70 and 71, neighbouring classes are folded into one: 2 becomes 1, 4 becomes 3,
  // and 71 becomes 70. Class 0 stands for 3. From 9 to 13 the tested values are kept, and the gaps
  // around 70 and 100 are refused.
  const Case cases[] = {{0, 3},   {1, 1},     {2, 1},    {3, 3},     {4, 3},    {5, 5},   {6, 5},
                        {7, 7},   {8, 7},     {9, 9},    {10, 10},   {13, 13},  {70, 70}, {71, 70},
                        {100, 100}, {14, -1}, {69, -1},  {72, -1},   {99, -1},  {101, -1}, {-1, -1}};
  // No case stores 12, so finding 12 after a refused call proves that the mode was left alone. It
  // is set again after each accepted case for the same reason.
  TYREngineCreator::SetProcessMode(ModeWith(12));
  for (const Case& k : cases) {
    tagTYRProcMode m = ModeWith(k.in);
    m.size = 0;  // the caller's size field is not looked at
    m.reserved[1] = 77;
    const int code = CodeOf([&] { TYREngineCreator::SetProcessMode(m); });
    tagTYRProcMode got{};
    TYREngineCreator::GetProcessMode(got);
    if (k.stored < 0) {
      EXPECT_EQ(code, 2) << k.in;
      EXPECT_EQ(got.sizeClass, 12) << k.in;  // unchanged
      continue;
    }
    EXPECT_EQ(code, -1) << k.in;
    EXPECT_EQ(got.sizeClass, k.stored) << k.in;
    // The size is filled in by the call although the caller passed 0, while the reserved field
    // comes back as it was given.
    EXPECT_EQ(got.size, 36);
    EXPECT_EQ(got.reserved[1], 77);
    TYREngineCreator::SetProcessMode(ModeWith(12));
  }
  // A post mode of 3 or -1 and a negative option are refused as well, each with a valid size
  // class, so the class cannot be the cause.
  for (const tagTYRProcMode& bad : {ModeWith(3, 3), ModeWith(3, -1), ModeWith(3, 2, -1)}) {
    EXPECT_EQ(CodeOf([&] { TYREngineCreator::SetProcessMode(bad); }), 2);
    tagTYRProcMode got{};
    TYREngineCreator::GetProcessMode(got);
    EXPECT_EQ(got.sizeClass, 12);
  }
  EXPECT_EQ(CodeOf([&] { TYREngineCreator::SetProcessMode(ModeWith(3, 0, 5)); }), -1);

  tagTYRProcMode def{};
  TYR::TYREngineFactory::GetDefProcessMode(def);
  // Compares whole structures, so fields without a check of their own below are covered too.
  EXPECT_EQ(std::memcmp(&def, &TYREngineCreator::c_DefaultMode, sizeof def), 0);
  EXPECT_EQ(def.size, 36);
  EXPECT_EQ(def.sizeClass, 3);
  EXPECT_EQ(def.postMode, 2);
  EXPECT_EQ(def.secondDic, 1);
  EXPECT_EQ(def.lowResolution, 1);
}

TEST(EngineCreation, ModeBytesApplyToLanguageEnginesButNotToLanguageZero) {
  DefaultModeAfter restore;
  tagTYRProcMode m = TYREngineCreator::c_DefaultMode;
  // Both bytes are set against what an engine has by itself, so an engine that takes them over can
  // be told from one that does not.
  m.lowResolution = 0;
  m.cancelLine = 1;
  TYREngineCreator::SetProcessMode(m);
  OnNewThread([] {
    TYREngineCreator creator;
    auto* plain = dynamic_cast<IEngineImp*>(creator.GetEngine(TYR_LANG_NONE, TYR_ENGINE_VERSION));
    auto* japanese = dynamic_cast<IEngineImp*>(creator.GetEngine(TYR_LANG_JAPANESE, TYR_ENGINE_VERSION));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(japanese, nullptr);
    EXPECT_TRUE(plain->GetImage()->IsLowResolution());  // the image object's own default
    EXPECT_FALSE(plain->GetCancelLine());
    EXPECT_FALSE(japanese->GetImage()->IsLowResolution());
    EXPECT_TRUE(japanese->GetCancelLine());
    TYREngineCreator::ReleaseEngine(plain);
    TYREngineCreator::ReleaseEngine(japanese);
  });
}

TEST(EngineCreation, ImageSizeLimitOfEverySizeClassAtItsBoundary) {
  DefaultModeAfter restore;
  // The side is the largest width or height, in pixels, that the size class accepts.
  struct Case {
    int sizeClass, side;
  };
  const Case cases[] = {{3, 7136}, {5, 5824},  {7, 9504},  {9, 3360}, {10, 4112}, {11, 2368},
                        {100, 2368}, {12, 2912}, {13, 1712}, {70, 10208}, {1, 4752}};
  OnNewThread([&] {
    for (const Case& k : cases) {
      // The mode must be set before the engine is created, as the engine gets its limit from the
      // mode in force.
      TYREngineCreator::SetProcessMode(ModeWith(k.sizeClass));
      auto* e = dynamic_cast<IEngineImp*>(TYREngineCreator().GetEngine(TYR_LANG_JAPANESE, TYR_ENGINE_VERSION));
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->GetImageSizeLimit(), k.side) << k.sizeClass;
      // One side is at the limit and the other just 16, so width and height are tested apart. For
      // class 3 a side of 7136 is taken and 7137 gives 1546.
      for (const bool wide : {true, false}) {
        Dib fits(TYRCreateDIBArea(e->GetMemory(), wide ? k.side : 16, wide ? 16 : k.side, 1));
        Dib over(TYRCreateDIBArea(e->GetMemory(), wide ? k.side + 1 : 16, wide ? 16 : k.side + 1, 1));
        EXPECT_EQ(CodeOf([&] { e->SetBmp(fits.p, nullptr); }), -1) << k.sizeClass << " " << wide;
        EXPECT_EQ(CodeOf([&] { e->SetBmp(over.p, nullptr); }), 1546) << k.sizeClass << " " << wide;
        e->Reset();
        // A file page is measured by the loader, from its header.
        for (const auto& [dib, code] : {std::pair{&fits, -1}, {&over, 1546}}) {
          // The file is written anew for each bitmap and closed before the engine loads it, so
          // that its content has reached the disk.
          FILE* f = std::fopen((Folder() + "/side.bmp").c_str(), "wb");
          ASSERT_NE(f, nullptr);
          TYRWriteBMP(f, dib->p);
          std::fclose(f);
          const std::u16string path = platform::Utf8ToUtf16(Folder() + "/side.bmp");
          EXPECT_EQ(CodeOf([&] { e->SetBmp(path.c_str(), 0); }), code) << k.sizeClass << " " << wide;
          e->Reset();
        }
      }
      // Without this the third pass would be refused, as a thread holds at most two engines.
      TYREngineCreator::ReleaseEngine(e);
    }

    // With the check switched off in the parameter file both are taken.
    TYREngineCreator::SetProcessMode(ModeWith(3));
    auto* e = dynamic_cast<IEngineImp*>(TYREngineCreator().GetEngine(TYR_LANG_JAPANESE, TYR_ENGINE_VERSION));
    ASSERT_NE(e, nullptr);
    // One pixel wider than the 7136 of class 3, with the height well inside the limit.
    Dib over(TYRCreateDIBArea(e->GetMemory(), 7137, 5000, 1));
    // Writes the parameter file and then sets the path, which makes the new value take effect; the
    // order matters, as the file has to be there and closed by then. A failed ASSERT leaves just
    // this lambda and not the test.
    auto writeIni = [](const char* value) {
      FILE* ini = std::fopen((Folder() + "/tyrparam.ini").c_str(), "wb");
      ASSERT_NE(ini, nullptr);
      std::fprintf(ini, "[Image Param]\r\nCheckOriginalImageSize=%s\r\n", value);
      std::fclose(ini);
      TYRParam::SetPath((Folder() + "/").c_str());
    };
    writeIni("0");
    EXPECT_EQ(g_pParamInstance->GetParamInt("CheckOriginalImageSize"), 0);
    // The engine was created before the switch was changed, so the parameter is looked up when a
    // page is set and not once at creation.
    EXPECT_EQ(CodeOf([&] { e->SetBmp(over.p, nullptr); }), -1);
    e->Reset();
    // Switches the check on again, and the same bitmap is refused by the same engine. This comes
    // before the file is removed, so the last value loaded is the one with the check on.
    writeIni("1");
    EXPECT_EQ(CodeOf([&] { e->SetBmp(over.p, nullptr); }), 1546);
    std::remove((Folder() + "/tyrparam.ini").c_str());
    TYREngineCreator::ReleaseEngine(e);
  });
}

TEST(EngineCreation, ProcessStartUpProbesTheProcessorOnce) {
  TyrOcrInitializer0();  // again: nothing changes
  const tyrcpuid cpu = TYRGetCPUID();
  EXPECT_GE(cpu.count, 1);
  EXPECT_EQ(cpu.features & 0x80, 0);
  // TYRIsAVX has to agree with the 0x20 bit of the features, whichever processor runs the test.
  EXPECT_EQ(TYRIsAVX(), (cpu.features & 0x20) != 0);
#if defined(__x86_64__)
  EXPECT_EQ(cpu.features & 0x03, 0x03);  // every x86-64 processor has SSE and SSE2
#endif
  ASSERT_NE(g_pTYRGetVersion, nullptr);
  const std::string version = g_pTYRGetVersion();
  // Searching backwards from position 0 can match at the start alone, so a result of 0 means that
  // the text begins with this prefix.
  EXPECT_EQ(version.rfind("16.0.0.70 Oct 20 2016 13:16:12 Rls JP x32 ", 0), 0u);
  EXPECT_EQ(version.substr(version.size() - 5), "@@853");
  // Exactly 13 characters lie between the prefix and the five of the ending. Their content is left
  // open.
  EXPECT_EQ(version.size(), std::string("16.0.0.70 Oct 20 2016 13:16:12 Rls JP x32 ").size() + 13 + 5);
  EXPECT_EQ(std::string(TYR::TYREngine::GetDllName()).rfind("TyrOcr.dll for ", 0), 0u);
}
