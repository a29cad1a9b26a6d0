// Rendered Japanese pages through the real engine and the driver: to text
// and CSV through the writers beside the driver, and to searchable PDF
// whose text layer pdftotext reads back. The figures (character error rate, spaces put
// between Japanese characters, word boxes on the printed characters) are
// printed on every run; the checks hold what the engine reaches today.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>

#include "engine/TYRFlat.h"
#include "pdf_fixture.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "rendered_pages.h"
#include "writer_names.h"
#include "zqcnvfn/zqcnvfn.h"

namespace {

constexpr int kDpi = 300;

// Turns the drawn page clockwise by `degrees` about its centre, as a sheet
// lies turned on the scanner: the grey image (white where nothing of the
// page lands) and every character's box (the box of its turned corners).
void TurnPage(zqtest::RenderedPage* page, double degrees) {
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  const double cx = page->width / 2.0, cy = page->height / 2.0;
  const int w = page->width, h = page->height;
  std::vector<uint8_t> grey(page->grey.size(), 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const int u = int(std::floor(cx + dx * c + dy * s)), v = int(std::floor(cy - dx * s + dy * c));
      if (u >= 0 && u < w && v >= 0 && v < h) grey[size_t(y) * w + x] = page->grey[size_t(v) * w + u];
    }
  page->grey.swap(grey);
  for (zqtest::CharSpec& ch : page->chars) {
    if (ch.w <= 0) continue;
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int corner = 0; corner < 4; ++corner) {
      const double dx = ch.x + (corner & 1 ? ch.w : 0) - cx, dy = ch.y + (corner & 2 ? ch.h : 0) - cy;
      const double x = cx + dx * c - dy * s, y = cy + dx * s + dy * c;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    ch.x = int(std::floor(x0)), ch.y = int(std::floor(y0));
    ch.w = int(std::ceil(x1)) - ch.x, ch.h = int(std::ceil(y1)) - ch.y;
  }
}

class RealEnginePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(zqtest::kNotoSans, R_OK) != 0 || access(zqtest::kNotoSerif, R_OK) != 0)
      GTEST_SKIP() << "no Noto CJK faces";
    zqcnv::SetWriterNames({"libzqtxt.so", "libzqcsv.so"});
    folder_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "zqcnvfn-pages-");
    ASSERT_EQ(TYRGetEngine(&engine_, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
  }
  void TearDown() override {
    if (engine_ != nullptr) TYRReleaseEngine(engine_);
    if (!folder_.empty()) platform::DeleteTree(folder_);
  }
  // One page in `face` (`width` pixels wide), turned clockwise by
  // `degrees`, converted by a job of `format` into `out`.
  int Convert(const zqtest::PageText& text, const char* face, int format, const std::string& out,
              zqtest::RenderedPage* page, double degrees = 0, int width = 1800) {
    if (!zqtest::DrawPage(text, face, 12, kDpi, width, 1400, page)) return -2;
    if (degrees != 0) TurnPage(page, degrees);
    GlobalDib dib(zqtest::GreyDib(*page, kDpi));
    int handle = -1;
    int r = TYRInitConvert(&handle, platform::Utf8ToUtf16(out).c_str(), format, nullptr);
    if (r != 0) return r;
    r = zqtest::ConvertThroughEngine(handle, static_cast<TYR::TYREngine*>(engine_), dib.get());
    const int finished = TYRTerminateConvert(handle, nullptr);
    return r != 0 ? r : finished;
  }
  std::string folder_;
  void* engine_ = nullptr;
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Horizontal lines and vertical columns (right to left) come out in the
// order they are read.
TEST_F(RealEnginePagesTest, PagesConvertedToTextReadInReadingOrder) {
  for (const zqtest::PageText* text : {&zqtest::HorizontalPage(), &zqtest::VerticalPage()}) {
    SCOPED_TRACE(text->vertical ? "vertical" : "horizontal");
    const std::string out = folder_ + "/page.txt";
    zqtest::RenderedPage page;
    ASSERT_EQ(Convert(*text, zqtest::kNotoSans, ZQCNV_FORMAT_TEXT, out, &page), 0);
    std::string read;
    ASSERT_TRUE(platform::ReadWholeFile(out, &read));
    const double cer = zqtest::CharacterErrorRate(*text, read);
    std::printf("text (%s), Noto Sans CJK JP 12 pt %d dpi: CER %.2f %%\n%s", text->vertical ? "vertical" : "horizontal",
                kDpi, 100 * cer, read.c_str());

    // Every printed line is found, in order: the written line nearest to
    // each printed line comes after the one nearest to the line before.
    const std::vector<std::string> written = SplitLines(read);
    int last = -1;
    for (const std::string& line : text->lines) {
      const std::u32string want = zqtest::Letters(line);
      int best = -1;
      size_t bestDistance = want.size();
      for (size_t i = 0; i < written.size(); ++i) {
        const size_t d = zqtest::Distance(want, zqtest::Letters(written[i]));
        if (d < bestDistance) best = int(i), bestDistance = d;
      }
      EXPECT_GT(best, last) << line << "\n" << read;
      EXPECT_LE(bestDistance * 10, want.size()) << line << "\n" << read;  // the line read at 90 % or better
      last = best;
    }
    EXPECT_LE(cer, 0.01) << read;
  }
}

// A ruled table to CSV: one record per row, one field per cell.
TEST_F(RealEnginePagesTest, ATablePageConvertedToCsvGivesItsCells) {
  const zqtest::PageText& text = zqtest::TablePage();
  const std::string out = folder_ + "/page.csv";
  zqtest::RenderedPage page;
  ASSERT_EQ(Convert(text, zqtest::kNotoSans, ZQCNV_FORMAT_CSV, out, &page), 0);
  std::string read;
  ASSERT_TRUE(platform::ReadWholeFile(out, &read));
  std::printf("csv, Noto Sans CJK JP 12 pt %d dpi:\n%s", kDpi, read.c_str());
  std::vector<std::string> records = SplitLines(read);
  ASSERT_EQ(records.size(), text.lines.size()) << read;
  size_t errors = 0;
  for (size_t r = 0; r < records.size(); ++r) {
    ASSERT_EQ(records[r].back(), '\r');
    records[r].pop_back();
    std::string want = text.lines[r];
    for (size_t at; (at = want.find("　　")) != std::string::npos;) want.replace(at, std::strlen("　　"), ",");
    EXPECT_EQ(std::count(records[r].begin(), records[r].end(), ','), 2) << records[r];
    errors += zqtest::Distance(zqtest::Letters(want), zqtest::Letters(records[r]));
  }
  EXPECT_LE(errors, 1u) << read;  // today: 二 read as ニ
}

// The word boxes of `pdftotext -bbox` against the printed characters: the
// share of each word box that lies on the characters' ink boxes (widened
// by a fifth of the character size, which covers the gaps between them).
struct BoxFigures {
  int words = 0;
  int onInk = 0;  // words with at least 80 % of their box on the characters
  int centredOnInk = 0;  // words whose box's centre lies on the characters
  double meanCover = 0;
};

// pdftotext places the words of vertical text as if each glyph's origin
// were its lower left corner; in vertical writing it is the top centre
// (the PDF's default vertical metrics, which viewers follow). With
// `vertical` the boxes are moved back by half their width to the left and
// by their width down before they are compared.
BoxFigures WordBoxes(const std::string& pdf, const zqtest::RenderedPage& page, double em, bool vertical) {
  const std::string html = zqtest::RunTool({"pdftotext", "-bbox", pdf, "-"}).output;
  std::smatch m;
  BoxFigures f;
  if (!std::regex_search(html, m, std::regex(R"re(<page width="([0-9.]+)")re"))) return f;
  const double scale = page.width / std::stod(m[1]);
  std::vector<uint8_t> ink(size_t(page.width) * page.height, 0);
  const int pad = int(em / 5);
  for (const zqtest::CharSpec& c : page.chars) {
    if (c.w <= 0) continue;
    for (int y = std::max(0, c.y - pad); y < std::min(page.height, c.y + c.h + pad); ++y)
      for (int x = std::max(0, c.x - pad); x < std::min(page.width, c.x + c.w + pad); ++x) ink[size_t(y) * page.width + x] = 1;
  }
  std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">)re");
  double coverSum = 0;
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it) {
    double left = std::stod((*it)[1]), top = std::stod((*it)[2]), right = std::stod((*it)[3]),
           bottom = std::stod((*it)[4]);
    if (vertical) {
      const double size = right - left;
      left -= size / 2, right -= size / 2, top += size, bottom += size;
    }
    const int x0 = std::max(0, int(left * scale)), y0 = std::max(0, int(top * scale));
    const int x1 = std::min(page.width, int(right * scale)), y1 = std::min(page.height, int(bottom * scale));
    long area = 0, on = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++area) on += ink[size_t(y) * page.width + x];
    const double cover = area > 0 ? double(on) / double(area) : 0;
    coverSum += cover;
    ++f.words;
    if (cover >= 0.8) ++f.onInk;
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    if (cx >= 0 && cx < page.width && cy >= 0 && cy < page.height && ink[size_t(cy) * page.width + cx] != 0)
      ++f.centredOnInk;
  }
  f.meanCover = f.words > 0 ? coverSum / f.words : 0;
  return f;
}

