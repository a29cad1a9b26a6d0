/*
 * Builds the engine's error objects and reports them while they are being constructed.
 * Constructors run from the base outward: the base stores the code and a shortened text, the next
 * layer writes a log line, and the recording forms of TYRException then hand code and text to the
 * thread's context. The later steps read m_szMsg, not the caller's pointer. On a thread without a
 * logger or context they do nothing. The last two functions decide whether the exception being
 * handled is a memory failure.
 */
#include "velko/core/TYRException.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/codepage.h"
#include "velko/core/MemoryFailure.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/text/ITYRUnicode.h"

namespace {
// The run-time type name of a pointer to the class, as the design's logs
// print it.
const char kUserExceptionName[] = "class TYRUserException *";
const char kExceptionName[] = "class TYRException *";

void LogCopy(const char* className, int code, const char16_t* text) {
  ITYRDebug* log = TYRLoggerAbove(1);
  if (log == nullptr) return;
  if (text == nullptr)
    log->FLog1(__FILE__, __LINE__, "%s::Copy:%04x\n", className, code);
  else
    log->FLog1(__FILE__, __LINE__, "%s::Copy:%04x(%s)\n", className, code, platform::Utf16ToUtf8(text).c_str());
}

// An error can be raised before the thread has a context, for example by an early allocation, so a
// null context is skipped.
void Record(int code, const char16_t* text) {
  if (ITYRConst* context = TYRThreadBlock::m_pConst) context->SetLastError(code, text, 0);
}

void LogThrowSite(const char* file, int line) {
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog1(__FILE__, __LINE__, "threw at %s(%d)\n", file, line);
}
}  // namespace

namespace TYR {

ITYRException::ITYRException(int code) : m_nNo(code) {}
ITYRException::ITYRException(int code, const char16_t* text) : m_nNo(code) { SetText(text); }
ITYRException::ITYRException(const ITYRException& other) : m_nNo(other.m_nNo) {
  std::memcpy(m_szMsg, other.m_szMsg, sizeof m_szMsg);
}
ITYRException& ITYRException::operator=(const ITYRException& other) {
  m_nNo = other.m_nNo;
  std::memcpy(m_szMsg, other.m_szMsg, sizeof m_szMsg);
  return *this;
}
ITYRException::~ITYRException() = default;
int ITYRException::GetLevel() const { return 0x7FFFFFFF; }

// A 300-character text keeps its first 255 characters and the terminator goes into m_szMsg[255],
// the last slot. A null text leaves n at 0.
void ITYRException::SetText(const char16_t* text) {
  int n = 0;
  if (text != nullptr)
    for (; n < kMaxText && text[n] != 0; ++n) m_szMsg[n] = text[n];
  m_szMsg[n] = 0;
}

}  // namespace TYR

TYRUserException::TYRUserException(int code) : ITYRException(code) { LogCopy(kUserExceptionName, code, nullptr); }
TYRUserException::TYRUserException(int code, const char16_t* text) : ITYRException(code, text) {
  LogCopy(kUserExceptionName, code, m_szMsg);
}
// Takes the base constructor directly, so converting an error writes no log line.
TYRUserException::TYRUserException(const TYR::ITYRException& other) : ITYRException(other.No(), other.ToString()) {}
TYRUserException::TYRUserException(const TYRUserException& other) = default;
TYRUserException::~TYRUserException() = default;
int TYRUserException::GetLevel() const { return 256; }

TYRException::TYRException(int code) : TYRUserException(code) { Record(code, nullptr); }
TYRException::TYRException(int code, const char16_t* text) : TYRUserException(code, text) { Record(code, m_szMsg); }
TYRException::TYRException(int code, const char* text) : TYRUserException(code) {
  // TYRObject is the first base, so GetMemory() is ready here. The log gets two lines: the base
  // has written the code alone, and the text follows once it is converted.
  ITYRUnicode::unicode(GetMemory(), m_szMsg, text, kMaxText + 1);
  LogCopy(kExceptionName, code, m_szMsg);
}
TYRException::TYRException(int code, const char16_t* text, const char* file, int line)
    : TYRUserException(code, text) {
  Record(code, m_szMsg);
  LogThrowSite(file, line);
}
// Unlike the copy constructor below, this conversion records the error as the thread's last one.
TYRException::TYRException(const TYR::ITYRException& other) : TYRUserException(other) {
  Record(m_nNo, m_szMsg);
}
// Stays silent, so a copy made by a throw or a catch by value does not report the error again.
TYRException::TYRException(const TYRException& other) : TYRObject(other), TYRUserException(other) {}
TYRException& TYRException::operator=(const TYRException& other) {
  TYRObject::operator=(other);
  TYRUserException::operator=(other);
  return *this;
}
TYRException::~TYRException() = default;
int TYRException::GetLevel() const { return 1; }

void TYRException::operator>>(void*) const {
  if (ITYRDebug* log = TYRLoggerAbove(1))
    log->FLog1(__FILE__, __LINE__, "Error(%04x) : %s\n", m_nNo, platform::Utf16ToUtf8(m_szMsg).c_str());
}

TYRWarning::TYRWarning(int code) : TYRException(code) {}
TYRWarning::TYRWarning(int code, const char16_t* text) : TYRException(code, text) {}
TYRWarning::TYRWarning(int code, const char16_t* text, const char* file, int line)
    : TYRException(code, text, file, line) {}
TYRWarning::TYRWarning(const TYRException& other) : TYRException(other) {}
TYRWarning::~TYRWarning() = default;
int TYRWarning::GetLevel() const { return 0; }

TYRExceptionJump::~TYRExceptionJump() = default;
int TYRExceptionJump::GetLevel() const { return -1; }

// Call this only inside a catch clause, because a rethrow with no exception being handled ends the
// program. The caller's exception is still the current one afterwards.
bool TYRIsMemoryFailure() {
  try {
    TYRRethrowMemoryFailure();
  } catch (...) {
    return true;
  }
  return false;
}

// Rethrows the current exception to learn its type. std::bad_alloc and engine code 1 leave the
// function as the same object; others, such as engine code 2, are caught here and the function
// returns normally.
void TYRRethrowMemoryFailure() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const TYR::ITYRException& e) {
    if (e.No() == 1) throw;
  } catch (...) {
  }
}
