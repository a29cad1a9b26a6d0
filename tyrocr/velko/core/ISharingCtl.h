// ISharingCtl: guards a resource the whole process shares and initialises
// once, on first use. The derived class provides two bool flags (usually
// static members): the lock flag, set while one holder has the resource,
// and the ready flag, set once Initialize() has succeeded. A holder that got
// true from Get() calls Release() when done.
#pragma once
#include "platform/export.h"

class DLL_EXPORT ISharingCtl {
 public:
  ISharingCtl(bool* lockFlag, bool* readyFlag) : m_pLock(lockFlag), m_pReady(readyFlag) {}

  // Takes the lock (waiting); initialises the resource when it is not
  // ready. True keeps the lock. A failed or throwing Initialize() clears
  // the lock and leaves the resource not ready.
  virtual bool Get();
  virtual void Release();

 protected:
  virtual bool Initialize() = 0;
  ~ISharingCtl() = default;

 private:
  bool* m_pLock;
  bool* m_pReady;
};
