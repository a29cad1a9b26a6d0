// What PDF readers make of the text layer of rendered Japanese pages, with
// one candidate record per character on its ink box: each line (or column)
// reads back as its characters without false spaces, lines apart, the
// readers' boxes lie on the glyphs, and the layer made visible draws its
// characters over the page image's.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "rendered_page.h"

using namespace zqtest;

namespace {

// Evaluation text: not used to tune the glyph-box tables.
const std::vector<std::string> kHorizontal = {
    "日本語の文書を読み取り、検索できるPDFにします。",
    "Latin words keep their spaces: Hello World 2026年",
    "縦書きと横書きの両方に対応する文字認識エンジン",
};
const std::vector<std::string> kVertical = {"日本語の縦書き文書", "二列目の文字を読む", "三列目も同じ漢字"};

struct Setting {
  const char* font;
  double points;
  int dpi;
  double recorded = 1;  // the records' font size as a part of the real one
};
// The last two: a recogniser that measured the font size a tenth too small
// or too large.
const Setting kSettings[] = {{kIpaGothic, 10.5, 150}, {kIpaMincho, 12, 150},     {kIpaGothic, 9, 300},
                             {kIpaMincho, 10.5, 200}, {kIpaGothic, 11, 200, 0.9}, {kIpaMincho, 10, 200, 1.1}};

struct Written {
  std::string pdf;
  RenderedPage page;
};

// The page with its text layer; `blankImage` puts a white JPEG under it.
Written WriteRendered(TestFolder& dir, const std::vector<std::string>& lines, bool vertical, const Setting& s,
                      const std::string& name, bool blankImage = false) {
  Written w;
  int width = s.dpi * 827 / 100, height = s.dpi * 1169 / 100;  // A4
  EXPECT_TRUE(RenderPage(lines, vertical, s.font, s.points, s.dpi, width, height, &w.page));
  RenderedPage image = w.page;
  if (blankImage) std::fill(image.grey.begin(), image.grey.end(), 255);
  WriteGreyJpeg(dir.File(name + ".jpg"), image);
  PageRecords records;
  const RenderedPage& p = w.page;
  records.Text(p.left, p.top, p.right - p.left, p.bottom - p.top, s.dpi, static_cast<int>(std::lround(s.points * s.recorded * 10)),
               records.Chain(p.chars), vertical);
  w.pdf = dir.File(name + ".pdf");
  EXPECT_EQ(TyrSavePdfInit(11, w.pdf.c_str(), 0, nullptr), 0);
  EXPECT_EQ(TyrSavePdfFile4(11, nullptr, dir.File(name + ".jpg").c_str(), records.First(), 1, width, height, 1,
                            nullptr), 0);
  _PROPERTYINFO props = EmptyProperties();
  EXPECT_EQ(TyrSavePdfTerminate(11, &props), 0);
  return w;
}

std::vector<std::string> TextLines(const std::string& pdf, bool raw) {
  std::vector<std::string> argv = {"pdftotext", "-enc", "UTF-8"};
  if (raw) argv.push_back("-raw");
  argv.push_back(pdf);
  argv.push_back("-");
  ToolResult r = RunTool(argv);
  std::vector<std::string> lines;
  std::istringstream in(r.output);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\f')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}


// The word boxes of pdftotext -bbox, in points from the page's top left.
std::vector<Box> WordBoxes(const std::string& pdf) {
  ToolResult r = RunTool({"pdftotext", "-bbox", "-enc", "UTF-8", pdf, "-"});
  std::vector<Box> boxes;
  std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">)re");
  for (std::sregex_iterator it(r.output.begin(), r.output.end(), word), end; it != end; ++it)
    boxes.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return boxes;
}

}  // namespace

