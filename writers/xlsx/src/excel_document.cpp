// The package of one save: its work folder and the writing of every part.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "zqooxml/ooxml_folders.h"
#include "zqooxml/ooxml_package.h"
#include "zqooxml/ooxml_properties.h"
#include "zqooxml/zq_zip.h"
#include "zqooxmlexcel/excel_package.h"

namespace {

// Writes a workbook as a zipped package of XML parts. Save settles the sheets and cells, opens a
// work folder, runs one writer after another and packs the result. A writer fills an XML object
// and stores it through SavePart, and anything but 1 from it ends the save. Parts refer to each
// other by names built from the sheet number and image number, both from 1, so the writers must
// build them alike. CreateStyles fills m_styles, which CreateSharedString searches later.
constexpr const char* kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kCtMain = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
// This bit is joined with the last error, so that the earlier code stays readable under it: 1
// becomes 0x1001.
constexpr uint32_t kFolderError = 0x1000;

std::string RelType(const char* kind) { return std::string(kRelType) + kind; }
std::string ContentType(const char* kind) { return std::string(kCtMain) + kind; }

// Fills in the column and row lengths (EMU) of a sheet from its widths and
// heights, defaults where none is set.
void SheetLengths(CZqOOXMLExcelWorkSheet* sheet, std::vector<long long>* cols, std::vector<long long>* rows) {
  const int C = sheet->GetSpans().spanCol, R = sheet->GetSpans().spanRow;
  // Sized by the sheet's spans, with column 1 at index 0. A negative span gives an empty vector.
  cols->assign(static_cast<size_t>(std::max(C, 0)), 0);
  rows->assign(static_cast<size_t>(std::max(R, 0)), 0);
  bool anyCol = false, anyRow = false;
  for (int i = 0; i < sheet->GetColWidthCount(); ++i) {
    CZqOOXMLExcelSection* s = sheet->GetColWidths(i);
    // A section that reaches past the span is skipped as a whole, which keeps the writes below
    // inside the vector.
    if (s->firstCol == 0 || s->lastCol > C) continue;
    anyCol = true;
    for (int c = s->firstCol; c <= s->lastCol; ++c)
      (*cols)[static_cast<size_t>(c - 1)] = CZqOOXMLExcelCalculation::GetPixelToEMUs(s->widthPx, s->xres);
  }
  for (int i = 0; i < sheet->GetRowHeightCount(); ++i) {
    CZqOOXMLExcelSection* s = sheet->GetRowHeight(i);
    // Table mode asks for row 0 when less than one default row lies above the table. The sheet has
    // no such row, and its index would be -1.
    if (s->row == 0) continue;
    if (s->row > R) {
      // Recorded as an error, but the remaining rows are still filled in.
      ZQOOXML_ERROR(sheet, 2, "");
      continue;
    }
    anyRow = true;
    (*rows)[static_cast<size_t>(s->row - 1)] = CZqOOXMLExcelCalculation::GetPixelToEMUs(s->heightPx, s->yres);
  }
  // Defaults fill the gaps only when at least one width was set; otherwise all entries stay 0. At
  // 12700 EMU to the point, 685800 is 54 points, and the 171450 for rows is 13.5, the default row
  // height of table mode.
  if (anyCol)
    for (long long& v : *cols)
      if (v == 0) v = 685800;
  if (anyRow)
    for (long long& v : *rows)
      if (v == 0) v = 171450;
}

}  // namespace

CZqOOXMLExcelDocument::CZqOOXMLExcelDocument() = default;
CZqOOXMLExcelDocument::~CZqOOXMLExcelDocument() = default;

void CZqOOXMLExcelDocument::SetProperty(const _ZqCNVMNGINFO* info) {
  if (info == nullptr) return;
  // A copy, so later changes to the fields of the caller's record do not reach the document. The
  // folder name is then ended by force, as the caller may have filled the array to its last byte.
  m_info = *info;
  m_info.tempFolder[sizeof m_info.tempFolder - 1] = 0;
}

int CZqOOXMLExcelDocument::SetTempFolder(const char* path) {
  if (path == nullptr || !FolderExists(path)) {
    ZQOOXML_ERROR(this, 2, "");
    return 0;
  }
  std::string p = path;
  // Drops one trailing slash, but leaves the root folder as it is.
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  m_tempFolder = CString(p);
  return 1;
}

