// Two threads, each with an engine of its own, read pages at the same time
// (orientation, layout, lines with the word post-processor), as the engine
// allows: each reads what one engine alone reads. The engines share the
// dictionaries and the process's settings; the ThreadSanitizer build
// (tools/tsan-check.sh) runs this test to find data races between them.
// Skips when ImageMagick or the face is missing.
#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dic/tests/flat_page_reader.h"
#include "dic/tests/rendered_page.h"

using namespace renderedpage;

TEST(TwoEngines, ReadPagesAtOnceAsOneEngineReadsThem) {
  setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
  char dir[] = "/tmp/twoenginesXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string pages[2] = {std::string(dir) + "/across.bmp", std::string(dir) + "/down.bmp"};
  const bool set = SetPage(dir, "Noto-Sans-CJK-JP", "12", false, ProseLines(4, 16), pages[0]) &&
                   SetPage(dir, "Noto-Serif-CJK-JP", "12", true, ProseLines(3, 12), pages[1]);
  if (!set) {
    RunTool({"rm", "-rf", dir});
    GTEST_SKIP() << "ImageMagick or the Noto CJK faces are missing";
  }
  // Both at once first, so that the first engines of the process load the
  // dictionaries and read the settings side by side; three times each, so
  // that engines end and begin while the other thread reads. The first
  // round finds the page's orientation too (both threads at once); the
  // later ones, which only need to overlap, leave that costly step out.
  constexpr int kRounds = 3;
  FlatReading together[2][kRounds];
  std::vector<std::thread> threads;
  std::latch start(2);
  for (int i = 0; i < 2; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      for (int k = 0; k < kRounds; ++k) {
        int turned = 0;
        together[i][k] = ReadThroughFlat(pages[i], k == 0 ? &turned : nullptr, 1);
      }
    });
  for (std::thread& t : threads) t.join();
  // Then each page alone, on a thread of its own (a thread holds two
  // engines at most).
  FlatReading alone[2];
  for (int i = 0; i < 2; ++i) {
    int turned = 0;
    std::thread([&] { alone[i] = ReadThroughFlat(pages[i], &turned, 1); }).join();
  }
  RunTool({"rm", "-rf", dir});
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(alone[i].error.empty()) << alone[i].error;
    ASSERT_FALSE(alone[i].text.empty());
  }
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < kRounds; ++k) {
      SCOPED_TRACE(i * 10 + k);
      EXPECT_TRUE(together[i][k].error.empty()) << together[i][k].error;
      EXPECT_EQ(Utf8(together[i][k].text), Utf8(alone[i].text));
    }
}
