// Searching the text layer of a page that mixes Japanese and Latin text and
// of an English page, as Poppler (pdftotext) and MuPDF (mutool) read it:
// every word is found whole, hyphenated numbers and the marks of vertical
// text as what was recognised, and the readers' word boxes lie on the
// words' ink. The records carry the print's font size, one record per
// character on its ink box, full-width digits and letters handed over as
// half-width codes (as the conversion driver writes them). The faces are
// none that the glyph-box tables were measured on.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "platform/codepage.h"
#include "rendered_page.h"

using namespace zqtest;

namespace {

constexpr const char* kIpaexGothic = "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf";
constexpr const char* kUmeMincho = "/usr/share/fonts/truetype/horai-umefont/ume-tmo3.ttf";
constexpr const char* kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

struct Page {
  const char* name;
  const char* font;
  double points;
  int dpi;
  bool vertical;
  std::vector<std::string> lines;
  std::vector<std::string> words;  // what a reader's search must find (none: every word of the lines)
};

const Page kPages[] = {
    {"mixed", kIpaexGothic, 10.5, 300, false,
     {"会議は２０２６年４月１０日に本社で行います。", "お問い合わせ 03-1234-5678 型番 ABC-1234 まで",
      "The meeting starts at 10:30 in Room 5.", "ＵＲＬは www.example.com です。"},
     {"２０２６年４月１０日", "本社", "03-1234-5678", "ABC-1234", "The", "meeting", "starts", "10:30", "Room",
      "www.example.com"}},
    {"english", kDejaVuSerif, 10.5, 300, false,
     {"Scanning turns paper into searchable files. Call 03-1234-5678 or",
      "quote ABC-1234 when ordering. Minimum width, maximum illumination:",
      "quiet lilies fill little hills; jewels, jigsaws and jukeboxes.",
      "Our office (Room 12) opens at 9:30 on weekdays; write to",
      "info@example.com or visit https://www.example.com/help.",
      "WWW, MMM and iii differ in width, yet every word stays whole.",
      "The 2nd draft's figures: 98.5% of 1,980 pages, 24/7 support.",
      "Mixed-case words like iPhone, McDonald and O'Brien read too.",
      "Quick brown foxes jump over lazy dogs at half past eleven."},
     {}},
    {"mincho", kUmeMincho, 12, 200, false,
     {"電話番号は０３－１２３４－５６７８です。", "Office hours: 9:00-17:00, Monday to Friday."},
     {"０３－１２３４－５６７８", "Office", "hours:", "9:00-17:00,", "Monday", "Friday."}},
    {"vertical", kIpaexGothic, 12, 300, true,
     {"朝、駅で会った。", "昼は公園へ行く。"},
     {"朝、駅で会った。", "昼は公園へ行く。"}},
};

// Full-width digits and Latin letters as the half-width codes the
// conversion driver hands over.
uint16_t HalfWidth(uint16_t code) {
  if (code >= 0x824F && code <= 0x8258) return static_cast<uint16_t>(code - 0x824F + '0');
  if (code >= 0x8260 && code <= 0x8279) return static_cast<uint16_t>(code - 0x8260 + 'A');
  if (code >= 0x8281 && code <= 0x829A) return static_cast<uint16_t>(code - 0x8281 + 'a');
  return code;
}

// A full-width digit or letter of the source stands for its half-width
// form in what readers give.
std::string Folded(const std::string& utf8) {
  std::u16string u = platform::Utf8ToUtf16(utf8);
  for (char16_t& c : u)
    if (c >= 0xFF10 && c <= 0xFF5A && c != 0xFF20 && (c <= 0xFF19 || c >= 0xFF21)) c = c - 0xFF10 + u'0';
  return platform::Utf16ToUtf8(u);
}

struct Written {
  std::string pdf;
  RenderedPage page;
};

Written Write(TestFolder& dir, const Page& p) {
  Written w;
  const int width = p.dpi * 827 / 100, height = p.dpi * 1169 / 100;
  EXPECT_TRUE(RenderPage(p.lines, p.vertical, p.font, p.points, p.dpi, width, height, &w.page)) << p.font;
  std::vector<CharSpec> chars = w.page.chars;
  for (CharSpec& c : chars) c.code = HalfWidth(c.code);
  WriteGreyJpeg(dir.File(std::string(p.name) + ".jpg"), w.page);
  PageRecords records;
  const RenderedPage& r = w.page;
  records.Text(r.left, r.top, r.right - r.left, r.bottom - r.top, p.dpi, static_cast<int>(std::lround(p.points * 10)),
               records.Chain(chars), p.vertical);
  w.pdf = dir.File(std::string(p.name) + ".pdf");
  EXPECT_EQ(TyrSavePdfInit(12, w.pdf.c_str(), 0, nullptr), 0);
  EXPECT_EQ(TyrSavePdfFile4(12, nullptr, dir.File(std::string(p.name) + ".jpg").c_str(), records.First(), 1, width,
                            height, 1, nullptr),
            0);
  _PROPERTYINFO props = EmptyProperties();
  EXPECT_EQ(TyrSavePdfTerminate(12, &props), 0);
  return w;
}


struct Word {
  std::string text;
  Box box;
};

// pdftotext's words with their boxes, in points from the page's top left.
std::vector<Word> PopplerWords(const std::string& pdf) {
  const ToolResult r = RunTool({"pdftotext", "-bbox", "-enc", "UTF-8", pdf, "-"});
  std::vector<Word> words;
  std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(r.output.begin(), r.output.end(), word), end; it != end; ++it)
    words.push_back({(*it)[5], {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])}});
  return words;
}

}  // namespace

