// Whole pages read end to end through the flat interface, as a caller
// reads them (engine, page file, layout, text regions in their direction,
// tables cell by cell), with the shipped dictionaries: horizontal and
// vertical Japanese, Japanese with digits and Latin words, and text above
// a ruled table of four rows and five columns read cell by cell in order.
// The pages are set at 300 dpi, 10.5 and 12 pt, in Noto Serif and Noto Sans
// CJK JP, faces the dictionaries were not made from.
// Each condition prints its character error rate and is held to the figure
// the engine reaches now; no space may come inside the Japanese text.
// Skips when ImageMagick or the faces are missing.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dic/tests/flat_page_reader.h"
#include "dic/tests/rendered_page.h"

namespace {
using namespace renderedpage;

// VerticalUpright: columns with the horizontal forms of the comma and full
// stop set upright in their cells. Brackets: columns of sentences with
// round and corner brackets, in the face's vertical forms or set upright.
enum class Kind { Horizontal, Vertical, VerticalUpright, Brackets, BracketsUpright, DigitsAndLatin, WithTable };

struct Condition {
  const char* name;
  const char* face;
  const char* points;
  Kind kind;
  // The character error rate held to, in percent: what the engine reaches
  // now (the aim is under 2 % everywhere).
  double maxRate;
};

// Japanese lines with dates, amounts and Latin words, set as Japanese is
// set: no spaces around the Latin words.
const std::vector<std::string> kMixed = {
    "2026年4月1日から新しいPDF形式の",
    "資料を3000部印刷し、Webでも公開する。",
    "価格は1200円で、問い合わせはInfoまで。",
    "OCRの結果は10月までにExcelで送る。",
};
const std::vector<std::string> kBrackets = {
    "窓口（二階）では「住所の変更」を受け付ける。",
    "説明会（約一時間）のあと、「質問の時間」を設けた。",
    "案内板には「右へ進む」と書かれ（矢印つき）ていた。",
    "新しい店（駅の南口）は「朝八時から」開いている。",
};
const std::vector<std::string> kAboveTable = {"今月の注文の内容は次の表のとおりである。", "数量は前月から増えた。"};
const std::vector<std::vector<std::string>> kTable = {{"品名", "数量", "単価", "金額", "備考"},
                                                      {"用紙", "12", "40円", "480円", "白"},
                                                      {"封筒", "40", "30円", "1200円", "茶"},
                                                      {"鉛筆", "3", "30円", "90円", "黒"}};

class FlatPageRead : public ::testing::TestWithParam<Condition> {};

TEST_P(FlatPageRead, HeldOutFacePageWithinItsErrorRate) {
  const Condition& c = GetParam();
  setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
  char dir[] = "/tmp/flatpagereadXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string bmp = std::string(dir) + "/page.bmp";
  std::u16string expected;
  bool set = false;
  switch (c.kind) {
    case Kind::Horizontal:
    case Kind::Vertical:
    case Kind::VerticalUpright: {
      const std::vector<std::string> lines = ProseLines(8, 22);
      expected = Joined(lines);
      set = SetPage(dir, c.face, c.points, c.kind != Kind::Horizontal, lines, bmp, false, false,
                    c.kind == Kind::VerticalUpright);
      break;
    }
    case Kind::Brackets:
    case Kind::BracketsUpright:
      expected = Joined(kBrackets);
      for (char16_t& ch : expected)  // the engine writes round brackets half-width
        if (ch == u'（' || ch == u'）') ch = ch == u'（' ? u'(' : u')';
      set = SetPage(dir, c.face, c.points, true, kBrackets, bmp, false, false, c.kind == Kind::BracketsUpright);
      break;
    case Kind::DigitsAndLatin:
      expected = Joined(kMixed);
      set = SetPage(dir, c.face, c.points, false, kMixed, bmp);
      break;
    case Kind::WithTable:
      expected = Joined(kAboveTable);
      for (const auto& row : kTable) expected += Joined(row);
      set = SetTablePage(dir, c.face, c.points, kAboveTable, kTable, bmp);
      break;
  }
  FlatReading r;
  if (set) std::thread([&] { r = ReadThroughFlat(bmp); }).join();
  RunTool({"rm", "-rf", dir});
  if (!set) GTEST_SKIP() << "ImageMagick or the face " << c.face << " is missing";
  ASSERT_TRUE(r.error.empty()) << r.error;
  const int errors = EditDistance(expected, r.text);
  const double rate = 100.0 * errors / expected.size();
  std::printf("%s: %d errors in %zu characters (CER %.2f %%), %d text regions, %d tables, %d cells\n", c.name, errors,
              expected.size(), rate, r.textRegions, r.tables, r.cells);
  EXPECT_LE(rate, c.maxRate) << Utf8(r.text);
  EXPECT_EQ(SpaceInJapanese(r.text), std::u16string::npos) << Utf8(r.text);
  if (c.kind == Kind::WithTable) {
    EXPECT_EQ(r.cells, static_cast<int>(kTable.size() * kTable[0].size())) << "the table's cells";
  }
}

INSTANTIATE_TEST_SUITE_P(
    NotoCjk, FlatPageRead,
    ::testing::Values(Condition{"SerifHorizontal", "Noto-Serif-CJK-JP", "10.5", Kind::Horizontal, 1},
                      Condition{"SansHorizontal", "Noto-Sans-CJK-JP", "12", Kind::Horizontal, 1},
                      Condition{"SerifVertical", "Noto-Serif-CJK-JP", "12", Kind::Vertical, 2},
                      Condition{"SansVertical", "Noto-Sans-CJK-JP", "10.5", Kind::Vertical, 1},
                      Condition{"SerifDigitsAndLatin", "Noto-Serif-CJK-JP", "10.5", Kind::DigitsAndLatin, 1},
                      Condition{"SansDigitsAndLatin", "Noto-Sans-CJK-JP", "10.5", Kind::DigitsAndLatin, 1},
                      Condition{"SerifWithTable", "Noto-Serif-CJK-JP", "10.5", Kind::WithTable, 1},
                      Condition{"SansWithTable", "Noto-Sans-CJK-JP", "10.5", Kind::WithTable, 1},
                      Condition{"SerifHorizontal12", "Noto-Serif-CJK-JP", "12", Kind::Horizontal, 1},
                      Condition{"SerifVertical105", "Noto-Serif-CJK-JP", "10.5", Kind::Vertical, 2},
                      Condition{"SerifVerticalUprightMarks", "Noto-Serif-CJK-JP", "10.5", Kind::VerticalUpright, 2},
                      Condition{"SansVerticalUprightMarks", "Noto-Sans-CJK-JP", "12", Kind::VerticalUpright, 1},
                      Condition{"SerifVerticalBrackets", "Noto-Serif-CJK-JP", "10.5", Kind::Brackets, 2},
                      Condition{"SansVerticalBracketsUpright", "Noto-Sans-CJK-JP", "10.5", Kind::BracketsUpright, 7},
                      Condition{"SansDigitsAndLatin12", "Noto-Sans-CJK-JP", "12", Kind::DigitsAndLatin, 1.2},
                      Condition{"SerifWithTable12", "Noto-Serif-CJK-JP", "12", Kind::WithTable, 1}),
    [](const ::testing::TestParamInfo<Condition>& info) { return std::string(info.param.name); });

// A page turned by a quarter, a half or three quarters is found turned,
// set upright and read as well as the upright page.
struct TurnCondition {
  const char* name;
  const char* face;
  const char* points;
  bool vertical;
};

class FlatPageTurn : public ::testing::TestWithParam<TurnCondition> {};

TEST_P(FlatPageTurn, TurnedPageIsFoundSetUprightAndRead) {
  const TurnCondition& c = GetParam();
  setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
  char dir[] = "/tmp/flatpageturnXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string upright = std::string(dir) + "/upright.bmp", bmp = std::string(dir) + "/page.bmp";
  const std::vector<std::string> lines = ProseLines(6, 18);
  const std::u16string expected = Joined(lines);
  if (!SetPage(dir, c.face, c.points, c.vertical, lines, upright)) {
    RunTool({"rm", "-rf", dir});
    GTEST_SKIP() << "ImageMagick or the face " << c.face << " is missing";
  }
  // A page turned clockwise by k quarters is turned back by 4 - k.
  const int back[4] = {TYR_ROTATE_NONE, TYR_ROTATE_270, TYR_ROTATE_180, TYR_ROTATE_90};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(RunTool({"convert", upright, "-rotate", std::to_string(90 * k), "-monochrome", "BMP3:" + bmp}));
    FlatReading r;
    int turned = -1;
    std::thread([&] { r = ReadThroughFlat(bmp, &turned); }).join();
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(turned, back[k]);
    const int errors = EditDistance(expected, r.text);
    std::printf("%s turned by %d quarters: %d errors in %zu characters\n", c.name, k, errors, expected.size());
    EXPECT_LE(100.0 * errors / expected.size(), 2.0) << Utf8(r.text);
    EXPECT_EQ(SpaceInJapanese(r.text), std::u16string::npos) << Utf8(r.text);
  }
  RunTool({"rm", "-rf", dir});
}

