// The text layer: runs of the box and flow layouts, the operators written
// for them, table borders and what PDF readers make of the result.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "access_apl_regn_pdf.h"
#include "zq/glyph_boxes.h"
#include "text_fixture.h"

using namespace zqtest;
using zqpdf::CAccessAPL_REGN_PDF;
using zqpdf::TextRun;

namespace {

constexpr uint16_t kNichi = 0x93FA, kHon = 0x967B, kGo = 0x8CEA, kA = 0x82A0;
constexpr uint16_t kTate = 0x8F63, kSho = 0x8F91, kKi = 0x82AB, kHyou = 0x955C, kIchi = 0x88EA;

class FakeSink : public zqpdf::ITextSink {
 public:
  int RegisterFace(const std::string& face) override {
    faces.push_back(face);
    return 0;
  }
  void SetStyleFlags(uint32_t) override {}
  std::vector<std::string> faces;
};

std::vector<TextRun> Runs(const _APL_REGN* region, int mode, int32_t mask) {
  FakeSink sink;
  CAccessAPL_REGN_PDF walker(&sink);
  walker.SetPageMode(mode);
  walker.SetAttributeMask(mask);
  std::vector<TextRun> runs;
  EXPECT_TRUE(walker.FirstRegion(region));
  walker.BeginText();
  TextRun run;
  int error = 0;
  while (walker.NextRun(&run, &error)) runs.push_back(run);
  EXPECT_EQ(error, 0);
  return runs;
}

// The bytes of a run's text without its escapes.
std::string Plain(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == zqpdf::kEscape) {
      i += text[i + 1] == 'C' ? 10 : 6;
      continue;
    }
    out += text[i++];
  }
  return out;
}

std::string Sjis(std::initializer_list<uint16_t> codes) {
  std::string out;
  for (uint16_t c : codes) {
    if (c >= 0x100) out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
  }
  return out;
}

// One page written with the given regions; returns the file's bytes.
std::string WritePage(TestFolder& dir, _APL_REGN* regions, int mode, const char* jpeg = nullptr,
                      _FONTOVERRIDEINFO* fontOverride = nullptr, int option = 0, const std::string& name = "t.pdf") {
  std::string out = dir.File(name);
  EXPECT_EQ(TyrSavePdfInit(9, out.c_str(), option, nullptr), 0);
  EXPECT_EQ(TyrSavePdfFile4(9, nullptr, jpeg, regions, 1, 1700, 2200, mode, fontOverride), 0);
  _PROPERTYINFO p = EmptyProperties();
  EXPECT_EQ(TyrSavePdfTerminate(9, &p), 0);
  std::string report;
  EXPECT_TRUE(QpdfCheck(out, &report)) << report;
  return ReadFile(out);
}

}  // namespace

TEST(GlyphBoxes, IndexesAndTheDocumentedEntries) {
  struct Case {
    int a, b, index;
  } cases[] = {{0x41, -1, 65},     {0x0D, 0x0A, 256}, {0xB3, 0xDE, 257},  {0xB6, 0xDE, 260},  {0xC4, 0xDE, 274},
               {0xCA, 0xDE, 275},  {0xCE, 0xDF, 284}, {0x81, 0x40, 285},  {0x9F, 0xFC, 6112}, {0xE0, 0x40, 6113},
               {0xFC, 0xFC, 11564}, {0xB1, 0xDE, -1}, {0xFE, 0x40, -1}};
  for (const Case& c : cases) EXPECT_EQ(zqpdf::GlyphIndex(c.a, c.b), c.index) << std::hex << c.a << " " << c.b;
  struct Entry {
    int index, h[4], v[4];
  } entries[] = {{65, {2, 9, 45, 76}, {14, 2, 76, 45}},   {46, {8, 77, 8, 8}, {14, 8, 8, 8}},
                 {287, {10, 67, 26, 27}, {67, 4, 27, 27}}, {312, {6, 45, 86, 8}, {46, 6, 9, 87}},
                 {568, {14, 5, 78, 89}, {14, 5, 78, 89}},  {256, {18, 43, 62, 13}, {43, 18, 13, 62}},
                 {0, {0, 0, 100, 100}, {0, 0, 100, 100}},  {32, {0, 0, 100, 100}, {0, 0, 100, 100}}};
  for (bool mincho : {false, true}) {
    for (const Entry& e : entries) {
      auto h = zqpdf::HorizontalBox(e.index, mincho), v = zqpdf::VerticalBox(e.index, mincho);
      EXPECT_EQ((std::vector<int>{h.left, h.top, h.width, h.height}), std::vector<int>(e.h, e.h + 4)) << e.index;
      EXPECT_EQ((std::vector<int>{v.left, v.top, v.width, v.height}), std::vector<int>(e.v, e.v + 4)) << e.index;
    }
  }
  // A vertical long-vowel mark stands upright: taller than wide.
  auto bar = zqpdf::VerticalBox(zqpdf::GlyphIndex(0x81, 0x5B), false);
  EXPECT_GT(bar.height, bar.width);
}

