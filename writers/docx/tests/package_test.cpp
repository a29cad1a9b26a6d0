// The package the save entry writes: its parts, the body of
// word/document.xml, pictures, run properties, tables, sections and what
// the progress callback and failures leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <thread>

#include "platform/file_faults.h"
#include "word_fixture.h"
#include "zqooxmlword/word_document.h"

namespace {

using namespace zqtest;
namespace fs = std::filesystem;

const std::vector<std::string> kParts = {"[Content_Types].xml", "_rels/.rels", "docProps/app.xml",
                                         "docProps/core.xml", "word/document.xml", "word/_rels/document.xml.rels"};

// Files left below the private temporary folder (TMPDIR of the test).
std::vector<std::string> LeftFiles(const TestFolder& folder) {
  std::vector<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(folder.Path()))
    if (e.is_regular_file()) out.push_back(e.path().lexically_relative(folder.Path()).string());
  return out;
}

TEST(WordPackage, DocumentWithoutPagesHasAnEmptyBody) {
  TestFolder folder;
  CZqDocDocument doc;
  const std::string out = folder.File("empty.docx");
  ASSERT_EQ(SaveDocx(out, &doc), 0);
  EXPECT_EQ(PackageEntries(out), kParts);
  EXPECT_EQ(CheckPackage(out), "");
  const std::string xml = DocumentXml(out);
  EXPECT_EQ(xml.substr(xml.find("<w:body>")), "<w:body>\n\n</w:body>\n</w:document>");
  EXPECT_EQ(xml.find("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document xmlns:ve="), 0u);
  EXPECT_EQ(Count(PackageEntry(out, "word/_rels/document.xml.rels"), "<Relationship "), 0);
  EXPECT_NE(PackageEntry(out, "docProps/core.xml").find("<dc:title>title</dc:title>"), std::string::npos);
  EXPECT_EQ(LeftFiles(folder), (std::vector<std::string>{"empty.docx"}));
}

TEST(WordPackage, NullArgumentsWriteNothing) {
  TestFolder folder;
  CZqDocDocument doc;
  _ZqCNVMNGINFO info{};
  const std::string out = folder.File("x.docx");
  EXPECT_EQ(ZqCNVMNGSaveDOCXFromZqDoc(nullptr, &doc, &info, nullptr, 0), ZQCNVMNG_NULL_DOCUMENT);
  EXPECT_EQ(ZqCNVMNGSaveDOCXFromZqDoc(out.c_str(), &doc, nullptr, nullptr, 0), ZQCNVMNG_NULL_DOCUMENT);
  EXPECT_EQ(ZqCNVMNGSaveDOCXFromZqDoc(out.c_str(), nullptr, &info, nullptr, 0), ZQCNVMNG_NULL_DOCUMENT);
  EXPECT_TRUE(LeftFiles(folder).empty());
}

