// The outside engine's module is looked for in erecog/ below the folder of
// the module that holds the loader (here the test program).
#include "engine/outside/AbyModule.h"
#include "engine/outside/tests/aby_standin.h"
#include "engine/tests/engine_fixture.h"

namespace {
using namespace enginetest;
bool g_loadFailedHere = false;  // the process remembers a failed load

// A failed load is remembered: the module put in place afterwards is not
// looked at again in this process.
TEST(AbyModuleTest, MissingModuleIsAWarningAndNotTriedAgain) {
  if (abytest::StandinScope::LoadedHere()) GTEST_SKIP() << "the module is loaded already in this process";
  {
    abytest::StandinScope absent(false);
    std::u16string text;
    g_loadFailedHere = true;
    EXPECT_EQ(CodeOf([] { AbyLoadModule(); }, &text), 0x10003);
    EXPECT_EQ(text, u"Failed to load Abbyy's dll\n");
    EXPECT_THROW(AbyLoadModule(), TYRWarning);
  }
  abytest::StandinScope present;
  EXPECT_EQ(CodeOf([] { AbyLoadModule(); }), 0x10003);
  // No outside engine can be made in this process any more.
  OnNewThread([] {
    for (int i = 0; i < 2; ++i) {
      std::u16string text;
      EXPECT_EQ(CodeOf([] { TYR::TYREngineCreator().GetEngine(static_cast<tagTYRLanguageID>(0x10005), TYR_ENGINE_VERSION); },
                       &text), 0x10003);
      EXPECT_EQ(text, u"Failed to load Abbyy's dll\n");
    }
  });
}

TEST(AbyModuleTest, ModuleBesideTheLibraryGivesItsEntryPoints) {
  if (g_loadFailedHere) GTEST_SKIP() << "a failed load earlier in this process is remembered";
  abytest::StandinScope standin;
  HMODULE module = nullptr;
  ASSERT_EQ(CodeOf([&] { module = AbyLoadModule(); }), -1);
  AbyEntries entries = AbyFindEntries(module);
  ASSERT_NE(entries.getEngineObject, nullptr);
  ASSERT_NE(entries.deinitializeEngine, nullptr);
  AbyStandinState* state = abytest::StandinScope::State();
  ASSERT_NE(state, nullptr);
  state->getEngineStatus = -5;
  aby::IEngine* engine = reinterpret_cast<aby::IEngine*>(1);
  EXPECT_EQ(entries.getEngineObject(&engine), -5);
  EXPECT_EQ(engine, nullptr);
  state->getEngineStatus = 0;
  EXPECT_EQ(AbyLoadModule(), module);
}
}  // namespace
