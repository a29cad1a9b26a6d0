// CZqOOXMLWordDocument: the pages and character styles of one
// word-processing package and its saving. The parts are laid out as files
// in a private work folder below the temporary folder, packed into the
// output file (written beside it and renamed over it when complete), and
// the work folder is removed whatever the outcome. The document lives for
// one save; it owns its pages and styles.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "zq/zqcnvmng.h"
#include "zqooxmlword/word_model.h"

// Codes of the document besides those of the model.
inline constexpr uint32_t ZQWORD_ERR_FOLDER = 3;   // a folder of the package cannot be made
inline constexpr uint32_t ZQWORD_ERR_PICTURE = 4;  // a picture cannot be copied into the package
inline constexpr uint32_t ZQWORD_ERR_OUTPUT = 5;   // the output file cannot be written

class CZqOOXMLElement;
class CZqOOXMLFile;

class CZqOOXMLWordDocument : public CZqOOXMLWordError {
 public:
  CZqOOXMLWordDocument();
  ~CZqOOXMLWordDocument() override;
  CZqOOXMLWordDocument(const CZqOOXMLWordDocument&) = delete;
  CZqOOXMLWordDocument& operator=(const CZqOOXMLWordDocument&) = delete;

  // An existing folder (a trailing "/" is dropped); error 2 and 0 else.
  virtual int SetTempFolder(const char* path);
  // A page with the A4 defaults; its index or -1.
  virtual int AddPage();
  virtual CZqOOXMLWordPage* GetPage(int index);  // null (error 2) outside the list
  virtual int GetPageCount() { return static_cast<int>(m_pages.size()); }
  // A copy of the style (error 2 for null); its index or -1.
  virtual int AddStyle(CZqOOXMLWordCharStyle* style);
  virtual int AddStyle();
  virtual CZqOOXMLWordCharStyle* GetStyle(int index);  // null (error 2) outside the list
  virtual int GetStyleCount() { return static_cast<int>(m_styles.size()); }
  // 1 when the package was written to the path, else 0 (last error set,
  // or the abort flag when the callback answered 0).
  virtual int Save(const char* path, ZqCNVMNGProgress callback, long user);
  virtual int IsAbort() { return m_abort; }
  // Reports the progress; 1 without a callback, else its answer (0 sets
  // the abort flag).
  virtual int CallBack();
  virtual void SetProperty(_ZqCNVMNGINFO* info);

  // The lowest index of an equal style, or -1.
  int FindStyle(CZqOOXMLWordCharStyle* style);
  const std::string& GetTempFolder() const { return m_tempFolder; }

 protected:
  virtual int MakePackageRelationshipsFile();
  virtual int MakeAppFile();
  virtual int MakeCoreFile();
  virtual int MakeContentTypesFile();
  virtual int MakePartsRelationshipsFile(const std::string& wordFolder);
  // The pages whose shapes stand in a header part of their own.
  int HeaderCount();
  virtual int MakeMedia(const std::string& wordFolder);
  virtual int MakeDocumentFile(const std::string& wordFolder);
  virtual int MakeParts();

 private:
  friend class CZqOOXMLWordBodyWriter;
  // A folder below the package folder; error 3 and false when it cannot be made.
  bool MakeFolder(const std::string& folder);
  // The extension of a picture's path, as written; empty when it has none.
  static std::string Extension(const CString& path);

  _ZqCNVMNGINFO m_info{};
  std::string m_tempFolder;
  std::string m_packageFolder;  // the private folder of the save running now
  ZqWordPageSize m_defaults{11906, 16838, 1701, 1985, 1701, 1701, 851, 992, 0};
  std::vector<std::unique_ptr<CZqOOXMLWordPage>> m_pages;
  std::vector<std::unique_ptr<CZqOOXMLWordCharStyle>> m_styles;
  ZqCNVMNGProgress m_callback = nullptr;
  long m_user = 0;
  int m_abort = 0;
  double m_progress = 0;
};
