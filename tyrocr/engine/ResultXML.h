// The result files of a page: the recognised text as UTF-16 plain text
// (with byte-order mark), as UTF-8 XML with the position and, in detail
// mode, the attributes and candidates of every character, and as a UTF-16
// XHTML page showing colour, size and style. The recognition passes call
// OpenRegion, Put, PutCR and CloseRegion; every operation does nothing
// while the files are closed.
//
// Files are created only in a private folder of the calling user (owned by
// the user, writable by nobody else), with mode 0600, never through a
// symbolic link; a page whose files cannot all be made writes none.
// A copy shares the open files with its source but never closes them.
#pragma once
#include <cstdio>

#include "platform/export.h"
#include "velko/core/TYRObject.h"

namespace TYR {
class tagITYRCandInf;
class ITYRRect;
}  // namespace TYR

class DLL_EXPORT IResultXML {
 public:
  IResultXML() = default;
  IResultXML(const IResultXML& other);
  IResultXML& operator=(const IResultXML& other);
  virtual ~IResultXML();

  virtual void Enable(bool enabled) { m_bEnabled = enabled; }
  virtual void Close();
  // Opens path, path + ".xml" and path + ".html" (null path: a numbered
  // temporary name "Res%05d", which also becomes the name) and writes their
  // heads. Nothing while disabled.
  virtual void Open(char* path, char* name, int width, int height);
  virtual void Put(TYR::tagITYRCandInf* record);
  // kind 0 "texth", 1 "textv", 2 "image", 3 "table", 4 "vector", else "other".
  virtual void OpenRegion(const TYR::ITYRRect* rect, int kind);
  virtual void CloseRegion();
  virtual void PutCR();
  virtual bool IsReady() { return m_pXml != nullptr; }
  virtual void SetDetail(bool detail) { m_bDetail = detail; }

  // One UTF-16 unit as UTF-8 (1 to 3 bytes, surrogates as they are) into a
  // 4-byte buffer, terminated; returns out.
  static char* Utf16toUtf8(char* out, char16_t code);

 protected:
  void WriteText(const char16_t* units, int n);
  void WriteHtml(const char16_t* text);
  void WriteHtml(const char* ascii);
  void PutHtmlSpan(const TYR::tagITYRCandInf& record);

  bool m_bEnabled = true;
  FILE* m_pText = nullptr;
  FILE* m_pXml = nullptr;
  FILE* m_pHtml = nullptr;
  int m_nLastSize = 0;
  int m_nLastColor = 0;
  int m_nLastAttr = 0;
  bool m_bDetail = false;
  bool m_bOwnFiles = true;
};

class ResultXML : public TYRObject, public IResultXML {
 public:
  ResultXML() = default;
  ~ResultXML() override;

  using TYRObject::operator new;
  using TYRObject::operator delete;
};
