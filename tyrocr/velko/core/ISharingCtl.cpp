/*
 * Couples a lock with one-time initialisation: a true result from Get leaves the lock held until
 * Release.
 */
#include "velko/core/ISharingCtl.h"

#include <atomic>

#include "velko/core/TYRObject.h"

bool ISharingCtl::Get() {
  TYRObject::WaitForCritical(m_pLock);
  if (std::atomic_ref<bool>(*m_pReady).load()) return true;
  bool ok = false;
  try {
    ok = Initialize();
  } catch (...) {
    TYRObject::ReleaseCritical(m_pLock);
    throw;
  }
  if (!ok) {
    TYRObject::ReleaseCritical(m_pLock);
    return false;
  }
  // Set with the lock still held, so later holders skip Initialize.
  std::atomic_ref<bool>(*m_pReady).store(true);
  return true;
}

void ISharingCtl::Release() { TYRObject::ReleaseCritical(m_pLock); }
