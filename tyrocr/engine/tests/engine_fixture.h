// Test support for the engine layer: a private dictionary and log folder
// for the program, the process start-up run once before the first test, a
// test with one current-version native engine on the test thread, and DIB
// builders.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/IEngineFamily.h"
#include "engine/TYREngineCreator.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/image/ITYRImage.h"
#include "velko/image/TYRDib.h"
#include "jchar/char/tests/ClassifierDic.h"
#include "velko/image/tests/image_fixture.h"  // Shell
#include "velko/testing/PrivateFolderEnvironment.h"

namespace enginetest {

inline std::string Folder() { return PrivateFolderEnvironment::Folder(); }

// A small recognition dictionary: the katakana of name fields, digits,
// Latin capitals and kanji.
inline std::vector<uint8_t> SmallDictionary() {
  clsdic::Dic d;  // enough records for the classifier the segmenter builds over it
  const std::u16string kana =
      u"ァアィイゥウヴェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトドナニヌネノハバパヒビピ"
      u"フブプヘベペホボポマミムメモャヤュユョヨラリルレロワヲン゛゜ー";
  for (size_t i = 0; i < kana.size(); ++i) d.records[i].code = kana[i], d.records[i].bits = 0x200;
  for (int i = 0; i < 10; ++i) d.records[100 + i].code = static_cast<char16_t>(u'0' + i), d.records[100 + i].bits = 0x4;
  for (int i = 0; i < 26; ++i) d.records[110 + i].code = static_cast<char16_t>(u'A' + i), d.records[110 + i].bits = 0x8;
  return clsdic::Build(d);
}

// The folder first (the engine's folder caches read the variables once),
// then the Japanese dictionaries in it, then the process start-up, on the
// main thread.
class StartupEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::vector<uint8_t> dic = SmallDictionary();
    dictest::WriteFile(Folder() + "/char_jp.dic", dic);
    std::filesystem::create_directories(Folder() + "/dictionary");
    for (const char* name : {"ChineseTraditional", "ChineseSimplified", "Korean"})
      dictest::WriteFile(Folder() + "/dictionary/vode15_1_" + name + ".dic", dic);
    // The second dictionary takes the contour features the classifier computes (392).
    dictest::ZulDic second;
    second.d = 392;
    dictest::WriteFile(Folder() + "/snd_jp.dic", dictest::BuildZul(second));
    dictest::WriteFile(Folder() + "/hand_jp.dic", dictest::BuildZul(dictest::ZulDic{}));
    TyrOcrInitializer0();
  }
};
inline const auto* const g_folder = ::testing::AddGlobalTestEnvironment(
    new PrivateFolderEnvironment("engine-", {"TYR_DICT_DIR", "TYR_LOG_PATH"}));
inline const auto* const g_startup = ::testing::AddGlobalTestEnvironment(new StartupEnvironment);

// Output of a command (stdout and stderr).
inline std::string RunTool(const std::string& command) { return Shell(command + " 2>&1"); }

// Runs f on a thread of its own and waits for it.
template <class F>
void OnNewThread(F f) {
  std::thread t(f);
  t.join();
}

// Frees a DIB of engine memory at the end of a scope.
struct Dib {
  BITMAPINFOHEADER* p = nullptr;
  explicit Dib(BITMAPINFOHEADER* d = nullptr) : p(d) {}
  ~Dib() { TYR2MemFree(p); }
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;
  BITMAPINFOHEADER* operator->() const { return p; }
};

// Row y counted from the top of the picture.
inline unsigned char* RowAt(const BITMAPINFOHEADER* d, int y) {
  const int rows = std::abs(d->biHeight);
  const int row = d->biHeight < 0 ? y : rows - 1 - y;
  return GetDIBBitsPtr(d) + static_cast<size_t>(row) * TYRDibLineBytes(d);
}

// A white 24-bit page with (r, g, b) painted where paint(x, y) is true.
template <class Paint>
void Fill24(BITMAPINFOHEADER* d, Paint paint) {
  for (int y = 0; y < std::abs(d->biHeight); ++y)
    for (int x = 0; x < d->biWidth; ++x) {
      unsigned char* px = RowAt(d, y) + 3 * x;
      unsigned rgb = paint(x, y);
      px[0] = static_cast<unsigned char>(rgb >> 16);
      px[1] = static_cast<unsigned char>(rgb >> 8);
      px[2] = static_cast<unsigned char>(rgb);
    }
}

// A test with a native engine of the current interface on the test thread.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handle = TYR::TYREngineCreator().GetEngine(TYR_LANG_JAPANESE, TYR_ENGINE_VERSION);
    ASSERT_NE(handle, nullptr);
    engine = dynamic_cast<IEngineImp*>(handle);
    ASSERT_NE(engine, nullptr);
    mem = engine->GetMemory();
  }
  void TearDown() override { EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(handle), 0); }

  TYR::TYREngine* handle = nullptr;
  IEngineImp* engine = nullptr;
  IMem* mem = nullptr;
};

// Calls f and returns the code of the engine exception it throws (-1: none).
template <class F>
int CodeOf(F f, std::u16string* text = nullptr) {
  try {
    f();
  } catch (const TYR::ITYRException& e) {
    if (text != nullptr) *text = e.ToString();
    return e.No();
  }
  return -1;
}

}  // namespace enginetest