TEST(Walker, BoxLayoutSplitsKanjiAndCondensesLatin) {
  PageRecords page;
  // s = 400 * 72 / 720 = 40 pixels.
  auto* chain = page.Chain({{kNichi, 100, 200, 38, 38}, {'A', 142, 203, 18, 30}, {'B', 162, 203, 18, 30},
                            {kHon, 184, 200, 38, 38}});
  auto* region = page.Text(90, 190, 400, 60, 400, 72, chain);
  auto runs = Runs(region, 1, 0);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(Plain(runs[0].text), Sjis({kNichi}));
  EXPECT_FALSE(runs[0].condensed);
  EXPECT_EQ(Plain(runs[1].text), Sjis({'A', 'B', kHon}));
  EXPECT_TRUE(runs[1].condensed);
  EXPECT_EQ(runs[0].y, runs[1].y);
  // Every run starts with a colour escape and a font escape.
  EXPECT_EQ(runs[1].text.substr(0, 2), "\xFF" "C");
  EXPECT_EQ(runs[1].text.substr(10, 2), "\xFF" "F");
}

TEST(Walker, BoxLayoutPlacesTheFirstCharacterByItsGlyphBox) {
  PageRecords page;
  auto* region = page.Text(50, 150, 400, 100, 400, 72, page.Chain({{'A', 100, 200, 18, 30}}));
  auto runs = Runs(region, 1, 0);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].x, 99);   // 100 - 2 x 40 / 100
  EXPECT_EQ(runs[0].y, 196);  // 200 - 9 x 40 / 100
  EXPECT_EQ(runs[0].height, 40);
}

TEST(Walker, LeadingSpacesLineEndsAndStrayBoxes) {
  PageRecords page;
  auto* chain = page.Chain({{0x8140, 80, 200, 38, 38}, {kNichi, 120, 200, 38, 38}, {0x0D, 0, 0, 0, 0},
                            {0x20, 0, 0, 0, 0}, {0x0A, 0, 0, 0, 0}, {kHon, 120, 260, 38, 38},
                            {kGo, 160, 400, 38, 38}});
  auto runs = Runs(page.Text(50, 150, 400, 400, 400, 72, chain), 1, 0);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(Plain(runs[0].text), Sjis({kNichi}));  // the full-width space is dropped, the blank line too
  EXPECT_EQ(Plain(runs[1].text), Sjis({kHon}));
  EXPECT_EQ(Plain(runs[2].text), Sjis({kGo}));     // more than a font size off the line
  EXPECT_NE(runs[1].y, runs[2].y);
}

TEST(Walker, ALineTurnedOnThePageKeepsOnePlaceForAllItsRuns) {
  // Kanji (each a run of its own) of a page turned by about 1.5 degrees:
  // each stands two pixels further down (across, in a column) than the one
  // before, so that none lies a font size (40) off the line's average, but
  // the first and last half of one off it. A reader sets every run of the
  // line on one line; runs on places half a font size apart read as lines
  // of their own, out of order.
  for (bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    PageRecords page;
    std::vector<CharSpec> chars;
    for (int i = 0; i < 30; ++i) {
      const int along = 200 + 42 * i, across = 200 + 2 * i;
      chars.push_back(vertical ? CharSpec{kHon, across, along, 38, 38} : CharSpec{kHon, along, across, 38, 38});
    }
    auto runs = Runs(vertical ? page.Text(150, 150, 100, 1400, 400, 72, page.Chain(chars), true)
                              : page.Text(150, 150, 1400, 100, 400, 72, page.Chain(chars)),
                     1, 0);
    ASSERT_EQ(runs.size(), 30u);
    for (const TextRun& r : runs) EXPECT_EQ(vertical ? r.x : r.y, vertical ? runs[0].x : runs[0].y);
  }
}

