// A page of Japanese text read end to end through a Japanese engine with
// the shipped dictionaries (char_jp.dic, snd_jp.dic and the word file
// lang_jp.dic) and the default process mode: layout-free area recognition,
// line cut-out, the line recogniser, the classifier and the corrections of
// the result. A second page mixes English words and numbers into the
// Japanese; it is also read with the English engine for its Latin runs.
// The pages are set by ImageMagick at 300
// dpi in Noto Serif CJK JP and Noto Sans CJK JP, faces the dictionaries
// were not made from (their training faces are the IPA, VL, Ume, Hanazono,
// M+ and Konatsu families), horizontally and in vertical columns. The
// character error rate (edit distance over the text's length, line ends
// left out) is held to the figure the engine reaches. Skips when
// ImageMagick or the fonts are missing.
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
const std::vector<const char*> kProse = {
    "本日の会議では、新しい製品の計画について", "説明があり、参加者から多くの意見が出された。",
    "来年の四月までに試作品を完成させ、工場での", "生産を始める予定である。価格は二万円程度と",
    "し、全国の販売店で取り扱う。詳しい資料は後日", "担当者から送付されることになっている。",
};
// Six lines with English words, capitals and numbers among the Japanese.
const std::vector<const char*> kMixed = {
    "2026年4月1日から新しいScanner版を", "配布します。Linux用とWindows用があり、",
    "価格は12800円です。USBで接続して", "PDFやJPEGの形式で保存できます。",
    "詳しくはWebサイトのHelpをご覧ください。", "問い合わせは平日10時から17時まで。",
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
bool SetPage(const std::vector<const char*>& lines, const std::string& dir, const std::string& face,
             const std::string& points, bool vertical, bool slanted, const std::string& out) {
  const std::vector<std::string> common = {"convert", "-density", "300", "-units", "PixelsPerInch", "-font", face,
                                           "-pointsize", points};
  if (!vertical) {
    std::string text;
    for (const char* line : lines) text += std::string(text.empty() ? "" : "\n") + line;
    std::vector<std::string> a = common;
    for (const char* s : {"-interline-spacing", "20"}) a.push_back(s);
    a.push_back("label:" + text);
    // Slanted print: each line leans by a third of its height.
    if (slanted)
      for (const char* s : {"-background", "white", "-shear", "19x0"}) a.push_back(s);
    for (const char* s : {"-bordercolor", "white", "-border", "100", "-monochrome"}) a.push_back(s);
    a.push_back("BMP3:" + out);
    return RunTool(a);
  }
  std::vector<std::string> join = {"convert", "-background", "white"};
  std::vector<std::string> columns;
  int n = 0;
  for (const char* line : lines) {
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
Reading ReadPage(const std::string& bmp, bool horizontal, tagTYRLanguageID language, bool italic) {
  Reading r;
  std::thread([&] {
    TYR::TYREngineCreator creator;
    TYR::TYREngine* engine = nullptr;
    try {
      engine = creator.GetEngine(language, TYR_ENGINE_VERSION);
      if (engine == nullptr) {
        r.error = "no engine";
        return;
      }
      if (italic) engine->SetItalic(true);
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

// The Japanese engine with the English engine for its Latin runs.
constexpr tagTYRLanguageID kJapaneseWithLatin = TYR_LANG_JAPANESE | 0x100;

struct Condition {
  const char* face;
  const char* points;
  bool vertical;
  int maxErrors;  // edits over the page's characters
  const std::vector<const char*>* lines = &kProse;
  tagTYRLanguageID language = TYR_LANG_JAPANESE;
  const char* name = "";
  bool italic = false;  // the italic re-reading switched on
  bool slanted = false;  // horizontal lines set leaning like italics
};

class ShippedRead : public ::testing::TestWithParam<Condition> {};

TEST_P(ShippedRead, HeldOutFacePageReadWithinItsErrorRate) {
  const Condition& c = GetParam();
  setenv("TYR_DICT_DIR", TYR_SHIPPED_DIC_DIR, 1);
  char dir[] = "/tmp/shippedreadXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string bmp = std::string(dir) + "/page.bmp";
  const bool set = SetPage(*c.lines, dir, c.face, c.points, c.vertical, c.slanted, bmp);
  Reading r;
  if (set) r = ReadPage(bmp, !c.vertical, c.language, c.italic);
  RunTool({"rm", "-rf", dir});
  if (!set) GTEST_SKIP() << "ImageMagick or the face " << c.face << " is missing";
  ASSERT_TRUE(r.error.empty()) << r.error;
  std::u16string expected;
  for (const char* line : *c.lines) expected += Utf16(line);
  const int errors = EditDistance(expected, r.text);
  std::printf("%s%s %s pt %s: %d errors in %zu characters (CER %.2f %%)\n", c.name, c.face, c.points,
              c.vertical ? "vertical" : "horizontal", errors, expected.size(), 100.0 * errors / expected.size());
  std::printf("  read: %s\n", Utf8(r.text).c_str());
  EXPECT_LE(errors, c.maxErrors);
  // Every line is read as a line of its own, and no space comes inside the
  // prose (Latin runs the Japanese classifier cannot read may hold some).
  EXPECT_GE(r.lines, 6);
  if (c.lines == &kProse && !c.slanted) EXPECT_EQ(r.text.find(u' '), std::u16string::npos);
}

std::string ConditionName(const ::testing::TestParamInfo<Condition>& info) {
  std::string name = std::string(info.param.face).find("Serif") != std::string::npos ? "Serif" : "Sans";
  name += info.param.vertical ? "Vertical" : "Horizontal";
  for (const char* p = info.param.points; *p != 0; ++p)
    if (*p != '.') name += *p;
  if (info.param.language == kJapaneseWithLatin) name += "WithLatinEngine";
  if (info.param.slanted) name += "Slanted";
  if (info.param.italic) name += "ItalicOn";
  return name;
}

// The page holds 125 characters.
INSTANTIATE_TEST_SUITE_P(NotoCjk, ShippedRead,
                         ::testing::Values(Condition{"Noto-Serif-CJK-JP", "10.5", false, 1},
                                           Condition{"Noto-Serif-CJK-JP", "12", false, 1},
                                           Condition{"Noto-Sans-CJK-JP", "10.5", false, 2},
                                           Condition{"Noto-Sans-CJK-JP", "12", false, 2},
                                           Condition{"Noto-Serif-CJK-JP", "12", true, 8},
                                           Condition{"Noto-Sans-CJK-JP", "10.5", true, 9}),
                         ConditionName);

// The mixed page (129 characters), read by the Japanese engine alone and,
// horizontally, with the English engine for its Latin runs.
INSTANTIATE_TEST_SUITE_P(
    NotoCjkMixed, ShippedRead,
    ::testing::Values(Condition{"Noto-Serif-CJK-JP", "10.5", false, 14, &kMixed, TYR_LANG_JAPANESE, "mixed "},
                      Condition{"Noto-Sans-CJK-JP", "10.5", false, 18, &kMixed, TYR_LANG_JAPANESE, "mixed "},
                      Condition{"Noto-Serif-CJK-JP", "12", true, 21, &kMixed, TYR_LANG_JAPANESE, "mixed "},
                      Condition{"Noto-Sans-CJK-JP", "10.5", true, 20, &kMixed, TYR_LANG_JAPANESE, "mixed "},
                      Condition{"Noto-Serif-CJK-JP", "10.5", false, 14, &kMixed, kJapaneseWithLatin, "mixed "},
                      Condition{"Noto-Sans-CJK-JP", "10.5", false, 6, &kMixed, kJapaneseWithLatin, "mixed "}),
    ConditionName);

// The italic re-reading: slanted print (the prose page sheared like
// italics) is read upright again, and upright print loses nothing to it.
// With the re-reading off the slanted page reads with 110 errors.
INSTANTIATE_TEST_SUITE_P(
    NotoCjkItalic, ShippedRead,
    ::testing::Values(Condition{"Noto-Sans-CJK-JP", "12", false, 20, &kProse, TYR_LANG_JAPANESE, "slanted, italic on ",
                                true, true},
                      Condition{"Noto-Sans-CJK-JP", "10.5", false, 18, &kMixed, TYR_LANG_JAPANESE,
                                "mixed, italic on ", true}),
    ConditionName);

}  // namespace
