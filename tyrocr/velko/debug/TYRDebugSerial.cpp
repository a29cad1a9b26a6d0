/*
 * Extends the file logger with a console echo. SetLevel turns the level word into flags and picks
 * an output, which is a real stream or the ConsoleMarker() value. Write and LogFlush test for the
 * marker before touching m_pOutput, because it points to no FILE.
 */
#include "velko/debug/TYRDebugSerial.h"

TYRDebugSerial::~TYRDebugSerial() {
  // The base destructor must not find the marker and take it for a stream.
  if (m_pOutput == ConsoleMarker()) m_pOutput = nullptr;
}

// For example, 0x4142 gives level 2, echo on, no file and plain text.
void TYRDebugSerial::SetLevel(int levelWord) {
  if (levelWord < 0) levelWord = LogLevel();
  m_nLevelWord = levelWord;
  m_nLevel = levelWord & 0xF;
  m_bEcho = (levelWord & 0x100) != 0;
  m_bOpenFile = !((levelWord & 0x100) != 0 && (levelWord & 0x4000) != 0);
  m_bScramble = (levelWord & 0x40) == 0;
  // An output already set is kept, so a level change does not reopen it.
  if (m_nLevel <= 0 || m_pOutput != nullptr) return;
  if (m_bEcho) SetOutput(ConsoleMarker());
  if (m_bOpenFile && m_szFileName[0] != '\0') {
    if (FILE* f = OpenPrivate(m_szFileName, true)) {
      SetOutput(f);
      m_bOwnFile = true;
    }
  }
}

void TYRDebugSerial::SetOutput(const char* fileName) {
  if (m_pOutput == ConsoleMarker()) m_pOutput = nullptr;
  TYRDebug::SetOutput(fileName);
}

void TYRDebugSerial::SetOutput(FILE* stream) {
  if (m_pOutput == ConsoleMarker()) m_pOutput = nullptr;
  TYRDebug::SetOutput(stream);
}

void TYRDebugSerial::Write(const char* bytes, size_t length) {
  if (m_pOutput != nullptr && m_pOutput != ConsoleMarker() && length > 0) std::fwrite(bytes, 1, length, m_pOutput);
  if (m_bEcho && length > 0) std::fwrite(bytes, 1, length, stdout);
}

void TYRDebugSerial::LogFlush() {
  if (m_pOutput != nullptr && m_pOutput != ConsoleMarker()) std::fflush(m_pOutput);
  std::fflush(stdout);
}