TEST(Walker, FlowLayoutExtentAndVerticalVoicedKana) {
  PageRecords page;
  std::vector<CharSpec> ten;
  for (int i = 0; i < 10; ++i) ten.push_back({static_cast<uint16_t>('a' + i), 0, 0, 0, 0});
  auto runs = Runs(page.Text(0, 0, 2000, 100, 400, 72, page.Chain(ten)), 0, 0);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].width, 5 * 40 + 40 / 3);

  PageRecords vertical;
  auto vruns = Runs(vertical.Text(0, 0, 100, 400, 400, 72, vertical.Chain({{0xB6DE, 0, 0, 0, 0}}), true), 0, 0);
  ASSERT_EQ(vruns.size(), 1u);
  EXPECT_EQ(Plain(vruns[0].text), Sjis({0x834B}));  // ｶﾞ becomes ガ
}

TEST(Walker, ValidationRefusesBadRecords) {
  PageRecords ok;
  ok.Text(0, 0, 10, 10, 400, 100, ok.Chain({{kA, 1, 1, 5, 5}}));
  EXPECT_EQ(CAccessAPL_REGN_PDF::Validate(ok.First()), 0);
  PageRecords badKind;
  badKind.Picture(400)->attr.kind = 6;
  EXPECT_EQ(CAccessAPL_REGN_PDF::Validate(badKind.First()), -1);
  PageRecords badBox;
  badBox.Text(0, 0, 10, 10, 400, 100, badBox.Chain({{kA, -1, 1, 5, 5}}));
  EXPECT_EQ(CAccessAPL_REGN_PDF::Validate(badBox.First()), -1);
  PageRecords badSpacing;
  badSpacing.Text(0, 0, 10, 10, 400, 100, badSpacing.Chain({{kA, 1, 1, 5, 5}}))->dispAttr.lineSpacing = -1;
  EXPECT_EQ(CAccessAPL_REGN_PDF::Validate(badSpacing.First()), -1);
  PageRecords noChain;
  noChain.Text(-5, 0, 10, 10, 400, 100, nullptr);  // no chain: nothing to check
  EXPECT_EQ(CAccessAPL_REGN_PDF::Validate(noChain.First()), 0);
  // A chain that runs into a loop would never end: refused, in a region
  // and in a table cell.
  PageRecords looped;
  _TYR_CandInf* loop = looped.Chain({{kNichi, 1, 1, 5, 5}, {kHon, 7, 1, 5, 5}, {kGo, 13, 1, 5, 5}});
  loop[2].next = &loop[1];
  looped.Text(0, 0, 100, 10, 400, 100, loop);
  EXPECT_EQ(CAccessAPL_REGN_PDF::Validate(looped.First()), -1);
  PageRecords loopedCell;
  _TYR_CandInf* self = loopedCell.Chain({{kHyou, 0, 0, 0, 0}});
  self->next = self;
  loopedCell.Table(0, 0, 1, 1, 50, 50, 400, 100, {self});
  EXPECT_EQ(CAccessAPL_REGN_PDF::Validate(loopedCell.First()), -1);
  {
    TestFolder dir;
    ASSERT_EQ(TyrSavePdfInit(9, dir.File("loop.pdf").c_str(), 0, nullptr), 0);
    EXPECT_EQ(TyrSavePdfFile4(9, nullptr, nullptr, looped.First(), 1, 500, 500, 1, nullptr), 103);
    EXPECT_TRUE(dir.TempFiles().empty());
  }
  PageRecords figure;
  uint8_t data[40] = {};
  data[0] = 38;        // total length
  data[32] = 7;        // an unknown operator
  figure.Picture(400)->attr.kind = 4;
  figure.First()->extInf.figurePr = data;
  EXPECT_EQ(CAccessAPL_REGN_PDF::Validate(figure.First()), -1);
  data[32] = 16;       // a stroke, then operator 32 with a width of 3
  data[34] = 32;
  data[36] = 3;
  EXPECT_EQ(CAccessAPL_REGN_PDF::Validate(figure.First()), 0);
}

// The runs of a content stream as a reader sets them: where each starts
// (Tm), where each of its glyphs starts and how far its pen goes, under the
// font size, character spacing and horizontal scaling (kept across runs) in
// force, with the adjustments of TJ arrays. Glyphs take a full em for
// two-byte codes, half for single bytes.
struct SetRun {
  double x = 0, y = 0;
  double advance = 0;
  std::vector<double> starts;  // of its glyphs, from x
  std::string codes;           // hexadecimal, as shown
  double Advance() const { return advance; }
};

