// The model file: exact bytes of small documents, round trips of every
// record kind, and files that are short, malformed or hostile.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <string>
#include <vector>

#include "installed_faces.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "zqdocument/document.h"
#include "zqdocument/figure.h"
#include "zqdocument/font.h"
#include "zqdocument/image.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/table.h"

namespace {
// Builds documents in memory, saves them, and compares the bytes or what a second document loads
// from them. Each test works in a folder of its own, where SaveBytes writes one file and LoadBytes
// another. The tests ignore any outcome of Load itself and judge it by the fonts, pages and
// regions the document then holds. The offsets used throughout follow one layout: a 16-byte
// header, 96 bytes for each font, then each page as 36 bytes followed by its regions.
class ZqDocModelFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "zqmodel");
    // A fatal failure here makes gtest skip the test body. With an empty folder name, Path would
    // otherwise build names directly under the root.
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override { platform::DeleteTree(folder_); }
  std::string Path(const char* name) { return folder_ + "/" + name; }
  // Uses EXPECT because gtest's ASSERT macros can only return from void functions. Each call
  // overwrites the same file, so the bytes are returned by value and stay valid after a later
  // save.
  std::string SaveBytes(CZqDocDocument& doc) {
    std::string path = Path("doc.zqd");
    EXPECT_TRUE(doc.Save(path.c_str()));
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(path, &bytes));
    return bytes;
  }
  // A failed ASSERT leaves only this helper, not the calling test, which then goes on with a
  // document that loaded nothing.
  void LoadBytes(CZqDocDocument& doc, const std::string& bytes) {
    std::string path = Path("in.zqd");
    ASSERT_TRUE(platform::WriteFileAtomic(path, bytes));
    doc.Load(path.c_str());
  }
  std::string folder_;
};

// Copies the integer as it lies in memory, so the result is little-endian only on a little-endian
// machine.
std::string Le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// The length is given because the text contains zero bytes; without it the string would end after
// three characters. Four bytes of magic are followed by the version, 0x100.
const std::string kHeaderStart = std::string("\x44\x71\x5A\x00\x00\x01\x00\x00", 8);
}  // namespace

TEST_F(ZqDocModelFile, NewDocumentIsTheHeaderAlone) {
  CZqDocDocument doc;
  // The eight zero bytes are the font count and the page count, 4 bytes each.
  EXPECT_EQ(SaveBytes(doc), kHeaderStart + std::string(8, '\0'));
}

TEST_F(ZqDocModelFile, DefaultFontAndPageMake148Bytes) {
  CZqDocDocument doc;
  doc.AddFont(new CZqDocFont);
  doc.AddPage();
  std::string bytes = SaveBytes(doc);
  // 16 for the header + 96 for the font + 36 for the page = 148.
  ASSERT_EQ(bytes.size(), 148u);
  EXPECT_EQ(bytes.substr(0, 16), kHeaderStart + Le32(1) + Le32(1));
  std::string face("MS UI Gothic");
  face.resize(32, '\0');
  EXPECT_EQ(bytes.substr(16, 32), face);
  // The Latin face is written as stored, which is empty, and not as GetFontNameE would report it,
  // which is the face name.
  EXPECT_EQ(bytes.substr(48, 32), std::string(32, '\0'));
  float size;
  // The size follows the two 32-byte names: 16 + 32 + 32 = 80. It is copied out because the
  // string's bytes cannot be read portably through a float pointer.
  std::memcpy(&size, bytes.data() + 80, 4);
  // The page starts at 16 + 96 = 112. The last 20 bytes are four margins and the region count, 4
  // bytes each.
  EXPECT_EQ(size, 10.5f);
  // The page: 0 by 0 pixels at 400 by 400 dots per inch, no margins, no regions.
  EXPECT_EQ(bytes.substr(112), Le32(0) + Le32(0) + Le32(400) + Le32(400) + std::string(20, '\0'));

  CZqDocDocument loaded;
  LoadBytes(loaded, bytes);
  ASSERT_EQ(loaded.GetFontCount(), 1);
  EXPECT_EQ(loaded.GetFont(0)->GetFontName().str(), "MS UI Gothic");
  EXPECT_EQ(loaded.GetFont(0)->GetFontSize(), 10.5f);
  ASSERT_EQ(loaded.GetPageCount(), 1);
  EXPECT_EQ(loaded.GetPage(0)->GetPageWidth(), 0);
  EXPECT_EQ(loaded.GetPage(0)->GetXResolution(), 400);
}