// Held-out faces, 12 pt at 300 dpi: every page's text layer reads within
// 1 %. pdftotext's default order reads a ruled table column by column (its
// own block analysis of the cells' gaps), so the error rate is taken on the
// order of the text layer itself (-raw); both figures are printed. The
// vertical font's standard CMap names the vertical glyphs of 。 and 、, so
// pdftotext gives their presentation forms (︒ ︑); they count as the
// characters they stand for.
TEST_F(RealEnginePagesTest, SearchablePdfOfHorizontalVerticalAndTablePages) {
  struct Case {
    const char* name;
    const zqtest::PageText& text;
    const char* face;
    double maxCer;
  };
  const Case cases[] = {
      {"horizontal, Noto Sans", zqtest::HorizontalPage(), zqtest::kNotoSans, 0.01},
      {"horizontal, Noto Serif", zqtest::HorizontalPage(), zqtest::kNotoSerif, 0.01},
      {"vertical, Noto Sans", zqtest::VerticalPage(), zqtest::kNotoSans, 0.01},
      {"table, Noto Sans", zqtest::TablePage(), zqtest::kNotoSans, 0.01},
  };
  const double em = 12.0 * kDpi / 72;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = folder_ + "/page.pdf";
    zqtest::RenderedPage page;
    ASSERT_EQ(Convert(c.text, c.face, ZQCNV_FORMAT_PDF, pdf, &page), 0);
    std::string report;
    EXPECT_TRUE(zqtest::QpdfCheck(pdf, &report)) << report;
    const std::string read = zqtest::RunTool({"pdftotext", "-enc", "UTF-8", pdf, "-"}).output;
    const std::string raw = zqtest::RunTool({"pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"}).output;
    const double cer = zqtest::CharacterErrorRate(c.text, raw);
    const int spaces = zqtest::SpacesBetweenJapanese(read);
    const BoxFigures boxes = WordBoxes(pdf, page, em, c.text.vertical);
    std::printf("%s: CER %.2f %% (pdftotext's default order %.2f %%), spaces between Japanese characters %d, "
                "word boxes on the characters %d of %d (mean cover %.0f %%)\n%s\n",
                c.name, 100 * cer, 100 * zqtest::CharacterErrorRate(c.text, read), spaces, boxes.onInk, boxes.words,
                100 * boxes.meanCover, read.c_str());
    EXPECT_LE(cer, c.maxCer) << raw;
    if (c.text.vertical) {  // every column whole, its punctuation included, in Poppler's and MuPDF's reading
      std::string mupdf;
      std::istringstream lines(zqtest::RunTool({"mutool", "draw", "-q", "-F", "txt", pdf}).output);
      for (std::string line; std::getline(lines, line);)
        if (line.rfind("warning:", 0) != 0) mupdf += line + "\n";
      const double mupdfCer = zqtest::CharacterErrorRate(c.text, mupdf);
      std::printf("%s: MuPDF's reading CER %.2f %%\n", c.name, 100 * mupdfCer);
      EXPECT_LE(zqtest::CharacterErrorRate(c.text, read), c.maxCer) << read;
      EXPECT_LE(mupdfCer, c.maxCer) << mupdf;
    }
    EXPECT_EQ(spaces, 0) << read;
    EXPECT_GT(boxes.words, 0);
    EXPECT_EQ(boxes.onInk, boxes.words);
  }
}