std::vector<SetRun> SetRuns(const std::string& content) {
  std::vector<SetRun> runs;
  double size = 0, spacing = 0, scale = 100;
  std::istringstream in(content);
  std::string line;
  // Shows the glyphs of a hexadecimal string at the pen.
  auto show = [&](const std::string& hex) {
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      unsigned byte = std::stoul(hex.substr(i, 2), nullptr, 16);
      bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
      runs.back().starts.push_back(runs.back().advance);
      runs.back().codes += hex.substr(i, lead ? 4 : 2);
      runs.back().advance += ((lead ? 1 : 0.5) * size + spacing) * scale / 100;
      if (lead) i += 2;
    }
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    double a, b;
    char font[16];
    if (std::sscanf(line.c_str(), "\t/%15s %lf Tf", font, &a) == 2) size = a;
    if (std::sscanf(line.c_str(), "\t%lf Tc", &a) == 1 && line.find(" Tc") != std::string::npos) spacing = a;
    if (std::sscanf(line.c_str(), "\t%lf Tz", &a) == 1 && line.find(" Tz") != std::string::npos) scale = a;
    if (std::sscanf(line.c_str(), "\t1 0 0 1 %lf %lf Tm", &a, &b) == 2) {
      runs.emplace_back();
      runs.back().x = a;
      runs.back().y = b;
    }
    if (runs.empty()) continue;
    if (line.rfind("\t<", 0) == 0 && line.find("> Tj") != std::string::npos) show(line.substr(2, line.find('>') - 2));
    if (line.rfind("\t[", 0) == 0 && line.find("] TJ") != std::string::npos) {
      // Strings and adjustments (thousandths of an em, scaled; positive
      // moves back).
      std::string items = line.substr(2, line.rfind(']') - 2);
      for (size_t i = 0; i < items.size();) {
        if (items[i] == '<') {
          size_t close = items.find('>', i);
          show(items.substr(i + 1, close - i - 1));
          i = close + 1;
        } else if (items[i] == ' ') {
          ++i;
        } else {
          size_t used = 0;
          double kern = std::stod(items.substr(i), &used);
          runs.back().advance -= kern / 1000 * size * scale / 100;
          i += used;
        }
      }
    }
  }
  return runs;
}

TEST(TextOperators, KanjiLatinKanjiLineInMode1) {
  TestFolder dir;
  PageRecords page;
  auto* chain = page.Chain({{kNichi, 100, 200, 38, 38}, {'A', 142, 203, 18, 30}, {'B', 162, 203, 18, 30},
                            {kHon, 184, 200, 38, 38}});
  page.Text(90, 190, 400, 60, 400, 72, chain);
  WriteJpeg(dir.File("page.jpg"), 17, 22, 3);
  std::string content = FirstContent(WritePage(dir, page.First(), 1, dir.File("page.jpg").c_str()));
  EXPECT_EQ(Count(content, "BT\r\n"), 1u);
  EXPECT_EQ(Count(content, "ET\r\n"), 1u);
  EXPECT_EQ(Count(content, "\t3 Tr\r\n"), 2u);
  EXPECT_EQ(Count(content, "\t0.3 Tc\r\n"), 2u);
  EXPECT_EQ(Count(content, " Tm\r\n"), 2u);
  // The font size is not truncated: 7.2 points (40 pixels at 400 dpi).
  EXPECT_NE(content.find("\t/F10 7.2 Tf\r\n"), std::string::npos) << content;
  EXPECT_EQ(content.find(" m\r\n"), std::string::npos);
  // A word with Latin letters carries its text for readers; one of kanji
  // alone reads right without.
  EXPECT_EQ(content.find("<FEFF65E5>"), std::string::npos) << content;
  EXPECT_NE(content.find("\t/Span << /ActualText <FEFF00410042672C> >> BDC\r\n"), std::string::npos) << content;
  EXPECT_EQ(Count(content, "\tEMC\r\n"), 1u);
  EXPECT_NE(content.find("\t<93FA> Tj\r\n"), std::string::npos) << content;
  // Positions in fractional points; the kanji's advance ends where the
  // condensed run starts, and that run's where its last character's box
  // ends; each of its glyphs starts where its box lies beside the first.
  auto runs = SetRuns(content);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].codes, "93FA");
  EXPECT_EQ(runs[1].codes, "4142967B");
  EXPECT_NEAR(runs[0].x + runs[0].Advance(), runs[1].x, 0.01) << content;
  EXPECT_NEAR(runs[1].x + runs[1].Advance(), (184 + 38) * 72.0 / 400, 0.01) << content;
  ASSERT_EQ(runs[1].starts.size(), 3u);
  EXPECT_NEAR(runs[1].starts[1] - runs[1].starts[0], (162 - 142) * 72.0 / 400, 0.01) << content;
  EXPECT_NEAR(runs[1].starts[2] - runs[1].starts[0], (184 - 142) * 72.0 / 400, 0.01) << content;
  EXPECT_EQ(runs[0].y, runs[1].y);
}

