// Threads, locks, events, thread-local slots and clocks with the semantics
// the Windows design relies on.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <new>
#include "platform/wintypes.h"

namespace platform {

// A re-entrant lock (a critical section).
class CriticalSection {
 public:
  void Enter() { m_.lock(); }
  bool TryEnter() { return m_.try_lock(); }
  void Leave() { m_.unlock(); }
  // BasicLockable, for std::lock_guard.
  void lock() { m_.lock(); }
  void unlock() { m_.unlock(); }

 private:
  std::recursive_mutex m_;
};

// Static storage for a lock or condition shared by threads that is never
// destroyed: a thread may still wait on it while the exit handlers run
// (a library on another thread may end the process with exit), and a
// condition variable destroyed under its waiters hangs them and the exit.
template <class T>
class NeverDestroyed {
 public:
  NeverDestroyed() { new (storage_) T(); }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;
  T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

// Auto- or manual-reset event. Handles are owned by the creator and closed
// with CloseEvent.
class Event;
Event* CreateEvent(bool manualReset, bool initialState);
void CloseEvent(Event* e);
void SetEvent(Event* e);
void ResetEvent(Event* e);

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;

// Waits for one event; WAIT_OBJECT_0 or WAIT_TIMEOUT.
DWORD WaitForSingleObject(Event* e, DWORD milliseconds);
// Waits until any (waitAll false) or all events are signalled. Returns
// WAIT_OBJECT_0 + index of the first signalled event, or WAIT_TIMEOUT.
DWORD WaitForMultipleObjects(std::initializer_list<Event*> events, bool waitAll, DWORD milliseconds);
DWORD WaitForMultipleObjects(Event* const* events, size_t count, bool waitAll, DWORD milliseconds);

// Thread-local slots: TlsAlloc gives a slot index or TLS_OUT_OF_INDEXES.
inline constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFF;
DWORD TlsAlloc();
bool TlsFree(DWORD index);
void* TlsGetValue(DWORD index);
bool TlsSetValue(DWORD index, void* value);

void Sleep(DWORD milliseconds);
// Milliseconds since an arbitrary start (monotonic), wrapping like Windows.
DWORD GetTickCount();
uint64_t GetTickCount64();
// A small number that identifies the calling thread in the process.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// Local time with milliseconds, as the Windows SYSTEMTIME record.
struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
void GetLocalTime(SYSTEMTIME* st);
// The system time as 100 ns units since 1601-01-01 (a FILETIME count).
uint64_t GetSystemTimeAsFileTime();

}  // namespace platform
