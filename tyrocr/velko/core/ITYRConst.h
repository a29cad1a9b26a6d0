// ITYRConst: the context of one set-up thread, or of the whole process.
// A context lives at the start of the thread memory block that the thread
// set-up took (VelkoInit.h), next to its logger; the block belongs to the
// set-up, so deleting a context only runs its destructor (which destroys
// the logger). The memory manager lives in a caller's block or in the work
// area that the set-up took from the run-time heap.
#pragma once
#include <cstdint>
#include "platform/export.h"
#include "platform/wintypes.h"

class ITYRDebug;
class IMem;

class DLL_EXPORT ITYRConst {
 public:
  explicit ITYRConst(ITYRDebug* logger);
  // A copy shares the logger but does not destroy it.
  ITYRConst(const ITYRConst& other);
  ITYRConst& operator=(const ITYRConst&) = delete;
  // Destroys the logger; gives no memory back.
  virtual ~ITYRConst();

  virtual bool IsBigEndian() const;
  virtual int GetProcessID() const;
  // Linux has no process handle: a pseudo handle naming the own process.
  virtual HANDLE GetProcessHandle() const;
  // User time of the process in microseconds (getrusage; the process is not
  // pinned to a processor).
  virtual int64_t GetUTime() const;
  virtual bool IsBgImgOfTable() const;
  virtual bool IsBgRecvOfPDF() const;
  virtual ITYRDebug* GetLogger() const;
  virtual IMem* GetMMU() const;
  // Stores the manager here and in the calling thread's manager variable.
  virtual void SetMMU(IMem* mem);
  virtual void* GetThreadMem();
  virtual void SetThreadMem(void* block, int size);
  virtual int GetThreadMemSize();
  virtual void SetWorkArea(void* area);
  virtual void* GetWorkArea();
  virtual int GetLastExNo();
  virtual const char16_t* GetLastExMsg();
  // Stores the code; a non-null text is copied (length characters, or all
  // of it for length <= 0), at most 255 characters, zero-terminated.
  virtual void SetLastError(int code, const char16_t* text, int length);

  // Placement only: a context is built in its owner's block.
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void*) noexcept {}
  static void operator delete(void*, void*) noexcept {}

  // The largest character size in pixels that the analyses accept.
  static int m_nMaxCharSize;

 private:
  bool m_bBigEndian = false;
  int32_t m_nProcessId = 0;
  HANDLE m_hProcess = nullptr;
  bool m_bBgImgOfTable = false;
  bool m_bBgRecvOfPDF = false;
  void* m_pThreadMem = nullptr;
  ITYRDebug* m_pLogger = nullptr;
  IMem* m_pMem = nullptr;
  int32_t m_nThreadMemSize = 0;
  void* m_pWorkArea = nullptr;
  int32_t m_nLastExNo = 0;
  char16_t m_szLastExMsg[256] = {};
  bool m_bOwnsLogger = true;
};

// The calling thread's context, null when the thread is not set up.
DLL_EXPORT ITYRConst* TYRGetConstObject();
