// Error records and the optional error log.
#include <cstdio>
#include <string>

#include "platform/sync.h"
#include "zqooxml/ooxml_error.h"

// Each object keeps its own last error, while the log path is static and shared by all writer
// classes. SetLogMode proves that a path can be opened before storing it; SetError fills the
// object first and then opens, appends to and closes the log on each call, so a log that fails to
// open loses no error state.
int CZqOOXMLError::m_nLogMode = 0;
CString CZqOOXMLError::m_strLogFilePath;

namespace {

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement containing the searched text
  // cannot loop.
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

}  // namespace

uint32_t CZqOOXMLError::GetLastError() { return m_lastError; }

void CZqOOXMLError::SetError(uint32_t code, const char* message, const char* sourceFile, int line) {
  m_lastError = code;
  std::string text = message != nullptr ? message : "";
  // Pairs go first; otherwise "\r\n" would end up as two line feeds.
  ReplaceAll(&text, "\r\n", "\n");
  ReplaceAll(&text, "\r", "\n");
  m_message = text;
  std::string file = sourceFile != nullptr ? sourceFile : "";
  const size_t slash = file.find_last_of("\\/");
  if (slash != std::string::npos) file.erase(0, slash + 1);
  m_sourceFile = file;
  m_sourceLine = line;

  std::string comment;
  if (!text.empty()) {
    comment = "\tDebug Comment :\t";
    bool first = true;
    size_t start = 0;
    // For "a\n\nb", "a" follows the label, the empty line is dropped and "b" gets the tabs; start
    // then passes the size and ends the loop.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      if (end > start) {
        if (!first) comment += "\t\t\t\t\t";
        comment += text.substr(start, end - start) + "\n";
        first = false;
      }
      start = end + 1;
    }
  }
  if (m_strLogFilePath.IsEmpty()) return;
  std::FILE* log = std::fopen(m_strLogFilePath, "a");
  if (log == nullptr) return;
  platform::SYSTEMTIME t{};
  platform::GetLocalTime(&t);
  std::fprintf(log, "%04d/%02d/%02d %02d:%02d:%02d:%03d : Error 0x%04X %s%s(%d)\n", t.wYear, t.wMonth, t.wDay,
               t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, code, comment.c_str(), m_sourceFile.GetString(),
               line);
  std::fclose(log);
}

int CZqOOXMLError::SetLogMode(int mode, const char* path) {
  if (mode == 0) {
    m_nLogMode = 0;
    m_strLogFilePath.Empty();
    return 1;
  }
  if (mode != 1 || path == nullptr) return 0;
  // A trial opening, which creates a missing file; on failure the earlier log settings stay.
  std::FILE* log = std::fopen(path, "a");
  if (log == nullptr) return 0;
  std::fclose(log);
  m_nLogMode = 1;
  m_strLogFilePath = path;
  return 1;
}
