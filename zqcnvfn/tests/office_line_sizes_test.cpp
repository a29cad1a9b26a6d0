// Every kind of line at the size it was printed at, through the real
// engine into a word-processing package and the searchable PDF's text
// layer: lines of lower case (with and without ascenders) in faces of
// Latin and Japanese type at 200 and 300 dpi, and a heading that the
// layout joins to the body under it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "office_engine_fixture.h"

namespace {

using zqtest::Folded;

// A page of the lines stacked from the top, each at its own size, the
// a gap of a share of its em around each (a gap of 0.4 em keeps a heading with
// the body under it in one region of the layout).
// Each line may come in a face of its own (`faces`, by line; `face` for
// the others).
bool DrawLines(const std::vector<std::pair<std::string, double>>& lines, const char* face, int dpi, double gap,
               zqtest::RenderedPage* page, const std::vector<const char*>& faces = {}) {
  *page = zqtest::RenderedPage();
  page->width = dpi * 7;
  const int margin = dpi / 3;
  std::vector<uint8_t> grey(size_t(page->width) * margin, 255);
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& [text, points] = lines[i];
    const double em = points * dpi / 72;
    zqtest::RenderedPage piece;
    const char* lineFace = i < faces.size() ? faces[i] : face;
    if (!zqtest::RenderPage({text}, false, lineFace, points, dpi, page->width, int(em * (4 + gap)), &piece)) return false;
    // The drawing's em square starts two ems down: its rows and half the
    // gap either side.
    const size_t from = size_t(em * (2 - gap / 2)), to = size_t(em * (3 + gap / 2));
    grey.insert(grey.end(), piece.grey.begin() + from * page->width, piece.grey.begin() + to * page->width);
  }
  grey.resize(grey.size() + size_t(page->width) * margin, 255);
  page->grey = std::move(grey);
  page->height = int(page->grey.size() / page->width);
  return true;
}

std::string Dump(const std::map<std::u32string, std::vector<double>>& sizes) {
  std::string out;
  for (const auto& [letters, runs] : sizes) {
    for (char32_t c : letters) out += c < 0x80 ? char(c) : '?';
    for (double r : runs) out += " " + std::to_string(r);
    out += "\n";
  }
  return out;
}

class OfficeLineSizesTest : public zqtest::OfficeEngineTest {
 protected:
  // The sizes of the lines as the package writes them (by the line's
  // letters, read near enough) and as the text layer's word boxes are tall.
  void Sizes(const zqtest::RenderedPage& page, int dpi, const std::string& name,
             const std::vector<std::pair<std::string, double>>& lines, const std::string& what) {
    ASSERT_EQ(Convert(page, dpi, 26, true, name + ".docx"), 0);
    EXPECT_EQ(zqtest::CheckPackage(File(name + ".docx")), "");
    EXPECT_EQ(ReadersRefuse(name + ".docx"), "");
    const auto sizes = zqtest::ParagraphSizes(zqtest::PackageEntry(File(name + ".docx"), "word/document.xml"));
    for (const auto& [line, points] : lines) {
      const std::u32string want = Folded(line);
      bool found = false;
      for (const auto& [letters, runs] : sizes) {
        if (zqtest::Distance(want, letters) > std::max<size_t>(2, want.size() / 5)) continue;
        found = true;
        for (double s : runs) {
          std::printf("%s %d dpi: \"%s\" printed at %.1f, written at %.1f\n", what.c_str(), dpi, line.c_str(), points, s);
          EXPECT_NEAR(s, points, points * 0.10) << what << " " << dpi << " dpi: " << line;
        }
      }
      EXPECT_TRUE(found) << what << " " << dpi << " dpi: " << line << "\n" << Dump(sizes);
    }
  }
};

TEST_F(OfficeLineSizesTest, LowerCaseLinesAreWrittenAtTheirSize) {
  const std::vector<std::pair<std::string, double>> lines = {
      {"onerous summer sessions", 11}, {"mini series arrive", 11}, {"queue gray copy", 11}, {"Quarterly Sales Report", 11}};
  int drawn = 0;
  for (const char* face : zqtest::kLatinFaces) {
    if (access(face, R_OK) != 0) continue;
    for (const int dpi : {200, 300}) {
      zqtest::RenderedPage page;
      ASSERT_TRUE(DrawLines(lines, face, dpi, 4.0, &page)) << face;
      ++drawn;
      Sizes(page, dpi, "lower" + std::to_string(drawn), lines, std::filesystem::path(face).stem().string());
    }
  }
  EXPECT_GE(drawn, 6);
}