TEST(WordPackage, PicturesOfBothCasesShareOneDefaultAndKeepTheirNames) {
  TestFolder folder;
  WriteJpeg(folder.File("upper.PNG"), 20, 10, 3);  // the bytes do not matter to the package
  WriteJpeg(folder.File("lower.png"), 20, 10, 1);
  WriteJpeg(folder.File("third.jpg"), 20, 10, 1);
  CZqDocDocument doc;
  CZqDocPage* first = AddPage(&doc, 2480, 3508, 300);
  AddPicture(first, folder.File("upper.PNG"), 300, 300, 600, 450);
  AddPicture(first, folder.File("lower.png"), 300, 600, 600, 750);
  AddPicture(AddPage(&doc, 2480, 3508, 300), folder.File("third.jpg"), 300, 300, 600, 450);
  const std::string out = folder.File("pictures.docx");
  ASSERT_EQ(SaveDocx(out, &doc), 0);
  EXPECT_EQ(CheckPackage(out), "");
  const std::string types = PackageEntry(out, "[Content_Types].xml");
  EXPECT_EQ(Count(types, "<Default "), 4);
  EXPECT_NE(types.find("<Default Extension=\"PNG\" ContentType=\"image/png\"/>"), std::string::npos);
  EXPECT_EQ(Count(types, "Extension=\"png\""), 0);
  EXPECT_NE(types.find("<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>"), std::string::npos);
  const std::vector<std::string> entries = PackageEntries(out);
  for (const char* media : {"word/media/page1_1.PNG", "word/media/page1_2.png", "word/media/page2_1.jpg"})
    EXPECT_NE(std::find(entries.begin(), entries.end(), media), entries.end()) << media;
  EXPECT_EQ(PackageEntry(out, "word/media/page1_2.png"), ReadFile(folder.File("lower.png")));
  const std::string rels = PackageEntry(out, "word/_rels/document.xml.rels");
  EXPECT_NE(rels.find("Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                      "Target=\"media/page1_1.PNG\" Id=\"rId1\""),
            std::string::npos);
  EXPECT_NE(rels.find("Id=\"rId3\""), std::string::npos);
  const std::string xml = DocumentXml(out);
  EXPECT_EQ(Count(xml, "<v:shapetype id=\"_x0000_t75\""), 1);
  EXPECT_EQ(Count(xml, "<v:f eqn="), 12);
  EXPECT_NE(xml.find("<v:imagedata r:id=\"rId3\" o:title=\"\xe5\x9b\xb3 3\"/>"), std::string::npos);
  // 300 pixels at 300 dpi is the page's one-inch margin.
  EXPECT_NE(xml.find("style=\"position:absolute;left:0.000000pt;top:0.000000pt;width:72.000000pt;"
                     "height:36.000000pt;z-index:251658240\""),
            std::string::npos);
}

TEST(WordPackage, RunPropertiesCarryTheModelFont) {
  struct Case {
    float size;
    COLORREF color;
    int bold, italic, underline, strike;
    const char* rPr;
  } cases[] = {
      // In the schema's order, the size in whole half-points.
      {10.5f, 0x0000FF, 1, 0, 1, 0,
       "<w:b/>\n<w:i w:val=\"off\"/>\n<w:strike w:val=\"off\"/>\n<w:color w:val=\"FF0000\"/>\n"
       "<w:spacing w:val=\"0\"/>\n<w:sz w:val=\"21\"/>\n<w:u w:val=\"single\"/>\n</w:rPr>"},
      {8, 0x123456, 0, 1, 0, 1,
       "<w:b w:val=\"off\"/>\n<w:i/>\n<w:strike/>\n<w:color w:val=\"563412\"/>\n<w:spacing w:val=\"0\"/>\n"
       "<w:sz w:val=\"16\"/>\n<w:u w:val=\"none\"/>\n</w:rPr>"},
      {11.3f, 0, 0, 0, 0, 0,
       "<w:b w:val=\"off\"/>\n<w:i w:val=\"off\"/>\n<w:strike w:val=\"off\"/>\n<w:color w:val=\"000000\"/>\n"
       "<w:spacing w:val=\"0\"/>\n<w:sz w:val=\"23\"/>\n<w:u w:val=\"none\"/>\n</w:rPr>"},
  };
  for (const Case& c : cases) {
    TestFolder folder;
    CZqDocDocument doc;
    AddFont(&doc, c.size, c.color, c.bold, c.italic, c.underline, c.strike);
    doc.GetFont(0)->SetFontNameE("Arial");
    AddText(AddPage(&doc, 2480, 3508, 300), {"Ab"}, 300, 300);
    const std::string out = folder.File("runs.docx");
    ASSERT_EQ(SaveDocx(out, &doc), 0);
    const std::string xml = DocumentXml(out);
    const std::string face = platform::Cp932ToUtf8(doc.GetFont(0)->GetFontName().str());
    const std::string latin = platform::Cp932ToUtf8(doc.GetFont(0)->GetFontNameE().str());
    EXPECT_NE(xml.find("<w:r>\n<w:rPr>\n<w:rFonts w:ascii=\"" + latin + "\" w:eastAsia=\"" + face + "\" w:hAnsi=\"" +
                       latin + "\" w:hint=\"eastAsia\"/>\n" + c.rPr + "\n<w:t>Ab</w:t>"),
              std::string::npos)
        << xml;
  }
}

