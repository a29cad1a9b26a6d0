// Pages of Japanese text read end to end through a Japanese engine with
// the shipped dictionaries (char_jp.dic, snd_jp.dic and the word file
// lang_jp.dic) and the default process mode: layout-free area recognition,
// line cut-out, the line recogniser, the classifier and the corrections of
// the result. The pages are set by ImageMagick at 300 dpi in Noto Serif CJK
// JP and Noto Sans CJK JP, faces the dictionaries were not made from (their
// training faces are the IPA, VL, Ume, Hanazono, M+ and Konatsu families),
// horizontally and in vertical columns: plain prose; text with small kana,
// long vowel marks, digits among kanji and Latin words; text with English
// words and numbers, also read with the English engine for its Latin runs;
// English prose in a Latin face (C059), read both ways; and slanted prose for the italic re-reading (held out as well: no rule
// was tuned to them). The character error rate (edit distance over the
// text's length, line ends left out) is held to the figure the engine
// reaches, on clean pages and on the prose degraded as a worn scan; each
// figure is printed (the aim is at most 1 % clean and 4 % degraded). Skips
// when ImageMagick or the fonts are missing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/TYREngine.h"
#include "engine/TYREngineCreator.h"
#include "dic/tests/rendered_page.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"

extern char** environ;

