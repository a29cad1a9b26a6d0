// The document's pages and styles, its save and the package's small parts:
// relationships, properties, content types and pictures.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "word_error.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "zqooxml/ooxml_folders.h"
#include "zqooxml/ooxml_object.h"
#include "zqooxml/ooxml_package.h"
#include "zqooxml/ooxml_properties.h"
#include "zqooxml/zq_zip.h"
#include "zqooxmlword/word_document.h"

// Holds a document's pages and character styles and writes them out as a zipped Open XML package.
// Save drives the work: it resets the progress, abort and callback state, then runs the Make
// methods, which build their files below m_packageFolder, and packs the folder last. The content
// types, relationships and copied pictures come from separate walks over the same pages, so their
// numbering and file names have to agree. Failures are recorded through ZQWORD_ERROR and come back
// as 0, -1 or null.
CZqOOXMLWordDocument::CZqOOXMLWordDocument() : m_tempFolder(DefaultOOXMLTempFolder("DOCX")) {}

CZqOOXMLWordDocument::~CZqOOXMLWordDocument() = default;

int CZqOOXMLWordDocument::SetTempFolder(const char* path) {
  if (path == nullptr || !FolderExists(path)) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return 0;
  }
  m_tempFolder = path;
  // One trailing slash is dropped because subfolder names are appended with their own: "/tmp/"
  // becomes "/tmp", while the root "/" stays as it is.
  if (GetLastChar(path) == "/" && m_tempFolder.size() > 1) m_tempFolder.pop_back();
  return 1;
}

// The page gets its size and margins from m_defaults as they stand at this call. The document owns
// it, and the result is its index, or -1 when memory runs out.
int CZqOOXMLWordDocument::AddPage() {
  const ZqWordPageSize& d = m_defaults;
  auto* page = new (std::nothrow)
      CZqOOXMLWordPage(d.width, d.height, d.left, d.top, d.right, d.bottom, d.header, d.footer, d.gutter);
  if (page == nullptr) {
    ZQWORD_ERROR(this, ZQWORD_ERR_MEMORY, "");
    return -1;
  }
  m_pages.emplace_back(page);
  return GetPageCount() - 1;
}

CZqOOXMLWordPage* CZqOOXMLWordDocument::GetPage(int index) {
  if (index < 0 || index >= GetPageCount()) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return nullptr;
  }
  return m_pages[static_cast<size_t>(index)].get();
}

// Stores a copy, so the caller's object can be a local one. Equal styles are not merged here; a
// caller that wants to share them asks FindStyle first, as FlowStyle does.
int CZqOOXMLWordDocument::AddStyle(CZqOOXMLWordCharStyle* style) {
  if (style == nullptr) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return -1;
  }
  const int index = AddStyle();
  if (index >= 0) *m_styles.back() = *style;
  return index;
}

int CZqOOXMLWordDocument::AddStyle() {
  auto* style = new (std::nothrow) CZqOOXMLWordCharStyle;
  if (style == nullptr) {
    ZQWORD_ERROR(this, ZQWORD_ERR_MEMORY, "");
    return -1;
  }
  m_styles.emplace_back(style);
  return GetStyleCount() - 1;
}

CZqOOXMLWordCharStyle* CZqOOXMLWordDocument::GetStyle(int index) {
  if (index < 0 || index >= GetStyleCount()) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return nullptr;
  }
  return m_styles[static_cast<size_t>(index)].get();
}

// Returns the lowest index of an equal style. Finding none is a normal answer, so -1 comes back
// without an error being recorded. The search is linear over the styles.
int CZqOOXMLWordDocument::FindStyle(CZqOOXMLWordCharStyle* style) {
  for (size_t i = 0; i < m_styles.size(); ++i)
    if (m_styles[i]->Equals(style)) return static_cast<int>(i);
  return -1;
}

void CZqOOXMLWordDocument::SetProperty(_ZqCNVMNGINFO* info) {
  if (info == nullptr) return;
  m_info = *info;
  // The caller may have filled the whole array without a terminator, so the copy is closed here
  // before anything reads it as a string.
  m_info.tempFolder[sizeof m_info.tempFolder - 1] = 0;
}

// Reports the progress rounded to a whole number, 66.67 as 67. Without a callback the answer is 1,
// so the && chains of the save carry on; an answer of 0 stops them and sets m_abort. No error is
// recorded for it.
int CZqOOXMLWordDocument::CallBack() {
  if (m_callback == nullptr) return 1;
  const int answer = m_callback(static_cast<int>(m_progress + 0.5), m_user);
  if (answer == 0) m_abort = 1;
  return answer;
}

// A path that already exists counts as success, which MakeCoreFile relies on: MakeAppFile has made
// docProps before it.
bool CZqOOXMLWordDocument::MakeFolder(const std::string& folder) {
  if (::access(folder.c_str(), F_OK) == 0 || platform::MakePrivateFolder(folder)) return true;
  ZQWORD_ERROR(this, ZQWORD_ERR_FOLDER, "");
  return false;
}

