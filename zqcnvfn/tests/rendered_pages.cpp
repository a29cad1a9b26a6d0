/*
 * Draws Japanese test pages into grey images, wraps them as bitmaps for the engine and scores the
 * text read back. A page text goes through DrawPage, or a list of pieces through DrawStackedPage,
 * into a RenderedPage; GreyDib turns that into a DIB, and ConvertThroughEngine runs it in a job
 * that is already open. CharacterErrorRate and SpacesBetweenJapanese then measure the result. The
 * page texts are function-local statics, built on first use and shared by reference.
 */
#include "rendered_pages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/codepage.h"
#include "zqcnvfn/zqcnvfn.h"

namespace zqtest {

const PageText& HorizontalPage() {
  static const PageText page{{"本日の会議は午後三時から第二会議室で始まります。", "資料は事前に配布しておりますので、各自ご確認ください。",
                              "新しい事務所は駅から歩いて五分の場所にあります。", "ご不明な点がございましたら、担当者までお問い合わせください。",
                              "今後ともよろしくお願い申し上げます。"},
                             false, false};
  return page;
}

const PageText& VerticalPage() {
  static const PageText page{{"春の日差しが窓から差し込む。", "庭の桜が静かに咲き始めた。", "子供たちは朝から外で遊んでいる。",
                              "今年も新しい季節が来た。"},
                             true, false};
  return page;
}

// DrawRules finds the cells by counting characters in fours, so each row must keep two characters
// to a cell and two full-width spaces between cells.
const PageText& TablePage() {
  static const PageText page{{"品名　　数量　　金額", "鉛筆　　十本　　百円", "手帳　　二冊　　千円", "封筒　　五枚　　十円"}, false, true};
  return page;
}

const std::vector<PagePart>& MixedPage() {
  static const std::vector<PagePart> parts{
      {{"売上の集計表"}, 16},
      {{"今月の売上は前年より一割ほど増えました。", "会議は Meeting Room A で午後二時から開きます。",
        "資料は　担当者　から　事前に　配布します。"},
       11},
      {{"1,234,567"}, 11},
      {{"Quarterly Sales Report"}, 11},
      {{"TOTAL AMOUNT"}, 11},
      {{"some new ones"}, 11},
      {{}, 11, 420},
      {{"図１　工場の外観（昨年撮影）"}, 11},
  };
  return parts;
}

bool DrawStackedPage(const std::vector<PagePart>& parts, const char* face, int dpi, int width, RenderedPage* page) {
  *page = RenderedPage();
  page->width = width;
  for (const PagePart& part : parts) {
    // Pixels per em: 11 points at 300 dpi give 45.8.
    const double em = part.points * dpi / 72.0;
    RenderedPage piece;
    if (part.lines.empty()) {
      // A photograph: soft shading under a fine, irregular texture, set in
      // from the left like the text.
      piece.width = width;
      // The extra em leaves about half an em of white above and below the photograph: with 420
      // rows at 11 points and 300 dpi the piece has 465 rows and the shading fills rows 22 to 441.
      piece.height = part.height + static_cast<int>(em);
      piece.grey.assign(static_cast<size_t>(piece.width) * piece.height, 255);
      const int x0 = static_cast<int>(2 * em), x1 = std::min(width - x0, x0 + part.height * 3 / 2);
      // The fixed seed gives the same texture on every run, so results can be compared between
      // runs.
      uint32_t seed = 12345;
      for (int y = static_cast<int>(em / 2); y < static_cast<int>(em / 2) + part.height; ++y)
        for (int x = x0; x < x1; ++x) {
          seed = seed * 1103515245u + 12345u;
          // The shift leaves the top five bits, 0 to 31. The sum can reach 242 (60 + 119 + 32 +
          // 31), and the cap at 230 keeps the photograph darker than the white paper.
          const int shade = 60 + (x - x0) * 120 / std::max(1, x1 - x0) + (y % 97) / 3 + static_cast<int>(seed >> 27);
          piece.grey[size_t(y) * piece.width + x] = static_cast<uint8_t>(std::min(shade, 230));
        }
    } else {
      // Three lines at 11 points and 300 dpi get 45.8 * 6.3, rounded to 289 rows. The subtraction
      // is unsigned and would wrap for no lines, but those took the branch above.
      const int height = static_cast<int>(em * (3.3 + 1.5 * (part.lines.size() - 1)) + 0.5);
      if (!RenderPage(part.lines, false, face, part.points, dpi, width, height, &piece)) return false;
    }
    // Rows can simply be appended because every piece is as wide as the page. The character boxes
    // of a piece are not carried over.
    page->grey.insert(page->grey.end(), piece.grey.begin(), piece.grey.end());
    page->height += piece.height;
  }
  page->height += 100;
  page->grey.resize(size_t(page->width) * page->height, 255);
  return true;
}

namespace {

// Ink boxes of the page's characters by line; spaces carry no box.
std::vector<std::vector<CharSpec>> Lines(const RenderedPage& page) {
  // Starting with one line means the result is never empty, which DrawRules needs for lines[0].
  std::vector<std::vector<CharSpec>> lines(1);
  for (const CharSpec& c : page.chars) {
    if (c.code == 0x0D)
      lines.emplace_back();
    else
      lines.back().push_back(c);
  }
  return lines;
}

void Fill(RenderedPage* page, int x0, int y0, int x1, int y1) {
  for (int y = std::max(0, y0); y < std::min(page->height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(page->width, x1); ++x) page->grey[size_t(y) * page->width + x] = 0;
}

// Rules half way between the rows' ink and the cells' ink, and as far
// outside the outer ones.
void DrawRules(RenderedPage* page, int thickness) {
  const auto lines = Lines(*page);
  std::vector<int> tops, bottoms;
  for (const auto& line : lines) {
    // The start values are reversed so that the first inked box replaces both; spaces, with no
    // width, must not take part.
    int top = page->height, bottom = 0;
    for (const CharSpec& c : line)
      if (c.w > 0) top = std::min(top, c.y), bottom = std::max(bottom, c.y + c.h);
    tops.push_back(top);
    bottoms.push_back(bottom);
  }
  // Cells are two characters and two spaces apart: characters 4k and 4k+1.
  const size_t cells = (lines[0].size() + 2) / 4;
  std::vector<int> lefts(cells, page->width), rights(cells, 0);
  for (const auto& line : lines)
    for (size_t k = 0; k < cells && 4 * k + 1 < line.size(); ++k) {
      // The extremes over all rows keep a vertical rule clear of the widest ink in its column. A
      // row of 10 characters makes (10 + 2) / 4 = 3 cells, with ink at 0 and 1, 4 and 5, 8 and 9.
      lefts[k] = std::min(lefts[k], line[4 * k].x);
      rights[k] = std::max(rights[k], line[4 * k + 1].x + line[4 * k + 1].w);
    }
  // The first gap also sets the outer margin; a single row or cell has no gap, so 20 stands in and
  // puts the outer rules 10 pixels from the ink.
  const int rowGap = tops.size() > 1 ? tops[1] - bottoms[0] : 20;
  const int cellGap = cells > 1 ? lefts[1] - rights[0] : 20;
  std::vector<int> ys{tops.front() - rowGap / 2}, xs{lefts.front() - cellGap / 2};
  for (size_t i = 1; i < tops.size(); ++i) ys.push_back((bottoms[i - 1] + tops[i]) / 2);
  ys.push_back(bottoms.back() + rowGap / 2);
  for (size_t k = 1; k < cells; ++k) xs.push_back((rights[k - 1] + lefts[k]) / 2);
  xs.push_back(rights.back() + cellGap / 2);
  // Running on by the thickness past the last crossing closes the bottom right corner.
  for (int y : ys) Fill(page, xs.front(), y - thickness / 2, xs.back() + thickness, y - thickness / 2 + thickness);
  for (int x : xs) Fill(page, x - thickness / 2, ys.front(), x - thickness / 2 + thickness, ys.back() + thickness);
}

}  // namespace

bool DrawPage(const PageText& text, const char* face, double points, int dpi, int width, int height,
              RenderedPage* page) {
  // Vertical text sets its full stops and commas in their vertical forms
  // (top right of the character's square), as vertical type does.
  std::vector<std::string> lines = text.lines;
  // Only the copy changes: the caller's text keeps its ordinary marks, and CharacterErrorRate
  // compares against those.
  if (text.vertical) {
    for (std::string& line : lines) {
      for (const auto& [from, to] : {std::pair{"。", "︒"}, std::pair{"、", "︑"}})
        for (size_t at; (at = line.find(from)) != std::string::npos;) line.replace(at, std::strlen(from), to);
    }
  }
  if (!RenderPage(lines, text.vertical, face, points, dpi, width, height, page)) return false;
  // The rules come after the text because their places are taken from the drawn character boxes.
  if (text.table) DrawRules(page, std::max(2, dpi / 100));
  return true;
}

std::vector<uint8_t> GreyDib(const RenderedPage& page, int dpi) {
  // DIB rows are padded to a multiple of four bytes: a width of 1001 takes 1004.
  const uint32_t stride = (page.width + 3u) & ~3u;
  std::vector<uint8_t> dib(40 + 1024 + size_t(stride) * page.height, 0);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = page.width;
  h.biHeight = page.height;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biSizeImage = stride * page.height;
  // Dots per inch to pixels per metre, in integers: 300 dpi gives 11811.
  h.biXPelsPerMeter = h.biYPelsPerMeter = (dpi * 10000 + 127) / 254;
  std::memcpy(dib.data(), &h, 40);
  for (int i = 0; i < 256; ++i) std::memset(dib.data() + 40 + 4 * i, i, 3);
  uint8_t* rows = dib.data() + 40 + 1024;
  // A positive height means the bottom row is stored first, so row 0 of the image goes last.
  for (int y = 0; y < page.height; ++y)
    std::memcpy(rows + size_t(page.height - 1 - y) * stride, page.grey.data() + size_t(y) * page.width, page.width);
  return dib;
}

double CharacterErrorRate(const PageText& text, const std::string& read) {
  std::string want;
  for (const std::string& line : text.lines) want += line;
  const std::u32string a = Letters(want);
  return a.empty() ? 0.0 : double(Distance(a, Letters(read))) / double(a.size());
}

int SpacesBetweenJapanese(const std::string& utf8) {
  const std::u16string t = platform::Utf8ToUtf16(utf8);
  // Everything from 0x3001 up counts, so the marks 、 and 。 do as well as kana and kanji.
  auto japanese = [](char16_t c) { return c >= 0x3000 && c != 0x3000; };
  int count = 0;
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    if (t[i] != u' ' && t[i] != 0x3000) continue;
    // A run of spaces counts once, however long. If it reaches the end of the text, j stops on a
    // space and nothing is counted.
    size_t j = i;
    while (j + 1 < t.size() && (t[j] == u' ' || t[j] == 0x3000)) ++j;
    if (japanese(t[i - 1]) && japanese(t[j])) ++count;
    i = j;
  }
  return count;
}

int ConvertThroughEngine(int handle, TYR::TYREngine* engine, BITMAPINFOHEADER* dib, int pageIndex) {
  try {
    engine->SetBmp(dib, nullptr);
  } catch (...) {
    return -1;
  }
  // The rectangle holds 16-bit values, so neither side may exceed 32767; a top-down DIB has a
  // negative height, hence the absolute value.
  _TYR_RECT area{0, 0, int16_t(dib->biWidth), int16_t(std::abs(dib->biHeight))};
  const int r = TYRDoConvertCS(handle, engine, &area, pageIndex, true, 0, dib);
  try {
    // The engine must not keep a pointer to the caller's bitmap after the return. A throw here is
    // swallowed so that the conversion's own result still reaches the caller.
    engine->SetBmp(nullptr, nullptr);
  } catch (...) {
  }
  return r;
}

}  // namespace zqtest
