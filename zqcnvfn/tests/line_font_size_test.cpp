// The type size of a region from the ink of its lines: lines drawn with
// FreeType in faces of several families come out near the size they were
// drawn at, whatever their script; and the rules that pick the lines, on
// chains made by hand at 300 dpi (a point is 300 / 72 pixels).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "region_list.h"
#include "rendered_pages.h"

namespace {

constexpr int kDpi = 300;

// Faces with Latin letters and figures of their own design; IPA Gothic is
// the face whose glyph boxes the sizing reads.
const char* const kFaces[] = {
    zqtest::kIpaGothic,
    zqtest::kIpaMincho,
    "/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf",
    "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf",
    "/usr/share/fonts/opentype/mplus/Mplus1-Regular.otf",
    "/usr/share/fonts/truetype/horai-umefont/ume-pgo4.ttf",
    "/usr/share/fonts/truetype/konatu/Konatu.ttf",
    "/usr/share/fonts/truetype/hanazono/HanaMinA.ttf",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
};

// The characters of each line of a drawn page.
std::vector<std::vector<zqtest::CharSpec>> Lines(const zqtest::RenderedPage& page) {
  std::vector<std::vector<zqtest::CharSpec>> split(1);
  for (const zqtest::CharSpec& c : page.chars) {
    if (c.code == 0x0D) split.emplace_back();
    else split.back().push_back(c);
  }
  return split;
}

// The lines drawn in the face, each line's characters and its chain in
// `records`; no lines when the face cannot be drawn.
struct DrawnLines {
  std::vector<std::vector<zqtest::CharSpec>> lines;
  std::vector<const _TYR_CandInf*> chains;
};
DrawnLines Draw(const std::vector<std::string>& lines, const char* face, double points, int dpi,
                zqtest::PageRecords* records) {
  zqtest::RenderedPage page;
  DrawnLines drawn;
  if (!zqtest::RenderPage(lines, false, face, points, dpi, 4000, 1200, &page)) return drawn;
  drawn.lines = Lines(page);
  for (const auto& line : drawn.lines) drawn.chains.push_back(records->Chain(line));
  return drawn;
}

// The sizes each line of a page drawn in the face gives by itself.
std::vector<int> Measure(const std::vector<std::string>& lines, const char* face, double points) {
  zqtest::RenderedPage page;
  if (!zqtest::RenderPage(lines, false, face, points, kDpi, 3000, 3000, &page)) return {};
  std::vector<int> sizes;
  for (const auto& line : Lines(page)) {
    zqtest::PageRecords records;
    sizes.push_back(zqcnv::LineHeightFontSize(records.Chain(line), true, kDpi));
  }
  return sizes;
}

TEST(LineFontSize, PrintedLinesComeOutNearTheirSize) {
  if (access(zqtest::kIpaGothic, R_OK) != 0) GTEST_SKIP() << "no IPA Gothic";
  struct Case {
    const char* line;
    double tolerance;  // of the size drawn
  } cases[] = {
      {"売上の集計表", 0.10},
      {"会議は Meeting Room A で開きます。", 0.10},
      {"1,234,567", 0.12},
      {"12.5%", 0.12},
      {"TOTAL AMOUNT", 0.12},
      {"Quarterly Sales Report", 0.12},
      {"Invoice 2026", 0.12},
      // Lower case alone shows the x-height, which the faces draw at
      // heights of their own.
      {"some new ones", 0.16},
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(c.line);
  int faces = 0;
  for (const char* face : kFaces) {
    if (access(face, R_OK) != 0) continue;
    ++faces;
    for (const double points : {11.0, 16.0}) {
      const std::vector<int> sizes = Measure(lines, face, points);
      ASSERT_EQ(sizes.size(), std::size(cases)) << face;
      for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_NEAR(sizes[i] / 10.0, points, points * cases[i].tolerance) << face << ": " << cases[i].line;
    }
  }
  EXPECT_GE(faces, 2);
}

// A letter whose box the engine cut too tall (two letters taken as one,
// a descender joined to it) moves the size of a Latin line little: the
// line goes by the tops and feet most of its letters share.
TEST(LineFontSize, AMisreadLetterMovesALatinLineLittle) {
  if (access(zqtest::kIpaGothic, R_OK) != 0) GTEST_SKIP() << "no IPA Gothic";
  zqtest::RenderedPage page;
  ASSERT_TRUE(zqtest::RenderPage({"Quarterly Sales Report"}, false, zqtest::kIpaGothic, 11, kDpi, 3000, 400, &page));
  zqtest::PageRecords records;
  const int clean = zqcnv::LineHeightFontSize(records.Chain(page.chars), true, kDpi);
  int top = page.bottom, bottom = page.top;
  for (const zqtest::CharSpec& c : page.chars) {
    if (c.h > 0) top = std::min(top, c.y), bottom = std::max(bottom, c.y + c.h);
  }
  for (zqtest::CharSpec& c : page.chars) {
    if (c.code == 'a') c.y = top, c.h = bottom - top;  // an 'a' as tall as the whole line
  }
  const int misread = zqcnv::LineHeightFontSize(records.Chain(page.chars), true, kDpi);
  EXPECT_NEAR(misread, clean, clean * 0.03);
}

// Lines of lower case without ascenders show only the x-height, which the
// faces of Latin type set at 45 to 55 percent of the em: the page's lines
// with capitals or ascenders tell where the face has it, and a letter
// boxed without its dot or read as its capital look-alike does not make
// the line one of capitals. Within about a tenth at 200 and 300 dpi (the
// capitals' own lines come within 8 percent; a pixel of a 200-dpi x-height
// is 7 percent of it).
TEST(LineFontSize, LowerCaseLinesComeOutNearTheirSizeInEveryFace) {
  const std::vector<std::string> lines = {"Quarterly Sales Report", "onerous summer sessions", "mini series arrive",
                                          "some new ones"};
  int drawn = 0;
  for (const char* face : zqtest::kLatinFaces) {
    if (access(face, R_OK) != 0) continue;
    for (const int dpi : {200, 300}) {
      zqtest::PageRecords records;
      const auto [split, chains] = Draw(lines, face, 11, dpi, &records);
      ASSERT_EQ(split.size(), lines.size()) << face;
      ++drawn;
      const double shortTop = zqcnv::ShortLetterTop(chains);
      EXPECT_GT(shortTop, 0) << face;
      for (size_t i = 1; i < split.size(); ++i) {
        // The line as read, then with its first o read as O and every i
        // boxed without its dot (as tall as the letters beside it).
        std::vector<zqtest::CharSpec> strays = split[i];
        const zqtest::CharSpec* shortLetter = nullptr;
        for (const zqtest::CharSpec& c : strays)
          if (c.code == 'n' || c.code == 'r') shortLetter = &c;
        ASSERT_NE(shortLetter, nullptr);
        const int top = shortLetter->y;
        bool misread = false;
        for (zqtest::CharSpec& c : strays) {
          if (c.code == 'o' && !misread) c.code = 'O', misread = true;
          if (c.code == 'i') c.h -= top - c.y, c.y = top;
        }
        const std::vector<zqtest::CharSpec>&asRead = split[i], &withStrays = strays;
        for (const auto* line : {&asRead, &withStrays}) {
          const int tenths = zqcnv::LineHeightFontSize(records.Chain(*line), true, dpi, shortTop);
          EXPECT_NEAR(tenths / 10.0, 11, 11 * 0.12) << face << " " << dpi << " dpi: " << lines[i];
        }
      }
    }
  }
  EXPECT_GE(drawn, 4);
}

struct Glyph {
  uint16_t code;
  int x, y, w, h;
};

// A chain of the glyphs, linked in order; code 0x0A breaks the line.
std::vector<_TYR_CandInf> Chain(const std::vector<Glyph>& glyphs) {
  std::vector<_TYR_CandInf> chain(glyphs.size());
  for (size_t i = 0; i < glyphs.size(); ++i) {
    _TYR_CandInf& r = chain[i];
    r = _TYR_CandInf{};
    r.cand[0].code = glyphs[i].code;
    r.x = static_cast<int16_t>(glyphs[i].x), r.y = static_cast<int16_t>(glyphs[i].y);
    r.width = static_cast<int16_t>(glyphs[i].w), r.height = static_cast<int16_t>(glyphs[i].h);
    if (i > 0) chain[i - 1].next = &r;
  }
  return chain;
}

TEST(LineFontSize, JapaneseLinesLeadAndEmptyLinesTellNothing) {
  // 本 (0x967B) covers 88 percent of the em in IPA Gothic: 42 pixels of
  // ink are 47.7 pixels of type, 11.5 points at 300 dpi.
  const Glyph hon{0x967B, 0, 100, 42, 42}, line{0x0A, 0, 0, 0, 0}, space{0x20, 0, 0, 10, 10};
  // 'H' stands from 13 to 83 percent of the em: 35 pixels are 50 pixels, 12 points.
  const Glyph capital{'H', 0, 300, 25, 35};
  struct Case {
    const char* what;
    std::vector<Glyph> glyphs;
    bool horizontal;
    int tenths;
  } cases[] = {
      {"a Japanese line", {hon, hon}, true, 115},
      {"a Latin line", {capital}, true, 120},
      // Lines with Japanese characters decide; the Latin line is not heard.
      {"Japanese and Latin lines", {capital, line, hon, line, capital}, true, 115},
      // A letter of a Latin line misread as an ideograph (a sixth of its
      // characters) does not make it a Japanese line.
      {"a Latin line with a misread letter", {capital, capital, capital, capital, capital, hon}, true, 120},
      // Vertical columns are measured across: 本 covers 89 percent of the em
      // from left to right.
      {"vertical", {{0x967B, 0, 0, 42, 30}, {0x967B, 0, 40, 42, 20}}, false, 113},
      {"no character", {line, space}, true, 0},
      {"empty", {}, true, 0},
  };
  for (const Case& c : cases) {
    const std::vector<_TYR_CandInf> chain = Chain(c.glyphs);
    EXPECT_EQ(zqcnv::LineHeightFontSize(chain.empty() ? nullptr : chain.data(), c.horizontal, kDpi), c.tenths)
        << c.what;
  }
  const std::vector<_TYR_CandInf> chain = Chain({hon});
  EXPECT_EQ(zqcnv::LineHeightFontSize(chain.data(), true, 0), 0);  // no resolution
  EXPECT_EQ(zqcnv::LineHeightFontSize(chain.data(), true, 150), 229);
}

// Faces whose Latin type the IPA Gothic boxes do not describe, drawn at
// 200 and 300 dpi, come out within a tenth of their size once the page's
// lines tell of the face: a typewriter face of fixed pitch, whose
// capitals and x-height stand a quarter lower (its size from its pitch), a
// face whose ascenders stand a tenth above its capitals (its lines without
// capitals by where the page shows its ascenders), and a face whose Latin
// advances half an em. A line of wide capitals in a proportional face is
// not taken for a line of fixed pitch.
TEST(LineFontSize, LatinFacesOfTheirOwnProportionsComeOutNearTheirSize) {
  const char* const faces[] = {
      "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Bold.otf",
      zqtest::kNotoSerif,
      "/usr/share/fonts/opentype/mplus/Mplus1Code-Regular.otf",
      "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
  };
  const std::vector<std::string> lines = {"Annual Report 2026", "keep the folder in the top drawer", "TOTAL AMOUNT DUE",
                                          "ocean Waves", "minutes of the board"};
  int drawn = 0;
  for (const char* face : faces) {
    if (access(face, R_OK) != 0) continue;
    for (const int dpi : {200, 300}) {
      for (const double points : {10.0, 12.0}) {
        zqtest::PageRecords records;
        const auto [split, chains] = Draw(lines, face, points, dpi, &records);
        ASSERT_EQ(split.size(), lines.size()) << face;
        ++drawn;
        const zqcnv::LatinFace latin = zqcnv::PageLatinFace(chains);
        for (size_t i = 0; i < split.size(); ++i)
          EXPECT_NEAR(zqcnv::LineHeightFontSize(records.Chain(split[i]), true, dpi, latin) / 10.0, points,
                      points * 0.10)
              << face << " " << dpi << " dpi, " << points << " pt: " << lines[i];
      }
    }
  }
  EXPECT_GE(drawn, 8);
}

}  // namespace
