// The xlsx package of one save: the workbook with its sheets, the drawings
// of the sheets' pictures, the styles table, and the writing of every part
// into a work folder that is then zipped into the output file.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "zq/zqcnvmng.h"
#include "zqooxmlexcel/excel_sheet.h"
#include "zqooxmlexcel/excel_styles.h"

class CZqOOXMLExcelWorkBook : public CZqOOXMLObject, public CZqOOXMLExcelError {
 public:
  CZqOOXMLExcelWorkBook();
  ~CZqOOXMLExcelWorkBook() override;
  virtual int CreateXmlDataWorkBook();
  // A bad, too long or taken name becomes "Sheet<n>"; null when the sheet
  // cannot be made.
  virtual CZqOOXMLExcelWorkSheet* AddSheet(const char* name);
  virtual int GetSheetCount() { return static_cast<int>(m_sheets.size()); }
  virtual CZqOOXMLExcelWorkSheet* GetSheet(int index);

 private:
  CZqOOXMLElement* m_root = nullptr;
  std::vector<std::unique_ptr<CZqOOXMLExcelWorkSheet>> m_sheets;
};

// The pictures of one sheet as two-cell anchors.
class CZqOOXMLExcelDrawing : public CZqOOXMLObject, public CZqOOXMLExcelError {
 public:
  CZqOOXMLExcelDrawing();
  // Column and row lengths in EMU, from column and row 1.
  virtual int CreateXmlDataDrawing(CZqOOXMLExcelWorkSheet* sheet, const std::vector<long long>* cols,
                                   const std::vector<long long>* rows);

 private:
  CZqOOXMLElement* m_root = nullptr;
};

class CZqOOXMLExcelDocument : public CZqOOXMLExcelError {
 public:
  CZqOOXMLExcelDocument();
  ~CZqOOXMLExcelDocument() override;

  // The folder below which each save makes its own private work folder
  // (the default one until SetTempFolder names another).
  virtual CString GetTempFolder();
  virtual int SetTempFolder(const char* path);
  // Writes every part into a private work folder, then replaces the output
  // with the zipped package; the work folder is removed either way. A
  // workbook without sheets gets one empty sheet.
  virtual int Save(const char* path);
  virtual CZqOOXMLExcelWorkBook* GetWorkBook() { return &m_workBook; }
  virtual void SetProperty(const _ZqCNVMNGINFO* info);
  CZqOOXMLExcelStyles* GetStyles() { return &m_styles; }
  const _ZqCNVMNGINFO& GetInfo() const { return m_info; }

 protected:
  virtual int CreateContentTypes();
  virtual int CreateRels();
  virtual int MakeAppFile();
  virtual int MakeCoreFile();
  virtual int CreateWorkBookRels();
  virtual int CreateWorkBook();
  virtual int CreateSheetRels();
  virtual int CreateDrawing();
  virtual int CreateDrawingRels();
  virtual int CreateImage();
  virtual int CreateStyles();
  virtual int CreateWorkSheet();
  virtual int CreateSharedString();

 private:
  // The path of a part in the work folder of the save running now.
  std::string Part(const char* relative);
  bool MakeFolder(const char* relative);
  int SavePart(CZqOOXMLObject* object, const char* relative);
  CZqOOXMLExcelWorkBook m_workBook;
  CString m_tempFolder;
  const class CZqOOXMLPackageFolder* m_package = nullptr;
  _ZqCNVMNGINFO m_info{};
  CZqOOXMLExcelStyles m_styles;
};
