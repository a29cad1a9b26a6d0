// Pages of the tests' data read end to end with the shipped dictionaries:
// a Japanese line with an address and a file name and Japanese text after
// them (300 dpi), four columns of a Mincho face at 200 dpi whose comma
// stands in the middle of its cell, a white title on a black bar over a
// table whose header row is white on black, large lines of two
// fixed-pitch faces and black and extra-bold headings near the margin over
// a line of text (300 dpi), and a thresholded photograph's pale sky with
// lines set above and beside it. Converted to BMP by ImageMagick; skips
// when it is missing.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dic/tests/page_read_helpers.h"

namespace {
using namespace renderedpage;

// A page of the tests' data converted to a 1-bit BMP in the scratch folder,
// or, `grey`, to a BMP of grey levels (the type's edges softened as a scan
// softens them) read through the colour segmentation; empty when
// ImageMagick is missing.
std::string DataPage(const Scratch& s, const char* name, bool grey = false) {
  const std::string bmp = s.dir + "/page.bmp";
  const std::string src = std::string(std::getenv("TYR_SOURCE_DIR")) + "/tyrocr/dic/tests/data/" + name;
  const std::vector<std::string> to1Bit = {"convert", src, "-monochrome", "BMP3:" + bmp},
                                 toGrey = {"convert", src, "-colorspace", "Gray", "-blur", "0x0.7", "BMP3:" + bmp};
  return !s.dir.empty() && RunTool(grey ? toGrey : to1Bit) ? bmp : "";
}

// A Japanese line at 300 dpi with an address and a file name in it, and
// Japanese text after the address: the line is read whole, by the Japanese
// engine (which reads such a line again through its Latin engine) and by
// the Japanese engine with the Latin engine for its Latin runs. (Only
// "資料はdocs." was left of it.)
TEST(DataPage, TheRestOfALineAfterAnAddressStays) {
  Scratch s;
  const std::string bmp = DataPage(s, "address-line-300.png");
  if (bmp.empty()) GTEST_SKIP() << "ImageMagick is missing";
  const std::u16string line = u"資料はdocs.example.co.jpのreport.pdfです。";
  setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
  for (int id : {int{TYR_LANG_JAPANESE}, TYR_LANG_JAPANESE | 0x100}) {
    SCOPED_TRACE(id);
    FlatReading r;
    std::thread([&] { r = ReadThroughFlat(bmp, nullptr, 0, id); }).join();
    ASSERT_TRUE(r.error.empty()) << r.error;
    std::u16string got;
    for (char16_t c : r.text)
      if (c != u' ' && c != u'\n') got += c;
    std::printf("address line (%#x): %s\n", id, Utf8(got).c_str());
    EXPECT_NE(got.find(u"report.pdf"), std::u16string::npos) << Utf8(got);
    EXPECT_LE(EditDistance(line, got), 2) << Utf8(got);
  }
}

// Four columns of a Mincho face at 200 dpi whose comma stands in the middle
// of its cell, as a middle dot does: every comma reads as the comma, and no
// middle dot is read where none is printed.
TEST(DataPage, CommasInTheMiddleOfTheirCellsDownAColumnStayCommas) {
  Scratch s;
  const std::string bmp = DataPage(s, "vertical-commas-200.png");
  if (bmp.empty()) GTEST_SKIP() << "ImageMagick is missing";
  const std::u16string text =
      u"春の朝、駅前の小さな書店では店主が新しい本を棚に並べていた。今年は雨が少なく、川沿いの桜は例年より三日早く"
      u"咲いたという。会議は午後二時に始まり、第一議題として予算案の見直しが行われた。参加者は十二名で、そのうち五名"
      u"が東京支社から出席した。";
  const std::u16string got = ReadPageText(bmp);
  std::printf("vertical commas: %s\n", Utf8(got).c_str());
  for (const char16_t* around : {u"朝、駅", u"なく、川", u"まり、第", u"名で、そ"})
    EXPECT_NE(got.find(around), std::u16string::npos) << Utf8(around) << " in " << Utf8(got);
  EXPECT_EQ(got.find_first_of(u"・·"), std::u16string::npos) << Utf8(got);
  EXPECT_LE(EditDistance(text, got), 6) << Utf8(got);
}

// Printed lines that came out lost or split, each read whole and in order:
// a white title on a black bar and a table whose header row is white on
// black (the title gave nothing, the header "■■■" and the row under it
// came out in four pieces); large lines of a fixed-pitch face, SHEET and
// 会議録 at 60 points and HELLO WORLD at 36, over a line of text (the
// Latin letters, twice as high as wide, were taken for columns: "|||" and
// "LLO WORLD" with the H on a line of its own; the kanji, whose parts
// stand above one another, were cut into a top and a bottom line and 録
// taken for a picture: "工xHex!"); the same three lines at 72 points in
// another fixed-pitch face (会 was left apart from 議録, in two half
// lines, and lost); a heading in a black face at 60
// points 150 pixels from the page's left edge, over a line of text (its
// two characters, apart by a sixth of their size, were left apart and
// taken for pictures); headings in an extra-bold face near the margin over
// a line of text: 目次 at 48 points (both glyphs, left out of the line
// merge beside the body text, went as undecided regions) and 国語の田口 at
// 72 points (国, dense, was taken for a picture, then read as 圃: its thin
// counters closed up its mesh); 回図園圏国 in that face at 72 points (国
// read 圃; 圏 stays 圏). Some of them also as grey pages, where each glyph of a
// heavy heading is a box of its own and was inverted as light type on a
// dark ground (目次 gave nothing, 田口 "■■■■"); the white title and header
// row stay read there. A grey page of 日曜日 in an extra-bold face at 60
// points (grey already, its edges smoothed as type is drawn): the colour
// segmentation made no box of the 日 glyphs, so 曜 stood alone on its line
// and the heading was inverted ("匡¯·..II").
TEST(DataPage, PrintedLinesAreReadWholeInOrder) {
  struct Case {
    const char* page;
    std::vector<std::u16string> lines;
    bool grey = false;
  } cases[] = {
      {"reversed-banner-300.png", {u"年次報告書", u"品名数量単価金額", u"封筒200122,400"}},
      {"large-fixed-pitch-300.png", {u"SHEET", u"会議録", u"HELLOWORLD", u"本日の会議は午後三時から始まります。"}},
      {"large-kanji-tohaba-300.png", {u"SHEET", u"会議録", u"HELLOWORLD", u"本日の会議は午後三時から始まります。"}},
      {"black-heading-300.png", {u"目次", u"本日の会議は午後三時から始まります。"}},
      {"heavy-heading-48-300.png", {u"目次", u"本日の会議は午後三時から始まります。"}},
      {"enclosed-heading-72-300.png", {u"国語の田口", u"本日の会議は午後三時から始まります。"}},
      {"enclosed-kanji-72-300.png", {u"回図園圏国", u"本日の会議は午後三時から始まります。"}},
      {"reversed-banner-300.png", {u"年次報告書", u"品名数量単価金額", u"封筒200122,400"}, true},
      {"black-heading-300.png", {u"目次", u"本日の会議は午後三時から始まります。"}, true},
      {"enclosed-heading-72-300.png", {u"国語の田口", u"本日の会議は午後三時から始まります。"}, true},
      {"heavy-heading-sunday-60-300.png", {u"日曜日", u"本日の会議は午後三時から始まります。"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + (c.grey ? " (grey)" : ""));
    Scratch s;
    const std::string bmp = DataPage(s, c.page, c.grey);
    if (bmp.empty()) GTEST_SKIP() << "ImageMagick is missing";
    const std::u16string got = ReadPageText(bmp);
    std::printf("%s%s: %s\n", c.page, c.grey ? " (grey)" : "", Utf8(got).c_str());
    EXPECT_EQ(got.find(c.lines.front()), 0u) << Utf8(got);
    size_t from = 0;
    for (const std::u16string& line : c.lines) {
      const size_t at = got.find(line, from);
      EXPECT_NE(at, std::u16string::npos) << Utf8(line) << " in " << Utf8(got);
      if (at != std::u16string::npos) from = at + line.size();
    }
  }
}

// Flecks of a thresholded photograph's pale sky (a crop of 68 x 51 mm at
// 300 dpi, its dark part at the foot) give no text but at most one sign,
// and a caption set above it and a line beside it are read whole.
// (Clusters of specks in the sky were read as kanji: "商い".)
TEST(DataPage, APhotographsFlecksGiveNoTextAndTheLinesBesideItAreRead) {
  Scratch s;
  const std::string photo = DataPage(s, "photo-sky-flecks-300.png");
  if (photo.empty()) GTEST_SKIP() << "ImageMagick is missing";
  const std::u16string alone = ReadPageText(photo);
  std::printf("photograph alone: %s\n", Utf8(alone).c_str());
  EXPECT_LE(alone.size(), 1u) << Utf8(alone);
  const std::string caption = s.dir + "/caption.pbm", line = s.dir + "/line.pbm", bmp = s.dir + "/beside.bmp";
  std::vector<std::string> setCaption = CommonArgs("Noto-Sans-CJK-JP", "9"), setLine = CommonArgs("Noto-Sans-CJK-JP", "10.5");
  setCaption.insert(setCaption.end(), {"label:図3 夕方の空", "-monochrome", caption});
  setLine.insert(setLine.end(), {"label:空の写真は左にある。", "-monochrome", line});
  if (!RunTool(setCaption) || !RunTool(setLine)) GTEST_SKIP() << "the face is missing";
  // (the caption 2 mm above the photograph, the line 2 mm right of it)
  ASSERT_TRUE(RunTool({"convert", "-background", "white", "(", caption, "-size", "1x24", "xc:white", photo, "-gravity",
                       "west", "-append", ")", "-size", "24x1", "xc:white", line, "-gravity", "center", "+append",
                       "-bordercolor", "white", "-border", "100", "-units", "PixelsPerInch", "-density", "300",
                       "-monochrome", "BMP3:" + bmp}));
  const std::u16string got = ReadPageText(bmp);
  std::printf("beside the photograph: %s\n", Utf8(got).c_str());
  for (const std::u16string printed : {u"図3夕方の空", u"空の写真は左にある。"})
    EXPECT_NE(got.find(printed), std::u16string::npos) << Utf8(printed) << " in " << Utf8(got);
  EXPECT_LE(got.size(), std::u16string(u"図3夕方の空空の写真は左にある。").size() + 1) << Utf8(got);
}

}  // namespace
