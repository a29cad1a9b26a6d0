// Text as a page prints it, for the models of the writers' tests: each
// character set solid at its advance and inked over nine tenths of it, a
// region cut to the ink. Among it short headings that mix kanji and
// figures: readers put space between Asian text and figures, so a box
// only as long as the characters breaks such a heading in two.
#pragma once
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "zqdocument/document.h"
#include "zqdocument/font.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/region.h"

namespace zqtest {

// The faces the conversion driver names, in UTF-8: ＭＳ ゴシック and ＭＳ 明朝.
inline constexpr const char* kGothicFace =
    "\xef\xbc\xad\xef\xbc\xb3 \xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf";
inline constexpr const char* kMinchoFace = "\xef\xbc\xad\xef\xbc\xb3 \xe6\x98\x8e\xe6\x9c\x9d";

// A document font of the face (UTF-8) and size; its index.
inline int AddFace(CZqDocDocument& doc, const char* face, float points) {
  return doc.AddFont(
      new CZqDocFont(platform::Utf8ToCp932(face).c_str(), points, 0, 0, 0, 0, 0, 0, ZqDocFontAlign{}));
}

struct PrintedHeading {
  std::string text;      // UTF-8
  double left, top;      // points: where the heading's box starts
  double points;         // its size
};

inline const std::vector<std::string>& MixedHeadings() {
  static const std::vector<std::string> headings = {
      "\xe7\xac\xac" "1" "\xe7\xab\xa0",                                  // 第1章
      "\xe7\xac\xac" "1/2" "\xe5\x9b\x9e",                                // 第1/2回
      "\xe7\xb4\x84" "5" "\xe5\x88\x86",                                  // 約5分
      "\xe8\xa1\xa8" "1" "\xe5\xa3\xb2\xe4\xb8\x8a",                      // 表1売上
      "\xe7\xac\xac" "2" "\xe7\xaf\x80\xe6\xa6\x82\xe8\xa6\x81",          // 第2節概要
      "2026\xe5\xb9\xb4\xe5\xba\xa6\xe8\xa8\x88\xe7\x94\xbb",             // 2026年度計画
      "\xe5\x9b\xb3" "3",                                                 // 図3
      "\xe7\xac\xac" "1" "\xe9\x83\xa8\xe7\xac\xac" "2" "\xe7\xab\xa0",   // 第1部第2章
  };
  return headings;
}

// Appends one printed line to the region from (x, y) pixels at `points`
// in the document font `font`: ideographs and kana advance an em, ASCII
// `asciiEm` of one. The right edge of its ink.
inline double AddPrintedLine(CZqDocRegionCharacter* region, const std::string& utf8, double x, double y, double points,
                             int font, int dpi, double asciiEm = 0.5) {
  const double em = points / 72 * dpi;
  CZqDocLine* line = region->GetLine(region->AddLine());
  double at = x, right = x;
  for (char16_t c : platform::Utf8ToUtf16(utf8)) {
    const double advance = c < 0x80 ? em * asciiEm : em;
    CZqDocCharacter* ch = line->GetCharacter(line->AddCharacter());
    ch->SetCode(c);
    ch->SetFont(font);
    ch->SetRect(at + advance * 0.05, y + em * 0.05, at + advance * 0.95, y + em * 0.95);
    right = at + advance * 0.95;
    at += advance;
  }
  return right;
}

// One heading as a text region of the page, cut to its ink.
inline void AddPrintedHeading(CZqDocPage* page, const std::string& utf8, double x, double y, double points, int font,
                              int dpi) {
  const double em = points / 72 * dpi;
  auto* region = new CZqDocRegionCharacter;
  const double right = AddPrintedLine(region, utf8, x, y, points, font, dpi);
  region->SetRect(x + em * 0.025, y + em * 0.05, right, y + em * 0.95);
  page->AddRegion(region);
}

// The area of a heading of that page in points, up to the next heading
// along and down: wide enough for the longest, deep enough for a second
// line.
inline constexpr double kHeadingReach = 170, kHeadingDepth = 40;

// The headings in the Gothic and the Mincho face the driver names, at
// 10.5, 11.6 and 20 points, in three columns of an A4 page at 300 dpi.
inline std::vector<PrintedHeading> AddMixedHeadingPage(CZqDocDocument& doc, CZqDocPage* page) {
  const char* const faces[] = {kGothicFace, kMinchoFace};
  const float sizes[] = {10.5f, 11.6f, 20.0f};
  std::vector<PrintedHeading> out;
  for (int s = 0; s < 3; ++s) {
    int row = 0;
    for (const char* face : faces) {
      const int font = AddFace(doc, face, sizes[s]);
      for (const std::string& heading : MixedHeadings()) {
        const double x = 150 + 750 * s, y = 150 + 180 * row++;
        AddPrintedHeading(page, heading, x, y, sizes[s], font, 300);
        const double em = sizes[s] / 72 * 300;
        out.push_back({heading, (x + em * 0.025) * 72 / 300, (y + em * 0.05) * 72 / 300, sizes[s]});
      }
    }
  }
  return out;
}

}  // namespace zqtest