TEST(WordPackage, TablesAreTextBoxesWithMergedCellsLeftOut) {
  TestFolder folder;
  CZqDocDocument doc;
  AddFont(&doc, 12);
  CZqDocPage* page = AddPage(&doc, 2480, 3508, 300);
  CZqDocRegionTable* table = AddTable(page, 300, 800, {600, 600, 600}, {120, 120});
  SetCellText(table, 0, 0, "Item", 320, 840);
  table->GetCell(0, 0)->SetUnionRight(1);
  SetCellText(table, 2, 0, "Sum", 1520, 840);
  table->GetCell(2, 0)->SetUnionBottom(1);
  SetCellText(table, 0, 1, "Tea", 320, 960);
  AddText(page, {"note"}, 300, 300);
  const std::string out = folder.File("table.docx");
  ASSERT_EQ(SaveDocx(out, &doc), 0);
  EXPECT_EQ(CheckPackage(out), "");
  const std::string xml = DocumentXml(out);
  const std::string tbl = xml.substr(xml.find("<w:tbl>"), xml.find("</w:tbl>") - xml.find("<w:tbl>"));
  EXPECT_NE(tbl.find("<w:tblpPr w:vertAnchor=\"margin\" w:horzAnchor=\"margin\" w:tblpX=\"0\" w:tblpY=\"2400\"/>\n"
                     "<w:tblW w:w=\"8640\" w:type=\"dxa\"/>\n<w:tblInd w:w=\"0\" w:type=\"dxa\"/>\n"
                     "<w:tblCellMar>\n<w:left w:w=\"0\" w:type=\"dxa\"/>\n<w:right w:w=\"0\" w:type=\"dxa\"/>\n"
                     "</w:tblCellMar>\n<w:tblLook w:val=\"04A0\"/>"),
            std::string::npos);
  // A cell keeps the printed gaps beside its text in their measure, within
  // what the column has beyond the line: "Item" (12 pt, 35.6 points
  // written) lies 20 px from the left rule and 1060 px from the right one
  // of its 1200 px (5760 twips) area.
  EXPECT_NE(tbl.find("<w:tcMar>\n<w:left w:w=\"93\" w:type=\"dxa\"/>\n<w:right w:w=\"4954\" w:type=\"dxa\"/>\n"
                     "</w:tcMar>\n<w:vAlign"),
            std::string::npos)
      << tbl;
  EXPECT_EQ(Count(tbl, "<w:gridCol w:w=\"2880\"/>"), 3);
  EXPECT_EQ(Count(tbl, "<w:tr>"), 2);
  EXPECT_EQ(Count(tbl, "<w:tc>"), 5);  // the cell under the span is left out
  EXPECT_EQ(Count(tbl, "<w:gridSpan w:val=\"2\"/>"), 1);
  EXPECT_EQ(Count(tbl, "<w:vMerge w:val=\"restart\"/>"), 1);
  EXPECT_EQ(Count(tbl, "<w:vMerge/>"), 1);
  EXPECT_EQ(Count(tbl, "<w:trHeight w:val=\"576\"/>"), 2);
  EXPECT_NE(tbl.find("<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"), std::string::npos);
  // Tables before the first text box repeat the text-box shape type, and
  // the box of a table is 60 twips taller than its rows.
  EXPECT_EQ(Count(xml, "<v:shapetype id=\"_x0000_t202\""), 2);
  // Each stands in a picture of its own: LibreOffice takes the default
  // insets for a box that shares its picture with the shape type.
  EXPECT_EQ(Count(xml, "</v:shapetype>\n</w:pict>"), 2);
  EXPECT_NE(xml.find("margin-top:120.000000pt;width:432.000000pt;height:60.600000pt\""), std::string::npos);
}