// The package goes through a private folder of its own below the
// temporary folder, so that two saves never share their files, and the
// archive replaces the output file only once it is complete: a failed or
// cancelled save leaves what was at the path before.
int CZqOOXMLWordDocument::Save(const char* path, ZqCNVMNGProgress callback, long user) {
  if (path == nullptr || *path == 0) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return 0;
  }
  m_callback = callback;
  if (callback != nullptr) m_user = user;
  // Progress and abort state left by an earlier save must not leak into this one.
  m_progress = 0;
  m_abort = 0;

  const CZqOOXMLPackageFolder package(m_tempFolder, "docx");
  if (!package.Ready()) {
    ZQWORD_ERROR(this, ZQWORD_ERR_FOLDER, "");
    return 0;
  }
  m_packageFolder = package.Path();
  // The chain stops at the first step that fails or the first callback that answers 0, so packing
  // is reached only with every part written.
  int result = MakePackageRelationshipsFile() && CallBack() && MakeAppFile() && CallBack() && MakeCoreFile() &&
               CallBack() && MakeContentTypesFile() && CallBack() && MakeParts() && CallBack();
  if (result) {
    if (package.Pack(path, "word/document.xml") != ZQZIP_OK) {
      ZQWORD_ERROR(this, ZQWORD_ERR_OUTPUT, "");
      result = 0;
    } else {
      m_progress = 100;
      result = CallBack() != 0 ? 1 : 0;
    }
  }
  // The path belongs to this save alone and is cleared after success and failure alike.
  m_packageFolder.clear();
  return result;
}

int CZqOOXMLWordDocument::MakePackageRelationshipsFile() {
  const std::string folder = m_packageFolder + "/_rels";
  if (!MakeFolder(folder)) return 0;
  CZqOOXMLRelationships rels;
  if (rels.AddRoot() == nullptr || rels.AddRelationship(kOOXMLRelExtendedProperties, "/docProps/app.xml") < 0 ||
      rels.AddRelationship(kOOXMLRelCoreProperties, "/docProps/core.xml") < 0 ||
      rels.AddRelationship(kOOXMLRelOfficeDocument, "/word/document.xml") < 0) {
    ZQWORD_ERROR(this, ZQWORD_ERR_MEMORY, "");
    return 0;
  }
  // The comma expression records the error first and then yields 0 as the return value.
  if (!rels.Save((folder + "/.rels").c_str())) return ZQWORD_ERROR(this, ZQWORD_ERR_OUTPUT, ""), 0;
  return 1;
}

int CZqOOXMLWordDocument::MakeAppFile() {
  const std::string folder = m_packageFolder + "/docProps";
  if (!MakeFolder(folder)) return 0;
  CZqOOXMLExtendedProperties app;
  // Here 0 means success; any other value is itself the error code and is passed on unchanged.
  const int code = app.Save((folder + "/app.xml").c_str(), &m_info);
  if (code != 0) {
    ZQWORD_ERROR(this, static_cast<uint32_t>(code), "");
    return 0;
  }
  return 1;
}

int CZqOOXMLWordDocument::MakeCoreFile() {
  const std::string folder = m_packageFolder + "/docProps";
  if (!MakeFolder(folder)) return 0;
  CZqOOXMLCoreProperties core;
  const int code = core.Save((folder + "/core.xml").c_str(), &m_info);
  if (code != 0) {
    ZQWORD_ERROR(this, static_cast<uint32_t>(code), "");
    return 0;
  }
  return 1;
}

// The text after the last dot of the file name, in its original case: "/x/pic.tar.png" gives
// "png". A dot before the last slash belongs to a folder, so "/a.b/pic" gives an empty string.
std::string CZqOOXMLWordDocument::Extension(const CString& path) {
  const std::string text = path.str();
  const size_t dot = text.find_last_of('.');
  const size_t slash = text.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return text.substr(dot + 1);
}