TEST_F(ZqDocModelFile, WrongHeadersLoadNothing) {
  CZqDocDocument doc;
  doc.AddFont(new CZqDocFont);
  doc.AddPage();
  std::string good = SaveBytes(doc);
  std::string wrongVersion = good;
  wrongVersion[4] = 0x01;  // 0x101
  std::string wrongMagic = good;
  wrongMagic[0] = 'X';
  std::string hugeCount = good;
  // Offset 8 is the font count. 1000 fonts would need 96000 bytes, so the count is refused before
  // even the one valid font is read.
  hugeCount.replace(8, 4, Le32(1000));  // more fonts than the file holds
  // The 15-byte case is one byte short of a full header.
  for (const std::string& bytes : {wrongVersion, wrongMagic, good.substr(0, 15), hugeCount}) {
    CZqDocDocument loaded;
    LoadBytes(loaded, bytes);
    EXPECT_EQ(loaded.GetFontCount(), 0);
    EXPECT_EQ(loaded.GetPageCount(), 0);
  }
  CZqDocDocument missing;
  missing.Load(Path("missing.zqd").c_str());
  EXPECT_EQ(missing.GetPageCount(), 0);
}

TEST_F(ZqDocModelFile, TextRegionRecordRoundTrips) {
  CZqDocDocument doc;
  CZqDocPage* page = doc.GetPage(doc.AddPage());
  page->SetPageWidth(2480);
  page->SetMarginTop(7);
  auto* text = new CZqDocRegionCharacter(1, 2, 30, 40);
  text->SetDirection(0);
  text->SetCharSpace(1.5f);
  text->AddText("AB", 0);
  text->GetLine(0)->GetCharacter(1)->SetRect(5, 6, 7, 8);
  text->GetLine(0)->SetLineSpace(12.5);
  page->AddRegion(text);
  std::string bytes = SaveBytes(doc);
  // The text region takes 144 bytes: 36 common to regions, 16 for text regions, and 92 for the one
  // line with its two characters.
  EXPECT_EQ(bytes.size(), 16u + 36 + 144);

  CZqDocDocument loaded;
  LoadBytes(loaded, bytes);
  CZqDocPage* p = loaded.GetPage(0);
  EXPECT_EQ(p->GetPageWidth(), 2480);
  EXPECT_EQ(p->GetMarginTop(), 7);
  ASSERT_EQ(p->GetRegionCount(), 1);
  auto* t = static_cast<CZqDocRegionCharacter*>(p->GetRegion(0));
  // The cast above checks nothing, so this must stop the test before members of the derived class
  // are used.
  ASSERT_TRUE(t->IsKindOf(RUNTIME_CLASS(CZqDocRegionCharacter)));
  double l, tp, r, b;
  t->GetRect(l, tp, r, b);
  // The constructor takes corners, not a size: the right edge is 30, not 1 + 30.
  EXPECT_EQ(r, 30);
  EXPECT_EQ(t->GetDirection(), 0);
  EXPECT_EQ(t->GetCharSpace(), 1.5f);
  ASSERT_EQ(t->GetLineCount(), 1);
  CZqDocLine* line = t->GetLine(0);
  ASSERT_EQ(line->GetCharacterCount(), 2);
  EXPECT_EQ(line->GetCharacter(0)->GetCode(), u'A');
  EXPECT_EQ(line->GetCharacter(1)->GetCode(), u'B');
  EXPECT_EQ(line->GetCharacter(1)->GetFont(), 0);
  // The rectangle given before saving runs from 5 to 7, which makes the width 2.
  EXPECT_EQ(line->GetCharacter(1)->GetWidth(), 2);
  EXPECT_EQ(line->GetLineSpace(), 12.5);
}