// A wide page scanned turned by a degree and a half: the far end of a line
// lies lower (or higher) than its start by more than the gap between the
// lines. The lines are read whole and in order, and the searchable PDF's
// text layer lies on the characters of the turned page (whose boxes the
// test turns with it).
TEST_F(RealEnginePagesTest, SkewedPageReadsInOrderWithItsTextLayerOnTheInk) {
  // Fourteen lines of 42 characters, the prose of the other pages run on.
  std::u16string prose;
  for (const auto* page : {&zqtest::HorizontalPage(), &zqtest::VerticalPage()})
    for (const std::string& line : page->lines) prose += platform::Utf8ToUtf16(line);
  zqtest::PageText lines;
  for (size_t at = 0; lines.lines.size() < 14; at = (at + 42) % (prose.size() - 42))
    lines.lines.push_back(platform::Utf16ToUtf8(prose.substr(at, 42)));
  struct Case {
    const zqtest::PageText& text;
    double degrees;
  };
  const double em = 12.0 * kDpi / 72;
  for (const Case& c : {Case{lines, 1.5}, Case{lines, -1.5}}) {
    SCOPED_TRACE(c.degrees);
    const std::string pdf = folder_ + "/skewed.pdf";
    zqtest::RenderedPage page;
    ASSERT_EQ(Convert(c.text, zqtest::kNotoSans, ZQCNV_FORMAT_PDF, pdf, &page, c.degrees, 2480), 0);
    const std::string raw = zqtest::RunTool({"pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"}).output;
    const double cer = zqtest::CharacterErrorRate(c.text, raw);
    const BoxFigures boxes = WordBoxes(pdf, page, em, c.text.vertical);
    std::printf("%s turned by %.1f degrees: CER %.2f %% as read, word boxes centred on the characters %d of %d, on "
                "them %d (mean cover %.0f %%)\n%s\n",
                c.text.vertical ? "columns" : "lines", c.degrees, 100 * cer, boxes.centredOnInk, boxes.words,
                boxes.onInk, 100 * boxes.meanCover, raw.c_str());
    EXPECT_LE(cer, 0.01) << raw;
    EXPECT_GT(boxes.words, 0);
    // A long word's upright box on a turned line also covers the paper
    // above and below the line's ends; its centre lies on the line.
    EXPECT_EQ(boxes.centredOnInk, boxes.words);
    EXPECT_GE(boxes.onInk * 10, boxes.words * 9);
  }
}

}  // namespace

