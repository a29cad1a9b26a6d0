// Small pages read end to end with the shipped dictionaries where real text
// reads poorly or stands small: a heading in a black face and a page number
// each alone in their areas, the cells of a ruled table in a black face,
// the dots of i and j over a line of letters that rise no higher than
// them, the full stops of a light face at a large size, and the lines a
// thin scratch or a struck-through double line crosses. None of it may leave the text. The faces are the held-out family (Noto CJK JP) and
// DejaVu, which the rules were not chosen on. Skips when ImageMagick or a
// face is missing.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dic/tests/page_read_helpers.h"

namespace {
using namespace renderedpage;

// A heading in Noto Sans CJK JP Black over three lines of body text in Noto
// Serif CJK JP and a page number under them, each block in an area of its
// own (4 mm of white between them): the heading and the page number read
// as poorly as a picture's texture, and stay.
TEST(KeptText, AHeadingInABlackFaceAndAPageNumberStay) {
  const std::vector<std::string> body = ProseLines(3, 26);
  struct Case {
    const char* heading;
    const char* points;
  } cases[] = {{"目次", "14"}, {"目次の", "12"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    Scratch s;
    const std::string headingPbm = s.dir + "/h.pbm", textPbm = s.dir + "/t.pbm", numberPbm = s.dir + "/n.pbm";
    const std::string bmp = s.dir + "/page.bmp";
    std::vector<std::string> h = CommonArgs("Noto-Sans-CJK-JP-Black", c.points);
    h.insert(h.end(), {std::string("label:") + c.heading, "-monochrome", headingPbm});
    std::vector<std::string> n = CommonArgs("Noto-Serif-CJK-JP", "10");
    n.insert(n.end(), {"label:3", "-monochrome", numberPbm});
    std::vector<std::string> join = {"convert", "-background", "white", headingPbm, "-size", "1x48", "xc:white",
                                     textPbm, "-size", "1x96", "xc:white", numberPbm, "-gravity", "center", "-append"};
    Finish(join, false, bmp);
    if (s.dir.empty() || !RunTool(h) || !RunTool(n) || !SetPage(s.dir, "Noto-Serif-CJK-JP", "10.5", false, body, textPbm) ||
        !RunTool(join))
      GTEST_SKIP() << "ImageMagick or a Noto CJK face is missing";
    const std::u16string got = ReadPageText(bmp), heading = Utf16(c.heading), text = Joined(body);
    std::printf("%s: %s\n", c.heading, Utf8(got).c_str());
    // (the heading stays however it reads: its characters come before the
    // body's first)
    EXPECT_EQ(got.find(text.substr(0, 4)), heading.size()) << Utf8(got);
    EXPECT_EQ(got.substr(got.size() - 1), u"3") << Utf8(got);
    EXPECT_LE(EditDistance(heading + text + u"3", got), 2) << Utf8(got);
  }
}

// A ruled table in Noto Sans CJK JP Black: every cell, two characters or a
// few, stays in the text however it reads, the header "金額" among them.
TEST(KeptText, TheCellsOfATableInABlackFaceStay) {
  const std::vector<std::vector<std::string>> cells = {
      {"項目", "件数", "金額"}, {"交通費", "8", "3,240円"}, {"会議費", "2", "15,500円"}, {"合計", "10", "18,740円"}};
  Scratch s;
  const std::string bmp = s.dir + "/page.bmp";
  if (s.dir.empty() || !SetTablePage(s.dir, "Noto-Sans-CJK-JP-Black", "10.5", {"今月の経費"}, cells, bmp))
    GTEST_SKIP() << "ImageMagick or Noto Sans CJK JP Black is missing";
  const std::u16string got = ReadPageText(bmp);
  std::u16string want = u"今月の経費";
  for (const auto& row : cells)
    for (const std::string& cell : row) want += Utf16(cell);
  std::printf("table: %s\n", Utf8(got).c_str());
  EXPECT_NE(got.find(u"金額"), std::u16string::npos) << Utf8(got);
  EXPECT_LE(EditDistance(want, got), 3) << Utf8(got);
}

// A line of DejaVu Sans at 11 points and 300 dpi whose letters rise no
// higher than the dots of its i and j (the line cut-out takes the dots for
// a line of their own): the i and j keep their dots, none reads as the l,
// t or y it looks like without one. (A tight "ij j" may still be read as
// one sign: another cause.)
TEST(KeptText, TheDotsOfIAndJStayWithTheirLetters) {
  const std::string line = "ijij jinji mini ijo nun jiji mini e is 2.71.";
  Scratch s;
  const std::string bmp = s.dir + "/page.bmp";
  if (s.dir.empty() || !SetPage(s.dir, "DejaVu-Sans", "11", false, {line}, bmp))
    GTEST_SKIP() << "ImageMagick or DejaVu Sans is missing";
  const std::u16string got = ReadPageText(bmp);
  std::printf("i and j: %s\n", Utf8(got).c_str());
  EXPECT_EQ(got.find_first_of(u"ltyI|"), std::u16string::npos) << Utf8(got);
  for (const char16_t* word : {u"mini", u"ijonun", u"jijimini", u"eis2.71."})
    EXPECT_NE(got.find(word), std::u16string::npos) << Utf8(got);
}

// DejaVu Sans ExtraLight at 16 points sets its full stop 1.2 mm after the
// letter: the stops stay.
TEST(KeptText, ALightFaceAtALargeSizeKeepsItsFullStops) {
  const std::vector<std::string> lines = {"The new cuisine. more tables.", "It is open. Come in."};
  Scratch s;
  const std::string bmp = s.dir + "/page.bmp";
  if (s.dir.empty() || !SetPage(s.dir, "DejaVu-Sans-ExtraLight", "16", false, lines, bmp))
    GTEST_SKIP() << "ImageMagick or DejaVu Sans ExtraLight is missing";
  const std::u16string got = ReadPageText(bmp);
  std::printf("light: %s\n", Utf8(got).c_str());
  EXPECT_NE(got.find(u"cuisine.more"), std::u16string::npos) << Utf8(got);
  EXPECT_NE(got.find(u"open.Come"), std::u16string::npos) << Utf8(got);
}

// A scratch a pixel wide across a clean page of Noto Sans CJK JP at 300
// dpi, along a line and through the next, slanting down through several
// lines, and steeply down through all of them; and five 1.5 cm scratches,
// near level, slanted either way and near upright, through a page of
// Noto Serif CJK JP at 200 dpi, whose thin strokes are a pixel or two
// across, and five 5 mm ones steeply from one line of it into the next:
// no line is lost or split, only characters a scratch crosses may read
// wrong. (A line was lost to the first, most of a page to the second; the
// 200-dpi page lost two lines and read a column of signs; the short ones
// were left in and took the characters about them.)
TEST(KeptText, AThinScratchCostsOnlyWhatItCrosses) {
  struct Case {
    const char* face;
    int dpi, lines;
    std::vector<std::string> scratches;  // ImageMagick's -draw
  } cases[] = {
      {"Noto-Sans-CJK-JP", 300, 8, {"line 100,300 1300,340"}},
      {"Noto-Sans-CJK-JP", 300, 8, {"line 100,200 1300,600"}},
      {"Noto-Sans-CJK-JP", 300, 8, {"line 500,100 700,1000"}},
      {"Noto-Serif-CJK-JP",
       200,
       10,
       {"line 100,120 217,136", "line 300,200 402,259", "line 500,350 597,282", "line 650,400 670,516",
        "line 150,420 218,517"}},
      {"Noto-Serif-CJK-JP",
       200,
       10,
       {"line 150,72 160,109", "line 420,186 410,223", "line 300,300 310,337", "line 600,414 590,451",
        "line 230,528 240,565"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scratches[0]);
    const std::vector<std::string> lines = ProseLines(c.lines, 26);
    Scratch s;
    const std::string bmp = s.dir + "/page.bmp";
    std::vector<std::string> draw = {"convert", bmp, "-fill", "none", "-stroke", "black", "-strokewidth", "1",
                                     "+antialias"};
    for (const std::string& scratch : c.scratches) draw.insert(draw.end(), {"-draw", scratch});
    draw.insert(draw.end(), {"-threshold", "50%", "-type", "bilevel", "BMP3:" + bmp});
    bool set = false;
    if (c.dpi == 300) {
      set = SetPage(s.dir, c.face, "10.5", false, lines, bmp);
    } else {
      std::string text;
      for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
      set = RunTool({"convert", "-density", std::to_string(c.dpi), "-units", "PixelsPerInch", "-font", c.face,
                     "-pointsize", "10.5", "-interline-spacing", "14", "label:" + text, "-bordercolor", "white",
                     "-border", "40", "BMP3:" + bmp});
    }
    if (s.dir.empty() || !set || !RunTool(draw)) GTEST_SKIP() << "ImageMagick or " << c.face << " is missing";
    const std::u16string got = ReadPageText(bmp);
    std::printf("scratch %s: %s\n", c.scratches[0].c_str(), Utf8(got).c_str());
    EXPECT_LE(EditDistance(Joined(lines), got), 6) << Utf8(got);
  }
}

// A double line a pixel wide struck through the first characters of a
// line of Mincho at 200 dpi, the lines 4 pixels apart: the line reads
// whole, the characters after the strike among it. (The pair was left in
// and took the characters after it; the faces here are not the one the
// rule was chosen on.)
TEST(KeptText, ADoubleLineStruckThroughALineCostsOnlyWhatItCrosses) {
  const std::string line = "旧価格３，３００円を改め、新価格とする。";
  for (const char* face : {"IPAMincho", "Noto-Serif-CJK-JP"}) {
    SCOPED_TRACE(face);
    Scratch s;
    const std::string bmp = s.dir + "/page.bmp";
    std::vector<std::string> a = {"convert", "-density", "200", "-units", "PixelsPerInch", "-font", face,
                                  "-pointsize", "10.5", "label:" + line, "-bordercolor", "white", "-border", "40",
                                  "-fill", "none", "-stroke", "black", "-strokewidth", "1", "+antialias", "-draw",
                                  "line 40,55 245,55", "-draw", "line 40,59 245,59", "-threshold", "50%", "-type",
                                  "bilevel", "BMP3:" + bmp};
    if (s.dir.empty() || !RunTool(a)) GTEST_SKIP() << "ImageMagick or the face is missing";
    // (the digits and the comma read in their narrow forms)
    const std::u16string got = ReadPageText(bmp), want = u"旧価格3,300円を改め、新価格とする。";
    std::printf("double line, %s: %s\n", face, Utf8(got).c_str());
    EXPECT_NE(got.find(u"を改め、新価格とする。"), std::u16string::npos) << Utf8(got);
    EXPECT_LE(EditDistance(want, got), 4) << Utf8(got);
  }
}

}  // namespace
