// Text drawn into images: the font size, the cleaning of a text file, line
// breaking by bytes, width and form feeds (tabs kept as runs of spaces),
// fax files of several pages, and the bounds a text's bytes set.
#include <cerrno>
#include <climits>
#include <cstring>
#include <QImage>
#include <fstream>
#include "file_fixture.h"
#include "platform/file_faults.h"
#include "memory_watch.h"
#include "processing_fixture.h"
#include "text_layout.h"

using namespace wjtest;

namespace {
_TEXT_FORMAT Format(int charsPerLine, int linesPerPage, int tabWidth = 8) {
  _TEXT_FORMAT f{};
  f.charsPerLine = charsPerLine;
  f.linesPerPage = linesPerPage;
  f.tabWidth = tabWidth;
  return f;
}

std::vector<std::string> Compile(const std::string& text, int charsPerLine, int width = 1728) {
  wjimage::TextFace face;
  EXPECT_TRUE(face.Open("", wjimage::TextCharHeight(12)));
  wjimage::TextPageSetup page;
  page.width = width;
  page.charsPerLine = charsPerLine;
  std::vector<std::string> lines;
  wjimage::StringCompile(face, text, page, lines);
  return lines;
}

class TextOut : public FileFixture {};
}  // namespace

TEST(TextFace, DefaultFaceAndHeights) {
  // 12 points at 200 dpi: a character height of 34 pixels (font height -34).
  struct Case {
    int points, pixels;
  } cases[] = {{12, 34}, {10, 29}, {9, 26}, {24, 68}};
  for (const Case& c : cases) EXPECT_EQ(wjimage::TextCharHeight(c.points), c.pixels) << c.points;
  wjimage::TextFace face;
  ASSERT_TRUE(face.Open("", 34));
  EXPECT_NE(face.File().find("ipam"), std::string::npos) << face.File();
  EXPECT_GE(face.LineHeight(), 34);
  EXPECT_GT(face.WidthOfW(), 10);
}

TEST(TextLayout, CleaningOfTabsAndControlBytes) {
  struct Case {
    std::string in;
    int tabWidth;
    std::string out;
  } cases[] = {{"a\tb", 4, "a   b"},     {"a\tb", 0, "ab"},        {"ab\x01" "c\r\n", 4, "ab c\r\n"},
               {"abcde\tf", 4, "abcde   f"}, {"\x82\xa0\f\x1b", 8, "\x82\xa0\f "}};
  for (const Case& c : cases) EXPECT_EQ(wjimage::CleanText(c.in, 0, c.tabWidth), c.out) << c.in;
}

TEST(TextLayout, LineBreaking) {
  EXPECT_EQ(Compile(std::string(25, 'x'), 10), (std::vector<std::string>{"xxxxxxxxxx", "xxxxxxxxxx", "xxxxx"}));
  // A double-byte character is never split.
  std::string kana = "\x82\xa0";
  EXPECT_EQ(Compile("123456789" + kana + "z", 10), (std::vector<std::string>{"123456789", kana + "z"}));
  // A form feed alone is a line; inside a line it ends the line.
  EXPECT_EQ(Compile("ab\n\fcd\nef\fgh", 0), (std::vector<std::string>{"ab", "\f", "cd", "ef", "gh"}));
  EXPECT_EQ(Compile("a\n\nb", 0), (std::vector<std::string>{"a", "", "b"}));
  // By width: lines of "W" never pass the width between the margins.
  std::vector<std::string> lines = Compile(std::string(400, 'W'), 0, 600);
  ASSERT_GT(lines.size(), 1u);
  size_t total = 0;
  for (const std::string& l : lines) total += l.size();
  EXPECT_EQ(total, 400u);
  EXPECT_LT(lines[0].size(), 600u / 10);
}

