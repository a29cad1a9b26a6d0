// The flat frame: engine life cycle through the flat functions, the retry
// rule of TYRGetEngine, the timing lines, the log controls.
#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "engine/TYRFlat.h"
#include "engine/TYRFlatFrame.h"
#include "preproc/velkocs/IVelkoCs.h"
#include "engine/TYRFlatRecords.h"
#include "engine/tests/engine_fixture.h"
#include "velko/core/ITYRConst.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/debug/TYRDebug.h"
#include "velko/tools/tools.h"

using namespace enginetest;

namespace {
std::atomic<int> g_sleeps{0};
std::atomic<int> g_sleptMs{0};
void CountingSleep(int ms) {
  ++g_sleeps;
  g_sleptMs += ms;
}

// The retry clock of TYRGetEngine counts instead of sleeping.
struct CountedSleeps {
  CountedSleeps() {
    g_sleeps = 0;
    g_sleptMs = 0;
    tyrflat::SetRetrySleep(&CountingSleep);
  }
  ~CountedSleeps() { tyrflat::SetRetrySleep(nullptr); }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of a log written at level word 0x41 (unscrambled) that carry
// ",PTime, ".
std::vector<std::string> TimingLines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.find(",PTime, ") != std::string::npos) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(FlatFrame, GetEngineChecksItsOutputAndRetriesAThirdEngineElevenTimes) {
  EXPECT_EQ(TYRGetEngine(nullptr, TYR_LANG_JAPANESE, 0, nullptr, nullptr), TYR_ERR_ARGUMENT);
  OnNewThread([] {
    CountedSleeps sleeps;
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(TYRGetEngine(&a, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
    ASSERT_EQ(TYRGetEngine(&b, TYR_LANG_NONE, 0, nullptr, nullptr), 0);
    EXPECT_EQ(g_sleeps, 0);
    EXPECT_EQ(static_cast<TYR::TYREngine*>(a)->GetInterfaceVersion(), TYR_ENGINE_VERSION);

    void* c = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(TYRGetEngine(&c, TYR_LANG_JAPANESE, 0, nullptr, nullptr), TYR_ERR_NO_ENGINE);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(g_sleeps, 11);  // 11 tries, a pause after each
    EXPECT_EQ(g_sleptMs, 5500);

    EXPECT_EQ(TYRReleaseEngine(a), 0);
    EXPECT_EQ(TYRGetEngine(&c, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(TYRReleaseEngine(b), 0);
    EXPECT_EQ(TYRReleaseEngine(c), 0);
  });
}

// A damaged word file of the dictionary folder refuses the Japanese engine
// at once, as a damaged recognition dictionary does; without one the
// engine reads without correcting words.
TEST(FlatFrame, DamagedWordFileRefusesTheJapaneseEngine) {
  const std::string wordFile = Folder() + "/lang_jp.dic";
  for (const std::string& bytes : {std::string(), std::string(64, '\x7F'), std::string(200, '\0')}) {
    {
      std::ofstream out(wordFile, std::ios::binary);
      out << bytes;
    }
    OnNewThread([] {
      CountedSleeps sleeps;
      void* e = reinterpret_cast<void*>(0x1);
      EXPECT_EQ(TYRGetEngine(&e, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 512);
      EXPECT_EQ(e, nullptr);
      EXPECT_EQ(g_sleeps, 0);
      EXPECT_EQ(TYRThreadBlock::m_nEngines, 0);
    });
  }
  std::remove(wordFile.c_str());
  OnNewThread([] {
    void* e = nullptr;
    ASSERT_EQ(TYRGetEngine(&e, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
    EXPECT_EQ(TYRReleaseEngine(e), 0);
  });
}

TEST(FlatFrame, RefusedLanguageAndNullHandlesGiveTheirStatusWithoutRetry) {
  OnNewThread([] {
    CountedSleeps sleeps;
    void* e = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(TYRGetEngine(&e, 5000, 0, nullptr, nullptr), 2);  // the constructor's "lid"
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(g_sleeps, 0);
    EXPECT_EQ(TYRThreadBlock::m_nEngines, 0);
  });
  unsigned area = 7;
  int lang = 0;
  EXPECT_EQ(TYRResetEngine(nullptr), 2);
  EXPECT_EQ(TYRReleaseEngine(nullptr), 2);
  EXPECT_EQ(TYRReleaseEngine(nullptr, &area), 2);
  EXPECT_EQ(TYRGetLangID(nullptr, &lang), 2);
  EXPECT_EQ(TYRGetProcessMode(nullptr), 2);
  EXPECT_EQ(TYRSetProcessMode(nullptr), 2);
  EXPECT_EQ(TYRGetDefProcessMode(nullptr), 2);
}

TEST(FlatFrame, LifeCycleQueriesAndProcessMode) {
  OnNewThread([] {
    void* e = nullptr;
    ASSERT_EQ(TYRGetEngine(&e, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
    int lang = -1;
    EXPECT_EQ(TYRGetLangID(e, &lang), 0);
    EXPECT_EQ(lang, TYR_LANG_JAPANESE);
    EXPECT_EQ(TYRGetLangID(e, nullptr), 2);

    // The last engine error of the thread, and its reset.
    EXPECT_EQ(TYRResetEngine(e), 0);
    tagTYRProcMode bad = TYR::TYREngineCreator::c_DefaultMode;
    bad.postMode = 9;
    EXPECT_EQ(TYRSetProcessMode(&bad), 2);
    EXPECT_EQ(TYRGetLastExNo(nullptr), 2);
    TYRResetLastExNo(nullptr);
    EXPECT_EQ(TYRGetLastExNo(nullptr), 0);

    tagTYRProcMode mode{};
    EXPECT_EQ(TYRGetDefProcessMode(&mode), 0);
    EXPECT_EQ(mode.size, 36);
    mode.sizeClass = 5;
    EXPECT_EQ(TYRSetProcessMode(&mode), 0);
    tagTYRProcMode back{};
    EXPECT_EQ(TYRGetProcessMode(&back), 0);
    EXPECT_EQ(back.sizeClass, 5);
    TYR::TYREngineCreator::SetProcessMode(TYR::TYREngineCreator::c_DefaultMode);

    unsigned area = 7;
    EXPECT_EQ(TYRReleaseEngine(e, &area), 0);
    EXPECT_EQ(area, 0u);
  });
  EXPECT_EQ(TYRGetIFVersion(), 268435754);
  EXPECT_STREQ(TYRGetVersion(), TYR::TYREngine::GetVersion());
  EXPECT_EQ(g_pTYRGetVersion, &TYRGetVersion);
  EXPECT_GT(TYRGetGlobalMemSizeMax(), 0u);
  EXPECT_GE(TYRGetGlobalMemSizeMax(), TYRGetGlobalMemSize());
}

TEST(FlatFrame, LogLevelTakesTheWholeWordOnlyInItsBand) {
  OnNewThread([] {
    void* e = nullptr;
    ASSERT_EQ(TYRGetEngine(&e, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
    ITYRDebug* log = TYRThreadBlock::m_pLogger;
    ASSERT_NE(log, nullptr);
    TYRSetLogLevel(e, 0x850000);
    EXPECT_EQ(log->GetLevel(), 0x850000);
    TYRSetLogLevel(e, 0x13);
    EXPECT_EQ(log->GetLevel(), 3);
    TYRSetLogLevel(nullptr, 5);  // a null handle changes nothing
    EXPECT_EQ(log->GetLevel(), 3);
    TYRSetLogLevel(e, 0);
    EXPECT_EQ(TYRReleaseEngine(e), 0);
  });
  TYRSetLogLevel(reinterpret_cast<void*>(0x1), 3);  // a thread without context: nothing happens
}

TEST(FlatFrame, TimingLinesAroundSuccessfulCallsOnlyAtLevelOne) {
  const std::string path = Folder() + "/timing.log";
  OnNewThread([&] {
    void* e = nullptr;
    ASSERT_EQ(TYRGetEngine(&e, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
    TYRSetLogFile(e, path.c_str());
    TYRSetLogLevel(e, 0);
    EXPECT_EQ(TYRResetEngine(e), 0);  // level 0: no line

    // The level word 0x41: level 1, text not scrambled.
    ITYRDebug* log = TYRThreadBlock::m_pLogger;
    log->SetLevel(0x41);
    EXPECT_EQ(TYRResetEngine(e), 0);
    _TYR_CandInfW* list = TYRCreateCandInfN(e, 2);
    TYRFreeCand(e, list);
    TYRFreeCand(nullptr, nullptr);  // start line only
    // A failing call: a reset whose engine throws writes its start line only.
    EXPECT_EQ(TYRReleaseEngine(e, nullptr), 0);  // the thread's last engine: its logger goes
  });
  const std::vector<std::string> lines = TimingLines(ReadFile(path));
  ASSERT_EQ(lines.size(), 6u) << ReadFile(path);
  const std::regex form(R"(^\d+,CompatibleAPI\(\d+\),,PTime, (\w+), (\d+), ([01]), (\d+)$)");
  const char* expected[][3] = {{"TYRResetEngine", "98", "0"}, {"TYRResetEngine", "98", "1"},
                               {"TYRFreeCand", "30", "0"},    {"TYRFreeCand", "30", "1"},
                               {"TYRFreeCand", "30", "0"},    {"TYRReleaseEngine", "99", "0"}};
  long long previous = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, form)) << lines[i];
    EXPECT_EQ(m[1], expected[i][0]);
    EXPECT_EQ(m[2], expected[i][1]);
    EXPECT_EQ(m[3], expected[i][2]);
    const long long when = std::stoll(m[4]);
    EXPECT_GT(when, 130000000000000000LL);  // a file time after 2012
    EXPECT_GE(when, previous);
    previous = when;
  }
}

TEST(FlatFrame, AFailingCallWritesItsStartLineOnly) {
  const std::string path = Folder() + "/failing.log";
  OnNewThread([&] {
    void* e = nullptr;
    ASSERT_EQ(TYRGetEngine(&e, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
    TYRSetLogFile(e, path.c_str());
    TYRThreadBlock::m_pLogger->SetLevel(0x41);
    // An engine whose page end throws: its image object is taken away.
    auto* engine = dynamic_cast<IEngineImp*>(static_cast<TYR::TYREngine*>(e));
    void* image = nullptr;
    bool owned = false;
    engine->PushImageObject(&image, &owned);
    EXPECT_EQ(tyrflat::Timed("TYRSetBmp", 10, [] { TYR_THROW(18, u"image is not Seted"); }), 18);
    EXPECT_EQ(tyrflat::Timed("TYRSetBmp", 10, [] {}), 0);
    engine->PushImageObject(&image, &owned);
    TYRSetLogLevel(e, 0);
    EXPECT_EQ(TYRReleaseEngine(e), 0);
  });
  const std::vector<std::string> lines = TimingLines(ReadFile(path));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(",PTime, TYRSetBmp, 10, 0, "), std::string::npos);
  EXPECT_NE(lines[1].find(",PTime, TYRSetBmp, 10, 0, "), std::string::npos);
  EXPECT_NE(lines[2].find(",PTime, TYRSetBmp, 10, 1, "), std::string::npos);
}

TEST(FlatFrame, LogFileIsNeverOpenedThroughALink) {
  const std::string target = Folder() + "/target.txt";
  const std::string link = Folder() + "/link.log";
  { std::ofstream(target) << "keep\n"; }
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  OnNewThread([&] {
    void* e = nullptr;
    ASSERT_EQ(TYRGetEngine(&e, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
    TYRThreadBlock::m_pLogger->SetLevel(0x41);
    TYRSetLogFile(e, link.c_str());
    EXPECT_EQ(TYRResetEngine(e), 0);
    TYRSetLogLevel(e, 0);
    EXPECT_EQ(TYRReleaseEngine(e), 0);
  });
  EXPECT_EQ(ReadFile(target), "keep\n");
}

TEST(FlatFrame, ResetAndReleaseDropTheInstalledConverterCreator) {
  OnNewThread([] {
    void* e = nullptr;
    ASSERT_EQ(TYRGetEngine(&e, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
    auto* base = static_cast<IEngineBase*>(static_cast<TYR::TYREngine*>(e));
    base->SeBinarizer(new VelkoCs2Creator());
    EXPECT_EQ(TYRResetEngine(e), 0);
    EXPECT_EQ(base->SeBinarizer(nullptr), nullptr);
    base->SeBinarizer(new VelkoHSVCreator());  // the release deletes it (the leak check would tell)
    EXPECT_EQ(TYRReleaseEngine(e), 0);
  });
}

// An allocation that fails outside the memory manager inside a flat call
// (a container's, the run-time's new) is the engine's memory failure: the
// call answers 1 and the thread's last error is 1; nothing leaves the
// library.
TEST(FlatFrame, AFailedAllocationAnswersTheMemoryCode) {
  OnNewThread([] {
    void* e = nullptr;
    ASSERT_EQ(TYRGetEngine(&e, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
    auto* engine = static_cast<TYR::TYREngine*>(e);
    TYRResetLastExNo(engine);
    EXPECT_EQ(tyrflat::Timed("TYRRotateAuto", 22, [] { throw std::bad_alloc(); }), 1);
    EXPECT_EQ(TYRGetLastExNo(engine), 1);
    EXPECT_EQ(TYRReleaseEngine(e), 0);
  });
}