TEST(TextOperators, ScalingIsWrittenWhereARunsDiffersFromTheStreams) {
  TestFolder dir;
  PageRecords page;
  auto* chain = page.Chain({{kNichi, 100, 200, 38, 38}, {'A', 142, 203, 18, 30}, {'B', 162, 203, 18, 30},
                            {kHon, 184, 200, 38, 38}, {0x0D, 0, 0, 0, 0}, {kGo, 100, 300, 38, 38},
                            {kA, 140, 300, 38, 38}});
  page.Text(90, 190, 400, 160, 400, 72, chain);
  WriteJpeg(dir.File("page.jpg"), 17, 22, 3);
  std::string content = FirstContent(WritePage(dir, page.First(), 1, dir.File("page.jpg").c_str()));
  // Horizontal scaling stays in the graphics state beyond ET: each run's
  // scaling holds as the reader sets it, written only where it changes.
  auto runs = SetRuns(content);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_NEAR(runs[2].x + runs[2].Advance(), runs[3].x, 0.01) << content;
  std::string last;
  std::istringstream lines(content);
  for (std::string line; std::getline(lines, line);)
    if (line.find(" Tz\r") != std::string::npos) {
      EXPECT_NE(line, last) << content;
      last = line;
    }
  // A gap wider than half an em is a real gap: the run ends with its em
  // and a reader sees a space there.
  PageRecords wide;
  wide.Text(90, 190, 600, 60, 400, 72, wide.Chain({{kNichi, 100, 200, 38, 38}, {kHon, 200, 200, 38, 38}}));
  std::string apart = FirstContent(WritePage(dir, wide.First(), 1, dir.File("page.jpg").c_str(), nullptr, 0, "w.pdf"));
  auto far = SetRuns(apart);
  ASSERT_EQ(far.size(), 2u);
  EXPECT_NEAR(far[0].Advance(), 7.2, 0.01) << apart;
  EXPECT_GT(far[1].x - far[0].x - far[0].Advance(), 0.5 * 7.2);
}

TEST(TextOperators, TableInMode0DrawsOneBorderPerCellAndLinesLeaveTheTextObject) {
  TestFolder dir;
  PageRecords page;
  std::vector<_TYR_CandInf*> texts;
  for (int i = 0; i < 4; ++i) texts.push_back(page.Chain({{kHyou, 0, 0, 0, 0}}));
  page.Table(100, 100, 2, 2, 200, 100, 400, 100, texts);
  // An underlined, struck-out line honoured by the attribute mask.
  page.Text(100, 500, 600, 60, 400, 100, page.Chain({{kNichi, 100, 500, 50, 50, 0xC}, {kHon, 150, 500, 50, 50, 0xC}}))
      ->dispAttr.color = 0xFF0000;
  _FONTOVERRIDEINFO fo{};
  fo.attributeMask = 0xC;
  std::string content = FirstContent(WritePage(dir, page.First(), 0, nullptr, &fo));
  EXPECT_EQ(Count(content, "\t0 0 0 RG\r\n"), 4u);
  // Each border comes right before its cell's text.
  size_t border = content.find("q\r\n\t1 0 0 -1 0 396 cm\r\n\t0 0 0 RG\r\n");
  ASSERT_NE(border, std::string::npos) << content;
  EXPECT_LT(border, content.find("BT\r\n"));
  // No path operator between BT and ET.
  for (size_t bt = content.find("BT\r\n"); bt != std::string::npos; bt = content.find("BT\r\n", bt + 1)) {
    size_t et = content.find("ET\r\n", bt);
    std::string inside = content.substr(bt, et - bt);
    EXPECT_EQ(inside.find(" m\r\n"), std::string::npos) << inside;
    EXPECT_EQ(inside.find("\tS\r\n"), std::string::npos) << inside;
  }
  EXPECT_EQ(Count(content, " l\r\n"), 4u * 4u + 2u);  // four borders, one underline, one strike-out
}