CString CZqOOXMLExcelDocument::GetTempFolder() {
  // Chosen at the first call without a folder and kept from then on, so later calls give the same
  // one.
  if (m_tempFolder.IsEmpty()) m_tempFolder = CString(DefaultOOXMLTempFolder("XLSX"));
  return m_tempFolder;
}

std::string CZqOOXMLExcelDocument::Part(const char* relative) {
  // Outside Save there is no package and the path is empty, which MakeFolder treats as a failure.
  return m_package != nullptr ? m_package->Part(relative) : std::string();
}

bool CZqOOXMLExcelDocument::MakeFolder(const char* relative) {
  const std::string path = Part(relative);
  // An existing folder is fine, because several writers ask for the same one. mkdir makes a single
  // level, so callers create xl before xl/media. Mode 0700 leaves the folder to its owner.
  if (path.empty() || (!FolderExists(path.c_str()) && ::mkdir(path.c_str(), 0700) != 0)) {
    ZQOOXML_ERROR(this, kFolderError | GetLastError(), "");
    return false;
  }
  return true;
}

int CZqOOXMLExcelDocument::SavePart(CZqOOXMLObject* object, const char* relative) {
  if (object->Save(Part(relative).c_str()) != 1) {
    ZQOOXML_ERROR(this, kFolderError | GetLastError(), "");
    return 0;
  }
  return 1;
}

int CZqOOXMLExcelDocument::CreateContentTypes() {
  CZqOOXMLContentTypes types;
  bool ok = types.AddOverride("/xl/sharedStrings.xml", ContentType("sharedStrings+xml").c_str()) &&
            types.AddOverride("/xl/workbook.xml", ContentType("sheet.main+xml").c_str()) &&
            types.AddOverride("/xl/styles.xml", ContentType("styles+xml").c_str());
  char name[64];
  for (int k = 1; ok && k <= m_workBook.GetSheetCount(); ++k) {
    CZqOOXMLExcelWorkSheet* sheet = m_workBook.GetSheet(k - 1);
    std::snprintf(name, sizeof name, "/xl/worksheets/sheet%d.xml", k);
    ok = types.AddOverride(name, ContentType("worksheet+xml").c_str());
    // A sheet without pictures has no drawing part, so none is declared. The writers of the sheet
    // relationships, the drawings and the drawing relationships make the same test; all four must
    // agree, or a part would be named that does not exist.
    if (!ok || !sheet->HasPictures()) continue;
    std::snprintf(name, sizeof name, "/xl/drawings/drawing%d.xml", k);
    ok = types.AddOverride(name, "application/vnd.openxmlformats-officedocument.drawing+xml");
    for (int j = 0; ok && j < sheet->GetImageCount(); ++j)
      ok = types.AddImageDefault(sheet->GetImage(j)->GetImageFileExtension().str()) == 1;
  }
  if (!ok) {
    ZQOOXML_ERROR(this, 1, "");
    return 0;
  }
  return SavePart(&types, "[Content_Types].xml");
}

int CZqOOXMLExcelDocument::CreateRels() {
  if (!MakeFolder("_rels")) return 0;
  CZqOOXMLRelationships rels;
  rels.AddRoot();
  rels.AddRelationship(RelType("extended-properties").c_str(), "/docProps/app.xml");
  rels.AddRelationship(kOOXMLRelCoreProperties, "/docProps/core.xml");
  rels.AddRelationship(kOOXMLRelOfficeDocument, "xl/workbook.xml");
  return SavePart(&rels, "_rels/.rels");
}

int CZqOOXMLExcelDocument::MakeAppFile() {
  if (!MakeFolder("docProps")) return 0;
  CZqOOXMLExtendedProperties app;
  // Here 0 means success, the reverse of the 1 that SavePart expects, so the result is turned
  // round for the loop in Save.
  const int r = app.Save(Part("docProps/app.xml").c_str(), &m_info);
  if (r != 0) ZQOOXML_ERROR(this, static_cast<uint32_t>(r), "");
  return r == 0;
}

