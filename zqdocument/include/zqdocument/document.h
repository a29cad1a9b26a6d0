// CZqDocDocument: one recognised document in memory, its font list, its
// page list and its property strings. The document owns its pages and
// fonts; the caller that constructs it deletes it. Font-list, page-list and
// property operations of every document of the process serialise on m_cs.
#pragma once
#include <cstdio>
#include "zqdocument/afx.h"
#include "zqdocument/ob_array.h"

class CZqDocFont;
class CZqDocPage;

class ZQDOC_API CZqDocDocument : public CObject {
  DECLARE_DYNAMIC(CZqDocDocument)

 public:
  CZqDocDocument();
  ~CZqDocDocument() override;
  CZqDocDocument(const CZqDocDocument&) = delete;
  CZqDocDocument& operator=(const CZqDocDocument&) = delete;

  // Reads a model file into the document (appending fonts and pages).
  virtual void Load(const char* path);
  // Writes the model file; TRUE on success. A file that could not be
  // written completely is removed.
  virtual BOOL Save(const char* path);
  virtual int FindFont(CZqDocFont* font);
  virtual int GetFontCount();
  virtual CZqDocFont* GetFont(int index);
  virtual int AddFont(CZqDocFont* font);
  virtual int GetPageCount();
  virtual CZqDocPage* GetPage(int index);
  // Stores a new page at the index, growing the list with empty positions;
  // a page already there (made again after a failure) is deleted.
  virtual CZqDocPage* AddPage(int index);
  virtual int AddPage();
  virtual void SetCreatorName(const char* name);
  virtual CString GetCreatorName();
  virtual void SetLastModifiedBy(const char* name);
  virtual CString GetLastModifiedBy();
  virtual void SetAppName(const char* name);
  virtual CString GetAppName();
  virtual void SetAppVersion(const char* version);
  virtual CString GetAppVersion();
  virtual void SetCompanyName(const char* name);
  virtual CString GetCompanyName();

  // The one lock of all documents of the process.
  static CCriticalSection m_cs;

 private:
  void SetProperty(CString& field, const char* value);
  CString GetProperty(const CString& field);

  CZqDocObArray<CZqDocFont> m_fonts;
  CZqDocObArray<CZqDocPage> m_pages;  // a position may hold no page
  CString m_creatorName;
  CString m_lastModifiedBy;
  platform::SYSTEMTIME m_creationTime{};
  platform::SYSTEMTIME m_modificationTime{};
  CString m_appName;
  CString m_appVersion;
  CString m_companyName;
};
