// TYRDebugSerial: the per-thread logger that the context creator builds in
// the thread's context block, after the context; it lives and dies with the
// context. Besides the file it may echo to the console (bit 0x100 of the
// level word); with bits 0x100 and 0x4000 it writes to the console only.
#pragma once
#include "velko/debug/TYRDebug.h"

class DLL_EXPORT TYRDebugSerial : public TYRDebug {
 public:
  TYRDebugSerial() = default;
  ~TYRDebugSerial() override;
  void SetLevel(int levelWord) override;
  void SetOutput(const char* fileName) override;
  void SetOutput(FILE* stream) override;

  // The output value that means "console only, no file".
  static FILE* ConsoleMarker() { return reinterpret_cast<FILE*>(1); }

 protected:
  void LogFlush() override;
  void Write(const char* bytes, size_t length) override;

  bool m_bEcho = false;
  bool m_bOpenFile = true;
};