int CZqOOXMLExcelDocument::MakeCoreFile() {
  if (!MakeFolder("docProps")) return 0;
  CZqOOXMLCoreProperties core;
  const int r = core.Save(Part("docProps/core.xml").c_str(), &m_info);
  if (r != 0) ZQOOXML_ERROR(this, static_cast<uint32_t>(r), "");
  return r == 0;
}

int CZqOOXMLExcelDocument::CreateWorkBookRels() {
  if (!MakeFolder("xl") || !MakeFolder("xl/_rels")) return 0;
  CZqOOXMLRelationships rels;
  rels.AddRoot();
  // Shared strings first, then the sheets in order, then the styles: with two sheets, the second
  // is the third of four relationships. The workbook part refers to its sheets by relationship id,
  // so this order must stay in step with the ids written there.
  rels.AddRelationship(RelType("sharedStrings").c_str(), "sharedStrings.xml");
  for (int k = 1; k <= m_workBook.GetSheetCount(); ++k)
    rels.AddRelationship(RelType("worksheet").c_str(), ("worksheets/sheet" + std::to_string(k) + ".xml").c_str());
  rels.AddRelationship(RelType("styles").c_str(), "styles.xml");
  return SavePart(&rels, "xl/_rels/workbook.xml.rels");
}

int CZqOOXMLExcelDocument::CreateWorkBook() {
  if (!MakeFolder("xl")) return 0;
  // The tree must be built before SavePart stores the object.
  if (!m_workBook.CreateXmlDataWorkBook()) {
    ZQOOXML_ERROR(this, 1, "");
    return 0;
  }
  return SavePart(&m_workBook, "xl/workbook.xml");
}

int CZqOOXMLExcelDocument::CreateSheetRels() {
  for (int k = 1; k <= m_workBook.GetSheetCount(); ++k) {
    if (!m_workBook.GetSheet(k - 1)->HasPictures()) continue;
    if (!MakeFolder("xl/worksheets") || !MakeFolder("xl/worksheets/_rels")) return 0;
    CZqOOXMLRelationships rels;
    rels.AddRoot();
    // The target is relative to xl/worksheets, where the sheet lies, hence the step up.
    rels.AddRelationship(RelType("drawing").c_str(), ("../drawings/drawing" + std::to_string(k) + ".xml").c_str());
    if (!SavePart(&rels, ("xl/worksheets/_rels/sheet" + std::to_string(k) + ".xml.rels").c_str())) return 0;
  }
  return 1;
}

int CZqOOXMLExcelDocument::CreateDrawing() {
  for (int k = 1; k <= m_workBook.GetSheetCount(); ++k) {
    CZqOOXMLExcelWorkSheet* sheet = m_workBook.GetSheet(k - 1);
    if (!sheet->HasPictures()) continue;
    std::vector<long long> cols, rows;
    // The drawing is given the length of each column and row in EMU, measured afresh for each
    // sheet from the widths and heights set on it.
    SheetLengths(sheet, &cols, &rows);
    CZqOOXMLExcelDrawing drawing;
    if (!MakeFolder("xl/drawings")) return 0;
    if (!drawing.CreateXmlDataDrawing(sheet, &cols, &rows)) {
      ZQOOXML_ERROR(this, 1, "");
      return 0;
    }
    if (!SavePart(&drawing, ("xl/drawings/drawing" + std::to_string(k) + ".xml").c_str())) return 0;
  }
  return 1;
}

int CZqOOXMLExcelDocument::CreateDrawingRels() {
  for (int k = 1; k <= m_workBook.GetSheetCount(); ++k) {
    CZqOOXMLExcelWorkSheet* sheet = m_workBook.GetSheet(k - 1);
    if (!sheet->HasPictures()) continue;
    if (!MakeFolder("xl/drawings") || !MakeFolder("xl/drawings/_rels")) return 0;
    CZqOOXMLRelationships rels;
    rels.AddRoot();
    for (int j = 1; j <= sheet->GetImageCount(); ++j) {
      // Must match the name under which CreateImage stores the copy: the first image of sheet 2
      // with extension png is image2-1.png in both.
      const std::string target = "../media/image" + std::to_string(k) + "-" + std::to_string(j) + "." +
                                 sheet->GetImage(j - 1)->GetImageFileExtension().str();
      rels.AddRelationship(RelType("image").c_str(), target.c_str());
    }
    if (!SavePart(&rels, ("xl/drawings/_rels/drawing" + std::to_string(k) + ".xml.rels").c_str())) return 0;
  }
  return 1;
}

