/*
 * Exercises the loggers by letting them write real files into a private folder and comparing the
 * bytes read back. Read loads a file, Unscramble undoes the key and Body drops the header, so the
 * expected strings hold little but logged text. Level tests also change TYR_LOG_LEVEL, which
 * belongs to the whole process. The image tests check file sizes, row order and padding, and
 * finally run the external program identify on the results.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/system.h"
#include "velko/debug/TYRDebug.h"
#include "velko/debug/TYRDebugSerial.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"
#include "velko/testing/PrivateFolderEnvironment.h"

namespace {
// Registration happens during static initialisation, before any test runs; the framework then owns
// and deletes the environment.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(
    new PrivateFolderEnvironment("loghome-", {"TYR_LOG_PATH", "TYR_DICT_DIR"}));
const std::string& Home() { return PrivateFolderEnvironment::Folder(); }

std::string Read(const std::string& path) {
  std::string text;
  // A failed read is recorded but does not stop the test; the caller goes on with the text it got.
  EXPECT_TRUE(platform::ReadWholeFile(path, &text)) << path;
  return text;
}

// The text after the log header.
std::string Body(const std::string& text) {
  const std::string rule = "----------------------------------\n";
  size_t first = text.find(rule);
  size_t second = text.find(rule, first + rule.size());
  // The placeholder makes a missing header visible in the failed comparison.
  return second == std::string::npos ? std::string("<no header>") : text.substr(second + rule.size());
}

std::string Unscramble(std::string text) {
  // XOR with the same key is its own inverse, so this turns scrambled bytes back into plain ones.
  for (char& c : text) c = static_cast<char>(c ^ TYRDebug::kScrambleKey);
  return text;
}

// Sets the level for one scope. The destructor removes the variable and does not bring back an
// earlier value.
struct EnvLevel {
  explicit EnvLevel(const char* value) { setenv("TYR_LOG_LEVEL", value, 1); }
  ~EnvLevel() { unsetenv("TYR_LOG_LEVEL"); }
};
}  // namespace

TEST(VelkoDebugLog, LevelFromTheEnvironmentAndScrambling) {
  const struct {
    const char* env;
    int level;
    bool scrambled;
  } cases[] = {{"0x42", 2, false}, {"2", 2, true}};
  // "0x42" is level 2 with the plain-text bit 0x40; "2" is the same level without it, so that file
  // is scrambled.
  for (const auto& c : cases) {
    EnvLevel env(c.env);
    std::string path = Home() + "/level-" + c.env + ".log";
    {
      // The inner scope destroys the logger before its file is read.
      TYRDebugSerial log;
      // Level -1 has the logger take its level from the environment.
      log.InitInstance(-1, path.c_str());
      EXPECT_EQ(log.Level(), c.level);
      log.FLog1("/src/engine.cpp", 12, "value=%d\n", 7);
      log.Log0(u"A\u3042");
    }
    std::string raw = Read(path);
    std::string plain = c.scrambled ? Unscramble(raw) : raw;
    // The header line can be found in the raw bytes only when the file is not scrambled.
    EXPECT_EQ(raw.find("Character : signed") == std::string::npos, c.scrambled) << c.env;
    std::string body = Body(plain);
    EXPECT_NE(body.find("Character : signed\n"), std::string::npos) << body;
    EXPECT_NE(body.find(",/src/engine.cpp(12),value=7\n"), std::string::npos) << body;
    // The 16-bit text writes "A" as one byte, but U+3042 as 0x42 and 0x30.
    EXPECT_EQ(body.substr(body.size() - 3), std::string("A\x42\x30"));  // low byte, then high byte

    if (c.scrambled) {  // DecodeFile gives the text back
      std::string decoded = path + ".txt";
      FILE* in = std::fopen(path.c_str(), "rb");
      FILE* out = std::fopen(decoded.c_str(), "wb");
      TYRDebug().DecodeFile(out, in);
      // Both streams are closed first, so the decoded text is completely on disk when it is read.
      std::fclose(in);
      std::fclose(out);
      EXPECT_EQ(Read(decoded), plain);
    }
  }
}

TEST(VelkoDebugLog, LevelFromTheSettingsFileOrNone) {
  unsetenv("TYR_LOG_LEVEL");
  std::string file = Home() + "/.TYRLog";
  std::remove(file.c_str());
  EXPECT_EQ(TYRDebug::LogLevel(), 0);
  // Only the first line sets the level; the second must have no effect.
  ASSERT_TRUE(platform::WriteFileAtomic(file, "0x1\nignored\n"));
  EXPECT_EQ(TYRDebug::LogLevel(), 1);
  {
    EnvLevel empty("");  // an empty variable falls through to the file
    EXPECT_EQ(TYRDebug::LogLevel(), 1);
  }
  std::remove(file.c_str());
}

TEST(VelkoDebugLog, LevelWordOpensAndKeepsTheFile) {
  std::string path = Home() + "/keep.log";
  TYRDebug log;
  log.SetOutput(path.c_str());
  EXPECT_FALSE(platform::FileExists(path));  // level 0: no file
  log.SetLevel(0x41);
  EXPECT_TRUE(platform::FileExists(path));
  // Back at level 0 the file stays open: Log is dropped, while NL00 and Log0 still write.
  log.SetLevel(0x40);
  log.NL00();
  log.Log("gated");
  log.Log0("kept");
  // The cast selects the FILE* overload, as a bare nullptr would fit both. Giving up the stream
  // lets the complete text be read.
  log.SetOutput(static_cast<FILE*>(nullptr));
  EXPECT_EQ(Body(Read(path)), "\nkept");
}

TEST(VelkoDebugLog, SelfTestPasses) {
  TYRDebug log;
  try {
    EXPECT_TRUE(log.Test(nullptr, 0));
  } catch (const char* failure) {
    // The self-test throws its failure text, so it is caught here and shown as a test failure.
    ADD_FAILURE() << failure;
  }
  ITYRUnitTest* test = ITYRDebug::TestInstance();
  ASSERT_NE(test, nullptr);
  ITYRDebug::TermInstance(test);
}

TEST(VelkoDebugLog, DumpWritesTitleAndSixteenBytesALine) {
  std::string path = Home() + "/dump.log";
  TYRDebug log;
  log.InitInstance(0x42, path.c_str());
  unsigned char bytes[17];
  // Seventeen bytes force a second line; the last value, 0xF0 + 16 = 0x100, is cut to 00.
  for (int i = 0; i < 17; ++i) bytes[i] = static_cast<unsigned char>(0xF0 + i);
  log.Dump("bytes", bytes, 17);
  log.SetLevel(0x41);
  log.Dump("hidden", bytes, 17);  // below level 2
  log.SetOutput(static_cast<FILE*>(nullptr));
  std::string body = Body(Read(path));
  size_t at = body.find("bytes\n");
  ASSERT_NE(at, std::string::npos) << body;
  // Comparing all text from the title to the end also proves that the "hidden" dump wrote nothing.
  EXPECT_EQ(body.substr(at),
            "bytes\n f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff\n 00\n");
}

TEST(VelkoDebugLog, DispPatternDrawsTheColumns) {
  std::string path = Home() + "/pattern.txt";
  const unsigned char bits[] = {0xFF, 0xFF, 0x00, 0x00, 0xA5, 0x00};  // 2 rows of 3 bytes
  // Columns 3 to 11 of both rows are drawn, padded to 16. In row 1, 0xA5 sets columns 8, 10, 13
  // and 15, and the last two fall outside.
  TYRDebug().DispPattern(path.c_str(), bits, 3, 2, 3, 0, 12, 2);
  EXPECT_EQ(Read(path), "   XXXXXXXXX    \n"
                        "        X X     \n"
                        "\n");
  // Rows wider than 2^31 bits: only the rectangle's columns are read.
  TYRDebug().DispPattern(path.c_str(), bits, 0x20000000, 1, 0, 0, 16, 1);
  EXPECT_EQ(Read(path), "XXXXXXXXXXXXXXXX\n\n");
}

namespace {
// Replaces the header-based Save, so that Save2 runs its numbering but only the paths are kept.
// Save is const, which is why the list is mutable.
class RecordingLog : public TYRDebug {
 public:
  mutable std::vector<std::string> paths;
  void Save(IMem*, const char* path, const BITMAPINFOHEADER*, const void*) const override { paths.push_back(path); }
  void SetCount(int n) { m_nImageCount = n; }
};
}  // namespace

TEST(VelkoDebugLog, Save2NumbersWrapAfter8191) {
  RecordingLog log;
  log.SetTrailer("-page");
  // The calls use numbers 0 to 8191 and then 0 once more.
  for (int i = 0; i < 8193; ++i) log.Save2(nullptr, "bin", nullptr, nullptr);
  ASSERT_EQ(log.paths.size(), 8193u);
  const std::string home = Home() + "/";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(log.paths[0].rfind(home + "VRNQ-0000-bin-", 0), 0u) << log.paths[0];
  EXPECT_EQ(log.paths[8191].rfind(home + "VRNQ-8191-bin-", 0), 0u) << log.paths[8191];
  EXPECT_EQ(log.paths[8192].rfind(home + "VRNQ-0000-bin-", 0), 0u) << log.paths[8192];
  EXPECT_EQ(log.paths[0].substr(log.paths[0].size() - 9), "-page.bmp");

  // The low 13 bits of this value are 8191, so the next two names carry 8191 and 0000.
  log.SetCount(0x7FFFFFFF);  // the counter's own end
  log.Save2(nullptr, "end", nullptr, nullptr);
  log.Save2(nullptr, "end", nullptr, nullptr);
  EXPECT_EQ(log.paths[8193].rfind(home + "VRNQ-8191-end-", 0), 0u) << log.paths[8193];
  EXPECT_EQ(log.paths[8194].rfind(home + "VRNQ-0000-end-", 0), 0u) << log.paths[8194];
}

TEST(VelkoDebugLog, SaveWritesABitmapFile) {
  std::string path = Home() + "/image.bmp";
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD palette[2];
  } dib{};
  // Nine pixels of 1 bit take two bytes, padded to four, so two rows make the 8 bytes below.
  dib.h = {40, 9, 2, 1, 1, BI_RGB, 0, 7874, 7874, 0, 0};
  dib.palette[1] = {255, 255, 255, 0};
  const unsigned char rows[8] = {0xFF, 0x80, 0, 0, 0x55, 0x00, 0, 0};
  TYRDebug().Save(nullptr, path.c_str(), &dib.h, rows);
  std::string file = Read(path);
  // File header, DIB header, two palette entries and the pixels.
  ASSERT_EQ(file.size(), 14u + 40 + 8 + 8);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(file.substr(14 + 48), std::string(reinterpret_cast<const char*>(rows), 8));

  // Without pixel bytes, a packed DIB's own rows after its colour table.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD palette[2];
    unsigned char rows[8];
  } packed{dib.h, {dib.palette[0], dib.palette[1]}, {0xFF, 0x80, 0, 0, 0x55, 0x00, 0, 0}};
  std::string packedPath = Home() + "/packed.bmp";
  TYRDebug().Save(nullptr, packedPath.c_str(), &packed.h, nullptr);
  EXPECT_EQ(Read(packedPath), file);
}

TEST(VelkoDebugLog, DescriptorImagesAndPatterns) {
  // 10 x 3 pixels, rows of 4 bytes (wider than the 2 bytes used).
  unsigned char bits[3][4] = {{0xFF, 0xC0, 0xEE, 0xEE}, {0x80, 0x00, 0xEE, 0xEE}, {0x00, 0x40, 0xEE, 0xEE}};
  TYR::tagTYR_IMAGE image;
  image.bits = &bits[0][0];
  image.width = 10;
  image.height = 3;
  image.bytesPerRow = 4;

  TYR::ITYRRect rect(0, 1, 10, 3);
  std::string pattern = Home() + "/desc-pattern.txt";
  // Rows 1 and 2 are drawn: 0x80 in the first byte is column 0, and 0x40 in the second is column
  // 9.
  TYRDebug().DispPattern(pattern.c_str(), &image, &rect);
  EXPECT_EQ(Read(pattern), "X               \n         X      \n\n");

  std::string path = Home() + "/desc-1.bmp";
  TYRDebug().Save(nullptr, path.c_str(), &image);
  std::string file = Read(path);
  const size_t offset = 14 + 40 + 2 * 4;
  ASSERT_EQ(file.size(), offset + 3 * 4);
  BITMAPINFOHEADER h;
  std::memcpy(&h, file.data() + 14, sizeof h);
  EXPECT_EQ(h.biWidth, 10);
  EXPECT_EQ(h.biHeight, 3);
  EXPECT_EQ(h.biBitCount, 1);
  EXPECT_EQ(h.biXPelsPerMeter, 7874);
  for (int y = 0; y < 3; ++y)  // bottom row first; the two used bytes, then zeros
    EXPECT_EQ(file.substr(offset + (2 - y) * 4, 4),
              std::string(reinterpret_cast<const char*>(bits[y]), 2) + std::string(2, '\0'))
        << y;

  // The fourth byte of each row is padding, given a value that would show if it were copied.
  unsigned char grays[2][4] = {{0, 128, 255, 9}, {10, 20, 30, 9}};  // 3 x 2, rows of 4 bytes
  TYR::tagTYR_IMAGE gray = image;
  gray.bits = &grays[0][0];
  gray.width = 3;
  gray.height = 2;
  std::string grayPath = Home() + "/desc-8.bmp";
  TYRDebug().SaveGray(nullptr, grayPath.c_str(), &gray);
  file = Read(grayPath);
  ASSERT_EQ(file.size(), 14u + 40 + 256 * 4 + 2 * 4);
  // The length is given because the expected bytes start with a zero, which would end a plain C
  // string.
  EXPECT_EQ(file.substr(file.size() - 4, 3), std::string("\0\x80\xFF", 3));  // the top row, last

  gray.bytesPerRow = 2;  // shorter than a row: refused
  std::string refused = Home() + "/desc-refused.bmp";
  TYRDebug().SaveGray(nullptr, refused.c_str(), &gray);
  EXPECT_FALSE(platform::FileExists(refused));

  for (const std::string& written : {path, grayPath}) {  // a real reader accepts both
    int pid = platform::SpawnProcess({"identify", written});
    // The program has to be installed where the test runs, or this part fails.
    ASSERT_GT(pid, 0);
    EXPECT_EQ(platform::WaitProcess(pid), 0) << written;
  }
}
