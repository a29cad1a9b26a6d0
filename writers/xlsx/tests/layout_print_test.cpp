// A layout-mode sheet as LibreOffice prints it: vertical columns near the
// page's foot keep to the page, every character shown whole in its cell,
// the rows no longer than the columns on the page; lines of text in rows
// that hold them whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "excel_convert.h"
#include "excel_model.h"
#include "package_checks.h"
#include "printed_text.h"
#include "rendered_lines.h"
#include "test_support.h"
#include "zq/zqcnvmng.h"
#include "zqdocument/image.h"

using namespace xlsxtest;

namespace {

// Two columns of 14-point text set solid from the right, the longer one
// ending 8 mm above the foot of an A4 page at 300 dpi.
const std::vector<std::string> kColumns = {
    "\xe6\x98\xa5\xe3\x81\xaf\xe3\x81\x82\xe3\x81\x91\xe3\x81\xbc\xe3\x81\xae\xe3\x82\x84\xe3\x81\x86\xe3\x82\x84\xe3"
    "\x81\x86\xe7\x99\xbd\xe3\x81\x8f\xe3\x81\xaa\xe3\x82\x8a\xe3\x82\x86\xe3\x81\x8f\xe5\xb1\xb1\xe3\x81\x8e\xe3\x81"
    "\xaf\xe5\xb0\x91\xe3\x81\x97\xe3\x81\x82\xe3\x81\x8b\xe3\x82\x8a\xe3\x81\xa6\xe7\xb4\xab\xe3\x81\xa0\xe3\x81\xa1"
    "\xe3\x81\x9f\xe3\x82\x8b\xe9\x9b\xb2\xe3\x81\xae\xe7\xb4\xb0\xe3\x81\x8f\xe3\x81\x9f\xe3\x81\xaa",
    "\xe3\x81\xb3\xe3\x81\x8d\xe3\x81\x9f\xe3\x82\x8b\xe5\xa4\x8f\xe3\x81\xaf\xe5\xa4\x9c\xe6\x9c\x88\xe3\x81\xae\xe3"
    "\x81\x93\xe3\x82\x8d\xe3\x81\xaf\xe3\x81\x95\xe3\x82\x89\xe3\x81\xaa\xe3\x82\x8a\xe9\x97\x87\xe3\x82\x82\xe3\x81"
    "\xaa\xe3\x81\xbb\xe8\x9b\x8d\xe3\x81\xae\xe5\xa4\x9a\xe3\x81\x8f\xe9\xa3\x9b\xe3\x81\xb3\xe3\x81\xa1\xe3\x81\x8c"
    "\xe3\x81\xb2\xe3\x81\x9f\xe3\x82\x8b\xe7\xa7\x8b\xe3\x81\xaf\xe5\xa4\x95\xe6\x9a\xae",
};

void AddColumnsNearTheFoot(CZqDocDocument* doc, CZqDocPage* page) {
  const int font = zqtest::AddFace(*doc, zqtest::kMinchoFace, 14);
  const double em = 14.0 / 72 * 300, foot = 3508 - 8 / 25.4 * 300;
  const double top = foot - 36 * em;
  auto* region = new CZqDocRegionCharacter(1900 - 2.5 * em, top, 1900, foot);
  region->SetDirection(0);
  for (size_t k = 0; k < kColumns.size(); ++k) {
    const double right = 1900 - 1.5 * em * static_cast<double>(k);
    CZqDocLine* line = region->GetLine(region->AddLine());
    double y = top;
    for (char16_t c : platform::Utf8ToUtf16(kColumns[k])) {
      CZqDocCharacter* ch = line->GetCharacter(line->AddCharacter());
      ch->SetCode(c);
      ch->SetFont(font);
      ch->SetRect(right - 0.95 * em, y + 0.05 * em, right - 0.05 * em, y + 0.95 * em);
      y += em;
    }
  }
  page->AddRegion(region);
}

TEST(ExcelLayoutPrint, VerticalColumnsNearTheFootPrintWholeOnThePage) {
  if (!zqtest::Exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  zqtest::TestFolder folder;
  auto doc = NewDocument();
  AddColumnsNearTheFoot(doc.get(), NewPage(doc.get()));
  _ZqCNVMNGINFO info{};
  info.flags = kExcelLayoutMode;
  const std::string out = folder.File("columns.xlsx");
  ASSERT_EQ(ZqCNVMNGSaveXLSXFromZqDoc(out.c_str(), doc.get(), &info, nullptr, 0), ZQCNVMNG_OK);
  EXPECT_EQ(zqtest::CheckPackage(out), "");
  // The sheet prints as the page: the grid holds the page's own margins.
  EXPECT_NE(zqtest::PackageEntry(out, "xl/worksheets/sheet1.xml")
                .find("<pageMargins left=\"0.0000\" right=\"0.0000\" top=\"0.0000\" bottom=\"0.0000\" "
                      "header=\"0.0000\" footer=\"0.0000\"/>"),
            std::string::npos);
  ASSERT_EQ(zqtest::PrintWithLibreOffice({out}, folder.Path()), "");
  const std::string pdf = folder.File("columns.pdf");
  // Each character whole on the first page.
  std::vector<zqtest::RenderedWord> words = zqtest::RenderedWords(pdf, 1);
  // Columns (words whose lefts lie within 3 points) from the right, each
  // read downwards.
  std::sort(words.begin(), words.end(),
            [](const zqtest::RenderedWord& a, const zqtest::RenderedWord& b) { return a.left > b.left; });
  for (size_t first = 0; first < words.size();) {
    size_t end = first + 1;
    while (end < words.size() && words[end].left >= words[first].left - 3) ++end;
    std::sort(words.begin() + first, words.begin() + end,
              [](const zqtest::RenderedWord& a, const zqtest::RenderedWord& b) { return a.top < b.top; });
    first = end;
  }
  std::string text;
  for (const zqtest::RenderedWord& w : words) {
    EXPECT_TRUE(w.whole) << w.text << " at " << w.top;
    text += w.text;
  }
  EXPECT_EQ(text, kColumns[0] + kColumns[1]);
  EXPECT_EQ(zqtest::GetPdfInfo(pdf).pages, 1);
}

// A notice as printed: a title, a heading, paragraphs of body text and a
// small note, each line at 1.15 em from the last and a blank between the
// pieces, in the faces the driver names.
struct NoticeLine {
  std::string text;
  double points;
};

const std::vector<std::vector<NoticeLine>>& Notice() {
  static const std::vector<std::vector<NoticeLine>> pieces = {
      {{"\xe7\xa4\xbe\xe5\x86\x85\xe3\x81\x8a\xe7\x9f\xa5\xe3\x82\x89\xe3\x81\x9b", 20}},  // 社内お知らせ
      {{"\xe5\xb9\xb4\xe6\x9c\xab\xe3\x81\xae\xe4\xbc\x91\xe6\x97\xa5\xe3\x81\xab\xe3\x81\xa4\xe3"
        "\x81\x84\xe3\x81\xa6", 14}},                                                                    // 年末の休日について
      {{"\xe5\xb9\xb4\xe6\x9c\xab\xe3\x81\xaf\xe4\xba\x8c\xe5\x8d\x81\xe5\x85\xab\xe6\x97\xa5\xe3"
        "\x81\xbe\xe3\x81\xa7\xe5\x96\xb6\xe6\xa5\xad\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99\xe3\x80\x82", 11},
       {"\xe6\x80\xa5\xe3\x81\x8e\xe3\x81\xae\xe7\x94\xa8\xe4\xbb\xb6\xe3\x81\xaf\xe6\x8b\x85\xe5"
        "\xbd\x93\xe8\x80\x85\xe3\x81\xbe\xe3\x81\xa7\xe3\x80\x82", 11},
       {"Office closed 12/29-1/3", 11},
       {"\xe4\xbc\x9a\xe8\xad\xb0\xe3\x81\xaf Meeting Room \xe3\x81\xa7", 11}},  // 会議は Meeting Room で                                            // 年末は二十八日まで営業します。…
      {{"\xe8\xa9\xb3\xe3\x81\x97\xe3\x81\x8f\xe3\x81\xaf\xe7\xb7\x8f\xe5\x8b\x99\xe8\xaa\xb2\xe3"
        "\x81\xb8", 9}},                                                                   // 詳しくは総務課へ
  };
  return pieces;
}

// The notice on a page at `dpi` from 25 mm down, each piece a region.
void AddNotice(CZqDocDocument* doc, CZqDocPage* page, int dpi, const char* face) {
  double y = 25 / 25.4 * dpi;
  for (const auto& piece : Notice()) {
    auto* region = new CZqDocRegionCharacter;
    double right = 0;
    const double top = y;
    for (const NoticeLine& line : piece) {
      const int font = zqtest::AddFace(*doc, face, static_cast<float>(line.points));
      const double em = line.points / 72 * dpi;
      right = std::max(right, zqtest::AddPrintedLine(region, line.text, 0.1 * dpi, y, line.points, font, dpi, 0.55));
      y += 1.15 * em;
    }
    region->SetRect(0.1 * dpi, top, right, y);
    page->AddRegion(region);
    y += 1.5 * piece.back().points / 72 * dpi;
  }
}

// Each line of a layout-mode sheet keeps its whole height: every row with
// text is at least 1.2 times as high as its cell's largest run, and
// LibreOffice prints every line's characters whole, as they print in rows
// with room to spare (at 300 and 200 dpi, Gothic and Mincho).
TEST(ExcelLayoutPrint, LinesPrintWholeInTheirRows) {
  if (!zqtest::Exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  zqtest::TestFolder folder;
  struct Case {
    int dpi;
    const char* face;
  } cases[] = {{300, zqtest::kGothicFace}, {200, zqtest::kMinchoFace}};
  std::vector<std::string> outs;
  for (const Case& c : cases) {
    auto doc = NewDocument();
    AddNotice(doc.get(), NewPage(doc.get(), 2480 * c.dpi / 300, 3508 * c.dpi / 300, c.dpi), c.dpi, c.face);
    _ZqCNVMNGINFO info{};
    info.flags = kExcelLayoutMode;
    outs.push_back(folder.File("notice" + std::to_string(c.dpi) + ".xlsx"));
    ASSERT_EQ(ZqCNVMNGSaveXLSXFromZqDoc(outs.back().c_str(), doc.get(), &info, nullptr, 0), ZQCNVMNG_OK);
    EXPECT_EQ(zqtest::CheckPackage(outs.back()), "");
    // Row heights against the sizes of the cells' text (points), as
    // openpyxl reads them (each line here is in one font, the cell's).
    const zqtest::ToolResult rows = zqtest::RunTool(
        {"/usr/bin/python3", "-c",
         "import sys, openpyxl\n"
         "sheet = openpyxl.load_workbook(sys.argv[1]).active\n"
         "for row in sheet.iter_rows():\n"
         "  for c in row:\n"
         "    if c.value is not None: print(c.row, sheet.row_dimensions[c.row].height, c.font.sz)\n",
         outs.back()});
    ASSERT_EQ(rows.status, 0) << rows.output;
    std::istringstream read(rows.output);
    int lines = 0;
    for (double row, height, size; read >> row >> height >> size; ++lines)
      EXPECT_GE(height, 1.2 * size - 0.01) << c.dpi << " dpi, row " << row << ": " << size << " pt";
    EXPECT_EQ(lines, 7) << rows.output;
  }
  // The same sheets with every row twice as high, where nothing is cut,
  // show how high each line's glyphs stand: LibreOffice prints each line
  // of the sheets as high (its ink as far down from its box's top).
  std::vector<std::string> roomy, all = outs;
  for (const std::string& out : outs) {
    roomy.push_back(out.substr(0, out.size() - 5) + "-roomy.xlsx");
    const zqtest::ToolResult copy = zqtest::RunTool(
        {"/usr/bin/python3", "-c",
         "import re, sys, zipfile\n"
         "src, dst = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED)\n"
         "for item in src.infolist():\n"
         "  data = src.read(item.filename)\n"
         "  if item.filename.startswith('xl/worksheets/'):\n"
         "    data = re.sub(rb'ht=\"([0-9.]+)\"', lambda m: b'ht=\"%.3f\"' % (2 * float(m.group(1))), data)\n"
         "  dst.writestr(item, data)\n"
         "dst.close()\n",
         out, roomy.back()});
    ASSERT_EQ(copy.status, 0) << copy.output;
    all.push_back(roomy.back());
  }
  ASSERT_EQ(zqtest::PrintWithLibreOffice(all, folder.Path()), "");
  std::string printed;
  for (const auto& piece : Notice())
    for (const NoticeLine& line : piece) printed += line.text;
  printed.erase(std::remove(printed.begin(), printed.end(), ' '), printed.end());
  for (size_t i = 0; i < outs.size(); ++i) {
    SCOPED_TRACE(outs[i]);
    auto pdf = [](const std::string& xlsx) { return xlsx.substr(0, xlsx.size() - 5) + ".pdf"; };
    const std::vector<zqtest::RenderedWord> words = zqtest::RenderedWords(pdf(outs[i]), 1, true),
                                            room = zqtest::RenderedWords(pdf(roomy[i]), 1, true);
    ASSERT_EQ(words.size(), room.size());
    std::string text;
    for (size_t w = 0; w < words.size(); ++w) {
      EXPECT_NEAR(words[w].inkTop - words[w].top, room[w].inkTop - room[w].top, 0.5) << words[w].text;
      EXPECT_NEAR(words[w].inkBottom - words[w].top, room[w].inkBottom - room[w].top, 0.5) << words[w].text;
      text += words[w].text;
    }
    EXPECT_EQ(text, printed);
  }
}

// A page whose text and photograph reach to near its right edge: lines set
// from 124 mm to 190 mm over a left column, a photograph from 95 to
// 183 mm. The sheet is one page wide in every reader, whatever width its
// default font gives a column's characters: LibreOffice prints it on one
// page with every character (at 300 and 200 dpi).
TEST(ExcelLayoutPrint, APageThatFillsItsWidthPrintsOnOnePage) {
  if (!zqtest::Exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  zqtest::TestFolder folder;
  zqtest::WriteJpegPixels(folder.File("photo.jpg"), 80, 60, 1, std::vector<uint8_t>(80 * 60, 90));
  const std::string left = "\xe5\xb7\xa6\xe3\x81\xae\xe6\xac\x84";  // 左の欄
  const std::string line = "\xe5\x8f\x97\xe4\xbb\x98\xe3\x81\xae\xe6\x89\xb1\xe3\x81\x84\xe3\x82\x92";  // 受付の扱いを
  std::vector<std::string> outs;
  for (const int dpi : {300, 200}) {
    auto doc = NewDocument();
    CZqDocPage* page = NewPage(doc.get(), 2480 * dpi / 300, 3508 * dpi / 300, dpi);
    const double mm = dpi / 25.4;
    const int font = zqtest::AddFace(*doc, zqtest::kGothicFace, 10.5);
    for (int k = 0; k < 3; ++k) {
      for (const auto& [text, from] : {std::pair{left, 20.0}, std::pair{line + line, 124.0}}) {
        auto* region = new CZqDocRegionCharacter;
        const double top = (30 + 8 * k) * mm;
        const double right = zqtest::AddPrintedLine(region, text, from * mm, top, 10.5, font, dpi);
        region->SetRect(from * mm, top, right, top + 10.5 / 72 * dpi);
        page->AddRegion(region);
      }
    }
    auto* picture = new CZqDocRegionImage;
    picture->SetRect(95 * mm, 80 * mm, 183 * mm, 140 * mm);
    picture->SetFilePath(folder.File("photo.jpg").c_str());
    page->AddRegion(picture);
    _ZqCNVMNGINFO info{};
    info.flags = kExcelLayoutMode | ZQCNVMNG_FLAG_CELL_MERGE;
    outs.push_back(folder.File("wide" + std::to_string(dpi) + ".xlsx"));
    ASSERT_EQ(ZqCNVMNGSaveXLSXFromZqDoc(outs.back().c_str(), doc.get(), &info, nullptr, 0), ZQCNVMNG_OK);
    EXPECT_EQ(zqtest::CheckPackage(outs.back()), "");
  }
  ASSERT_EQ(zqtest::PrintWithLibreOffice(outs, folder.Path()), "");
  for (const std::string& out : outs) {
    SCOPED_TRACE(out);
    const std::string pdf = out.substr(0, out.size() - 5) + ".pdf";
    EXPECT_EQ(zqtest::GetPdfInfo(pdf).pages, 1);
    std::string text;
    for (const zqtest::RenderedWord& w : zqtest::RenderedWords(pdf, 1)) text += w.text;
    EXPECT_EQ(text.size(), 3 * (left.size() + 2 * line.size())) << text;
  }
}

}  // namespace