TEST(TextOperators, ReadersFindTheTextInReadingOrder) {
  TestFolder dir;
  WriteJpeg(dir.File("page.jpg"), 170, 220, 3);
  PageRecords page;
  page.Text(200, 200, 1200, 120, 200, 240,
            page.Chain({{kNichi, 200, 200, 60, 60}, {kHon, 266, 200, 60, 60}, {kGo, 332, 200, 60, 60}}));
  page.Text(200, 400, 1200, 120, 200, 240,
            page.Chain({{'H', 200, 400, 30, 60}, {'e', 232, 410, 30, 50}, {'l', 264, 400, 30, 60},
                        {'l', 296, 400, 30, 60}, {'o', 328, 410, 30, 50}}));
  page.Text(1400, 600, 120, 600, 200, 240,
            page.Chain({{kTate, 1420, 600, 60, 60}, {kSho, 1420, 666, 60, 60}, {kKi, 1420, 732, 60, 60}}), true);
  std::vector<_TYR_CandInf*> cells = {page.Chain({{kHyou, 0, 0, 0, 0}}), page.Chain({{kIchi, 0, 0, 0, 0}})};
  page.Table(200, 1400, 1, 2, 300, 150, 200, 240, cells);
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    std::string name = "m" + std::to_string(mode) + ".pdf";
    WritePage(dir, page.First(), mode, dir.File("page.jpg").c_str(), nullptr, 0, name);
    ToolResult text = RunTool({"pdftotext", "-enc", "UTF-8", dir.File(name), "-"});
    ASSERT_EQ(text.status, 0) << text.output;
    // Runs set apart by their boxes may read with a blank between them.
    std::erase(text.output, ' ');
    size_t last = 0;
    for (const char* piece : {"日本語", "Hello", "縦書き", "表", "一"}) {
      size_t at = text.output.find(piece, last);
      EXPECT_NE(at, std::string::npos) << piece << " in " << text.output;
      if (at != std::string::npos) last = at;
    }
    ToolResult fonts = RunTool({"pdffonts", dir.File(name)});
    EXPECT_NE(fonts.output.find("MSGothic "), std::string::npos) << fonts.output;
    EXPECT_NE(fonts.output.find("@MSGothic "), std::string::npos) << fonts.output;
    EXPECT_NE(fonts.output.find("CID TrueType"), std::string::npos) << fonts.output;
  }
  // The invisible layer changes no pixel of the page image.
  PageRecords none;
  none.Picture(200);
  WritePage(dir, none.First(), 1, dir.File("page.jpg").c_str(), nullptr, 0, "image.pdf");
  ASSERT_EQ(RunTool({"pdftoppm", "-r", "50", dir.File("m1.pdf"), dir.File("a")}).status, 0);
  ASSERT_EQ(RunTool({"pdftoppm", "-r", "50", dir.File("image.pdf"), dir.File("b")}).status, 0);
  std::string a = ReadFile(dir.File("a-1.ppm")), b = ReadFile(dir.File("b-1.ppm"));
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(a == b);
}

TEST(TextOperators, InitOptionMakesEveryPageInvisibleAndVerticalUsesTheVFont) {
  TestFolder dir;
  PageRecords page;
  page.Text(100, 100, 120, 600, 400, 100, page.Chain({{kTate, 110, 100, 50, 50}}), true);
  std::string pdf = WritePage(dir, page.First(), 0, nullptr, nullptr, 1);
  std::string content = FirstContent(pdf);
  EXPECT_NE(content.find("\t3 Tr\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/BaseFont /@MSGothic\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/Encoding /90ms-RKSJ-V\r\n"), std::string::npos);
}

TEST(TextOperators, OverrideFaceReplacesEveryFaceAndKeepsTheVerticalMark) {
  TestFolder dir;
  PageRecords page;
  page.Text(100, 100, 600, 60, 400, 100, page.Chain({{kNichi, 110, 100, 50, 50}}));
  page.Text(800, 100, 120, 600, 400, 100, page.Chain({{kTate, 810, 100, 50, 50}}), true);
  _FONTOVERRIDEINFO fo{};
  std::strcpy(fo.faceName, "\x82\x6c\x82\x72 \x82\x6f\x96\xbe\x92\xa9");  // ＭＳ Ｐ明朝
  std::string pdf = WritePage(dir, page.First(), 0, nullptr, &fo);
  EXPECT_NE(pdf.find("/BaseFont /MSPMincho\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/Encoding /90msp-RKSJ-H\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/BaseFont /@MSPMincho\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/Encoding /90msp-RKSJ-V\r\n"), std::string::npos);
  EXPECT_EQ(pdf.find("MSGothic"), std::string::npos);
  // Resource names: the first face /F10, the second /F15.
  EXPECT_NE(pdf.find("/F10 "), std::string::npos);
  EXPECT_NE(pdf.find("/F15 "), std::string::npos);
}

TEST(TextOperators, UnknownLongOverrideFaceGivesAnEmptyBaseFontName) {
  TestFolder dir;
  PageRecords page;
  page.Text(100, 100, 600, 60, 400, 100, page.Chain({{kNichi, 110, 100, 50, 50}}));
  _FONTOVERRIDEINFO fo{};
  std::memset(fo.faceName, 'x', sizeof fo.faceName);  // no terminator inside its 64 bytes
  std::string pdf = WritePage(dir, page.First(), 0, nullptr, &fo);
  EXPECT_NE(pdf.find("/BaseFont /\r\n"), std::string::npos);
}