int CZqOOXMLExcelDocument::CreateImage() {
  if (!MakeFolder("xl") || !MakeFolder("xl/media")) return 0;
  for (int k = 1; k <= m_workBook.GetSheetCount(); ++k) {
    CZqOOXMLExcelWorkSheet* sheet = m_workBook.GetSheet(k - 1);
    for (int j = 1; j <= sheet->GetImageCount(); ++j) {
      CZqOOXMLExcelImage* image = sheet->GetImage(j - 1);
      const std::string target = Part(("xl/media/image" + std::to_string(k) + "-" + std::to_string(j) + "." +
                                       image->GetImageFileExtension().str()).c_str());
      std::error_code ec;
      // The picture is copied from its path here, so the file must still exist when Save runs.
      // With the error code argument a failed copy is reported through ec and not by an exception.
      std::filesystem::copy_file(image->GetImagePath().str(), target,
                                 std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) {
        ZQOOXML_ERROR(this, kFolderError | GetLastError(), "");
        return 0;
      }
    }
  }
  return 1;
}

int CZqOOXMLExcelDocument::CreateStyles() {
  // Without this a second Save would add to the table left by the first.
  m_styles.Clear();
  const int sheets = m_workBook.GetSheetCount();
  for (int k = 0; k < sheets; ++k) {
    CZqOOXMLExcelWorkSheet* sheet = m_workBook.GetSheet(k);
    for (int i = 0; i < sheet->GetCellCount(); ++i)
      if (!m_styles.AddStyle(sheet->GetCell(i))) {
        ZQOOXML_ERROR(this, 1, "");
        return 0;
      }
  }
  for (int k = 0; k < sheets; ++k) {
    CZqOOXMLExcelWorkSheet* sheet = m_workBook.GetSheet(k);
    for (int i = 0; i < sheet->GetCellCount(); ++i) {
      CZqOOXMLExcelCell* cell = sheet->GetCell(i);
      // This second pass gives a font id to text cells of exactly one run. Cells with more runs
      // have their formatting written with the strings instead, and number cells keep the style
      // from the first pass.
      if (cell->IsNumFmtFlag() || cell->GetSharedStringCount() != 1) continue;
      // The font id belongs to the cell style, so it is set before the style enters the table.
      cell->GetCellStyle()->SetFontID(m_styles.AddFont(cell->GetSharedString(0)));
      m_styles.AddCellStyle(cell->GetCellStyle());
    }
  }
  if (!m_styles.CreateXmlDataStyles()) {
    ZQOOXML_ERROR(this, 1, "");
    return 0;
  }
  if (!MakeFolder("xl")) return 0;
  return SavePart(&m_styles, "xl/styles.xml");
}

int CZqOOXMLExcelDocument::CreateWorkSheet() {
  if (!MakeFolder("xl") || !MakeFolder("xl/worksheets")) return 0;
  int next = 0;
  for (int k = 1; k <= m_workBook.GetSheetCount(); ++k) {
    // Each sheet starts from the number the one before returned, so the sheets must be built in
    // order. A negative number means failure.
    next = m_workBook.GetSheet(k - 1)->CreateXmlDataSheet(next);
    if (next < 0) {
      ZQOOXML_ERROR(this, 1, "");
      return 0;
    }
    if (!SavePart(m_workBook.GetSheet(k - 1), ("xl/worksheets/sheet" + std::to_string(k) + ".xml").c_str()))
      return 0;
  }
  return 1;
}

