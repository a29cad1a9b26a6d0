// The error and log base of every writer class that reports errors: the
// last code with its message and source position, and an optional error
// log (process-wide, per writer library) that every SetError appends to.
// Each writer uses it under its own name.
#pragma once
#include <cstdint>

#include "zqdocument/afx.h"

class CZqOOXMLError {
 public:
  CZqOOXMLError() = default;
  CZqOOXMLError(const CZqOOXMLError&) = default;
  CZqOOXMLError& operator=(const CZqOOXMLError&) = default;
  virtual ~CZqOOXMLError() = default;

  virtual uint32_t GetLastError();
  // Stores the code, the message (line ends made "\n"), the source file
  // without its folder and the line, and appends a line to the log when
  // one is set.
  virtual void SetError(uint32_t code, const char* message, const char* sourceFile, int line);

  // Mode 0 switches the log off (1); mode 1 with a path that can be opened
  // for appending switches it on (1); anything else changes nothing (0).
  static int SetLogMode(int mode, const char* path);

  const CString& GetMessage() const { return m_message; }
  const CString& GetSourceFile() const { return m_sourceFile; }
  int GetSourceLine() const { return m_sourceLine; }

  static int m_nLogMode;
  static CString m_strLogFilePath;

 private:
  uint32_t m_lastError = 0;
  CString m_message;
  CString m_sourceFile;
  int m_sourceLine = 0;
};

// The names each writer knows the class by.
class CZqOOXMLExcelError : public CZqOOXMLError {};
class CZqOOXMLWordError : public CZqOOXMLError {};
class CZqOOXMLPowerPointError : public CZqOOXMLError {};

// How every writer records an error: the code and a message (may be empty)
// with this source position.
#define ZQOOXML_ERROR(object, code, message) (object)->SetError((code), (message), __FILE__, __LINE__)