// Lines made from the runs that stand for tabs are those of the tabs'
// spaces themselves, whatever the rule breaks them by: a run cut by the
// width or the characters per line, a lead byte just before a tab, tabs
// after each other, a form feed after them, a read buffer that restarts
// the columns.
TEST(TextLayout, TabRunsBreakAsTheirSpaces) {
  wjimage::TextFace face;
  ASSERT_TRUE(face.Open("", wjimage::TextCharHeight(12)));
  const struct {
    std::string text;
    int tabWidth, bufferSize, charsPerLine, width;
  } cases[] = {
      {"a\tb\t\tc\n\td", 8, 0, 0, 1728},
      {std::string(40, '\t') + "x", 256, 0, 0, 1728},
      {"ab\t\tcd\f\tef", 256, 0, 7, 1728},
      {"\x82\t\t\x82\xa0\tz\n\n\t", 13, 0, 0, 300},
      {"xy\tz\tw\t\t\f\t", 5, 4, 3, 1728},
      {std::string(3, '\t') + "\f" + std::string(3, '\t'), 256, 0, 0, 90},
      {"\t", 1, 0, 1, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " " + std::to_string(c.charsPerLine));
    wjimage::TextPageSetup page;
    page.width = c.width;
    page.charsPerLine = c.charsPerLine;
    const wjimage::CleanedText text(c.text, c.bufferSize, c.tabWidth);
    std::vector<std::string> expanded;
    wjimage::StringCompile(face, wjimage::CleanText(c.text, c.bufferSize, c.tabWidth), page, expanded);
    std::vector<std::string> made;
    wjimage::TextLines lines(text, face, page);
    for (wjimage::TextLine line; lines.Next(line);)
      made.push_back(line.formFeed ? std::string("\f") : text.Text(line.begin, line.end));
    EXPECT_EQ(made, expanded);
  }
}

TEST_F(TextOut, FaxPagesByLinesPerPageAndFormFeed) {
  Spit(Path("seven.txt"), "one\ntwo\nthree\nfour\nfive\nsix\nseven");
  Spit(Path("out.tif"), "an old file");
  CDIB dib;
  _TEXT_FORMAT f = Format(0, 3);
  ASSERT_EQ(dib.TextConvTiff_f(C(Path("seven.txt")), C(Path("out.tif")), f), 1) << dib.GetErrorInformation();
  EXPECT_EQ(dib.GetTotalPage(C(Path("out.tif"))), 3u);
  // Full pages keep their height; the last is cut to its text and margin.
  ASSERT_EQ(dib.LoadDIBObject(C(Path("out.tif")), 1), 1);
  EXPECT_EQ(dib.GetDIBSize().cx, 1728);
  int full = static_cast<int>(dib.GetDIBSize().cy);
  EXPECT_GT(BlackShare(dib.GetOrgDIBPtr()), 0.0);
  ASSERT_EQ(dib.LoadDIBObject(C(Path("out.tif")), 3), 1);
  EXPECT_LT(dib.GetDIBSize().cy, full);
  EXPECT_EQ(dib.GetDIBResolution().x, 200);
  // A form feed starts a new page.
  Spit(Path("feed.txt"), "first page\n\fsecond page\n");
  ASSERT_EQ(dib.TextConvTiff_f(C(Path("feed.txt")), C(Path("feed.tif")), Format(0, 0)), 1);
  EXPECT_EQ(dib.GetTotalPage(C(Path("feed.tif"))), 2u);
}

// A folder sync that fails after the fax pages took the target's name (an
// I/O error) fails the fax text; the whole new file stays.
TEST_F(TextOut, AFailedFolderSyncFailsTheFaxTextAndKeepsTheFile) {
  Spit(Path("one.txt"), "one line");
  Spit(Path("out.tif"), "an old file");
  CDIB dib;
  platform::testing::FailFolderSyncs(EIO);
  EXPECT_EQ(dib.TextConvTiff_f(C(Path("one.txt")), C(Path("out.tif")), Format(0, 0)), 0);
  platform::testing::FailFolderSyncs(0);
  EXPECT_EQ(dib.GetErrorInformation(), 1005u);
  EXPECT_EQ(dib.GetTotalPage(C(Path("out.tif"))), 1u);
  EXPECT_FALSE(std::ifstream(Path("out.tif.part")).good());
}

TEST_F(TextOut, UnreadableTextFailsAndKeepsTheFile) {
  Spit(Path("keep.tif"), "what was there");
  CDIB dib;
  EXPECT_EQ(dib.TextConvTiff_f(C(Path("missing.txt")), C(Path("keep.tif")), Format(0, 0)), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 1002u);
  EXPECT_EQ(Slurp(Path("keep.tif")), "what was there");
  Hold(dib, Grey24(200, 100, [](int, int) { return 255; }));
  EXPECT_EQ(dib.TextOutDIB(C(Path("missing.txt")), Format(0, 0)), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 1002u);
}