TEST(TextOperators, OverrideRecordIsCopiedAtTheCall) {
  TestFolder dir;
  PageRecords page;
  page.Text(100, 100, 600, 60, 400, 100, page.Chain({{kNichi, 110, 100, 50, 50}}));
  std::string out = dir.File("o.pdf");
  ASSERT_EQ(TyrSavePdfInit(9, out.c_str(), 0, nullptr), 0);
  auto* fo = new _FONTOVERRIDEINFO{};
  std::strcpy(fo->faceName, "\x82\x6c\x82\x72 \x96\xbe\x92\xa9");  // ＭＳ 明朝
  ASSERT_EQ(TyrSavePdfFile4(9, nullptr, nullptr, page.First(), 1, 1700, 2200, 0, fo), 0);
  std::memset(fo, 0x55, sizeof *fo);
  delete fo;  // the caller's record is gone; the job keeps its own copy
  ASSERT_EQ(TyrSavePdfFile4(9, nullptr, nullptr, page.First(), 2, 1700, 2200, 0, nullptr), 0);
  _PROPERTYINFO p = EmptyProperties();
  ASSERT_EQ(TyrSavePdfTerminate(9, &p), 0);
  std::string pdf = ReadFile(out);
  EXPECT_NE(pdf.find("/BaseFont /MSMincho\r\n"), std::string::npos);
  EXPECT_EQ(pdf.find("MSGothic"), std::string::npos);
}

TEST(TextOperators, EmptyOverrideFaceRegistersTheDefaultFaceFirst) {
  TestFolder dir;
  PageRecords page;
  std::strcpy(page.Text(100, 100, 600, 60, 400, 100, page.Chain({{kNichi, 110, 100, 50, 50}}))->dispAttr.faceName,
              "\x82\x6c\x82\x72 \x96\xbe\x92\xa9");  // ＭＳ 明朝
  // With a record whose face is empty the region registers "ＭＳ ゴシック"
  // (index 0, /F10); its characters keep their own face (index 1, /F15).
  _FONTOVERRIDEINFO fo{};
  std::string content = FirstContent(WritePage(dir, page.First(), 1, nullptr, &fo));
  EXPECT_NE(content.find("\t/F15 10 Tf\r\n"), std::string::npos) << content;
  EXPECT_EQ(content.find("/F10 "), std::string::npos) << content;
  // Without a record the region's own face is the first.
  std::string plain = FirstContent(WritePage(dir, page.First(), 1, nullptr, nullptr, 0, "p.pdf"));
  EXPECT_NE(plain.find("\t/F10 10 Tf\r\n"), std::string::npos) << plain;
}

namespace {

std::vector<TextRun> CellRuns(const _APL_REGN* table, int mode) {
  FakeSink sink;
  CAccessAPL_REGN_PDF walker(&sink);
  walker.SetPageMode(mode);
  walker.SetAttributeMask(0);
  std::vector<TextRun> runs;
  EXPECT_TRUE(walker.FirstRegion(table));
  const _APL_TABLE* t = table->extInf.tablePr;
  for (int row = 0; row < t->rows; ++row)
    for (int column = 0; column < t->columns; ++column) {
      if (walker.CellTest(column, row) != 1) continue;
      walker.BeginCell(column, row);
      TextRun run;
      int error = 0;
      while (walker.NextRun(&run, &error)) runs.push_back(run);
    }
  return runs;
}

}  // namespace

TEST(Walker, CellContinuingALineKeepsItsEmptyBoxesMark) {
  PageRecords page;
  // The first cell's line has a character without a box and no line end;
  // the second cell goes on with that line, so its kanji join one run.
  auto* first = page.Chain({{kHyou, 110, 110, 38, 38}, {kIchi, 0, 0, 0, 0}});
  auto* second = page.Chain({{kNichi, 310, 110, 38, 38}, {kHon, 352, 110, 38, 38}});
  auto runs = CellRuns(page.Table(100, 100, 1, 2, 200, 100, 400, 72, {first, second}), 1);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(Plain(runs[1].text), Sjis({kNichi, kHon}));
  // The same cell alone measures its own line: no empty boxes there.
  PageRecords alone;
  auto* again = alone.Chain({{kNichi, 310, 110, 38, 38}, {kHon, 352, 110, 38, 38}});
  EXPECT_EQ(CellRuns(alone.Table(100, 100, 1, 2, 200, 100, 400, 72, {nullptr, again}), 1).size(), 2u);
}