// A vertical page of the flowing layout keeps its shapes in a header part
// of its own, shown on its first page only; the shape types stand in each
// part that uses them, a horizontal page's in the body.
TEST(WordPackage, AVerticalPagesShapesStandInAHeaderPartOfItsOwn) {
  TestFolder folder;
  WriteJpeg(folder.File("photo.jpg"), 60, 40, 3);
  CZqDocDocument doc;
  AddFont(&doc, 12);
  const std::string column = "\xe7\xb8\xa6\xe6\x9b\xb8\xe3\x81\x8d";  // 縦書き
  CZqDocPage* vertical = AddPage(&doc, 2480, 3508, 300);
  AddText(vertical, {column, column}, 2000, 400, 50, 0, true);
  AddText(vertical, {"Head"}, 300, 300, 50);  // fewer characters than the columns
  AddPicture(vertical, folder.File("photo.jpg"), 300, 1400, 900, 1800);
  CZqDocPage* horizontal = AddPage(&doc, 2480, 3508, 300);
  AddText(horizontal, {"Second page"}, 300, 300, 50);
  AddPicture(horizontal, folder.File("photo.jpg"), 300, 1400, 900, 1800);
  const std::string out = folder.File("mixed.docx");
  ASSERT_EQ(SaveDocx(out, &doc, ZQCNVMNG_FLAG_1), 0);
  EXPECT_EQ(CheckPackage(out), "");
  const std::string body = DocumentXml(out), header = PackageEntry(out, "word/header1.xml");
  EXPECT_EQ(Count(body, "<w:headerReference w:type=\"first\" r:id=\"rId3\"/>"), 1) << body;
  EXPECT_EQ(Count(body, "<w:titlePg/>"), 1);
  EXPECT_EQ(Count(header, "<v:shapetype id=\"_x0000_t75\""), 1);
  EXPECT_EQ(Count(header, "<v:shapetype id=\"_x0000_t202\""), 1);
  EXPECT_EQ(Count(header, "r:id=\"rId1\""), 1);
  EXPECT_EQ(Count(body, "<v:shapetype id=\"_x0000_t75\""), 1);
  EXPECT_EQ(Count(body, "r:id=\"rId2\""), 1);
  EXPECT_EQ(Count(PackageEntry(out, "word/_rels/header1.xml.rels"), "Target=\"media/page1_1.jpg\""), 1);
  EXPECT_NE(PackageEntry(out, "[Content_Types].xml").find("PartName=\"/word/header1.xml\""), std::string::npos);
}

TEST(WordPackage, SectionsEndTheirPagesAndTheLastOneEndsTheBody) {
  TestFolder folder;
  CZqDocDocument doc;
  AddFont(&doc, 12);
  AddText(AddPage(&doc, 2480, 3508, 300), {"first page"}, 300, 300, 50);
  CZqDocPage* second = AddPage(&doc, 3508, 2480, 300);
  AddText(second, {"wide heading over both columns"}, 300, 300, 50);
  AddText(second, {"left"}, 300, 500, 50);
  AddText(second, {"right"}, 900, 500, 50);
  const std::string out = folder.File("sections.docx");
  ASSERT_EQ(SaveDocx(out, &doc, ZQCNVMNG_FLAG_1), 0);
  EXPECT_EQ(CheckPackage(out), "");
  const std::string xml = DocumentXml(out);
  EXPECT_EQ(Count(xml, "<w:sectPr>"), 3);
  EXPECT_EQ(Count(xml, "<w:pPr>\n<w:sectPr>"), 2);  // page 1, and page 2's first section
  EXPECT_NE(xml.find("</w:p>\n<w:sectPr>\n<w:type w:val=\"continuous\"/>\n<w:pgSz w:w=\"16838\" w:h=\"11904\" "
                     "w:code=\"9\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<w:cols w:num=\"2\" w:equalWidth=\"0\" w:space=\"425\">\n<w:col w:w="), std::string::npos);
  // The second column starts after a column break, here on a blank line
  // that brings it down to the row's place.
  EXPECT_NE(xml.find("<w:r>\n<w:br w:type=\"column\"/>\n</w:r>"), std::string::npos);
  EXPECT_GT(xml.find("<w:t>right</w:t>"), xml.find("<w:br w:type=\"column\"/>"));
  EXPECT_EQ(xml.substr(xml.size() - 36), "</w:sectPr>\n\n</w:body>\n</w:document>");
}

