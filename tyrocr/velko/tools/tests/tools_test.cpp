/*
 * Exercises the tools helpers and the file wrappers: folder paths, temporary names, number
 * parsing, bit positions, thresholds, averages, line fits and the byte dump. The environment
 * object registered below sets the variables that the folder functions read, and it must do so
 * before their first call because the results are cached for the whole process. Files written here
 * go into its private folder. Statistics are compared as integers scaled by 1024.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sync.h"
#include "velko/core/IMem.h"
#include "velko/testing/PrivateFolderEnvironment.h"
#include "velko/tools/tools.h"

namespace {
// The folder caches are filled once per process: fix their sources first.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(
    new PrivateFolderEnvironment("toolshome-", {"TYR_LOG_PATH"}, {{"TYR_DICT_DIR", "D:\\dic"}}));
const std::string& Home() { return PrivateFolderEnvironment::Folder(); }
}  // namespace

TEST(VelkoTools, FoldersAlwaysGetASlash) {
  EXPECT_STREQ(tools::GetDictPath(), "D:\\dic/");
  EXPECT_EQ(std::string(tools::GetHomePath()), Home() + "/");
  setenv("TYR_DICT_DIR", "/elsewhere", 1);  // cached: later changes have no effect
  EXPECT_STREQ(tools::GetDictPath(), "D:\\dic/");
}

TEST(VelkoTools, TemporaryFileNames) {
  char name[260];
  char thread[16];
  // This has to match the %08x that GetTmpFileName uses for the thread id, or the prefix
  // comparison fails.
  std::snprintf(thread, sizeof thread, "%08x", static_cast<unsigned>(platform::GetCurrentThreadId()));
  const std::string prefix = std::string(tools::GetHomePath()) + "KWEL-" + thread + "-";
  std::string withDot = tools::GetTmpFileName(name, "KWEL", ".log");
  ASSERT_EQ(withDot.rfind(prefix, 0), 0u) << withDot;
  // "-%06d-%06d.log" after the thread id
  EXPECT_EQ(withDot.size(), prefix.size() + 6 + 1 + 6 + 4) << withDot;
  EXPECT_EQ(withDot.substr(withDot.size() - 4), ".log");
  std::string noDot = tools::GetTmpFileName(name, "KWEL", "log");
  EXPECT_EQ(noDot.substr(noDot.size() - 4), "-log");
  // The prefix ends in a hyphen that precedes the time stamps; without stamps it has to be cut
  // off.
  EXPECT_EQ(std::string(tools::GetTmpFileName2(name, "KWEL", ".bmp")), prefix.substr(0, prefix.size() - 1) + ".bmp");
  EXPECT_EQ(std::string(tools::GetTmpFileName2(name, nullptr, nullptr)), std::string(tools::GetHomePath()) + thread);
}

TEST(VelkoTools, Xtod) {
  const struct {
    // Only lower-case digits count after a lower-case "0x", so "0x1F" stops at the F and gives 1.
    // "0X10" is read as decimal and stops at the X, giving 0.
    const char* text;
    int value;
  } cases[] = {{"0x1f", 31}, {"0x1F", 1}, {"0X10", 0}, {"-7", -7}, {"0x7fffffffz", 0x7FFFFFFF}, {"12ab", 12}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(xtod(c.text), c.value) << c.text;
}

TEST(VelkoTools, BitsAndMasks) {
  // 0x28 is binary 101000, with bits 3 and 5 set. The mask 0x03E0 below has five bits from bit 5
  // up, hence shift 5 and widening by 8 - 5 = 3.
  EXPECT_EQ(tools::BitPosL(0x28), 3);
  EXPECT_EQ(tools::BitPosH(0x28), 5);
  EXPECT_EQ(tools::BitPosH(0x80000000u), 31);
  EXPECT_EQ(tools::GetMaskShift(0x03E0), 5);
  EXPECT_EQ(tools::GetMaskShift(0), -1);
  EXPECT_EQ(tools::GetMaskWiden(0x03E0), 3);
  EXPECT_EQ(tools::GetMaskWiden(0xFF0000), 0);
}

TEST(VelkoTools, HanbetsuSplitsAndThresholds) {
  IMem* mem = IMem::Create();
  int hist[] = {10, 0, 0, 10};
  // Splitting after bin 0, 1 or 2 separates the same 10 from the same 10, so all three score
  // alike.
  EXPECT_EQ(tools::DiviedByHanbetsu(mem, hist, 4), 2);  // equal splits: the higher index wins
  const int same[] = {5, 5, 5};
  EXPECT_EQ(tools::HanbetsuThreshold(mem, same, 3, 20), tools::kMissing);
  const int two[] = {0, 0, 0, 100, 100, 100};
  int t = tools::HanbetsuThreshold(mem, two, 6, 20);
  EXPECT_GE(t, 0);
  EXPECT_LE(t, 95);
  const int spread[] = {10, 11, 12, 13, 50, 51, 52, 53};
  t = tools::HanbetsuThreshold(mem, spread, 8, 20);
  // The exact threshold is left open. It may equal 13 but not 50, since the threshold itself
  // belongs to the lower group.
  EXPECT_GE(t, 13);
  EXPECT_LT(t, 50);
  EXPECT_EQ(tools::HanbetsuThreshold(mem, two, 0, 20), tools::kMissing);
}

TEST(VelkoTools, AverageAndLinest) {
  int mean = -1;
  int values[] = {1, 2, 3, 4};
  tools::Average(&mean, 4, values, 0, false);
  EXPECT_EQ(mean, 2560);
  int missing[] = {tools::kMissing};
  EXPECT_EQ(tools::Average(&mean, 1, missing, 0, false), tools::kMissing);
  // With nothing to count, the mean is set to 0 and does not keep the 2560 from the call before.
  EXPECT_EQ(mean, 0);

  const struct {
    int y[4];
    int slope, intercept;
  } fits[] = {{{2, 4, 6, 8}, 2048, 0}, {{2, 4, 6, 9}, 2355, -511}};
  const int x[] = {1, 2, 3, 4};
  for (const auto& f : fits) {
    int y[4] = {f.y[0], f.y[1], f.y[2], f.y[3]};
    int slope = 0, intercept = 0;
    EXPECT_NE(tools::Linest(&slope, &intercept, 4, y, x, 0, false), tools::kMissing);
    EXPECT_EQ(slope, f.slope);
    EXPECT_EQ(intercept, f.intercept);
  }
  int flat[] = {3, 3};
  const int sameX[] = {1, 1};
  int slope = 7;
  // Both points share one x, so no line is defined. The slope is still overwritten with 0, and a
  // null intercept is accepted.
  EXPECT_EQ(tools::Linest(&slope, nullptr, 2, flat, sameX, 0, false), tools::kMissing);
  EXPECT_EQ(slope, 0);
}

// Values near the ends of the int range: sums of squares and products pass
// 64 bits, and the results stay exact.
TEST(VelkoTools, AverageAndLinestOfLargeValues) {
  int big[] = {2000000000, 2000000000, 2000000000};
  int mean = 0;
  EXPECT_EQ(tools::Average(&mean, 3, big, 0, false), 0);
  EXPECT_EQ(mean, INT32_MAX);  // 2e9 x 1024 is held at the int range
  int spread[] = {-2000000000, 2000000000};
  EXPECT_EQ(tools::Average(&mean, 2, spread, 0, false), INT32_MAX);  // variance 4e18, held
  EXPECT_EQ(mean, 0);

  const int x[] = {1000000000, 1000000001, 1000000002, 1000000003};
  int y[] = {2000000000, 2000000001, 2000000002, 2000000003};
  int slope = 0, intercept = 0;
  EXPECT_EQ(tools::Linest(&slope, &intercept, 4, y, x, 2, true), 0);  // y = x + 1e9 exactly
  EXPECT_EQ(slope, 1024);
  EXPECT_EQ(intercept, INT32_MAX);  // 1e9 x 1024, held
  // With replace set, each y becomes fit minus y. Zeros show that the residuals do not come from
  // the intercept held at INT32_MAX.
  for (int r : y) EXPECT_EQ(r, 0);
  int far[] = {-2147483647, 2147483647, -2147483647, 2147483647};
  // Only the sign is checked: a sum of squares that wrapped around could come out negative.
  EXPECT_GE(tools::Linest(&slope, &intercept, 4, far, nullptr, 1, false), 0);
}

TEST(VelkoTools, FileWrappersAndDump) {
  std::string path = Home() + "/wrap.txt";
  void* f = TYRFOpen(path.c_str(), TYR_FOPEN_WRITE | TYR_FOPEN_BINARY);
  ASSERT_NE(f, nullptr);
  unsigned char bytes[17];
  for (int i = 0; i < 17; ++i) bytes[i] = static_cast<unsigned char>(i);
  // The line feed follows the bytes at 0 and 16, so 17 bytes make a first line of one byte and a
  // second of sixteen.
  tools::Dump(static_cast<FILE*>(f), bytes, 17);
  EXPECT_EQ(TYRFClose(f), 0);
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(path, &text));
  EXPECT_EQ(text,
            "0x00, \n0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, "
            "0x10, \n");

  f = TYRFOpen(path.c_str(), TYR_FOPEN_APPEND | TYR_FOPEN_PLUS);
  ASSERT_NE(f, nullptr);
  TYRFPrintf(f, "%s", "end");
  // C requires a reposition between writing and reading on the same stream, and reading has to
  // start at the beginning.
  EXPECT_EQ(TYRFSeek(f, 0, SEEK_SET), 0);
  char head[5] = {};
  EXPECT_EQ(TYRFRead(head, 1, 4, f), 4u);  // "+" allows reading
  EXPECT_STREQ(head, "0x00");
  TYRFClose(f);
  f = TYRFOpen(path.c_str(), TYR_FOPEN_READ | TYR_FOPEN_BINARY);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(TYRFWrite("x", 1, 1, f), 0u);  // "rb" does not write
  TYRFSeek(f, -3, SEEK_END);
  // The append added three bytes, so three back from the end is the old length. This also shows
  // that "end" went after the dump.
  EXPECT_EQ(TYRFTell(f), static_cast<int>(text.size()));
  TYRFClose(f);
  EXPECT_EQ(TYRFOpen(path.c_str(), TYR_FOPEN_BINARY), nullptr);

  EXPECT_EQ(TYRFClose(stdout), 0);
  // Flushing would fail if TYRFClose had closed the stream.
  EXPECT_NE(std::fflush(stdout), EOF);  // still open
  EXPECT_EQ(TYRFClose(nullptr), 0);
}

TEST(VelkoTools, SystemFacts) {
  EXPECT_GT(tools::GetOSVersion(), 0);
  char list[64] = "junk";
  char* end = tools::GetModuleInfos(list, sizeof list, false);
  // The "junk" in the buffer matters: the check fails if the function returns the start of the
  // buffer without writing a terminator.
  EXPECT_EQ(end, list + std::string(list).size());  // no engine library is loaded in this test
  uint64_t a = TyrGetTimeStamp();
  EXPECT_GT(a, 116444736000000000ull);  // after 1970
  EXPECT_GE(TyrGetTimeStamp(), a);
}
