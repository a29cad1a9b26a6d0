// A page of Japanese text read end to end through a Japanese engine with
// the shipped dictionaries (char_jp.dic and snd_jp.dic) and the default
// process mode: layout-free area recognition, line cut-out, the line
// recogniser and the classifier. The pages are set by ImageMagick at 300
// dpi in Noto Serif CJK JP and Noto Sans CJK JP, faces the dictionaries
// were not made from (their training faces are the IPA, VL, Ume, Hanazono,
// M+ and Konatsu families), horizontally and in vertical columns. The
// character error rate (edit distance over the text's length, line ends
// left out) is held to the figure the engine reaches, on clean pages and
// on the same pages degraded as a worn scan; each figure is printed (the
// aim is at most 1 % clean and 4 % degraded). Skips when ImageMagick or
// the fonts are missing.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/TYREngine.h"
#include "engine/TYREngineCreator.h"
#include "platform/codepage.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"

extern char** environ;

namespace {

// Six lines of plain prose: kanji, hiragana with a small tsu, katakana-like
// kanji (工, 二) and the comma and full stop.
const char* const kLines[] = {
    "本日の会議では、新しい製品の計画について", "説明があり、参加者から多くの意見が出された。",
    "来年の四月までに試作品を完成させ、工場での", "生産を始める予定である。価格は二万円程度と",
    "し、全国の販売店で取り扱う。詳しい資料は後日", "担当者から送付されることになっている。",
};

std::u16string Utf16(const std::string& s) { return platform::Utf8ToUtf16(s); }
std::string Utf8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

bool RunTool(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Sets the lines in the face at the size (points, 300 dpi) into a 1-bit
// BMP: one line under the other, or in columns from right to left with the
// vertical forms of the comma and full stop.
bool SetPage(const std::string& dir, const std::string& face, const std::string& points, bool vertical,
             const std::string& out) {
  const std::vector<std::string> common = {"convert", "-density", "300", "-units", "PixelsPerInch", "-font", face,
                                           "-pointsize", points};
  if (!vertical) {
    std::string text;
    for (const char* line : kLines) text += std::string(text.empty() ? "" : "\n") + line;
    std::vector<std::string> a = common;
    for (const char* s : {"-interline-spacing", "20"}) a.push_back(s);
    a.push_back("label:" + text);
    for (const char* s : {"-bordercolor", "white", "-border", "100", "-monochrome"}) a.push_back(s);
    a.push_back("BMP3:" + out);
    return RunTool(a);
  }
  std::vector<std::string> join = {"convert", "-background", "white"};
  std::vector<std::string> columns;
  int n = 0;
  for (const char* line : kLines) {
    std::string column;
    for (char16_t c : Utf16(line)) {
      const char16_t v = c == u'、' ? u'\uFE11' : c == u'。' ? u'\uFE12' : c;
      column += (column.empty() ? "" : "\n") + Utf8(std::u16string(1, v));
    }
    const std::string file = dir + "/c" + std::to_string(n++) + ".pbm";
    std::vector<std::string> a = common;
    for (const char* s : {"-gravity", "center", "-interline-spacing", "-12"}) a.push_back(s);
    a.push_back("label:" + column);
    a.push_back("-monochrome");
    a.push_back(file);
    if (!RunTool(a)) return false;
    columns.insert(columns.begin(), file);
  }
  for (const std::string& c : columns) {
    join.push_back(c);
    for (const char* s : {"-size", "25x1", "xc:white"}) join.push_back(s);
  }
  for (const char* s : {"-gravity", "north", "+append", "-bordercolor", "white", "-border", "100", "-monochrome"})
    join.push_back(s);
  join.push_back("BMP3:" + out);
  return RunTool(join);
}

// Degrades a set page as a worn scan: turned by half a degree, blurred
// (Gaussian, sigma 0.8 pixel), speckled (impulse noise, fixed seed) and
// thresholded again at half grey.
bool Degrade(const std::string& bmp) {
  return RunTool({"convert", bmp, "-colorspace", "Gray", "-background", "white", "-rotate", "0.5", "-blur", "0x0.8",
                  "-seed", "7", "-attenuate", "0.1", "+noise", "Impulse", "-threshold", "50%", "-monochrome",
                  "BMP3:" + bmp});
}

int EditDistance(const std::u16string& a, const std::u16string& b) {
  std::vector<int> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const int up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = up;
    }
  }
  return row[b.size()];
}

struct Reading {
  std::u16string text;  // line ends left out
  int lines = 0;        // line ends
  std::string error;
};