// Tab widths above 256 columns and spacings whose pixels do not fit an
// int are refused before anything is read, drawn or written; the widest
// tab and spacings just inside the range lay out (lines far off the page
// leave no mark).
TEST_F(TextOut, TabWidthAndSpacingOutOfRangeAreRefused) {
  Spit(Path("tab.txt"), "a\tb");
  Spit(Path("three.txt"), "one\ntwo\nthree");
  Spit(Path("keep.tif"), "what was there");
  struct Refused {
    int tabWidth, spacing;
  } refused[] = {{INT_MAX, 0}, {257, 0}, {8, INT_MIN}, {8, INT_MAX}, {8, 275318417}};
  for (const Refused& c : refused) {
    SCOPED_TRACE(std::to_string(c.tabWidth) + " " + std::to_string(c.spacing));
    _TEXT_FORMAT f = Format(0, 0, c.tabWidth);
    f.spacing = c.spacing;
    CDIB dib;
    EXPECT_EQ(dib.TextConvTiff_f(C(Path("tab.txt")), C(Path("keep.tif")), f), 0);
    EXPECT_EQ(dib.GetErrorInformation(), 2001u);
    EXPECT_EQ(Slurp(Path("keep.tif")), "what was there");
    Hold(dib, Grey24(200, 100, [](int, int) { return 255; }));
    std::vector<BYTE> before = Bytes(dib.GetOrgDIBPtr());
    EXPECT_EQ(dib.TextOutDIB(C(Path("tab.txt")), f), 0);
    EXPECT_EQ(dib.GetErrorInformation(), 2001u);
    EXPECT_TRUE(Bytes(dib.GetOrgDIBPtr()) == before);
  }
  CDIB dib;
  std::string text;
  ASSERT_EQ(dib.TextInfoGet(C(Path("tab.txt")), 0, 256, text), 1);
  EXPECT_EQ(text, "a" + std::string(255, ' ') + "b");
  // Each line a page of its own, or all three on one page (the later ones
  // far above it).
  struct Fits {
    int spacing;
    unsigned pages;
  } fits[] = {{275318416, 3}, {-275000000, 1}};
  for (const Fits& c : fits) {
    SCOPED_TRACE(c.spacing);
    _TEXT_FORMAT f = Format(0, 0);
    f.spacing = c.spacing;
    ASSERT_EQ(dib.TextConvTiff_f(C(Path("three.txt")), C(Path("fits.tif")), f), 1) << dib.GetErrorInformation();
    EXPECT_EQ(dib.GetTotalPage(C(Path("fits.tif"))), c.pages);
    Hold(dib, Grey24(200, 100, [](int, int) { return 255; }));
    EXPECT_EQ(dib.TextOutDIB(C(Path("three.txt")), f), 1);
  }
}

