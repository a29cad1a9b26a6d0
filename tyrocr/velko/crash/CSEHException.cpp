/*
 * Turns processor-fault codes into exceptions and writes reports about them to the event log.
 * TransSEHtoCEH throws a CSEHException, while ExceptionFilter builds one without throwing it and
 * has EventLog report it. The report text lives in one static buffer: InitEventLog fills its front
 * with module information, and each report is written after that, over the previous one.
 * InitEventLog should therefore run before the first report.
 */
#include "velko/crash/CSEHException.h"

#include <execinfo.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/system.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"
#include "velko/tools/tools.h"

char CSEHException::c_strLogMsg[CSEHException::kLogSize] = {};
// Points to the start of the buffer until InitEventLog moves it, so a report made earlier has no
// module text before it.
char* CSEHException::c_pStrLogMsg = CSEHException::c_strLogMsg;

namespace {
constexpr int kMaxFrames = 10;

// Codes outside these four are ignored by EventLog, which then returns 0 and leaves the buffer
// untouched.
bool Reported(uint32_t code) {
  return code == TYR_EXCEPTION_ACCESS_VIOLATION || code == TYR_EXCEPTION_FLT_DIVIDE_BY_ZERO ||
         code == TYR_EXCEPTION_INT_DIVIDE_BY_ZERO || code == TYR_EXCEPTION_REPORT;
}

// Appends to the report without running past the buffer; a text that does
// not fit is cut.
void Append(char** at, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(char** at, const char* format, ...) {
  char* end = CSEHException::c_strLogMsg + CSEHException::kLogSize;
  // The last byte is reserved for the terminator, so nothing more is added once the position
  // reaches it.
  if (*at >= end - 1) return;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(*at, static_cast<size_t>(end - *at), format, args);
  va_end(args);
  // vsnprintf returns the length the text would need, not what it wrote. With 10 bytes left and 25
  // needed, the position would pass the end, so it is held at the terminator.
  if (n > 0) *at = std::min(*at + n, end - 1);
}
}  // namespace

void TransSEHtoCEH(unsigned code, void* exceptionPointers) {
  throw CSEHException(code, static_cast<TYR_EXCEPTION_POINTERS*>(exceptionPointers));
}

void CSEHException::InitEventLog() {
  // Keeps the position returned by GetModuleInfos as the place where reports begin.
  c_pStrLogMsg = tools::GetModuleInfos(c_strLogMsg, sizeof c_strLogMsg, false);
}

const char* CSEHException::GetLogMsg() { return c_strLogMsg; }
const char* CSEHException::GetLogMsgPtr() { return c_pStrLogMsg; }
// Ends the text at that position, which drops the report and keeps what stands before it.
void CSEHException::ClearLogMsg() { *c_pStrLogMsg = '\0'; }

int CSEHException::EventLog(bool raise, const char* file, int line) {
  if (!Reported(m_nCode)) return 0;
  char* at = c_pStrLogMsg;
  *at = '\0';
  // Without a fault record the address is printed as zeros.
  void* address = m_pPointers != nullptr ? m_pPointers->ExceptionAddress : nullptr;
  if (file != nullptr)
    Append(&at, "\n%s(%d)\nex : %x\nad : %08" PRIXPTR "\n", file, line, m_nCode, reinterpret_cast<uintptr_t>(address));
  else
    Append(&at, "\nex : %x\nad : %08" PRIXPTR "\n", m_nCode, reinterpret_cast<uintptr_t>(address));

  // The return addresses of the reporting thread, innermost first, in
  // lower-case hexadecimal like the code line.
  void* frames[kMaxFrames + 1];
  // One frame more than is printed, because frame 0 lies in this function and the loop skips it.
  int count = backtrace(frames, kMaxFrames + 1);
  for (int i = 1; i < count && i <= kMaxFrames; ++i)
    Append(&at, "%08" PRIxPTR "\n", reinterpret_cast<uintptr_t>(frames[i]));

  platform::ReportEventLog("ocrgate", platform::EventType::Warning, c_strLogMsg);
  // Raised after the report has been written, so the log entry exists even when the caller is left
  // by an exception.
  if (raise) throw TYRException(static_cast<int>(TYR_EXCEPTION_REPORT));
  return 1;
}

int ExceptionFilter(const char* file, int line, TYR_EXCEPTION_POINTERS* pointers) {
  if (pointers == nullptr) return 0;
  // The exception object is a temporary that carries the code and record into EventLog; with raise
  // false nothing is thrown on purpose.
  return CSEHException(pointers->ExceptionCode, pointers).EventLog(false, file, line);
}

unsigned DoHDException0(unsigned* target) {
  try {
    // The null check comes before the store, so the fault is raised as an exception and never
    // happens in the processor. The handler below swaps it for a TYRException with 0x8558, the
    // type callers have to catch.
    if (target == nullptr) TransSEHtoCEH(TYR_EXCEPTION_ACCESS_VIOLATION, nullptr);
    *target = 0;
    return 0;
  } catch (const CSEHException&) {
    throw TYRException(0x8558);
  }
}