TEST(TextReadback, HorizontalLinesReadAsTheirTextWithBoxesOnTheGlyphs) {
  TestFolder dir;
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(std::string(s.font) + " " + std::to_string(s.points) + " pt at " + std::to_string(s.dpi));
    Written w = WriteRendered(dir, kHorizontal, false, s, "h");
    // No space between Japanese characters; Latin words keep theirs.
    EXPECT_EQ(TextLines(w.pdf, false), kHorizontal);
    EXPECT_EQ(TextLines(w.pdf, true), kHorizontal);
    // Every word box lies on the ink of one line: within a fifth of an em
    // across the line, along it from the ink's start to the last em's end.
    auto lines = InkBoxes(w.page, s.dpi);
    auto boxes = WordBoxes(w.pdf);
    ASSERT_FALSE(boxes.empty());
    for (const Box& b : boxes) {
      const Box* line = nullptr;
      for (const Box& l : lines)
        if ((b.y0 + b.y1) / 2 > l.y0 && (b.y0 + b.y1) / 2 < l.y1) line = &l;
      ASSERT_NE(line, nullptr) << b.y0 << ".." << b.y1;
      EXPECT_NEAR(b.y0, line->y0, 0.2 * s.points);
      EXPECT_NEAR(b.y1, line->y1, 0.3 * s.points);
      EXPECT_GT(b.x0, line->x0 - 0.5 * s.points);
      EXPECT_LT(b.x1, line->x1 + 0.7 * s.points);
    }
  }
}

TEST(TextReadback, VerticalColumnsReadAsTheirTextInOrder) {
  TestFolder dir;
  std::string all;
  for (const std::string& column : kVertical) all += column;
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(std::string(s.font) + " " + std::to_string(s.points) + " pt at " + std::to_string(s.dpi));
    Written w = WriteRendered(dir, kVertical, true, s, "v");
    // Each column is one line, columns from the right.
    EXPECT_EQ(TextLines(w.pdf, false), kVertical);
    // In content order the characters come column by column, each column
    // top down. (pdftotext -raw ends a line after every word, and its words
    // of vertical text hold one character each: it takes a vertical
    // character's box to end where the pen starts, so characters set one
    // below the other never join whatever their spacing.)
    std::string raw;
    for (const std::string& l : TextLines(w.pdf, true)) raw += l;
    EXPECT_EQ(raw, all);
    // The word boxes lie on the columns' ink, one per column. pdftotext
    // draws a vertical character's box from the pen (the glyph's top
    // centre) one font size to the right and one up: moved back by that,
    // each box covers its column.
    auto columns = InkBoxes(w.page, s.dpi);
    auto boxes = WordBoxes(w.pdf);
    ASSERT_EQ(boxes.size(), columns.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      double x0 = boxes[i].x0 - s.points / 2, x1 = boxes[i].x1 - s.points / 2;
      double y0 = boxes[i].y0 + s.points, y1 = boxes[i].y1 + s.points;
      EXPECT_NEAR((x0 + x1) / 2, (columns[i].x0 + columns[i].x1) / 2, 0.2 * s.points);
      // The em boxes cover the ink to a tenth of an em, and reach at most a
      // third of an em beyond it.
      EXPECT_LT(y0, columns[i].y0 + 0.1 * s.points);
      EXPECT_GT(y0, columns[i].y0 - 0.35 * s.points);
      EXPECT_GT(y1, columns[i].y1 - 0.1 * s.points);
      EXPECT_LT(y1, columns[i].y1 + 0.35 * s.points);
    }
  }
}

// The text with vertical presentation forms read as what they stand for.
static std::string NormalisedVertical(const std::string& utf8) {
  std::string out;
  for (char32_t c : Letters(utf8)) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Ideographic commas and full stops of vertical text, and the characters
// after them, stay in their columns for Poppler (default and layout modes)
// and MuPDF alike, whichever part of its em the face puts a mark's ink in;
// the words still lie on their columns' ink.
TEST(TextReadback, VerticalPunctuationStaysInItsColumn) {
  const std::vector<std::string> columns = {"日本語の、縦書き。文書", "二列目、文字を。読む", "三列目も、同じ。漢字"};
  TestFolder dir;
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(std::string(s.font) + " " + std::to_string(s.points) + " pt at " + std::to_string(s.dpi));
    Written w = WriteRendered(dir, columns, true, s, "p");
    const std::vector<std::vector<std::string>> readers = {
        {"pdftotext", "-enc", "UTF-8", w.pdf, "-"},
        {"pdftotext", "-layout", "-enc", "UTF-8", w.pdf, "-"},
        {"mutool", "draw", "-q", "-F", "txt", w.pdf}};
    for (const auto& argv : readers) {
      const std::string text = RunTool(argv).output;
      std::vector<std::string> read;
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("warning:", 0) == 0) continue;  // MuPDF's notes on stderr
        line = NormalisedVertical(line);
        if (!line.empty()) read.push_back(line);
      }
      EXPECT_EQ(read, columns) << argv[0] << " " << argv[1] << "\n" << text;
    }
    const auto ink = InkBoxes(w.page, s.dpi);
    for (const Box& b : WordBoxes(w.pdf)) {
      const double x = (b.x0 + b.x1) / 2 - s.points / 2, y0 = b.y0 + s.points, y1 = b.y1 + s.points;
      bool onInk = false;
      for (const Box& c : ink)
        onInk = onInk || (std::abs(x - (c.x0 + c.x1) / 2) < 0.2 * s.points && y0 > c.y0 - 0.35 * s.points &&
                          y1 < c.y1 + 0.35 * s.points);
      EXPECT_TRUE(onInk) << b.x0 << " " << b.y0 << " " << b.x1 << " " << b.y1;
    }
  }
}

