// Light type on dark read end to end with the shipped dictionaries: a white
// title on a black bar and a table whose header row is white on black, on
// a bi-level page; the title, the header and the row under the header are
// read whole; solid signs under a black bar stay black type. Set by
// ImageMagick; skips when it or a face is missing.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dic/tests/page_read_helpers.h"

namespace {
using namespace renderedpage;

// A face and the resolution a page is set at, with the page's lengths
// given at 300 dpi made its own.
struct Case {
  const char* face;
  int dpi;
  std::string Px(int at300) const { return std::to_string(at300 * dpi / 300); }
  std::string At(int x, int y) const { return "+" + Px(x) + "+" + Px(y); }
  std::string Rect(int l, int t, int r, int b) const {
    return "rectangle " + Px(l) + "," + Px(t) + " " + Px(r) + "," + Px(b);
  }
};

TEST(LightOnDark, TitleOnABarAndAWhiteHeaderRowAreRead) {
  const Case cases[] = {{"IPAPMincho", 300}, {"Ume-Gothic", 200}};
  const std::string title = "事業計画書", body = "駅の北口にある喫茶店は朝七時から営業している。";
  const std::vector<std::vector<std::string>> rows = {{"項目", "件数", "単価", "合計"}, {"用紙", "150", "8", "1,200"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    Scratch s;
    const std::string bmp = s.dir + "/page.bmp";
    auto px = [&](int at300) { return c.Px(at300); };
    auto at = [&](int x, int y) { return c.At(x, y); };
    auto rect = [&](int l, int t, int r, int b) { return c.Rect(l, t, r, b); };
    std::vector<std::string> a = {"convert", "-density", std::to_string(c.dpi), "-units", "PixelsPerInch", "-size",
                                  px(2200) + "x" + px(1100), "xc:white", "-font", c.face,
                                  // the bar and its title
                                  "-fill", "black", "-draw", rect(100, 100, 2100, 260), "-pointsize", "24", "-fill",
                                  "white", "-annotate", at(180, 215), title, "-fill", "black", "-pointsize", "10.5",
                                  "-annotate", at(100, 380), body,
                                  // the table: a black header row over a ruled row
                                  "-draw", rect(100, 500, 2100, 606), "-fill", "none", "-stroke", "black",
                                  "-strokewidth", px(3), "-draw", rect(100, 500, 2100, 712)};
    const int columns[] = {100, 600, 1100, 1600};
    for (int x : columns)
      if (x > 100) a.insert(a.end(), {"-draw", "line " + px(x) + "," + px(606) + " " + px(x) + "," + px(712)});
    a.insert(a.end(), {"-stroke", "none"});
    for (size_t r = 0; r < rows.size(); ++r) {
      a.insert(a.end(), {"-fill", r == 0 ? "white" : "black"});
      for (size_t k = 0; k < rows[r].size(); ++k)
        a.insert(a.end(), {"-annotate", at(columns[k] + 35, 570 + 106 * static_cast<int>(r)), rows[r][k]});
    }
    a.insert(a.end(), {"-monochrome", "BMP3:" + bmp});
    if (s.dir.empty() || !RunTool(a)) GTEST_SKIP() << "ImageMagick or the face is missing";
    const std::u16string got = ReadPageText(bmp);
    std::printf("%s at %d dpi: %s\n", c.face, c.dpi, Utf8(got).c_str());
    for (const std::string& line : {title, rows[0][0] + rows[0][1] + rows[0][2] + rows[0][3],
                                    rows[1][0] + rows[1][1] + rows[1][2] + rows[1][3]})
      EXPECT_NE(got.find(Utf16(line)), std::u16string::npos) << line;
  }
}

// Solid signs each on a line of its own under a black bar (a bullet, a
// black square, a lozenge), a line of text between: every sign is read.
// (As dark as light type's ground, a bullet or a square was inverted into
// nothing.)
TEST(LightOnDark, SolidSignsUnderABlackBarStayType) {
  const Case cases[] = {{"IPAexMincho", 300}, {"Sawarabi-Gothic", 200}};
  const std::string body = "駅の北口にある喫茶店は朝七時から営業している。";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    Scratch s;
    const std::string bmp = s.dir + "/page.bmp";
    const std::vector<std::string> a = {"convert", "-density", std::to_string(c.dpi), "-units", "PixelsPerInch",
                                        "-size", c.Px(2200) + "x" + c.Px(1000), "xc:white", "-font", c.face, "-fill",
                                        "black", "-draw", c.Rect(100, 100, 2100, 300), "-pointsize", "10.5",
                                        "-annotate", c.At(100, 420), body, "-annotate", c.At(300, 600), "●",
                                        "-annotate", c.At(300, 780), "■", "-annotate", c.At(900, 600), "◆",
                                        "-monochrome", "BMP3:" + bmp};
    if (s.dir.empty() || !RunTool(a)) GTEST_SKIP() << "ImageMagick or the face is missing";
    const std::u16string got = ReadPageText(bmp);
    std::printf("%s at %d dpi: %s\n", c.face, c.dpi, Utf8(got).c_str());
    for (const char16_t* sign : {u"●", u"■", u"◆"}) EXPECT_NE(got.find(sign), std::u16string::npos) << Utf8(sign);
  }
}

}  // namespace