int CZqOOXMLWordDocument::MakeContentTypesFile() {
  CZqOOXMLContentTypes types;
  bool ok = types.GetElementCount() == 1;
  for (auto& page : m_pages)
    for (int i = 0; ok && i < page->GetImageCount(); ++i)
      ok = types.AddImageDefault(Extension(page->GetImage(i)->GetFilePath())) == 1;
  ok = ok && types.AddOverride("/word/document.xml",
                               "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
  // Headers are numbered without gaps, not by page: if only pages 1 and 3 have shapes in the
  // header, the files are header1.xml and header2.xml.
  for (int k = 1; ok && k <= HeaderCount(); ++k)
    ok = types.AddOverride(("/word/header" + std::to_string(k) + ".xml").c_str(),
                           "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml") == 1;
  if (!ok) {
    ZQWORD_ERROR(this, ZQWORD_ERR_MEMORY, "");
    return 0;
  }
  if (!types.Save((m_packageFolder + "/[Content_Types].xml").c_str()))
    return ZQWORD_ERROR(this, ZQWORD_ERR_OUTPUT, ""), 0;
  return 1;
}

int CZqOOXMLWordDocument::HeaderCount() {
  int count = 0;
  for (auto& page : m_pages) count += page->ShapesInHeader() ? 1 : 0;
  return count;
}

int CZqOOXMLWordDocument::MakePartsRelationshipsFile(const std::string& wordFolder) {
  const std::string folder = wordFolder + "/_rels";
  if (!MakeFolder(folder)) return 0;
  // The n-th picture of the document is "rId" n, as the body and the
  // headers refer to it; the headers' own numbers follow the pictures'.
  auto pictures = [this](CZqOOXMLRelationships* rels) {
    if (rels->AddRoot() == nullptr) return false;
    for (int p = 0; p < GetPageCount(); ++p) {
      CZqOOXMLWordPage* page = m_pages[static_cast<size_t>(p)].get();
      for (int i = 0; i < page->GetImageCount(); ++i) {
        // The target is relative to the word folder and must match the name MakeMedia gives the
        // copy. The first picture of page 2, a png, is media/page2_1.png.
        const std::string target = "media/page" + std::to_string(p + 1) + "_" + std::to_string(i + 1) + "." +
                                   Extension(page->GetImage(i)->GetFilePath());
        if (rels->AddRelationship(kOOXMLRelImage, target.c_str()) < 0) return false;
      }
    }
    return true;
  };
  const int headers = HeaderCount();
  CZqOOXMLRelationships rels;
  bool ok = pictures(&rels);
  for (int k = 1; ok && k <= headers; ++k)
    ok = rels.AddRelationship(kOOXMLRelHeader, ("header" + std::to_string(k) + ".xml").c_str()) >= 0;
  if (!ok) return ZQWORD_ERROR(this, ZQWORD_ERR_MEMORY, ""), 0;
  if (!rels.Save((folder + "/document.xml.rels").c_str())) return ZQWORD_ERROR(this, ZQWORD_ERR_OUTPUT, ""), 0;
  // Relationship ids are looked up per part, so each header needs a file of its own. Repeating the
  // full picture list keeps every picture's id the same there as in the body.
  for (int k = 1; k <= headers; ++k) {
    CZqOOXMLRelationships own;
    if (!pictures(&own)) return ZQWORD_ERROR(this, ZQWORD_ERR_MEMORY, ""), 0;
    if (!own.Save((folder + "/header" + std::to_string(k) + ".xml.rels").c_str()))
      return ZQWORD_ERROR(this, ZQWORD_ERR_OUTPUT, ""), 0;
  }
  return 1;
}

int CZqOOXMLWordDocument::MakeMedia(const std::string& wordFolder) {
  const std::string folder = wordFolder + "/media";
  bool made = false;
  // Pictures account for 50 points of the progress, split evenly by page; a document without pages
  // must not divide by zero.
  const double perPage = GetPageCount() > 0 ? 50.0 / GetPageCount() : 0;
  for (int p = 0; p < GetPageCount(); ++p) {
    CZqOOXMLWordPage* page = m_pages[static_cast<size_t>(p)].get();
    for (int i = 0; i < page->GetImageCount(); ++i) {
      // The folder is made at the first picture, so a document without pictures gets no media
      // folder.
      if (!made && !MakeFolder(folder)) return 0;
      made = true;
      const std::string source = page->GetImage(i)->GetFilePath().str();
      const std::string target = folder + "/page" + std::to_string(p + 1) + "_" + std::to_string(i + 1) + "." +
                                 Extension(page->GetImage(i)->GetFilePath());
      std::error_code ec;
      // With an error code passed in, a failed copy is returned rather than thrown. An existing
      // target also counts as a failure, since nothing is overwritten.
      if (!std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, ec)) {
        char comment[2200];
        std::snprintf(comment, sizeof comment, "nPage = %d\nSrc = %s\nDst = %s", p + 1, source.c_str(),
                      target.c_str());
        ZQWORD_ERROR(this, ZQWORD_ERR_PICTURE, comment);
        return 0;
      }
      // With 2 pages each has 25 points, so on a page of 5 pictures each copy adds 5.
      m_progress += perPage / page->GetImageCount();
      if (!CallBack()) return 0;
    }
    // Setting the exact value removes accumulated rounding and also advances past pages that have
    // no pictures.
    m_progress = (p + 1) * perPage;
  }
  return 1;
}

// The word folder has to exist first, because the steps after it write inside it.
int CZqOOXMLWordDocument::MakeParts() {
  const std::string word = m_packageFolder + "/word";
  if (!MakeFolder(word)) return 0;
  return MakePartsRelationshipsFile(word) && CallBack() && MakeMedia(word) && MakeDocumentFile(word);
}