TEST(TextWords, ReadersFindEveryWordOfMixedEnglishAndVerticalPages) {
  TestFolder dir;
  for (const Page& p : kPages) {
    SCOPED_TRACE(p.name);
    const Written w = Write(dir, p);
    const std::string poppler = RunTool({"pdftotext", "-enc", "UTF-8", w.pdf, "-"}).output;
    const std::string layout = RunTool({"pdftotext", "-layout", "-enc", "UTF-8", w.pdf, "-"}).output;
    const std::string mupdf = RunTool({"mutool", "draw", "-q", "-F", "txt", w.pdf}).output;
    std::vector<std::string> words = p.words;
    if (words.empty())
      for (const std::string& line : p.lines) {
        std::istringstream split(line);
        for (std::string word; split >> word;) words.push_back(word);
      }
    for (const std::string& word : words) {
      const std::string want = Folded(word);
      EXPECT_NE(poppler.find(want), std::string::npos) << want << "\n" << poppler;
      EXPECT_NE(layout.find(want), std::string::npos) << want << "\n" << layout;
      EXPECT_NE(mupdf.find(want), std::string::npos) << want << "\n" << mupdf;
    }
  }
}

TEST(TextWords, WordBoxesLieOnTheirInk) {
  TestFolder dir;
  for (const Page& p : kPages) {
    if (p.vertical) continue;  // the vertical readback test measures columns
    SCOPED_TRACE(p.name);
    const Written w = Write(dir, p);
    const std::vector<Box> ink = InkBoxes(w.page, p.dpi, true);
    const std::vector<Word> words = PopplerWords(w.pdf);
    // Each word Poppler finds lies on the ink of one source word (a
    // Japanese word may come in parts), from within a third of an em of its
    // ink's start to its end (a full-width mark's em may reach 0.7 em past
    // its ink); the parts of each source word cover its ink.
    std::vector<Box> found(ink.size(), Box{1e9, 1e9, -1e9, -1e9});
    for (const Word& word : words) {
      const double middle = (word.box.y0 + word.box.y1) / 2;
      size_t best = ink.size();
      double most = 0;
      for (size_t i = 0; i < ink.size(); ++i) {
        const double overlap = std::min(word.box.x1, ink[i].x1) - std::max(word.box.x0, ink[i].x0);
        if (std::abs(middle - (ink[i].y0 + ink[i].y1) / 2) < p.points / 2 && overlap > most) most = overlap, best = i;
      }
      ASSERT_LT(best, ink.size()) << word.text << " " << word.box.x0 << "," << word.box.y0;
      EXPECT_GT(word.box.x0, ink[best].x0 - p.points / 3) << word.text;
      EXPECT_LT(word.box.x1, ink[best].x1 + 0.7 * p.points) << word.text;
      Box& f = found[best];
      f = {std::min(f.x0, word.box.x0), std::min(f.y0, word.box.y0), std::max(f.x1, word.box.x1),
           std::max(f.y1, word.box.y1)};
    }
    for (size_t i = 0; i < ink.size(); ++i) {
      EXPECT_NEAR(found[i].x0, ink[i].x0, p.points / 3) << i;
      EXPECT_GT(found[i].x1, ink[i].x1 - p.points / 3) << i;
      EXPECT_LT(found[i].x1, ink[i].x1 + 0.7 * p.points) << i;
    }
  }
}