TEST_F(ZqDocModelFile, ImageBytesAreEmbeddedAndRecreated) {
  std::string image(2500, '\0');
  // 7 is odd, so the values pass through all 256 byte values before they repeat. Zeros and bytes
  // above 0x7F are therefore included, and code that treated the image as text would fail.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(platform::WriteFileAtomic(Path("picture.png"), image));
  CZqDocDocument doc;
  CZqDocPage* page = doc.GetPage(doc.AddPage());
  auto* region = new CZqDocRegionImage(0, 0, 10, 10);
  region->SetFilePath(Path("picture.png").c_str());
  page->AddRegion(region);
  page->AddRegion(new CZqDocRegionImage);  // no file: an empty record
  std::string bytes = SaveBytes(doc);
  // A region without a file still takes 40 bytes: the 36 common ones and a 4-byte length of zero.
  EXPECT_EQ(bytes.size(), 16u + 36 + (36 + 4 + 2500) + (36 + 4));

  CZqDocDocument loaded;
  LoadBytes(loaded, bytes);
  ASSERT_EQ(loaded.GetPage(0)->GetRegionCount(), 2);
  auto* copy = static_cast<CZqDocRegionImage*>(loaded.GetPage(0)->GetRegion(0));
  ASSERT_TRUE(copy->IsImage());
  // The loaded region does not point at picture.png; loading writes the embedded bytes to a new
  // temporary file and stores that path.
  std::string path = copy->GetFilePath().str();
  std::string name = path.substr(path.rfind('/') + 1);
  EXPECT_EQ(name.substr(0, 3), "IMG");
  EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
  std::string restored;
  ASSERT_TRUE(platform::ReadWholeFile(path, &restored));
  EXPECT_EQ(restored, image);
  // TearDown deletes only what lies under the test's folder, so the files made by loading are
  // removed here. The result of unlink is ignored.
  unlink(path.c_str());
  unlink(static_cast<CZqDocRegionImage*>(loaded.GetPage(0)->GetRegion(1))->GetFilePath());
}

