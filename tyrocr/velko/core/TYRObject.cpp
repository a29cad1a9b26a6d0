#include "velko/core/TYRObject.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/sync.h"
#include "velko/core/IMem.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"

namespace {
IMem* ThreadManager() {
  ITYRConst* context = TYRThreadBlock::m_pConst;
  return context != nullptr ? context->GetMMU() : nullptr;
}

IMem* AllocatingManager() {
  IMem* mem = TYRThreadBlock::m_pMem;
  return mem != nullptr ? mem : IMem::Create();
}

// Managers take 32-bit sizes; a larger request is a memory failure, never a
// silently shortened block.
void* Allocate(IMem* mem, size_t size) {
  if (size > 0xFFFFFFFFu) throw TYRException(1);
  return (mem != nullptr ? mem : AllocatingManager())->MemAllocNoInit(static_cast<unsigned>(size));
}

// The process critical section of the lock flags, with a condition that
// wakes waiters when a flag is released; never destroyed (threads may
// wait on it while the exit handlers run).
struct LockSection {
  std::mutex mutex;
  std::condition_variable released;
};
LockSection& Section() {
  static platform::NeverDestroyed<LockSection> section;
  return section.get();
}
}  // namespace

TYRObject::TYRObject() : m_pMem(ThreadManager()) {}
TYRObject::TYRObject(const TYRObject& other) : m_pMem(other.m_pMem) {}
TYRObject& TYRObject::operator=(const TYRObject& other) {
  m_pMem = other.m_pMem;
  return *this;
}
TYRObject::~TYRObject() = default;

TYRObject* TYRObject::CreateThinClone() const { throw "not supported TYRObject::Clone."; }
TYRObject* TYRObject::Clone() const { return CreateThinClone(); }
void* TYRObject::ToXml(void*, const char16_t*) const { return nullptr; }
void TYRObject::FromXml(void*) {}

void* TYRObject::operator new(size_t size) { return Allocate(nullptr, size); }
void* TYRObject::operator new[](size_t size) { return Allocate(nullptr, size); }
void* TYRObject::operator new(size_t size, IMem* mem) { return Allocate(mem, size); }
void* TYRObject::operator new[](size_t size, IMem* mem) { return Allocate(mem, size); }
void TYRObject::operator delete(void* block) noexcept { std::free(block); }
void TYRObject::operator delete[](void* block) noexcept { std::free(block); }
void TYRObject::operator delete(void* block, IMem*) noexcept { std::free(block); }
void TYRObject::operator delete[](void* block, IMem*) noexcept { std::free(block); }

bool TYRObject::EnterCritical(bool* flag) {
  LockSection& s = Section();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::atomic_ref<bool> f(*flag);
  if (f.load()) return false;
  f.store(true);
  return true;
}

void TYRObject::WaitForCritical(bool* flag) {
  LockSection& s = Section();
  std::unique_lock<std::mutex> lock(s.mutex);
  std::atomic_ref<bool> f(*flag);
  // Sleeps between looks; a release wakes the waiter at once, and a flag
  // cleared by a plain store is seen within 100 ms.
  while (f.load()) s.released.wait_for(lock, std::chrono::milliseconds(100));
  f.store(true);
}

void TYRObject::ReleaseCritical(bool* flag) {
  std::atomic_ref<bool>(*flag).store(false);
  LockSection& s = Section();
  { std::lock_guard<std::mutex> lock(s.mutex); }
  s.released.notify_all();
}