// Visible text over the page: the engine's background estimate covers the
// printed text areas of the page image, so each line shows once, as the
// drawn text, and pdftotext reads it. Ink left in the image is measured
// against the page's own, inside the text's area.
TEST_F(RealEnginePagesTest, VisibleTextPagesShowEachLineOnce) {
  const std::string pdf = folder_ + "/visible.pdf";
  zqtest::RenderedPage page;
  ASSERT_EQ(Convert(zqtest::HorizontalPage(), zqtest::kNotoSans, ZQCNV_FORMAT_PDF_VISIBLE, pdf, &page), 0);
  const std::string prefix = folder_ + "/image";
  ASSERT_EQ(zqtest::RunTool({"pdfimages", "-j", pdf, prefix}).status, 0);
  int w = 0, h = 0, channels = 0;
  const std::vector<uint8_t> image = DecodeJpeg(prefix + "-000.jpg", &w, &h, &channels);
  ASSERT_EQ(w, page.width);
  ASSERT_EQ(h, page.height);
  long inkBefore = 0, inkAfter = 0;
  for (int y = page.top; y < page.bottom; ++y) {
    for (int x = page.left; x < page.right; ++x) {
      inkBefore += page.grey[size_t(y) * w + x] < 128;
      inkAfter += image[(size_t(y) * w + x) * channels] < 128;
    }
  }
  std::printf("visible text: ink in the text area %ld pixels before, %ld in the page image\n", inkBefore, inkAfter);
  ASSERT_GT(inkBefore, 1000);
  EXPECT_LT(inkAfter * 50, inkBefore);
  const std::string raw = zqtest::RunTool({"pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"}).output;
  EXPECT_LE(zqtest::CharacterErrorRate(zqtest::HorizontalPage(), raw), 0.01) << raw;
}