namespace {
using namespace renderedpage;

// Six lines of plain prose: kanji, hiragana with a small tsu, katakana-like
// kanji (工, 二) and the comma and full stop.
const std::vector<const char*> kProse = {
    "本日の会議では、新しい製品の計画について", "説明があり、参加者から多くの意見が出された。",
    "来年の四月までに試作品を完成させ、工場での", "生産を始める予定である。価格は二万円程度と",
    "し、全国の販売店で取り扱う。詳しい資料は後日", "担当者から送付されることになっている。",
};
// Six lines of mixed text: katakana words with small kana and long vowel
// marks, digits among kanji, and Latin words.
const std::vector<const char*> kMixed = {
    "スキャナーで読み取ったページを、PDFファイル", "として保存できます。2026年4月からは、",
    "チェックシートやアンケートの読み取りにも", "対応しました。第3版では約1,500文字の",
    "キャッシュを使い、処理がさらに速くなっています。", "詳しくはWebサイトのFAQをご覧ください。",
};
// Six lines with English words, capitals and numbers among the Japanese.
const std::vector<const char*> kEnglish = {
    "2026年4月1日から新しいScanner版を", "配布します。Linux用とWindows用があり、",
    "価格は12800円です。USBで接続して", "PDFやJPEGの形式で保存できます。",
    "詳しくはWebサイトのHelpをご覧ください。", "問い合わせは平日10時から17時まで。",
};
// Six lines of English prose.
const std::vector<const char*> kEnglishProse = {
    "The new scanner reads a page in two seconds.",   "Its driver runs on most desktop computers.",
    "Pages can be saved as searchable documents.",    "A small window shows the progress of each job.",
    "Long reports are split into several files.",     "The manual explains every setting in detail.",
};

// Degrades a set page as a worn scan: turned by half a degree, blurred
// (Gaussian, sigma 0.8 pixel), speckled (impulse noise, fixed seed) and
// thresholded again at half grey. ImageMagick draws the noise per thread,
// so the thread count is fixed too: the page is the same on every machine.
bool Degrade(const std::string& bmp) {
  return RunTool({"convert", "-limit", "thread", "1", bmp, "-colorspace", "Gray", "-background", "white", "-rotate", "0.5", "-blur", "0x0.8",
                  "-seed", "7", "-attenuate", "0.1", "+noise", "Impulse", "-threshold", "50%", "-monochrome",
                  "BMP3:" + bmp});
}

// Wears a set page down to thin, broken strokes: blurred (sigma 1 pixel)
// and thresholded below half grey, so that only the dark core of the ink
// stays and the thin bars of a Mincho face break apart.
bool Thin(const std::string& bmp) {
  return RunTool({"convert", "-limit", "thread", "1", bmp, "-colorspace", "Gray", "-blur", "0x1", "-threshold", "48%",
                  "-monochrome", "BMP3:" + bmp});
}

struct Reading {
  std::u16string text;  // line ends left out
  int lines = 0;        // line ends
  std::string error;
};

// Reads the whole page through a Japanese engine on a thread of its own.
Reading ReadPage(const std::string& bmp, bool horizontal, tagTYRLanguageID language, bool italic, int page = 1) {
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
      engine->SetBmp(Utf16(bmp).c_str(), page);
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
  bool degraded = false;  // the set page worn as a scan (Degrade)
  bool thinned = false;  // the set page worn down to thin strokes (Thin)
};

class ShippedRead : public ::testing::TestWithParam<Condition> {};

TEST_P(ShippedRead, HeldOutFacePageReadWithinItsErrorRate) {
  const Condition& c = GetParam();
  setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
  char dir[] = "/tmp/shippedreadXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string bmp = std::string(dir) + "/page.bmp";
  const std::vector<std::string> lines(c.lines->begin(), c.lines->end());
  const bool set = SetPage(dir, c.face, c.points, c.vertical, lines, bmp, false, c.slanted) &&
                   (!c.degraded || Degrade(bmp)) && (!c.thinned || Thin(bmp));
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
  // (on a degraded page a cluster of specks may be read as a mark apart;
  // the edit distance counts it).
  if (c.lines == &kProse && !c.slanted && !c.degraded && !c.thinned) EXPECT_EQ(r.text.find(u' '), std::u16string::npos);
}

std::string ConditionName(const ::testing::TestParamInfo<Condition>& info) {
  const std::string face = info.param.face;
  std::string name = face.find("Mincho") != std::string::npos ? "Mincho"
                     : face.find("CJK") == std::string::npos ? face.substr(0, face.find('-'))
                     : face.find("Serif") != std::string::npos ? "Serif"
                                                               : "Sans";
  name += info.param.vertical ? "Vertical" : "Horizontal";
  for (const char* p = info.param.points; *p != 0; ++p)
    if (*p != '.') name += *p;
  if (info.param.language == kJapaneseWithLatin) name += "WithLatinEngine";
  if (info.param.slanted) name += "Slanted";
  if (info.param.italic) name += "ItalicOn";
  if (info.param.degraded) name += "Degraded";
  if (info.param.thinned) name += "Thinned";
  return name;
}

// The page holds 125 characters.
INSTANTIATE_TEST_SUITE_P(NotoCjk, ShippedRead,
                         ::testing::Values(Condition{"Noto-Serif-CJK-JP", "10.5", false, 1},
                                           Condition{"Noto-Serif-CJK-JP", "12", false, 1},
                                           Condition{"Noto-Sans-CJK-JP", "10.5", false, 1},
                                           Condition{"Noto-Sans-CJK-JP", "12", false, 2},
                                           Condition{"Noto-Serif-CJK-JP", "12", true, 1},
                                           Condition{"Noto-Sans-CJK-JP", "10.5", true, 1}),
                         ConditionName);

// The prose page degraded as a worn scan (Degrade).
INSTANTIATE_TEST_SUITE_P(
    NotoCjkDegraded, ShippedRead,
    ::testing::Values(
        Condition{"Noto-Serif-CJK-JP", "10.5", false, 3, &kProse, TYR_LANG_JAPANESE, "degraded ", false, false, true},
        Condition{"Noto-Serif-CJK-JP", "12", false, 0, &kProse, TYR_LANG_JAPANESE, "degraded ", false, false, true},
        Condition{"Noto-Sans-CJK-JP", "10.5", false, 1, &kProse, TYR_LANG_JAPANESE, "degraded ", false, false, true},
        Condition{"Noto-Sans-CJK-JP", "12", false, 0, &kProse, TYR_LANG_JAPANESE, "degraded ", false, false, true},
        // one worn comma in a column reads as a full stop
        Condition{"Noto-Serif-CJK-JP", "12", true, 1, &kProse, TYR_LANG_JAPANESE, "degraded ", false, false, true},
        Condition{"Noto-Sans-CJK-JP", "10.5", true, 0, &kProse, TYR_LANG_JAPANESE, "degraded ", false, false, true}),
    ConditionName);

// The prose page worn down to thin strokes in a Mincho face at small
// sizes, where the thin bars break and characters fall apart into pieces
// that read well on their own: each piece counts as a character of its own
// against the whole (read with a plain mean over the records: 26 errors at
// 8 pt), while a comma or full stop standing apart after a white gap is a
// cut seen on the page (with every cut counted alike: 18 and 28 errors).
INSTANTIATE_TEST_SUITE_P(IpaexThinned, ShippedRead,
                         ::testing::Values(Condition{"IPAexMincho", "8", false, 16, &kProse, TYR_LANG_JAPANESE,
                                                     "thinned ", false, false, false, true},
                                           Condition{"IPAexMincho", "7", false, 25, &kProse, TYR_LANG_JAPANESE,
                                                     "thinned ", false, false, false, true}),
                         ConditionName);

// The page with small kana, long vowel marks, digits and Latin words (131
// characters).
INSTANTIATE_TEST_SUITE_P(NotoCjkMixed, ShippedRead,
                         ::testing::Values(Condition{"Noto-Serif-CJK-JP", "10.5", false, 2, &kMixed},
                                           Condition{"Noto-Serif-CJK-JP", "12", false, 6, &kMixed},
                                           Condition{"Noto-Sans-CJK-JP", "10.5", false, 0, &kMixed},
                                           Condition{"Noto-Sans-CJK-JP", "12", false, 0, &kMixed}),
                         ConditionName);

// The page with English words and numbers (129 characters), read by the
// Japanese engine alone and, horizontally, with the English engine for its
// Latin runs, which reads it at least as well.
INSTANTIATE_TEST_SUITE_P(
    NotoCjkEnglish, ShippedRead,
    ::testing::Values(Condition{"Noto-Serif-CJK-JP", "10.5", false, 2, &kEnglish, TYR_LANG_JAPANESE, "English "},
                      Condition{"Noto-Sans-CJK-JP", "10.5", false, 0, &kEnglish, TYR_LANG_JAPANESE, "English "},
                      Condition{"Noto-Serif-CJK-JP", "12", true, 3, &kEnglish, TYR_LANG_JAPANESE, "English "},
                      Condition{"Noto-Sans-CJK-JP", "10.5", true, 0, &kEnglish, TYR_LANG_JAPANESE, "English "},
                      Condition{"Noto-Serif-CJK-JP", "10.5", false, 0, &kEnglish, kJapaneseWithLatin, "English "},
                      Condition{"Noto-Sans-CJK-JP", "10.5", false, 0, &kEnglish, kJapaneseWithLatin, "English "}),
    ConditionName);

// A page of English prose in a Latin face (261 characters), read by the
// Japanese engine alone and with the English engine for its Latin runs,
// which reads it better. Alone, the Japanese engine reads a letter it hardly
// knows as the nearest wide sign (m as ㎜, sc as ㎝; a unit sign after a
// letter counts as unreadable when the path search weighs the letters run
// together against them apart): 32 errors.
INSTANTIATE_TEST_SUITE_P(
    LatinFace, ShippedRead,
    ::testing::Values(Condition{"C059-Roman", "11", false, 32, &kEnglishProse, TYR_LANG_JAPANESE, "English prose "},
                      Condition{"C059-Roman", "11", false, 0, &kEnglishProse, kJapaneseWithLatin, "English prose "}),
    ConditionName);

// The italic re-reading: slanted print (the prose page sheared like
// italics) is read upright again, and upright print loses nothing to it.
// With the re-reading off the slanted page reads with 110 errors.
INSTANTIATE_TEST_SUITE_P(
    NotoCjkItalic, ShippedRead,
    ::testing::Values(Condition{"Noto-Sans-CJK-JP", "12", false, 19, &kProse, TYR_LANG_JAPANESE, "slanted, italic on ",
                                true, true},
                      Condition{"Noto-Sans-CJK-JP", "10.5", false, 0, &kEnglish, TYR_LANG_JAPANESE,
                                "English, italic on ", true}),
    ConditionName);

// Lines set at 200 dpi in a training face (IPAex Mincho at 10.5 points:
// cells of 29 pixels), each drawn at 400 dpi and averaged down to half its
// size before the threshold, as a scanner at that resolution sees them.
// The comma and the full stop are a few pixels across and read poorly, and
// the corner brackets are thin strokes: a comma after a kana was read
// together with it as one kanji (り、 as 失), and an opening corner bracket
// as the frame 口. Every character is read.
TEST(ShippedReadLowResolution, MarksAndCornerBracketsAreReadApart) {
  setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
  char dir[] = "/tmp/shippedreadXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string bmp = std::string(dir) + "/page.bmp";
  const std::vector<std::string> lines = {
      "受け付けている。天気の良い日には、子供たちが元気に遊んでいる。始まり、多くの人が訪れた。",
      "参加者からは「もっと早く」という意見が出され、資料をまとめた。"};
  std::vector<std::string> join = {"convert", "-background", "white"};
  bool set = true;
  for (size_t i = 0; i < lines.size() && set; ++i) {
    const std::string line = std::string(dir) + "/l" + std::to_string(i) + ".pbm";
    set = RunTool({"convert", "-limit", "thread", "1", "-density", "400", "-font", "IPAexMincho", "-pointsize", "10.5",
                   "label:" + lines[i], "-colorspace", "Gray", "-filter", "box", "-resize", "50%", "-threshold",
                   "50%", line});
    if (i > 0)
      for (const char* s : {"-size", "1x20", "xc:white"}) join.push_back(s);
    join.push_back(line);
  }
  for (const char* s : {"-gravity", "west", "-append", "-bordercolor", "white", "-border", "60", "-type", "bilevel",
                        "-units", "PixelsPerInch", "-density", "200"})
    join.push_back(s);
  join.push_back("BMP3:" + bmp);
  set = set && RunTool(join);
  Reading r;
  if (set) r = ReadPage(bmp, true, TYR_LANG_JAPANESE, false);
  RunTool({"rm", "-rf", dir});
  if (!set) GTEST_SKIP() << "ImageMagick or the face IPAexMincho is missing";
  ASSERT_TRUE(r.error.empty()) << r.error;
  std::u16string expected;
  for (const std::string& line : lines) expected += Utf16(line);
  EXPECT_EQ(Utf8(r.text), Utf8(expected));
  EXPECT_GE(r.lines, 2);
}

// Pages of scans kept as files (Group 4 TIFF, the first page), read with
// the shipped dictionaries.
Reading ReadScan(const char* name, bool horizontal) {
  setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
  return ReadPage(std::string(std::getenv("TYR_SOURCE_DIR")) + "/tyrocr/dic/tests/data/" + name, horizontal,
                  TYR_LANG_JAPANESE, false, 0);
}

// Three columns of a worn scan (a training face with Latin words, set
// vertically) and specks between them: a column of specks alone is dropped
// after the column before it was split into segments, and reading goes on
// from the last of those segments to the column after the dropped one.
TEST(ShippedReadScan, ColumnsAroundADroppedColumnAreAllRead) {
  const Reading r = ReadScan("worn_vertical_columns.tif", false);
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_GE(r.lines, 3) << Utf8(r.text);
  for (const char16_t* word : {u"使える", u"税込み", u"種類だ"})
    EXPECT_NE(r.text.find(word), std::u16string::npos) << Utf8(word);
}

// Four lines of a heavily speckled scan under the cut-off foot of a fifth:
// a box split again drops the readings of its group, and the test of the
// box before it no longer looks at them.
TEST(ShippedReadScan, SpeckledLinesWithABoxSplitAgainAreRead) {
  const Reading r = ReadScan("speckled_lines.tif", true);
  ASSERT_TRUE(r.error.empty()) << r.error;
  for (const char16_t* words : {u"歴史について", u"明治時代", u"住宅"})
    EXPECT_NE(r.text.find(words), std::u16string::npos) << Utf8(r.text);
}

// Columns of a scan so noisy that the line building opens a group of boxes
// twice without closing it. The first group used to keep a link of the line
// read before, so groups overlapped, a reading left out of the line pointed
// back to its own place, and counting the spaces walked round that loop.
// That the reading ends and yields a line is the test; it never did.
TEST(ShippedReadScan, NoisyColumnsReadingEnds) {
  const Reading r = ReadScan("noisy_columns.tif", false);
  EXPECT_TRUE(r.error.empty()) << r.error;
  EXPECT_GE(r.lines, 1);
  EXPECT_LT(r.text.size(), 2000u);
}

}  // namespace
