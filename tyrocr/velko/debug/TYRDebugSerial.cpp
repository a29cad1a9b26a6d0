#include "velko/debug/TYRDebugSerial.h"
#include "velko/core/TYRThreadBlock.h"

ITYRDebug* TYRLoggerAbove(int level) {
  ITYRDebug* log = TYRThreadBlock::m_pLogger;
  return log != nullptr && log->Level() > level ? log : nullptr;
}

void TYRDebugSerial::InitInstance(int level, const char* fileName) { SetLevel(level); }

void TYRDebugSerial::SetLevel(int levelWord) {
  if (levelWord < 0) levelWord = 0;
  m_nLevelWord = levelWord;
  m_nLevel = levelWord & 0xF;
}

void TYRDebugSerial::FLog1(const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  VFLog1(file, line, format, args);
  va_end(args);
}

void TYRDebugSerial::VFLog1(const char*, int, const char*, va_list) {}
