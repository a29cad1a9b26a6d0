// CSEHException: a processor fault (access violation, division by zero) as
// an exception object, and the process-wide crash report. Linux does not
// turn faults into exceptions (a fault is a bug), so the object carries the
// fault record that a caller builds; the report and the filter behave as
// the engine's catch clauses expect. A real fault is reported by the signal
// handlers that the engine start-up installs (platform/crash_report.h),
// which write their report into this buffer too.
//
// The report buffer (c_strLogMsg, 1024 characters) holds the list of the
// engine's libraries from its start and the latest report from the write
// position c_pStrLogMsg on; it lives for the process and is shared without
// a lock (the later report wins).
#pragma once
#include <cstdint>
#include "platform/export.h"

// The fault record: what the exception pointers of the design carry.
struct TYR_EXCEPTION_POINTERS {
  uint32_t ExceptionCode;
  void* ExceptionAddress;
};

inline constexpr uint32_t TYR_EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
inline constexpr uint32_t TYR_EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
inline constexpr uint32_t TYR_EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
inline constexpr uint32_t TYR_EXCEPTION_BREAKPOINT = 0x80000003;
inline constexpr uint32_t TYR_EXCEPTION_REPORT = 0x7FFFFFFF;

class DLL_EXPORT CSEHException {
 public:
  CSEHException(uint32_t code, TYR_EXCEPTION_POINTERS* pointers) : m_nCode(code), m_pPointers(pointers) {}
  CSEHException& operator=(const CSEHException& other) = default;

  // Reports the four fault codes (access violation, the two divisions by
  // zero, 0x7FFFFFFF): the source position, code, address and up to 10
  // return addresses at the write position, then the whole buffer to the
  // system log under "ocrgate". Returns 1, or raises TYRException
  // 0x7FFFFFFF when raise is true; any other code returns 0 at once.
  int EventLog(bool raise, const char* file, int line);

  uint32_t Code() const { return m_nCode; }

  // Writes the library list at the start of the buffer and places the
  // write position after it.
  static void InitEventLog();
  static const char* GetLogMsg();
  static const char* GetLogMsgPtr();
  // Ends the text at the write position: the list stays, the report goes.
  static void ClearLogMsg();

  static constexpr int kLogSize = 1024;
  static char c_strLogMsg[kLogSize];
  static char* c_pStrLogMsg;

 private:
  uint32_t m_nCode;
  TYR_EXCEPTION_POINTERS* m_pPointers;
};

// For callers' fault handlers: EventLog(false, file, line) of the record's
// code; 1 handles the fault, 0 lets it pass on.
extern "C" DLL_EXPORT int ExceptionFilter(const char* file, int line, TYR_EXCEPTION_POINTERS* pointers);

// Stores 0 through the pointer and returns 0. A pointer that cannot be
// written (null here) raises TYRException 0x8558.
DLL_EXPORT unsigned DoHDException0(unsigned* target);