// A heading set well above the body, close over it: the layout may take
// them as one region; each is written at its own size, in the package and
// in the searchable PDF's text layer.
TEST_F(OfficeLineSizesTest, AHeadingKeepsItsSizeOverTheBody) {
  struct Case {
    const char* face;
    std::vector<std::pair<std::string, double>> lines;
  } cases[] = {
      {zqtest::kNotoSans,
       {{"売上の集計について", 16}, {"今月の売上は前年より一割ほど増えました。", 11}, {"資料は担当者から事前に配布します。", 11}}},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
       {{"Quarterly Report", 16}, {"Sales rose by a tenth over the year before.", 11}, {"The papers are handed out at the meeting.", 11}}},
  };
  int drawn = 0;
  for (const Case& c : cases) {
    if (access(c.face, R_OK) != 0) continue;
    for (const int dpi : {300, 200}) {
      zqtest::RenderedPage page;
      ASSERT_TRUE(DrawLines(c.lines, c.face, dpi, 0.4, &page)) << c.face;
      ++drawn;
      const std::string name = "heading" + std::to_string(drawn);
      Sizes(page, dpi, name, c.lines, std::filesystem::path(c.face).stem().string());
      if (dpi != 300) continue;
      // The other formats read the same records: the slide's and the
      // rebuilt workbook's runs come in the two sizes; the text layer's
      // words are as tall as the type; the text is the package's.
      ASSERT_EQ(Convert(page, dpi, 29, true, name + "-slide.pptx"), 0);
      ASSERT_EQ(Convert(page, dpi, 28, false, name + ".xlsx"), 0);
      std::vector<double> slide, sheet;
      const std::string xml = zqtest::PackageEntry(File(name + "-slide.pptx"), "ppt/slides/slide1.xml");
      const std::regex size("<a:rPr[^>]* sz=\"(\\d+)\"");
      for (auto m = std::sregex_iterator(xml.begin(), xml.end(), size); m != std::sregex_iterator(); ++m)
        slide.push_back(std::stod((*m)[1]) / 100);
      const zqtest::ToolResult cells = zqtest::RunTool(
          {"/usr/bin/python3", "-c",
           "import sys, openpyxl\n"
           "for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows():\n"
           "  for c in row:\n"
           "    if isinstance(c.value, str) and c.value.strip(): print(c.font.sz)\n",
           File(name + ".xlsx")});
      ASSERT_EQ(cells.status, 0) << cells.output;
      std::istringstream read(cells.output);
      for (double points; read >> points;) sheet.push_back(points);
      for (const auto& [file, sizes] : {std::pair{"-slide.pptx", slide}, std::pair{".xlsx", sheet}}) {
        EXPECT_EQ(zqtest::CheckPackage(File(name + file)), "") << file;
        EXPECT_EQ(ReadersRefuse(name + file), "") << file;
        int large = 0, small = 0;
        for (const double points : sizes) {
          large += std::abs(points - 16) <= 1.6, small += std::abs(points - 11) <= 1.1;
          EXPECT_TRUE(std::abs(points - 16) <= 1.6 || std::abs(points - 11) <= 1.1) << file << ": " << points;
        }
        EXPECT_GE(large, 1) << file;
        EXPECT_GE(small, 1) << file;
      }
      // The text layer's words are as tall as their lines' type; those
      // LibreOffice draws of the document and the slide stand to each
      // other as the lines' sizes do (its words are as tall as the face's
      // line, and a slide is drawn to its own scale).
      ASSERT_EQ(Convert(page, dpi, 10, true, name + "-layer.pdf"), 0);
      Print({name + ".docx", name + "-slide.pptx"});
      std::u32string layer;
      for (const std::string pdf : {name + "-layer.pdf", name + ".pdf", name + "-slide.pdf"}) {
        const std::string words = zqtest::RunTool({"pdftotext", "-bbox", File(pdf), "-"}).output;
        const std::regex word("<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">([^<]*)</word>");
        std::vector<std::vector<double>> heights(c.lines.size());
        for (auto w = std::sregex_iterator(words.begin(), words.end(), word); w != std::sregex_iterator(); ++w) {
          const std::u32string letters = Folded((*w)[3]);
          if (pdf == name + "-layer.pdf") layer += letters;
          // The line the word belongs to, by its first letters.
          for (size_t i = 0; i < c.lines.size(); ++i)
            if (letters.size() >= 3 && Folded(c.lines[i].first).find(letters.substr(0, 3)) != std::u32string::npos)
              heights[i].push_back(std::stod((*w)[2]) - std::stod((*w)[1]));
        }
        ASSERT_FALSE(heights.back().empty()) << pdf << "\n" << words;
        const double unit = pdf == name + "-layer.pdf" ? 1 : heights.back().front() / c.lines.back().second;
        for (size_t i = 0; i < c.lines.size(); ++i) {
          EXPECT_FALSE(heights[i].empty()) << pdf << ": " << c.lines[i].first;
          for (const double tall : heights[i])
            EXPECT_NEAR(tall / unit, c.lines[i].second, c.lines[i].second * 0.15) << pdf << ": " << c.lines[i].first;
        }
      }
      std::u32string package;
      for (const auto& [letters, runs] : zqtest::ParagraphSizes(zqtest::PackageEntry(File(name + ".docx"), "word/document.xml")))
        package += letters;
      std::sort(layer.begin(), layer.end());
      std::sort(package.begin(), package.end());
      EXPECT_EQ(layer, package);
    }
  }
  EXPECT_GE(drawn, 2);
}