// A text's bytes bound what it makes: 40,000 form feeds (a fax page for
// each) are refused with 2001 before a page is written, and the file at
// the target is kept; 100,000 tabs at 256 columns (25.6 million spaces)
// drawn onto an image fill its one page, and their expanded text is not
// made. A text may make a page for every two of its bytes beyond 16 pages:
// short pages split by form feeds and lines one to a page are converted.
TEST_F(TextOut, TextsAreBoundedByTheirBytes) {
  Spit(Path("tabs.txt"), std::string(100000, '\t') + "end");
  Spit(Path("feeds.txt"), std::string(40000, '\f'));
  Spit(Path("keep.tif"), "what was there");
  Spit(Path("ten.txt"), std::string(10, '\f'));
  Spit(Path("many.txt"), std::string(200, '\f'));
  CDIB dib;
  {
    MemoryWatch watch;
    EXPECT_EQ(dib.TextConvTiff_f(C(Path("feeds.txt")), C(Path("keep.tif")), Format(0, 0)), 0);
    EXPECT_EQ(dib.GetErrorInformation(), 2001u);
    EXPECT_LT(watch.Largest(), size_t{1} << 20);
  }
  EXPECT_EQ(Slurp(Path("keep.tif")), "what was there");
  Hold(dib, Grey24(300, 200, [](int, int) { return 255; }));
  {
    MemoryWatch watch;
    EXPECT_EQ(dib.TextOutDIB(C(Path("tabs.txt")), Format(0, 0, 256)), 1);
    EXPECT_LT(watch.HeapGrowth(), size_t{2} << 20);
  }
  std::string text;
  EXPECT_EQ(dib.TextInfoGet(C(Path("tabs.txt")), 0, 256, text), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 2001u);
  ASSERT_EQ(dib.TextConvTiff_f(C(Path("ten.txt")), C(Path("ten.tif")), Format(0, 0)), 1);
  EXPECT_EQ(dib.GetTotalPage(C(Path("ten.tif"))), 11u);
  EXPECT_EQ(dib.TextConvTiff_f(C(Path("many.txt")), C(Path("many.tif")), Format(0, 0)), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 2001u);
  EXPECT_FALSE(std::ifstream(Path("many.tif")).good());
  std::string shortPages, lines;
  for (int k = 1; k <= 20; ++k) shortPages += (k > 1 ? "\n\fPage " : "Page ") + std::to_string(k);
  for (int k = 1; k <= 30; ++k) lines += (k > 1 ? "\nLine " : "Line ") + std::to_string(k);
  Spit(Path("short.txt"), shortPages);
  Spit(Path("lines.txt"), lines);
  ASSERT_EQ(dib.TextConvTiff_f(C(Path("short.txt")), C(Path("short.tif")), Format(0, 0)), 1);
  EXPECT_EQ(dib.GetTotalPage(C(Path("short.tif"))), 20u);
  // Each page is linked after the one before and numbered of the whole.
  const std::string info = RunText({"tiffinfo", Path("short.tif")});
  for (const char* pn : {"Page Number: 0-20", "Page Number: 10-20", "Page Number: 19-20",
                         "Software: R.Z.V. Talmure Image Library 4.006"})
    EXPECT_NE(info.find(pn), std::string::npos) << pn;
  _TEXT_FORMAT onePerPage = Format(0, 0);
  onePerPage.linesPerPage = 1;
  ASSERT_EQ(dib.TextConvTiff_f(C(Path("lines.txt")), C(Path("lines.tif")), onePerPage), 1);
  EXPECT_EQ(dib.GetTotalPage(C(Path("lines.tif"))), 30u);
}

TEST_F(TextOut, OntoTheSelectedImage) {
  Spit(Path("line.txt"), "Hello");
  CDIB none;
  EXPECT_EQ(none.TextOutDIB(C(Path("line.txt")), Format(0, 0)), 0);
  EXPECT_EQ(none.GetErrorInformation(), 2001u);
  for (int bits : {24, 8, 1}) {
    SCOPED_TRACE(bits);
    CDIB dib;
    BITMAPINFOHEADER* img = Grey24(300, 80, [](int, int) { return 255; });
    if (bits != 24) {
      BITMAPINFOHEADER* shallow = AllocDIB(bits, 300, 80);
      RGBQUAD* pal = wjimage::DibColors(shallow);
      int n = 1 << bits;
      for (int i = 0; i < n; ++i) pal[i] = RGBQUAD{BYTE(255 - i * 255 / (n - 1)), BYTE(255 - i * 255 / (n - 1)),
                                                   BYTE(255 - i * 255 / (n - 1)), 0};
      FreeDIB(img);
      img = shallow;  // index 0 is white
    }
    Hold(dib, img);
    ASSERT_EQ(dib.TextOutDIB(C(Path("line.txt")), Format(0, 0)), 1);
    // Dark pixels inside the first line's band only.
    long dark = 0, outside = 0;
    BITMAPINFOHEADER* out = dib.GetOrgDIBPtr();
    for (long y = 0; y < 80; ++y)
      for (long x = 0; x < 300; ++x) {
        uint32_t v = Pixel(out, x, y);
        bool ink = bits == 24 ? v == 0 : v != 0;
        dark += ink;
        outside += ink && (y >= 50 || x >= 150);
      }
    EXPECT_GT(dark, 100);
    EXPECT_EQ(outside, 0);
  }
}

namespace {
class UtilityDib : public CDIB {
 public:
  using CDIB::DocFNameGet;
  using CDIB::DocFPathGet;
  using CDIB::ImageDIBMake;
  using CDIB::InitBitmapInfoHeader;
  using CDIB::MaxlengthString;
  using CDIB::MojiLengthSize;
  using CDIB::SeparateString;
  using CDIB::TempFileNameGet;
};
}  // namespace