// Text boxes grow to hold their text, vertical ones run top to bottom;
// columns without widths share the width equally.
TEST(WordPackage, TextBoxesFitTheirTextAndColumnsWithoutWidthsAreEqual) {
  TestFolder folder;
  CZqOOXMLWordDocument doc;
  CZqOOXMLWordPage* page = doc.GetPage(doc.AddPage());
  const int style = doc.AddStyle();
  const RECT rect{0, 0, 2880, 240};
  page->GetTextBox(page->AddTextBox(&rect))->AddText("heading", style);
  CZqOOXMLWordTextBox* column = page->GetTextBox(page->AddTextBox(&rect));
  column->SetTextDirection(1);
  column->AddText("down", style);
  CZqOOXMLWordSection* section = page->GetDefaultSection();
  section->GetColumn(0)->AddText("one", style);
  section->AddColumn()->AddText("two", style);
  const std::string out = folder.File("boxes.docx");
  ASSERT_EQ(doc.Save(out.c_str(), nullptr, 0), 1);
  EXPECT_EQ(CheckPackage(out), "");
  const std::string xml = DocumentXml(out);
  EXPECT_EQ(Count(xml, "<v:textbox inset=\"0,0,0,0\" style=\"mso-fit-shape-to-text:t\">"), 1);
  EXPECT_EQ(Count(xml, "<v:textbox inset=\"0,0,0,0\" style=\"layout-flow:vertical;mso-fit-shape-to-text:t\">"), 1);
  EXPECT_NE(xml.find("<w:cols w:num=\"2\" w:space=\"425\"/>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<w:col "), std::string::npos);
}

// Records the percentages and answers 0 at the call numbered by `user`.
std::vector<int> g_percents;
int Progress(int percent, long user) {
  g_percents.push_back(percent);
  return static_cast<long>(g_percents.size()) == user ? 0 : 1;
}

TEST(WordPackage, CallbackAnsweringZeroStopsAndKeepsWhatWasThere) {
  TestFolder folder;
  CZqDocDocument doc;
  AddFont(&doc, 12);
  AddText(AddPage(&doc, 2480, 3508, 300), {"text"}, 300, 300);
  const std::string out = folder.File("stop.docx");
  g_percents.clear();
  EXPECT_EQ(SaveDocx(out, &doc, 0, Progress, 1), ZQCNVMNG_CANCELLED);
  EXPECT_EQ(g_percents, (std::vector<int>{50}));
  EXPECT_TRUE(LeftFiles(folder).empty());

  WriteFile(out, "the user's file");
  g_percents.clear();
  EXPECT_EQ(SaveDocx(out, &doc, 0, Progress, 1), ZQCNVMNG_CANCELLED);
  EXPECT_EQ(ReadFile(out), "the user's file");

  // Answering 0 to the final report: the package is written all the same.
  g_percents.clear();
  EXPECT_EQ(SaveDocx(out, &doc, 0, Progress, 2), ZQCNVMNG_CANCELLED);
  EXPECT_EQ(g_percents, (std::vector<int>{50, 100}));
  EXPECT_EQ(CheckPackage(out), "");
  EXPECT_EQ(LeftFiles(folder), (std::vector<std::string>{"stop.docx"}));
}

TEST(WordPackage, FailedSavesKeepTheOutputAndLeaveNoWorkFiles) {
  TestFolder folder;
  CZqDocDocument doc;
  CZqDocPage* page = AddPage(&doc, 2480, 3508, 300);
  AddPicture(page, folder.File("missing.png"), 300, 300, 600, 450);
  const std::string out = folder.File("kept.docx");
  WriteFile(out, "old");
  EXPECT_EQ(SaveDocx(out, &doc), ZQCNVMNG_SAVE_FAILED_DOCX);  // the picture cannot be copied
  EXPECT_EQ(ReadFile(out), "old");
  CZqDocDocument empty;
  EXPECT_EQ(SaveDocx(folder.File("no/such/folder.docx"), &empty), ZQCNVMNG_SAVE_FAILED_DOCX);
  EXPECT_EQ(LeftFiles(folder), (std::vector<std::string>{"kept.docx"}));

  // A work folder named in the record gets a "DOCX" folder for the save,
  // removed afterwards.
  fs::create_directory(folder.File("work"));
  _ZqCNVMNGINFO info{};
  const std::string work = folder.File("work") + "/";
  std::snprintf(info.tempFolder, sizeof info.tempFolder, "%s", work.c_str());
  EXPECT_EQ(ZqCNVMNGSaveDOCXFromZqDoc(folder.File("w.docx").c_str(), &empty, &info, nullptr, 0), 0);
  EXPECT_TRUE(fs::is_empty(folder.File("work")));
}