// Lines of each kind whose size the page's type once hid, in faces and at
// sizes the sizing was not set on, at 300 and 200 dpi: a note a fifth
// smaller than the body the layout joins it to (its own record, the body's
// lines in one); lower case and capitals in a thin typewriter face of
// fixed pitch, whose capitals stand a quarter lower than the faces of
// Japanese type have them; lower case in a face whose ascenders stand a
// tenth above its capitals; a line with one capital.
TEST_F(OfficeLineSizesTest, LinesOfEveryKindAreWrittenWithinATenthOfTheirSize) {
  struct Case {
    const char* face;
    std::vector<std::pair<std::string, double>> lines;
    double gap;  // ems between the lines
  } cases[] = {
      {"/usr/share/fonts/truetype/motoya-l-cedar/MTLc3m.ttf",
       {{"会議の議事録を来週までにまとめます。", 11}, {"出席者は各部署の代表者です。", 11}, {"※欠席者には後日送付します。", 9}},
       0.4},
      {"/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf",
       {{"please keep one copy", 10}, {"Invoice No. 4417 Due Friday", 10}, {"ocean Waves", 10}},
       4.0},
      {zqtest::kNotoSerif, {{"the minutes are filed with the board", 11}, {"Board Meeting Notes", 11}, {"ocean Waves", 11}}, 4.0},
  };
  int drawn = 0;
  for (const Case& c : cases) {
    if (access(c.face, R_OK) != 0) continue;
    for (const int dpi : {300, 200}) {
      zqtest::RenderedPage page;
      ASSERT_TRUE(DrawLines(c.lines, c.face, dpi, c.gap, &page)) << c.face;
      const std::string name = "kinds" + std::to_string(++drawn);
      Sizes(page, dpi, name, c.lines, std::filesystem::path(c.face).stem().string());
      if (c.gap >= 1) continue;
      // The lines of the body's size in one record, a text box of the
      // placed layout; the note in another.
      const std::string xml = zqtest::PackageEntry(File(name + ".docx"), "word/document.xml");
      std::vector<std::u32string> boxes;
      const std::regex box("<w:txbxContent>([\\s\\S]*?)</w:txbxContent>");
      for (auto b = std::sregex_iterator(xml.begin(), xml.end(), box); b != std::sregex_iterator(); ++b) {
        std::u32string letters;
        for (const auto& [text, runs] : zqtest::ParagraphSizes((*b)[1])) letters += text;
        boxes.push_back(letters);
      }
      auto boxOf = [&boxes](const std::string& line) {
        const std::u32string want = Folded(line).substr(0, 4);
        for (size_t i = 0; i < boxes.size(); ++i)
          if (boxes[i].find(want) != std::u32string::npos) return int(i);
        return -1;
      };
      EXPECT_NE(boxOf(c.lines[0].first), -1) << name;
      EXPECT_EQ(boxOf(c.lines[0].first), boxOf(c.lines[1].first)) << name;
      EXPECT_NE(boxOf(c.lines[0].first), boxOf(c.lines[2].first)) << name;
    }
  }
  EXPECT_GE(drawn, 4);
}