int CZqOOXMLExcelDocument::CreateSharedString() {
  CZqOOXMLExcelSharedStrings strings;
  for (int k = 0; k < m_workBook.GetSheetCount(); ++k) {
    CZqOOXMLExcelWorkSheet* sheet = m_workBook.GetSheet(k);
    for (int i = 0; i < sheet->GetCellCount(); ++i) {
      CZqOOXMLExcelCell* cell = sheet->GetCell(i);
      const int runs = cell->GetSharedStringCount();
      // Cells refer to a shared string by its position in the table. Items are added in sheet and
      // cell order, and number cells and cells without runs get none; the numbering in the sheets
      // has to follow the same rule, or later cells would show the wrong text.
      if (cell->IsNumFmtFlag() || runs == 0) continue;
      CZqOOXMLElement* si = strings.AddStringItem();
      if (si == nullptr) {
        ZQOOXML_ERROR(this, 1, "");
        return 0;
      }
      if (runs == 1) {
        CZqOOXMLExcelSharedString* run = cell->GetSharedString(0);
        // The font was added by CreateStyles for the same kind of cell, one run and no number, so
        // -1 here means that the two no longer agree.
        const int font = m_styles.FindFont(run);
        if (font == -1 || !run->CreateXmlDataSharedStringWithFontID(si, font)) {
          ZQOOXML_ERROR(this, 1, "");
          return 0;
        }
        continue;
      }
      // All runs of the cell go into one item, each with its own index, so the cell still counts
      // as one string.
      for (int r = 0; r < runs; ++r)
        if (!cell->GetSharedString(r)->CreateXmlDataSharedString(si, r)) {
          ZQOOXML_ERROR(this, 1, "");
          return 0;
        }
    }
  }
  if (!MakeFolder("xl")) return 0;
  return SavePart(&strings, "xl/sharedStrings.xml");
}

int CZqOOXMLExcelDocument::Save(const char* path) {
  if (path == nullptr || *path == 0) {
    ZQOOXML_ERROR(this, 2, "");
    return 0;
  }
  // A workbook holds at least one sheet: spreadsheet programs refuse one
  // without.
  if (m_workBook.GetSheetCount() == 0 && m_workBook.AddSheet(nullptr) == nullptr) {
    ZQOOXML_ERROR(this, 1, "");
    return 0;
  }
  // Every cell is in its final place and no two share one before the
  // styles table points at them.
  for (int k = 0; k < m_workBook.GetSheetCount(); ++k) m_workBook.GetSheet(k)->PrepareCells();
  // Lives until Save returns; the parts are written into this folder and packed from it.
  const CZqOOXMLPackageFolder package(GetTempFolder().str(), "xlsx");
  if (!package.Ready()) {
    ZQOOXML_ERROR(this, kFolderError | 3, "");
    return 0;
  }
  m_package = &package;
  // Clears the pointer on every way out, early returns included. Being declared after the package,
  // it is destroyed first, so m_package never points at a folder object that is gone.
  struct Release {
    CZqOOXMLExcelDocument* self;
    ~Release() { self->m_package = nullptr; }
  } release{this};
  // The order matters near the end: CreateStyles sets the font ids of the cells and fills the font
  // table, so it has to run before CreateSharedString looks fonts up in it.
  int (CZqOOXMLExcelDocument::*const writers[])() = {
      &CZqOOXMLExcelDocument::CreateContentTypes, &CZqOOXMLExcelDocument::CreateRels,
      &CZqOOXMLExcelDocument::MakeAppFile,        &CZqOOXMLExcelDocument::MakeCoreFile,
      &CZqOOXMLExcelDocument::CreateWorkBookRels, &CZqOOXMLExcelDocument::CreateWorkBook,
      &CZqOOXMLExcelDocument::CreateSheetRels,    &CZqOOXMLExcelDocument::CreateDrawing,
      &CZqOOXMLExcelDocument::CreateDrawingRels,  &CZqOOXMLExcelDocument::CreateImage,
      &CZqOOXMLExcelDocument::CreateStyles,       &CZqOOXMLExcelDocument::CreateWorkSheet,
      &CZqOOXMLExcelDocument::CreateSharedString};
  for (auto writer : writers)
    if ((this->*writer)() != 1) return 0;
  // The packager writes beside the output and replaces it only when whole,
  // so a failed zip keeps what was there.
  if (package.Pack(path, "xl/workbook.xml") != ZQZIP_OK) {
    // Reached with all parts written, so code 4 tells a failed packing from a part that could not
    // be made.
    ZQOOXML_ERROR(this, 4, "");
    return 0;
  }
  return 1;
}