// Reads the whole page through a Japanese engine on a thread of its own.
Reading ReadPage(const std::string& bmp, bool horizontal) {
  Reading r;
  std::thread([&] {
    TYR::TYREngineCreator creator;
    TYR::TYREngine* engine = nullptr;
    try {
      engine = creator.GetEngine(TYR_LANG_JAPANESE, TYR_ENGINE_VERSION);
      if (engine == nullptr) {
        r.error = "no engine";
        return;
      }
      engine->SetBmp(Utf16(bmp).c_str(), 1);
      TYR::tagITYRCandInf* chain = engine->RecogPartImage(nullptr, horizontal, nullptr);
      for (TYR::tagITYRCandInf* c = chain; c != nullptr; c = c->next) {
        if (c->IsCR()) ++r.lines;
        else r.text += c->GetCode(0);
      }
      engine->FreeCandInf(chain);
    } catch (const TYR::ITYRException& e) {
      r.error = "engine exception " + std::to_string(e.No());
    }
    if (engine != nullptr) TYR::TYREngineCreator::ReleaseEngine(engine);
  }).join();
  return r;
}

struct Condition {
  const char* face;
  const char* points;
  bool vertical;
  int maxErrors;  // edits over the page's characters
  bool degraded = false;
};

class ShippedRead : public ::testing::TestWithParam<Condition> {};

TEST_P(ShippedRead, HeldOutFacePageReadWithinItsErrorRate) {
  const Condition& c = GetParam();
  setenv("TYR_DICT_DIR", TYR_SHIPPED_DIC_DIR, 1);
  char dir[] = "/tmp/shippedreadXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string bmp = std::string(dir) + "/page.bmp";
  const bool set = SetPage(dir, c.face, c.points, c.vertical, bmp) && (!c.degraded || Degrade(bmp));
  Reading r;
  if (set) r = ReadPage(bmp, !c.vertical);
  RunTool({"rm", "-rf", dir});
  if (!set) GTEST_SKIP() << "ImageMagick or the face " << c.face << " is missing";
  ASSERT_TRUE(r.error.empty()) << r.error;
  std::u16string expected;
  for (const char* line : kLines) expected += Utf16(line);
  const int errors = EditDistance(expected, r.text);
  std::printf("%s %s pt %s%s: %d errors in %zu characters (CER %.2f %%)\n", c.face, c.points,
              c.vertical ? "vertical" : "horizontal", c.degraded ? " degraded" : "", errors, expected.size(), 100.0 * errors / expected.size());
  EXPECT_LE(errors, c.maxErrors) << Utf8(r.text);
  // Every line is read as a line of its own, and on a clean page no space
  // comes inside (on a degraded one a cluster of specks may be read as a
  // mark apart; the edit distance counts it).
  EXPECT_GE(r.lines, 6);
  if (!c.degraded) EXPECT_EQ(r.text.find(u' '), std::u16string::npos) << Utf8(r.text);
}

// The page holds 125 characters. Degraded pages: turned by half a degree,
// blurred, speckled and thresholded again (Degrade).
INSTANTIATE_TEST_SUITE_P(NotoCjk, ShippedRead,
                         ::testing::Values(Condition{"Noto-Serif-CJK-JP", "10.5", false, 1},
                                           Condition{"Noto-Serif-CJK-JP", "12", false, 1},
                                           Condition{"Noto-Sans-CJK-JP", "10.5", false, 4},
                                           Condition{"Noto-Sans-CJK-JP", "12", false, 4},
                                           Condition{"Noto-Serif-CJK-JP", "12", true, 9},
                                           Condition{"Noto-Sans-CJK-JP", "10.5", true, 11},
                                           Condition{"Noto-Serif-CJK-JP", "10.5", false, 7, true},
                                           Condition{"Noto-Serif-CJK-JP", "12", false, 5, true},
                                           Condition{"Noto-Sans-CJK-JP", "10.5", false, 5, true},
                                           Condition{"Noto-Sans-CJK-JP", "12", false, 8, true},
                                           Condition{"Noto-Serif-CJK-JP", "12", true, 9, true},
                                           Condition{"Noto-Sans-CJK-JP", "10.5", true, 10, true}),
                         [](const ::testing::TestParamInfo<Condition>& info) {
                           std::string name = std::string(info.param.face).find("Serif") != std::string::npos ? "Serif" : "Sans";
                           name += info.param.vertical ? "Vertical" : "Horizontal";
                           if (info.param.degraded) name += "Degraded";
                           for (const char* p = info.param.points; *p != 0; ++p)
                             if (*p != '.') name += *p;
                           return name;
                         });

}  // namespace
