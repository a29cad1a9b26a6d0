// TYRDebugSerial: the per-thread logger that the context creator builds in
// the thread's context block, after the context. It lives and dies with the
// context.
//
// Stand-in until the debug-log module lands: it keeps the level word it is
// given (a negative word gives 0, the level when no level source is set)
// and writes nothing.
#pragma once
#include "velko/debug/ITYRDebug.h"

class DLL_EXPORT TYRDebugSerial : public ITYRDebug {
 public:
  TYRDebugSerial() = default;
  ~TYRDebugSerial() override = default;
  bool Test(void*, int) override { return true; }
  void InitInstance(int level, const char* fileName) override;
  int GetLevel() override { return m_nLevelWord; }
  void SetLevel(int levelWord) override;
  void FLog1(const char* file, int line, const char* format, ...) override
      __attribute__((format(printf, 4, 5)));
  void VFLog1(const char* file, int line, const char* format, va_list args) override;
};