// Where the layout rules leave a choice, these are the ones made.
TEST(Walker, ChoicesTheLayoutRulesLeaveOpen) {
  // s = 40 pixels (400 dpi, 7.2 points).
  // A run of boxed characters reaches to the right edge of its last box,
  // which the underline and strike-out lines follow.
  PageRecords boxed;
  auto runs = Runs(boxed.Text(90, 190, 400, 60, 400, 72,
                              boxed.Chain({{'A', 142, 203, 18, 30}, {'B', 162, 203, 18, 30}, {kHon, 184, 200, 38, 38}})),
                   1, 0);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].x + runs[0].width, 184 + 38);
  // An empty line gives no run but counts as a line, in both layouts.
  for (int mode : {0, 1}) {
    PageRecords empty;
    auto lines = Runs(empty.Text(100, 100, 400, 400, 400, 72,
                                 empty.Chain({{'a', 0, 0, 0, 0}, {0x0D, 0, 0, 0, 0}, {0x0D, 0, 0, 0, 0}, {'b', 0, 0, 0, 0}})),
                      mode, 0);
    ASSERT_EQ(lines.size(), 2u) << mode;
    EXPECT_EQ(lines[0].y, 100) << mode;
    EXPECT_EQ(lines[1].y, 100 + 2 * 40) << mode;
  }
  // Line coordinates and their average are cut toward zero: tops of
  // 196.4 and 197.4 ("A": top 9 % of 40) average to 196.
  PageRecords cut;
  auto line = Runs(cut.Text(50, 150, 400, 100, 400, 72, cut.Chain({{'A', 100, 200, 18, 30}, {'A', 120, 201, 18, 30}})),
                   1, 0);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0].y, 196);
  // A 5 x 5 box at 0, 0 before any other box does not start the average:
  // the line lies where the later box puts it (a run without a box of its
  // own takes the line position).
  PageRecords stray;
  auto strayRuns = Runs(stray.Text(50, 150, 400, 300, 400, 72,
                                   stray.Chain({{'x', 0, 0, 0, 0}, {'-', 0, 0, 5, 5}, {'A', 120, 301, 18, 30}})),
                        1, 0);
  ASSERT_FALSE(strayRuns.empty());
  EXPECT_EQ(strayRuns[0].y, 297);
}

TEST(Walker, SizesNoPageHoldsAreRefusedAndTheLargestOnesDoNotOverflow) {
  struct Case {
    const char* name;
    int32_t fontSize, charSpacing, lineSpacing;
    int expected;
  } cases[] = {{"largest font size", 100000, 0, 0, 0},
               {"font size above it", 100001, 0, 0, 103},
               {"font size near the int maximum", INT32_MAX, 0, 0, 103},
               {"largest spacings", 100000, 32767, 32767, 0},
               {"character spacing above it", 100, 32768, 0, 103},
               {"character spacing near the int maximum", 100, INT32_MAX - 5, 0, 103},
               {"line spacing near the int maximum", 100, 0, INT32_MAX, 103}};
  // Three thousand lines of a character without a box and one with a box,
  // at the largest resolution: positions far beyond 32 bits.
  std::vector<CharSpec> chars;
  for (int i = 0; i < 3000; ++i) {
    chars.push_back({kNichi, 0, 0, 0, 0});
    chars.push_back({kHon, 30000, 30000, 30, 30});
    chars.push_back({0x0D, 0, 0, 0, 0});
  }
  for (const Case& c : cases) {
    for (bool vertical : {false, true}) {
      for (int mode : {0, 1}) {
        SCOPED_TRACE(std::string(c.name) + (vertical ? " vertical" : " horizontal") + " mode " + std::to_string(mode));
        TestFolder dir;
        PageRecords page;
        _APL_REGN* r = page.Text(10, 10, 32000, 32000, 32767, c.fontSize, page.Chain(chars), vertical);
        r->dispAttr.charSpacing = c.charSpacing;
        r->dispAttr.lineSpacing = c.lineSpacing;
        ASSERT_EQ(TyrSavePdfInit(9, dir.File("o.pdf").c_str(), 0, nullptr), 0);
        EXPECT_EQ(TyrSavePdfFile4(9, nullptr, nullptr, page.First(), 1, 1000, 1000, mode, nullptr), c.expected);
        _PROPERTYINFO p = EmptyProperties();
        TyrSavePdfTerminate(9, &p);
        EXPECT_EQ(Exists(dir.File("o.pdf")), c.expected == 0);
      }
    }
  }
}