// Lines of every kind with a smaller note close under them, which the
// layout joins into one region: lower case with few ascenders, figures,
// a face of fixed pitch, lower case of x-height letters alone, capitals;
// in one face, and mixed with lines in a typewriter face. Each line is
// written within a tenth of its size, the note too.
TEST_F(OfficeLineSizesTest, LinesKeepTheirSizeBesideASmallerNote) {
  constexpr const char* kMono = "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf";
  constexpr const char* kSerif = "/usr/share/fonts/opentype/urw-base35/P052-Roman.otf";
  struct Case {
    const char* face;
    std::vector<std::pair<std::string, double>> lines;
    std::vector<const char*> faces;  // by line, where they differ
  } cases[] = {
      {kSerif,
       {{"we saw nine cranes", 16}, {"2031-03-17 5,080,246", 16}, {"code nr. 2206 lot 13", 16}, {"a note on the count", 12.8}},
       {kSerif, kSerif, kMono, kSerif}},
      {kSerif, {{"runs over a new canvas", 10}, {"TOTAL AMOUNT DUE", 10}, {"code nr. 2206", 10}, {"see the back page", 8}},
       {kSerif, kSerif, kMono, kSerif}},
      {kSerif, {{"ANNUAL REVIEW OF ACCOUNTS", 10}, {"code nr. 2206 lot 13", 10}, {"code nr. 4410 lot 27", 10}, {"see the back page", 8}},
       {"/usr/share/fonts/opentype/urw-base35/C059-Roman.otf", kMono, kMono, kSerif}},
      {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
       {{"we saw nine cranes", 16}, {"2031-03-17 5,080,246", 16}, {"a note on the count", 12.8}}},
      {"/usr/share/fonts/opentype/urw-base35/P052-Roman.otf",
       {{"runs over a new canvas", 10}, {"Notes of the spring show", 10}, {"see the back page", 8}}},
      {"/usr/share/fonts/opentype/urw-base35/C059-Roman.otf",
       {{"ANNUAL REVIEW OF ACCOUNTS", 10}, {"FIGURES IN THOUSANDS", 10}, {"as filed in June", 8}}},
  };
  int drawn = 0;
  for (const Case& c : cases) {
    if (access(c.face, R_OK) != 0) continue;
    for (const int dpi : {300, 200}) {
      zqtest::RenderedPage page;
      ASSERT_TRUE(DrawLines(c.lines, c.face, dpi, 0.4, &page, c.faces)) << c.face;
      Sizes(page, dpi, "noted" + std::to_string(++drawn), c.lines, std::filesystem::path(c.face).stem().string());
    }
  }
  EXPECT_GE(drawn, 6);
}

// The paragraphs of a word-processing package's body in order, each as its
// folded letters.
std::vector<std::u32string> Paragraphs(const std::string& documentXml) {
  std::vector<std::u32string> out;
  const std::regex paragraph("<w:p>([\\s\\S]*?)</w:p>"), text("<w:t>([^<]*)</w:t>");
  for (auto p = std::sregex_iterator(documentXml.begin(), documentXml.end(), paragraph); p != std::sregex_iterator(); ++p) {
    const std::string body = (*p)[1];
    std::string letters;
    for (auto t = std::sregex_iterator(body.begin(), body.end(), text); t != std::sregex_iterator(); ++t) letters += (*t)[1];
    if (!letters.empty()) out.push_back(Folded(letters));
  }
  return out;
}

// A line with a smaller note close under it, which the layout takes into
// its region: the flowing layout writes both lines whole, each its own
// paragraph, with every character the placed layout has, in order.
TEST_F(OfficeLineSizesTest, AFlowingPageKeepsEveryCharacterOfALineAndTheNoteUnderIt) {
  if (access(zqtest::kNotoSans, R_OK) != 0) GTEST_SKIP() << "no Noto CJK faces";
  const std::vector<std::pair<std::string, double>> lines = {{"item ref. 0815 box 40", 12},
                                                             {"注 脚注は本文より小さい。", 9.6}};
  for (const int dpi : {200, 300}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    zqtest::RenderedPage page;
    ASSERT_TRUE(DrawLines(lines, zqtest::kNotoSans, dpi, 0.4, &page));
    const std::string name = "note" + std::to_string(dpi);
    ASSERT_EQ(Convert(page, dpi, 26, true, name + "-placed.docx"), 0);
    ASSERT_EQ(Convert(page, dpi, 27, true, name + ".docx"), 0);
    EXPECT_EQ(zqtest::CheckPackage(File(name + ".docx")), "");
    EXPECT_EQ(ReadersRefuse(name + ".docx"), "");
    std::u32string placed, flowing;
    for (const std::u32string& p : Paragraphs(zqtest::PackageEntry(File(name + "-placed.docx"), "word/document.xml")))
      placed += p;
    const std::vector<std::u32string> paragraphs =
        Paragraphs(zqtest::PackageEntry(File(name + ".docx"), "word/document.xml"));
    for (const std::u32string& p : paragraphs) flowing += p;
    EXPECT_EQ(flowing, placed);
    // Each printed line is one paragraph of its own, read near enough.
    ASSERT_EQ(paragraphs.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
      EXPECT_LE(zqtest::Distance(paragraphs[i], Folded(lines[i].first)), 1u) << lines[i].first;
  }
}

}  // namespace