TEST_F(TextOut, LayoutPiecesAndPathParts) {
  UtilityDib dib;
  std::string text = "ab\ncd\nef", first, rest;
  EXPECT_EQ(dib.SeparateString(text, first, rest), 1);
  EXPECT_EQ(first + "|" + rest, "ab|cd\nef");
  text = "plain";
  EXPECT_EQ(dib.SeparateString(text, first, rest), 0);
  EXPECT_EQ(first + "|" + rest, "plain|");

  wjimage::TextFace face;
  ASSERT_TRUE(face.Open("", wjimage::TextCharHeight(12)));
  std::string piece;
  int start = 0;
  std::string line(25, 'x');
  dib.MaxlengthString(face, line, piece, start, 10, 1000);
  EXPECT_EQ(piece.size(), 10u);
  EXPECT_EQ(start, 10);
  start = 20;
  dib.MaxlengthString(face, line, piece, start, 10, 1000);
  EXPECT_EQ(piece.size(), 5u);
  EXPECT_EQ(start, 25);
  EXPECT_EQ(dib.MojiLengthSize(face, "WWi"), 2 * face.Advance("W") + face.Advance("i"));
  EXPECT_EQ(dib.MojiLengthSize(face, "\x82\xa0"), face.Advance("\x82\xa0"));

  struct PathCase {
    const char *path, *name, *folder;
  } paths[] = {{"/a/b/c.txt", "c.txt", "/a/b"}, {"c.txt", "c.txt", ""}, {"/top", "top", ""}, {"d/", "", "d"}};
  for (const PathCase& c : paths) {
    std::string name, folder;
    dib.DocFNameGet(c.path, name);
    dib.DocFPathGet(c.path, folder);
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(folder, c.folder) << c.path;
  }

  struct HeaderCase {
    int colours, bits;
    DWORD size;
  } headers[] = {{0, 1, 12 * 4}, {1, 1, 12 * 4}, {2, 4, 12 * 8}, {4, 4, 12 * 8}, {8, 8, 12 * 12}, {16, 24, 12 * 32}};
  for (const HeaderCase& c : headers) {
    BITMAPINFOHEADER h;
    dib.InitBitmapInfoHeader(&h, 10, 12, c.colours);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biBitCount, c.bits) << c.colours;
    EXPECT_EQ(h.biSizeImage, c.size) << c.colours;
  }

  // Unique names that exist as empty files; none in a missing folder.
  std::string a, b, dir = Path("");
  dir.pop_back();
  ASSERT_EQ(dib.TempFileNameGet(dir, a), 1);
  ASSERT_EQ(dib.TempFileNameGet(dir, b), 1);
  EXPECT_NE(a, b);
  EXPECT_EQ(Slurp(a), "");
  std::string folder;
  dib.DocFPathGet(a, folder);
  EXPECT_EQ(folder, dir);
  EXPECT_EQ(dib.TempFileNameGet(Path("missing"), b), 0);
}

// A drawn bitmap comes back in the image's own format: changed pixels take
// the nearest palette entry, the others keep their index.
TEST_F(TextOut, DrawnBitmapBackIntoTheImage) {
  UtilityDib dib;
  EXPECT_EQ(dib.ImageDIBMake(nullptr), 0);
  BITMAPINFOHEADER* img = AllocDIB(8, 4, 2);
  RGBQUAD* pal = wjimage::DibColors(img);
  pal[0] = RGBQUAD{255, 255, 255, 0};
  pal[1] = RGBQUAD{0, 0, 200, 0};  // red
  pal[2] = RGBQUAD{200, 0, 0, 0};  // blue
  pal[3] = RGBQUAD{255, 255, 255, 0};  // a second white
  img->biClrUsed = 4;
  wjimage::DibRowFromTop(img, 0)[3] = 3;
  Hold(dib, img);
  QImage drawn(4, 2, QImage::Format_RGB32);
  drawn.fill(qRgb(255, 255, 255));
  drawn.setPixel(0, 0, qRgb(250, 10, 10));
  drawn.setPixel(1, 1, qRgb(0, 0, 255));
  ASSERT_EQ(dib.ImageDIBMake(&drawn), 1);
  BITMAPINFOHEADER* out = dib.GetOrgDIBPtr();
  EXPECT_EQ(Pixel(out, 0, 0), 1u);
  EXPECT_EQ(Pixel(out, 1, 1), 2u);
  EXPECT_EQ(Pixel(out, 3, 0), 3u);  // unchanged colour, index kept
  EXPECT_EQ(Pixel(out, 2, 0), 0u);
  QImage small(3, 2, QImage::Format_RGB32);
  EXPECT_EQ(dib.ImageDIBMake(&small), 0);
}
