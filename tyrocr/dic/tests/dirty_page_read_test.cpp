// Small pages read end to end with the shipped dictionaries where marks
// and dirt are small alike: the middle dot after katakana and the
// long-vowel mark before the kanji one, across and down the page, and the
// marks as the text layer writes them; Latin words of a fixed-pitch face at
// 200 dpi, and worn 200-dpi Japanese pages, which leave the Latin engine
// unloaded; a worn 200-dpi page scanned again at 300 dpi with dust of 0.1 to
// 0.4 mm over it; a clean page of marks under the same dust; and a
// photograph, which holds no text, and text set close beside one. Skips
// when ImageMagick or a face is missing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dic/tests/page_read_helpers.h"

namespace {
using namespace renderedpage;

size_t Count(const std::u16string& s, char16_t c) {
  size_t n = 0;
  for (char16_t x : s) n += x == c;
  return n;
}

// Middle dots between katakana words and between katakana and kanji, and
// the long-vowel mark before a word that begins with the kanji one.
const std::vector<std::string> kDots = {
    "データ・ファイルと写真", "ガス・電気の料金を払う", "コーヒー・紅茶・ミルク", "サポーター一同で参加した",
};

struct DotCase {
  const char* face;
  bool vertical;
  const char* points = "10.5";
};

class MiddleDot : public ::testing::TestWithParam<DotCase> {};

TEST_P(MiddleDot, ReadAfterKatakanaAcrossAndDownThePage) {
  const DotCase& c = GetParam();
  Scratch s;
  const std::string bmp = s.dir + "/page.bmp";
  if (s.dir.empty() || !SetPage(s.dir, c.face, c.points, c.vertical, kDots, bmp))
    GTEST_SKIP() << "ImageMagick or the face " << c.face << " is missing";
  const std::u16string got = ReadPageText(bmp);
  const std::u16string want = Joined(kDots);
  std::printf("%s %s: %s\n", c.face, c.vertical ? "vertical" : "horizontal", Utf8(got).c_str());
  EXPECT_EQ(Count(got, u'・'), Count(want, u'・')) << Utf8(got);
  EXPECT_NE(got.find(u"ー一同"), std::u16string::npos) << Utf8(got);
  // (down a column the mark stands upright, as these pages set it: with the
  // white below it down to the dot it was read as a closing bracket, コーヒ」・)
  EXPECT_NE(got.find(u"ー・紅茶"), std::u16string::npos) << Utf8(got);
  EXPECT_LE(EditDistance(want, got), 2) << Utf8(got);
}

INSTANTIATE_TEST_SUITE_P(Faces, MiddleDot,
                         // (the fixed-pitch Gothic's dots, and a light face's at 7 points, whose
                         // thresholded dot fills too little of its box and was read as the comma)
                         ::testing::Values(DotCase{"IPAMincho", false}, DotCase{"Noto-Serif-CJK-JP", true},
                                           DotCase{"Noto-Sans-CJK-JP", false}, DotCase{"Noto-Sans-CJK-JP", true},
                                           DotCase{"Noto-Sans-Mono-CJK-JP", true},
                                           DotCase{"Noto-Sans-CJK-JP-DemiLight", true, "7"}),
                         [](const ::testing::TestParamInfo<DotCase>& i) {
                           const std::string face = i.param.face;
                           return std::string(face[0] == 'I'                                  ? "IpaMincho"
                                              : face.find("Serif") != std::string::npos     ? "Serif"
                                              : face.find("Mono") != std::string::npos      ? "SansMono"
                                              : face.find("DemiLight") != std::string::npos ? "SansDemiLight"
                                                                                            : "Sans") +
                                  (i.param.vertical ? "Vertical" : "Horizontal");
                         });

// A proportional face sets the middle dot and the comma in half a cell, so
// that they were flagged half-width and written so (U+FF65, U+FF64): a
// search for the mark in the text layer failed. So was a comma after a
// digit or percent sign in any face.
TEST(MarksInText, MiddleDotAndCommaOfAProportionalFaceAreWrittenFullWidth) {
  Scratch s;
  const std::string bmp = s.dir + "/page.bmp";
  const std::vector<std::string> lines = {"データ・ファイルと写真を送る。", "価格は10%、送料は300円、税は別。",
                                          "川は水が少なく、川沿いを歩いた。"};
  if (s.dir.empty() || !SetPage(s.dir, "IPAPGothic", "10.5", false, lines, bmp))
    GTEST_SKIP() << "ImageMagick or the face is missing";
  setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
  FlatReading r;
  std::thread([&] { r = ReadThroughFlat(bmp, nullptr, 0, TYR_LANG_JAPANESE); }).join();
  ASSERT_TRUE(r.error.empty()) << r.error;
  std::printf("written: %s\n", Utf8(r.written).c_str());
  EXPECT_EQ(Count(r.written, u'\uFF65') + Count(r.written, u'\uFF64') + Count(r.written, u'\uFF61'), 0u);
  EXPECT_EQ(Count(r.written, u'・'), 1u) << Utf8(r.written);
  EXPECT_EQ(Count(r.written, u'、'), 3u) << Utf8(r.written);
}

// The start of a command that sets the lines in the face at 10.5 points
// and 200 dpi, one under the other.
std::vector<std::string> Label200(const std::string& face, const std::vector<std::string>& lines) {
  std::vector<std::string> set = CommonArgs(face, "10.5");
  set[2] = "200";
  for (const char* a : {"-interline-spacing", "14"}) set.push_back(a);
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  set.push_back("label:" + text);
  return set;
}

// A fixed-pitch Japanese face sets each Latin letter in half a cell; at 200
// dpi two letters side by side were cut as one cell and read as a squared
// unit sign or a kanji ("Windows" read W㎞血≦, "ID" ㎜, "Wi-Fi" 桁-Fi: 12 %
// of the page wrong). The Latin engine reads them again as the words'
// letters. (Read before as ㎡o for Info and o@example.com: 6.5 % wrong.)
TEST(LatinWords, FixedPitchFaceAt200DpiReadsItsWords) {
  Scratch s;
  const std::string bmp = s.dir + "/page.bmp";
  const std::vector<std::string> lines = {"Windowsの設定を変更し、Infoの欄を確認する。",
                                          "新製品のXR-500はBluetoothとWi-Fiに対応する。",
                                          "メールはinfo@example.comまで、件名にIDを書くこと。"};
  std::vector<std::string> set = Label200("Noto-Sans-Mono-CJK-JP", lines);
  set.insert(set.end(),
             {"-bordercolor", "white", "-border", "60", "-threshold", "60%", "-type", "bilevel", "BMP3:" + bmp});
  if (s.dir.empty() || !RunTool(set)) GTEST_SKIP() << "ImageMagick or the face is missing";
  const std::u16string want = Joined(lines);
  const std::u16string got = ReadPageText(bmp);
  std::printf("fixed pitch at 200 dpi: %s\n", Utf8(got).c_str());
  for (char16_t c : got) EXPECT_FALSE(c >= 0x3371 && c <= 0x33DF) << Utf8(got);  // no squared unit sign
  for (const char16_t* word : {u"Windows", u"Info", u"XR-500", u"Bluetooth", u"Wi-Fi", u"info@example.com", u"ID"})
    EXPECT_NE(got.find(word), std::u16string::npos) << Utf8(std::u16string(word)) << " in " << Utf8(got);
  EXPECT_LE(EditDistance(want, got) * 50, static_cast<int>(want.size())) << Utf8(got);  // 2 % at most
}

// The Latin engine (and its data, a third of the reading's memory) is
// loaded only for what reads as Latin: on a worn 200-dpi Japanese page a
// thinned kanji may read as a letter or digit (書 as l or 1), and that is
// no Latin word; the same page with a Latin word loads it.
TEST(LatinWords, AWornJapanesePageAt200DpiLeavesTheLatinEngineUnloaded) {
  const std::vector<std::string> japanese = {"報告書は図書館の書庫に置かれ、読書会で書評を書いた。",
                                             "申込書と請求書を書留で送り、領収書を受け取った。",
                                             "辞書を引いて書類を清書し、証明書に署名した。",
                                             "教科書と参考書を買い、図書室で課題を仕上げた。"};
  std::vector<std::string> mixed = japanese;
  mixed.push_back("新製品はBluetoothに対応する。");
  for (const auto& [lines, latin] : {std::pair{japanese, false}, std::pair{mixed, true}}) {
    Scratch s;
    const std::string bmp = s.dir + "/page.bmp";
    std::vector<std::string> set = Label200("VL-Gothic-Regular", lines);
    // (thin, broken strokes: the blurred ink's dark core only)
    set.insert(set.end(), {"-bordercolor", "white", "-border", "60", "-blur", "0x0.6", "-threshold", "26%", "-type",
                           "bilevel", "BMP3:" + bmp});
    if (s.dir.empty() || !RunTool(set)) GTEST_SKIP() << "ImageMagick or the face is missing";
    setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
    FlatReading r;
    bool loaded = !latin;
    std::thread([&] { r = ReadThroughFlat(bmp, nullptr, 0, TYR_LANG_JAPANESE, &loaded); }).join();
    ASSERT_TRUE(r.error.empty()) << r.error;
    std::printf("worn at 200 dpi: %s\n", Utf8(r.text).c_str());
    EXPECT_EQ(loaded, latin) << Utf8(r.text);
    const std::u16string want = Joined(lines);
    EXPECT_LE(EditDistance(want, r.text) * 10, static_cast<int>(want.size())) << Utf8(r.text);
  }
}

// Two lines of a worn 200-dpi page in a Gothic face (the tests' data): 類
// of 書類 read as 1 between kana, which with the comma and kana around it
// made a broken number and loaded the Latin engine. The page leaves it
// unloaded and reads as before.
TEST(LatinWords, AWornKanjiReadAsAStrokeAmongKanaLeavesTheLatinEngineUnloaded) {
  Scratch s;
  const std::string bmp = s.dir + "/page.bmp";
  const std::string src = std::string(std::getenv("TYR_SOURCE_DIR")) + "/tyrocr/dic/tests/data/worn-gothic-200.png";
  if (s.dir.empty() || !RunTool({"convert", src, "-monochrome", "BMP3:" + bmp}))
    GTEST_SKIP() << "ImageMagick is missing";
  setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
  FlatReading r;
  bool loaded = true;
  std::thread([&] { r = ReadThroughFlat(bmp, nullptr, 0, TYR_LANG_JAPANESE, &loaded); }).join();
  ASSERT_TRUE(r.error.empty()) << r.error;
  std::printf("worn Gothic at 200 dpi: %s\n", Utf8(r.text).c_str());
  EXPECT_FALSE(loaded) << Utf8(r.text);
  const std::u16string want = u"図書館で借りた書籍を返し、書類の不備を報告書にまとめた。契約"
                              u"書の原本と見積書の写しを書留で送付した。履歴書と職務経歴書を";
  EXPECT_LE(EditDistance(want, r.text) * 100, 15 * static_cast<int>(want.size())) << Utf8(r.text);
}

// Dust for ImageMagick's -draw: round specks from 0.1 to 0.4 mm across at
// dpi, about one for every `per` pixels of a w x h page, from a fixed seed.
std::string Dust(int w, int h, int dpi, int per, uint32_t seed) {
  std::string draw;
  auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
  const double mm = dpi / 25.4;
  for (int i = 0; i < w * h / per; ++i) {
    const double x = next() % w, y = next() % h, r = (0.05 + (next() % 1000) * 0.15 / 1000) * mm;
    draw += "circle " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(x + r) + "," +
            std::to_string(y) + " ";
  }
  return draw;
}

// The longest run of characters that are no kana, kanji, letter or digit
// (signs, as a speck is read).
size_t LongestSignRun(const std::u16string& s) {
  size_t longest = 0, run = 0;
  for (char16_t c : s) {
    const bool sign = !IsJapanese(c) && !(c >= u'0' && c <= u'9') && !(c >= u'A' && c <= u'Z') &&
                      !(c >= u'a' && c <= u'z');
    run = sign ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

const std::vector<std::string> kDustyProse = {
    "本日の会議では、新しい製品の計画について", "説明があり、参加者から多くの意見が出された。",
    "来年の四月までに試作品を完成させ、工場での", "生産を始める予定である。価格は二万円程度と",
    "し、データ・ファイルの形で販売店に送る。",
};

// Page width and height from the BMP (0 when unreadable).
std::pair<int, int> SizeOf(const std::string& bmp) {
  int w = 0, h = 0;
  BmpSize(bmp, &w, &h);
  return {w, h};
}

// A worn page scanned at 200 dpi (thin, broken strokes) with dust of 0.1 to
// 0.4 mm, scanned again at 300 dpi as copiers do; and a clean 300-dpi page
// of marks under the same dust. The text layer holds the text without runs
// of signs and hardly longer than it (dust beside a character goes, as the
// page is dusty; the characters dust touches are still misread: a quarter
// of them), and the clean page keeps most of its marks.
TEST(DirtyPage, WornPageRescannedWithDustReadsItsText) {
  Scratch s;
  const std::string page200 = s.dir + "/page200.bmp", bmp = s.dir + "/page.bmp";
  std::vector<std::string> set = CommonArgs("Noto-Serif-CJK-JP", "10.5");
  set[2] = "200";
  for (const char* a : {"-interline-spacing", "14"}) set.push_back(a);
  const std::vector<std::string> lines(kDustyProse.begin(), kDustyProse.begin() + 3);
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  set.push_back("label:" + text);
  set.insert(set.end(), {"-bordercolor", "white", "-border", "60", "-blur", "0x0.6", "-threshold", "42%"});
  set.push_back("BMP3:" + page200);
  if (s.dir.empty() || !RunTool(set)) GTEST_SKIP() << "ImageMagick or the face is missing";
  const auto [w, h] = SizeOf(page200);
  ASSERT_GT(w, 0);
  ASSERT_TRUE(RunTool({"convert", page200, "-fill", "black", "-draw", Dust(w, h, 200, 400, 7), "-resize", "150%",
                       "-threshold", "50%", "-units", "PixelsPerInch", "-density", "300", "-type", "bilevel",
                       "BMP3:" + bmp}));
  const std::u16string want = Joined(lines);
  const std::u16string got = ReadPageText(bmp);
  std::printf("worn, rescanned with dust: %s\n", Utf8(got).c_str());
  // (read before as a text layer longer than the text, with runs of signs:
  // 180 % of characters wrong; then, with the dust beside characters kept,
  // 52 %)
  EXPECT_LE(LongestSignRun(got), 3u) << Utf8(got);
  EXPECT_LE(got.size(), want.size() * 21 / 20);
  EXPECT_LE(EditDistance(want, got), static_cast<int>(want.size()) * 2 / 5) << Utf8(got);
}

TEST(DirtyPage, CleanPageUnderDustKeepsItsMarks) {
  Scratch s;
  const std::string bmp = s.dir + "/page.bmp";
  if (s.dir.empty() || !SetPage(s.dir, "Noto-Sans-CJK-JP", "10.5", false, kDustyProse, bmp))
    GTEST_SKIP() << "ImageMagick or the face is missing";
  const auto [w, h] = SizeOf(bmp);
  ASSERT_TRUE(RunTool({"convert", bmp, "-fill", "black", "-draw", Dust(w, h, 300, 700, 11), "-type", "bilevel",
                       "BMP3:" + bmp}));
  const std::u16string want = Joined(kDustyProse);
  const std::u16string got = ReadPageText(bmp);
  std::printf("clean under dust: %s\n", Utf8(got).c_str());
  EXPECT_LE(LongestSignRun(got), 3u) << Utf8(got);
  size_t marks = 0, read = 0;
  for (char16_t mark : {u'、', u'。', u'・'}) marks += Count(want, mark), read += Count(got, mark);
  EXPECT_GE(read * 2, marks) << Utf8(got);
  EXPECT_LE(got.size(), want.size() * 11 / 10);
  // (a third of the characters were read wrong while the dust beside them
  // was kept)
  EXPECT_LE(EditDistance(want, got), static_cast<int>(want.size()) / 5) << Utf8(got);
}

// A photograph (blotches of grey at several scales, thresholded) holds no
// text: nothing is read of it.
TEST(DirtyPage, PhotographGivesNoText) {
  Scratch s;
  const std::string bmp = s.dir + "/photo.bmp";
  if (s.dir.empty() ||
      !RunTool({"convert", "-seed", "5", "-size", "900x600", "plasma:grey30-grey80", "-colorspace", "Gray", "-blur",
                "0x2", "-threshold", "50%", "-units", "PixelsPerInch", "-density", "300", "-type", "bilevel",
                "BMP3:" + bmp}))
    GTEST_SKIP() << "ImageMagick is missing";
  const std::u16string got = ReadPageText(bmp);
  EXPECT_TRUE(got.empty()) << Utf8(got);
}

// Two lines set 0.6 mm to the right of a photograph 30 mm high at 300 dpi
// (dark above a light, blotched lower part) are read as text, and the
// photograph alone still gives none. (Taken for one big glyph, the
// photograph was read with the lines beside it: nothing of them was left.)
TEST(DirtyPage, TextBesideAPhotographIsRead) {
  Scratch s;
  const std::string photo = s.dir + "/photo.pbm", text = s.dir + "/text.pbm", bmp = s.dir + "/page.bmp",
                    alone = s.dir + "/alone.bmp";
  const std::vector<std::string> lines = {"この説明は写真の", "右に置いた。"};
  std::vector<std::string> set = CommonArgs("Noto-Sans-CJK-JP", "10.5");
  for (const char* a : {"-interline-spacing", "20"}) set.push_back(a);
  set.push_back("label:" + lines[0] + "\n" + lines[1]);
  set.insert(set.end(), {"-monochrome", text});
  if (s.dir.empty() ||
      !RunTool({"convert", "-seed", "7", "-size", "500x360", "plasma:grey30-grey80", "-colorspace", "Gray", "-blur",
                "0x2", "-threshold", "50%", photo}) ||
      !RunTool(set))
    GTEST_SKIP() << "ImageMagick or the face is missing";
  for (const auto& [out, beside] : {std::pair{bmp, true}, std::pair{alone, false}}) {
    std::vector<std::string> join = {"convert", "-background", "white", photo};
    if (beside) join.insert(join.end(), {"-size", "7x1", "xc:white", text, "-gravity", "north", "+append"});
    join.insert(join.end(), {"-bordercolor", "white", "-border", "100", "-units", "PixelsPerInch", "-density", "300",
                             "-type", "bilevel", "BMP3:" + out});
    ASSERT_TRUE(RunTool(join));
  }
  const std::u16string got = ReadPageText(bmp);
  std::printf("beside a photograph: %s\n", Utf8(got).c_str());
  EXPECT_LE(EditDistance(Joined(lines), got), 1) << Utf8(got);
  const std::u16string none = ReadPageText(alone);
  EXPECT_TRUE(none.empty()) << Utf8(none);
}

}  // namespace