TEST_F(ZqDocModelFile, TableRoundTripsCellsInOrder) {
  CZqDocDocument doc;
  CZqDocPage* page = doc.GetPage(doc.AddPage());
  auto* table = new CZqDocRegionTable(0, 0, 200, 50);
  // The column count must be set before the first GetCell, because a cell's place in the list is
  // row * columns + column.
  table->SetColumns(2);
  table->SetRows(1);
  table->SetColumnWidth(0, 120);
  table->SetColumnWidth(1, 80);
  table->SetRowHeight(0, 50);
  CZqDocRegionTableCell* left = table->GetCell(0, 0);
  CZqDocRegionTableCell* right = table->GetCell(1, 0);
  left->SetRect(0, 0, 120, 50);
  left->SetText("L", 0);
  // Most settings below go to one cell only, so a swap of the two cells or a value leaking from
  // one to the other shows after loading.
  left->SetUnionRight(1);
  left->SetColor(0x00FF00);
  left->GetRuledLine(CZqDocRegionTableCell::Right)->SetType(CZqDocRuledLine::RuledLineType(3));
  left->GetRuledLine(CZqDocRegionTableCell::Extra1)->SetWidth(4);
  left->GetRuledLine(CZqDocRegionTableCell::Bottom)->SetColor(0x0000FF);
  right->SetRect(120, 0, 200, 50);
  right->SetUnionBottom(1);
  right->SetMarginLeft(3);
  right->SetMarginBottom(6);
  right->SetHAlign(CZqDocRegionTableCell::HAlign(2));
  right->SetVAlign(CZqDocRegionTableCell::VAlign(1));
  page->AddRegion(table);
  std::string bytes = SaveBytes(doc);

  CZqDocDocument loaded;
  LoadBytes(loaded, bytes);
  auto* t = static_cast<CZqDocRegionTable*>(loaded.GetPage(0)->GetRegion(0));
  ASSERT_TRUE(t->IsTable());
  EXPECT_EQ(t->GetColumns(), 2);
  EXPECT_EQ(t->GetRows(), 1);
  EXPECT_EQ(t->GetColumnWidth(0), 120);
  EXPECT_EQ(t->GetColumnWidth(1), 80);
  EXPECT_EQ(t->GetRowHeight(0), 50);
  CZqDocRegionTableCell* l = t->GetCell(0, 0);
  CZqDocRegionTableCell* r = t->GetCell(1, 0);
  double x1, y1, x2, y2;
  l->GetRect(x1, y1, x2, y2);
  EXPECT_EQ(x2, 120);
  r->GetRect(x1, y1, x2, y2);
  EXPECT_EQ(x1, 120);
  ASSERT_EQ(l->GetLineCount(), 1);
  EXPECT_EQ(l->GetLine(0)->GetCharacter(0)->GetCode(), u'L');
  EXPECT_EQ(l->IsUnionRight(), 1);
  EXPECT_EQ(l->IsUnionBottom(), 0);
  EXPECT_EQ(l->GetColor(), 0x00FF00u);
  EXPECT_EQ(l->GetRuledLine(CZqDocRegionTableCell::Right)->GetType(), 3);
  EXPECT_EQ(l->GetRuledLine(CZqDocRegionTableCell::Extra1)->GetWidth(), 4);
  // Only the width of this line was changed, so its type must come back as the default 0.
  EXPECT_EQ(l->GetRuledLine(CZqDocRegionTableCell::Extra1)->GetType(), 0);
  EXPECT_EQ(l->GetRuledLine(CZqDocRegionTableCell::Bottom)->GetColor(), 0x0000FFu);
  EXPECT_EQ(r->IsUnionBottom(), 1);
  // No colour was set on the right cell; white is its default and must not be replaced by the left
  // cell's green.
  EXPECT_EQ(r->GetColor(), 0xFFFFFFu);
  EXPECT_EQ(r->GetMarginLeft(), 3);
  EXPECT_EQ(r->GetMarginBottom(), 6);
  EXPECT_EQ(r->GetHAlign(), 2);
  EXPECT_EQ(r->GetVAlign(), 1);
}

TEST_F(ZqDocModelFile, RemovedCellKeepsItsPosition) {
  CZqDocDocument doc;
  auto* table = new CZqDocRegionTable;
  table->SetColumns(3);
  // Asking for position 2 also creates positions 0 and 1. No row count is set, and the cells are
  // saved all the same.
  table->GetCell(2, 0)->SetUnionRight(1);
  table->RemoveCell(1, 0);
  doc.GetPage(doc.AddPage())->AddRegion(table);
  CZqDocDocument loaded;
  LoadBytes(loaded, SaveBytes(doc));
  auto* t = static_cast<CZqDocRegionTable*>(loaded.GetPage(0)->GetRegion(0));
  ASSERT_NE(t->GetCell(1, 0), nullptr);  // written as a default cell
  // Had the removed cell been left out of the file, this cell would have loaded at position 1 and
  // its flag would be missing here.
  EXPECT_EQ(t->GetCell(2, 0)->IsUnionRight(), 1);
}

