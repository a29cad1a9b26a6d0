// The framework pieces the document model is built on: the object root with
// its run-time class records, ANSI strings, the framework's exceptions, the
// critical section and the small GDI value records (points, logical fonts).
// Every class here is a plain value or an interface; objects derived from
// CObject are owned by whoever holds the pointer (usually their container).
#pragma once
#include <compare>
#include <cstring>
#include <string>
#include <string_view>
#include "platform/export.h"
#include "platform/sync.h"
#include "platform/wintypes.h"
#include "wjimage/wj_types.h"

#define ZQDOC_API DLL_EXPORT

class CObject;
class CArchive;
class CDumpContext;

// Run-time class record: the class name, its size and the way to its base.
struct ZQDOC_API CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* (*m_pfnGetBaseClass)();
  // True when this class is the given one or derives from it.
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

// The object root. Its five virtual operations come first in every model
// class: GetRuntimeClass, the destructor, Serialize, AssertValid and Dump;
// the last three do nothing.
class ZQDOC_API CObject {
 public:
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject();
  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const;
  virtual void Dump(CDumpContext& dc) const;

  BOOL IsKindOf(const CRuntimeClass* cls) const;
  static CRuntimeClass classCObject;
  static CRuntimeClass* GetThisClass();

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(cls) (cls::GetThisClass())

// Run-time class information of a class derived from CObject.
#define DECLARE_DYNAMIC(cls)                      \
 protected:                                       \
  static CRuntimeClass* _GetBaseClass();          \
                                                  \
 public:                                          \
  static CRuntimeClass class##cls;                \
  static CRuntimeClass* GetThisClass();           \
  CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(cls, base)                                                    \
  CRuntimeClass* cls::_GetBaseClass() { return RUNTIME_CLASS(base); }                   \
  CRuntimeClass cls::class##cls = {#cls, sizeof(cls), 0xFFFF, nullptr, &cls::_GetBaseClass}; \
  CRuntimeClass* cls::GetThisClass() { return &cls::class##cls; }                       \
  CRuntimeClass* cls::GetRuntimeClass() const { return &cls::class##cls; }

// An ANSI string of the framework: bytes in the process code page (932).
class CString {
 public:
  CString() = default;
  CString(const char* s) : s_(s ? s : "") {}  // NOLINT: the framework converts implicitly
  CString(std::string s) : s_(std::move(s)) {}  // NOLINT
  CString(const char* s, int length) : s_(s ? std::string(s, length > 0 ? length : 0) : std::string()) {}

  operator const char*() const { return s_.c_str(); }  // NOLINT
  const char* GetString() const { return s_.c_str(); }
  const std::string& str() const { return s_; }
  int GetLength() const { return static_cast<int>(s_.size()); }
  BOOL IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  int Compare(const char* s) const { return std::strcmp(s_.c_str(), s ? s : ""); }
  CString& operator=(const char* s) {
    s_ = s ? s : "";
    return *this;
  }
  CString& operator+=(std::string_view s) {
    s_ += s;
    return *this;
  }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }

 private:
  std::string s_;
};

// The framework's exceptions. They are thrown by value and caught by
// reference.
class ZQDOC_API CException {
 public:
  virtual ~CException();
};
class ZQDOC_API CInvalidArgException : public CException {
 public:
  ~CInvalidArgException() override;
};
[[noreturn]] ZQDOC_API void AfxThrowInvalidArgException();

// A re-entrant lock of the framework.
class ZQDOC_API CCriticalSection {
 public:
  BOOL Lock() {
    cs_.Enter();
    return TRUE;
  }
  BOOL Unlock() {
    cs_.Leave();
    return TRUE;
  }

 private:
  platform::CriticalSection cs_;
};

// Holds a critical section for the life of a scope.
class CSingleLock {
 public:
  explicit CSingleLock(CCriticalSection* cs) : cs_(cs) { cs_->Lock(); }
  ~CSingleLock() { cs_->Unlock(); }
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;

 private:
  CCriticalSection* cs_;
};

struct CPoint : POINT {
  CPoint() : POINT{0, 0} {}
  CPoint(LONG px, LONG py) : POINT{px, py} {}
  CPoint(POINT p) : POINT(p) {}  // NOLINT
  friend bool operator==(const CPoint& a, const CPoint& b) { return a.x == b.x && a.y == b.y; }
};

// The GDI logical font, 60 bytes as on Windows.
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[32];
};
static_assert(sizeof(LOGFONTA) == 60);

inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SHIFTJIS_CHARSET = 128;
