// The document: font and page lists and properties under the process-wide
// lock. The model file procedures are in model_file.cpp.
#include "zqdocument/document.h"

#include <ctime>

#include "zqdocument/font.h"
#include "zqdocument/page.h"

// Keeps a document's fonts, pages and text properties; the methods that reach them take one lock
// shared by all documents of the process. Some of them call others while holding it, as FindFont
// does with GetFontCount and GetFont, so the lock must let its own thread enter again. It covers
// the call only: a page or font pointer is used after the lock is released.
IMPLEMENT_DYNAMIC(CZqDocDocument, CObject)

CCriticalSection CZqDocDocument::m_cs;

namespace {
// The current UTC time as the record Windows' GetSystemTime fills.
platform::SYSTEMTIME CurrentSystemTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  gmtime_r(&ts.tv_sec, &tm);
  platform::SYSTEMTIME st{};
  // struct tm counts years from 1900 and months from 0: June 2024 arrives as 124 and 5 and is
  // stored as 2024 and 6.
  st.wYear = static_cast<WORD>(tm.tm_year + 1900);
  st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st.wDay = static_cast<WORD>(tm.tm_mday);
  st.wHour = static_cast<WORD>(tm.tm_hour);
  st.wMinute = static_cast<WORD>(tm.tm_min);
  st.wSecond = static_cast<WORD>(tm.tm_sec);
  st.wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
  return st;
}
}  // namespace

// Reads the clock once, so both times of a new document are equal; m_creationTime must stay
// declared before m_modificationTime, which copies it.
CZqDocDocument::CZqDocDocument() : m_creationTime(CurrentSystemTime()), m_modificationTime(m_creationTime) {}

CZqDocDocument::~CZqDocDocument() {
  m_pages.RemoveAll();
  m_fonts.RemoveAll();
}

int CZqDocDocument::FindFont(CZqDocFont* font) {
  CSingleLock lock(&m_cs);
  for (int i = 0; i < GetFontCount(); ++i) {
    // The stored font's Equals decides, not the address, and the lowest matching index wins.
    if (GetFont(i)->Equals(font)) return i;
  }
  return -1;
}

int CZqDocDocument::GetFontCount() {
  CSingleLock lock(&m_cs);
  return m_fonts.GetSize();
}

CZqDocFont* CZqDocDocument::GetFont(int index) {
  CSingleLock lock(&m_cs);
  return m_fonts.GetAt(index);
}

int CZqDocDocument::AddFont(CZqDocFont* font) {
  CSingleLock lock(&m_cs);
  return m_fonts.Add(font);
}

int CZqDocDocument::GetPageCount() {
  CSingleLock lock(&m_cs);
  return m_pages.GetSize();
}

CZqDocPage* CZqDocDocument::GetPage(int index) {
  CSingleLock lock(&m_cs);
  return m_pages.GetAt(index);
}

// Puts a new page at the index; pointers taken earlier to a page replaced here become invalid.
CZqDocPage* CZqDocDocument::AddPage(int index) {
  CSingleLock lock(&m_cs);
  if (index < 0) AfxThrowInvalidArgException();
  // Made before the old page is deleted, so a failed allocation leaves the list as it was.
  auto* page = new CZqDocPage;
  // A page made again at its index (a page converted again after a failure)
  // replaces the one before, which the document owned.
  if (index < m_pages.GetSize()) delete m_pages.GetAt(index);
  m_pages.SetAtGrow(index, page);
  return page;
}

int CZqDocDocument::AddPage() {
  CSingleLock lock(&m_cs);
  return m_pages.Add(new CZqDocPage);
}

void CZqDocDocument::SetProperty(CString& field, const char* value) {
  CSingleLock lock(&m_cs);
  field = value;
}

// Returns a copy made under the lock, so the caller holds no reference to a field another thread
// may be setting.
CString CZqDocDocument::GetProperty(const CString& field) {
  CSingleLock lock(&m_cs);
  return field;
}

void CZqDocDocument::SetCreatorName(const char* name) { SetProperty(m_creatorName, name); }
CString CZqDocDocument::GetCreatorName() { return GetProperty(m_creatorName); }
void CZqDocDocument::SetLastModifiedBy(const char* name) { SetProperty(m_lastModifiedBy, name); }
CString CZqDocDocument::GetLastModifiedBy() { return GetProperty(m_lastModifiedBy); }
void CZqDocDocument::SetAppName(const char* name) { SetProperty(m_appName, name); }
CString CZqDocDocument::GetAppName() { return GetProperty(m_appName); }
void CZqDocDocument::SetAppVersion(const char* version) { SetProperty(m_appVersion, version); }
CString CZqDocDocument::GetAppVersion() { return GetProperty(m_appVersion); }
void CZqDocDocument::SetCompanyName(const char* name) { SetProperty(m_companyName, name); }
CString CZqDocDocument::GetCompanyName() { return GetProperty(m_companyName); }