TEST_F(ZqDocModelFile, FigureOperatorsRoundTrip) {
  CZqDocDocument doc;
  auto* figure = new CZqDocRegionFigure(5, 5, 95, 95);
  const POINT pts[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  figure->BeginPath();
  figure->MoveTo(10, 20);
  figure->LineTo(30, 40);
  figure->BezierTo(pts, 4);
  // The negative coordinates make sure that points are stored as signed values.
  figure->Arc(RECT{1, 2, 300, 400}, POINT{-5, 6}, POINT{7, -8});
  figure->CloseFigure();
  figure->EndPath();
  figure->SetLineType(CZqDocSetLineType::DashDotDot);
  figure->SetLineWidth(4);
  figure->SetLineColor(0x112233);
  figure->SetFillColor(0x445566);
  figure->Stroke();
  figure->Fill(2);
  doc.GetPage(doc.AddPage())->AddRegion(figure);
  CZqDocDocument loaded;
  LoadBytes(loaded, SaveBytes(doc));
  auto* f = static_cast<CZqDocRegionFigure*>(loaded.GetPage(0)->GetRegion(0));
  ASSERT_TRUE(f->IsFigure());
  // Thirteen calls above give thirteen operators, numbered from 0 in call order: BezierTo is 3,
  // Arc 4, SetLineType 7, SetLineColor 9 and Fill 12. The lookups by index below depend on that
  // order.
  ASSERT_EQ(f->GetOperatorCount(), 13);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(f->GetOperator(i)->GetOperatorType(), figure->GetOperator(i)->GetOperatorType());
  auto* bezier = static_cast<CZqDocBezierTo*>(f->GetOperator(3));
  ASSERT_EQ(bezier->Points().size(), 4u);  // the fourth point is kept, though not drawn
  EXPECT_EQ(bezier->Points()[3].y, 8);
  auto* arc = static_cast<CZqDocArc*>(f->GetOperator(4));
  EXPECT_EQ(arc->GetRect().right, 300);
  EXPECT_EQ(arc->GetRect().bottom, 400);
  EXPECT_EQ(arc->GetStart(), CPoint(-5, 6));
  EXPECT_EQ(arc->GetEnd(), CPoint(7, -8));
  EXPECT_EQ(static_cast<CZqDocSetLineType*>(f->GetOperator(7))->GetLineType(), CZqDocSetLineType::DashDotDot);
  EXPECT_EQ(static_cast<CZqDocSetLineColor*>(f->GetOperator(9))->GetLineColor(), 0x112233u);
  EXPECT_EQ(static_cast<CZqDocFill*>(f->GetOperator(12))->GetMode(), 2);
}

TEST_F(ZqDocModelFile, FontNamesRoundTripAsStored) {
  InstalledFaces faces{"Century", "ＭＳ 明朝"};
  CZqDocDocument doc;
  auto* font = new CZqDocFont(Sjis("ＭＳ明朝").c_str(), 9.0f, 4.5f, 0x010203, 1, 0, 1, 0, ZqDocFontAlign(3));
  font->SetFontNameE("Century");
  doc.AddFont(font);
  std::string bytes = SaveBytes(doc);
  // This replaces the first catalog with an empty one. If loading looked names up, the Japanese
  // face would become MS UI Gothic and Century would become Arial.
  InstalledFaces none{};  // loading does not ask for installed faces
  CZqDocDocument loaded;
  LoadBytes(loaded, bytes);
  ASSERT_EQ(loaded.GetFontCount(), 1);
  CZqDocFont* f = loaded.GetFont(0);
  EXPECT_EQ(f->Equals(font), 1);
  // Equals leaves the Latin face out, so it needs a check of its own.
  EXPECT_EQ(f->GetFontNameE().str(), "Century");
  EXPECT_EQ(f->GetFontWidth(), 4.5f);
}

TEST_F(ZqDocModelFile, MalformedAndShortFilesKeepWhatWasRead) {
  CZqDocDocument doc;
  doc.AddFont(new CZqDocFont);
  doc.AddFont(new CZqDocFont);
  CZqDocPage* page = doc.GetPage(doc.AddPage());
  auto* text = new CZqDocRegionCharacter;
  text->SetText("abc\ndef", 0);
  page->AddRegion(text);
  page->AddRegion(new CZqDocRegionFigure);
  std::string good = SaveBytes(doc);

  // A face name without its terminator ends reading after the first font.
  std::string unterminated = good;
  // 16 + 96 = 112 is where the second font's 32-byte face name starts. Filling it with letters
  // leaves no room for a zero.
  unterminated.replace(16 + 96, 32, std::string(32, 'A'));
  CZqDocDocument a;
  LoadBytes(a, unterminated);
  // The font whose name failed stays in the list, so the count is 2. Pages come after fonts in the
  // file and are never reached.
  EXPECT_EQ(a.GetFontCount(), 2);
  EXPECT_EQ(a.GetPageCount(), 0);

  // A file cut inside the text region keeps the page and what was read.
  CZqDocDocument b;
  // The cut removes the whole figure record at the end and the tail of the text region before it,
  // so only one region remains.
  LoadBytes(b, good.substr(0, good.size() - 50));
  ASSERT_EQ(b.GetPageCount(), 1);
  ASSERT_EQ(b.GetPage(0)->GetRegionCount(), 1);
  // "abc\ndef" makes two lines; the test sets only that upper limit and does not say how much of
  // them survives.
  EXPECT_LE(static_cast<CZqDocRegionCharacter*>(b.GetPage(0)->GetRegion(0))->GetLineCount(), 2);

  // A character count past the end of the file is refused, not allocated.
  size_t lineAt = 16 + 2 * 96 + 36 + 36 + 16;
  std::string hugeLine = good;
  hugeLine.replace(lineAt + 4, 4, Le32(0x7FFFFFFF));
  CZqDocDocument c;
  LoadBytes(c, hugeLine);
  auto* t = static_cast<CZqDocRegionCharacter*>(c.GetPage(0)->GetRegion(0));
  // The line with the refused count is kept but empty, and the second line is not read.
  ASSERT_EQ(t->GetLineCount(), 1);
  EXPECT_EQ(t->GetLine(0)->GetCharacterCount(), 0);

  // An unknown region type ends reading.
  std::string badType = good;
  // The type is the first field of a region record, here at 16 + 192 + 36 = 244.
  badType.replace(16 + 2 * 96 + 36, 4, Le32(9));
  CZqDocDocument d;
  LoadBytes(d, badType);
  EXPECT_EQ(d.GetPage(0)->GetRegionCount(), 0);
}

TEST_F(ZqDocModelFile, FailedSaveReportsAndLeavesNoFile) {
  CZqDocDocument doc;
  doc.AddPage();
  // Save does not create the folder that is absent.
  EXPECT_FALSE(doc.Save(Path("missing/doc.zqd").c_str()));
  EXPECT_FALSE(doc.Save(nullptr));
  // Writes that fail after the header (a file size limit) leave no file.
  {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // The default action of SIGXFSZ ends the process. While it is ignored, a write past the limit
    // fails with an error that Save can report.
    auto* previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // 100 bytes leave room for the 16-byte header but not for the 148 bytes of the whole document.
    // Only the soft limit is lowered, so the old one can be restored.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    CZqDocDocument big;
    big.AddFont(new CZqDocFont);
    big.AddPage();
    BOOL saved = big.Save(Path("big.zqd").c_str());
    // The limit applies to the whole process, so it is lifted before the checks, whose output may
    // itself go to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(platform::FileExists(Path("big.zqd")));
  }
  // Gaps in the page list are written as default pages.
  CZqDocDocument gaps;
  // Placing a page at index 2 leaves 0 and 1 empty, and the count becomes 3.
  gaps.AddPage(2)->SetPageWidth(77);
  CZqDocDocument loaded;
  LoadBytes(loaded, SaveBytes(gaps));
  ASSERT_EQ(loaded.GetPageCount(), 3);
  EXPECT_EQ(loaded.GetPage(0)->GetXResolution(), 400);
  EXPECT_EQ(loaded.GetPage(2)->GetPageWidth(), 77);
}