TEST(TextReadback, VisibleLayerDrawsEachCharacterOnItsInk) {
  TestFolder dir;
  for (int test = 0; test < 4; ++test) {
    // The records' font size right, and a tenth too small.
    bool vertical = test % 2 == 1;
    const Setting s = kSettings[test < 2 ? 0 : 4];
    SCOPED_TRACE(std::string(vertical ? "vertical " : "horizontal ") + std::to_string(s.recorded));
    Written w = WriteRendered(dir, vertical ? kVertical : kHorizontal, vertical, s, "o", true);
    // The invisible layer made visible: rendering mode 3 becomes 0 (same
    // length, so the file stays valid).
    std::string pdf = ReadFile(w.pdf);
    for (size_t at = 0; (at = pdf.find("\t3 Tr\r\n", at)) != std::string::npos;) pdf[at + 1] = '0';
    WriteFile(dir.File("visible.pdf"), pdf);
    ASSERT_EQ(RunTool({"pdftoppm", "-gray", "-r", std::to_string(s.dpi), dir.File("visible.pdf"), dir.File("r")})
                  .status, 0);
    int rw, rh, ch;
    auto px = ReadPnm(dir.File("r-1.pgm"), &rw, &rh, &ch);
    ASSERT_EQ(ch, 1);
    const RenderedPage& page = w.page;
    auto ink = [&](const std::vector<uint8_t>& g, int width, int x, int y) { return g[static_cast<size_t>(y) * width + x] < 128; };
    // Each character's ink box, widened by a sixth of an em, holds at least
    // half as much drawn ink as the page image has in it; little ink is
    // drawn outside all of them.
    int margin = static_cast<int>(s.points * s.dpi / 72 / 6);
    std::vector<bool> covered(static_cast<size_t>(rw) * rh, false);
    for (const CharSpec& c : page.chars) {
      if (c.w == 0) continue;
      int original = 0, drawn = 0;
      for (int y = c.y; y < c.y + c.h; ++y)
        for (int x = c.x; x < c.x + c.w; ++x) original += ink(page.grey, page.width, x, y);
      for (int y = std::max(0, c.y - margin); y < std::min(rh, c.y + c.h + margin); ++y)
        for (int x = std::max(0, c.x - margin); x < std::min(rw, c.x + c.w + margin); ++x) {
          drawn += ink(px, rw, x, y);
          covered[static_cast<size_t>(y) * rw + x] = true;
        }
      // (A mark of a dozen pixels, drawn in another face, may differ by a
      // few: it needs only to be there.)
      if (original < 16)
        EXPECT_GT(drawn, 0) << "code " << std::hex << c.code << " at " << std::dec << c.x << "," << c.y;
      else
        EXPECT_GE(drawn * 2, original) << "code " << std::hex << c.code << " at " << std::dec << c.x << "," << c.y;
    }
    int inside = 0, outside = 0;
    for (int y = 0; y < rh; ++y)
      for (int x = 0; x < rw; ++x)
        if (ink(px, rw, x, y)) (covered[static_cast<size_t>(y) * rw + x] ? inside : outside)++;
    EXPECT_GT(inside, 0);
    EXPECT_LT(outside * 10, inside);
  }
}