// A folder sync that fails after the package took the output's name (an
// I/O error) fails the save with the writer's code; the whole new package
// stays, and no work file.
TEST(WordPackage, AFailedFolderSyncFailsTheSaveAndKeepsTheWholePackage) {
  TestFolder folder;
  CZqDocDocument empty;
  const std::string out = folder.File("synced.docx");
  WriteFile(out, "old");
  platform::testing::FailFolderSyncs(EIO);
  EXPECT_EQ(SaveDocx(out, &empty), ZQCNVMNG_SAVE_FAILED_DOCX);
  platform::testing::FailFolderSyncs(0);
  EXPECT_EQ(CheckPackage(out), "");
  EXPECT_EQ(LeftFiles(folder), (std::vector<std::string>{"synced.docx"}));
}

}  // namespace

namespace {

TEST(WordPackage, SaveReportsRisingProgressAndStopsAtTheFirstZero) {
  TestFolder folder;
  WriteJpeg(folder.File("a.jpg"), 20, 10, 3);
  CZqOOXMLWordDocument doc;
  for (int p = 0; p < 2; ++p) {
    CZqOOXMLWordPage* page = doc.GetPage(doc.AddPage());
    page->AddImage(folder.File("a.jpg").c_str(), RECT{0, 0, 1440, 720});
    page->GetDefaultSection()->GetColumn(0)->AddText("line", doc.AddStyle());
  }
  g_percents.clear();
  ASSERT_EQ(doc.Save(folder.File("all.docx").c_str(), Progress, -1), 1);
  EXPECT_TRUE(std::is_sorted(g_percents.begin(), g_percents.end()));
  EXPECT_EQ(g_percents.front(), 0);
  EXPECT_EQ(g_percents.back(), 100);
  EXPECT_NE(std::find(g_percents.begin(), g_percents.end(), 25), g_percents.end());  // the first page's picture
  EXPECT_NE(std::find(g_percents.begin(), g_percents.end(), 75), g_percents.end());  // the first page's body
  EXPECT_EQ(CheckPackage(folder.File("all.docx")), "");

  g_percents.clear();
  EXPECT_EQ(doc.Save(folder.File("none.docx").c_str(), Progress, 1), 0);
  EXPECT_EQ(doc.IsAbort(), 1);
  EXPECT_EQ(g_percents.size(), 1u);
  EXPECT_FALSE(Exists(folder.File("none.docx")));
}

// Saves running at once share the default temporary folder without
// mixing their parts.
TEST(WordPackage, SavesAtOnceKeepTheirPartsApart) {
  TestFolder folder;
  std::vector<std::unique_ptr<CZqDocDocument>> docs;
  for (int i = 0; i < 4; ++i) {
    CZqDocDocument* doc = docs.emplace_back(new CZqDocDocument).get();
    AddFont(doc, 12);
    for (int p = 0; p <= i; ++p) AddText(AddPage(doc, 2480, 3508, 300), {"page " + std::to_string(p)}, 300, 300);
  }
  std::vector<std::thread> threads;
  std::vector<int> results(4, -1);
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] { results[i] = SaveDocx(folder.File("at_once" + std::to_string(i) + ".docx"), docs[i].get()); });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(results[i], 0);
    const std::string xml = DocumentXml(folder.File("at_once" + std::to_string(i) + ".docx"));
    EXPECT_EQ(Count(xml, "<w:sectPr>"), i + 1);
    EXPECT_EQ(Count(xml, "<w:t>page " + std::to_string(i) + "</w:t>"), 1);
    EXPECT_EQ(Count(xml, "<w:t>page "), i + 1);
  }
}

}  // namespace