INSTANTIATE_TEST_SUITE_P(NotoCjk, FlatPageTurn,
                         ::testing::Values(TurnCondition{"SansHorizontal", "Noto-Sans-CJK-JP", "10.5", false},
                                           TurnCondition{"SerifVertical", "Noto-Serif-CJK-JP", "12", true}),
                         [](const ::testing::TestParamInfo<TurnCondition>& info) {
                           return std::string(info.param.name);
                         });

// English prose in Latin faces, read with the Latin engine for the Latin
// runs (the Japanese-with-Latin id) and for the lines that read as Latin
// (the Japanese id): letter for letter, with the full stop after the
// longest line (a speck past the ends of the other lines) and none after a
// word that ends where the run's picture ends.
TEST(FlatEnglishPage, ReadLetterForLetterWithTheLatinEngine) {
  setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
  const std::vector<std::string> lines = {"The parcel was left at the door.", "Nobody answered the bell all afternoon.",
                                          "A note was pushed under the gate."};
  std::u16string expected;
  for (char16_t c : Joined(lines))
    if (c != u' ') expected += c;
  for (const char* face : {"Nimbus-Roman-Regular", "Nimbus-Sans-Regular"}) {
    SCOPED_TRACE(face);
    char dir[] = "/tmp/flatenglishXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string bmp = std::string(dir) + "/page.bmp";
    const bool set = SetPage(dir, face, "11", false, lines, bmp);
    FlatReading r[2];
    const int ids[2] = {TYR_LANG_JAPANESE, TYR_LANG_JAPANESE | 0x100};
    if (set)
      for (int i = 0; i < 2; ++i) std::thread([&] { r[i] = ReadThroughFlat(bmp, nullptr, 0, ids[i]); }).join();
    RunTool({"rm", "-rf", dir});
    if (!set) GTEST_SKIP() << "ImageMagick or the face " << face << " is missing";
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(ids[i]);
      ASSERT_TRUE(r[i].error.empty()) << r[i].error;
      std::u16string read;
      for (char16_t c : r[i].text)
        if (c != u' ') read += c;
      EXPECT_EQ(Utf8(read), Utf8(expected));
    }
  }
}

}  // namespace
