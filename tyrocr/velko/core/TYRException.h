// The engine's exception family. Inside the engine every error is an
// exception; the flat exported functions catch TYR::ITYRException and return
// its code. An exception object lives from its throw to the end of the catch
// clause that handles it.
//
//   TYR::ITYRException                 code + text           level 0x7FFFFFFF
//   TYRUserException                   logging constructors  level 256
//   TYRException (TYRObject, User)     records last error    level 1
//   TYRWarning                         a soft result         level 0
//   TYRExceptionJump                   abandons a pass       level -1
//
// Every construction from a code (not the narrow-text form and not the
// copies) records the code and text as the calling thread's last error.
#pragma once
#include <cstdint>
#include "platform/export.h"
#include "velko/core/TYRObject.h"
#include "velko/core/TYRThreadHeapAlloc.h"

namespace TYR {

class DLL_EXPORT ITYRException : public TYRThreadHeapAlloc {
 public:
  ITYRException(const ITYRException& other);
  ITYRException& operator=(const ITYRException& other);
  virtual ~ITYRException();
  virtual int GetLevel() const;

  int No() const { return m_nNo; }
  const char16_t* ToString() const { return m_szMsg; }

  static constexpr int kMaxText = 255;

 protected:
  explicit ITYRException(int code);
  // Copies at most 255 characters; null gives an empty text.
  ITYRException(int code, const char16_t* text);
  void SetText(const char16_t* text);

  int32_t m_nNo = 0;
  char16_t m_szMsg[kMaxText + 1] = {};
};

}  // namespace TYR

class DLL_EXPORT TYRUserException : public TYR::ITYRException {
 public:
  // Logs "class TYRUserException *::Copy:%04x" at log level above 1.
  explicit TYRUserException(int code);
  TYRUserException(int code, const char16_t* text);
  explicit TYRUserException(const TYR::ITYRException& other);
  TYRUserException(const TYRUserException& other);
  TYRUserException& operator=(const TYRUserException& other) = default;
  ~TYRUserException() override;
  int GetLevel() const override;
};

class DLL_EXPORT TYRException : public TYRObject, public TYRUserException {
 public:
  explicit TYRException(int code);
  TYRException(int code, const char16_t* text);
  // Converts the code page 932 text; logs; does not record the last error.
  TYRException(int code, const char* text);
  // Engine code raises errors with this form, giving its source location.
  TYRException(int code, const char16_t* text, const char* file, int line);
  explicit TYRException(const TYR::ITYRException& other);
  TYRException(const TYRException& other);
  TYRException& operator=(const TYRException& other);
  ~TYRException() override;
  int GetLevel() const override;

  // Logs "Error(%04x) : <text>" at log level above 1.
  virtual void operator>>(void* unused) const;

  using TYRObject::operator new;
  using TYRObject::operator delete;

 protected:
  virtual void dummy() {}
};

class DLL_EXPORT TYRWarning : public TYRException {
 public:
  explicit TYRWarning(int code);
  TYRWarning(int code, const char16_t* text);
  TYRWarning(int code, const char16_t* text, const char* file, int line);
  // Also the copy constructor: copies without logging or recording.
  TYRWarning(const TYRException& other);
  TYRWarning(const TYRWarning& other) : TYRWarning(static_cast<const TYRException&>(other)) {}
  TYRWarning& operator=(const TYRWarning& other) = default;
  ~TYRWarning() override;
  int GetLevel() const override;
};

class DLL_EXPORT TYRExceptionJump : public TYRWarning {
 public:
  // The constructors of TYRWarning, with the same effects.
  using TYRWarning::TYRWarning;
  TYRExceptionJump(const TYRExceptionJump& other) = default;
  TYRExceptionJump& operator=(const TYRExceptionJump& other) = default;
  ~TYRExceptionJump() override;
  int GetLevel() const override;
};

// Raises a TYRException with the source position of the throw site.
#define TYR_THROW(code, text) throw TYRException((code), (text), __FILE__, __LINE__)
