// Events, thread-local slots and clocks.
#include "platform/sync.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <vector>

namespace platform {

// All events share one condition variable, so a thread can wait on several.
// Both outlive every thread that waits on them.
namespace {
// Built on the first call, so events already work while other static objects are being
// constructed.
std::mutex& EventMutex() {
  static NeverDestroyed<std::mutex> mutex;
  return mutex.get();
}
std::condition_variable& EventCv() {
  static NeverDestroyed<std::condition_variable> cv;
  return cv.get();
}
}  // namespace

// Both members are plain bools: once threads share an event, signalled_ is read and written only
// under EventMutex(). manual_ keeps its constructed value.
class Event {
 public:
  Event(bool manual, bool state) : manual_(manual), signalled_(state) {}
  bool manual_;
  bool signalled_;
};

Event* CreateEvent(bool manualReset, bool initialState) { return new Event(manualReset, initialState); }

// No thread may still be waiting on the event, because a waiter reads it again at every wake. Null
// is harmless to delete.
void CloseEvent(Event* e) {
  std::lock_guard<std::mutex> lock(EventMutex());
  delete e;
}

void SetEvent(Event* e) {
  if (!e) return;
  {
    std::lock_guard<std::mutex> lock(EventMutex());
    e->signalled_ = true;
  }
  // Must be notify_all: with one condition variable for all events, notify_one could wake a thread
  // that waits for a different event, and the right one would sleep on.
  EventCv().notify_all();
}

void ResetEvent(Event* e) {
  if (!e) return;
  std::lock_guard<std::mutex> lock(EventMutex());
  e->signalled_ = false;
}

// The parameter itself serves as an array of one, so success is WAIT_OBJECT_0 and a null event
// gives WAIT_FAILED.
DWORD WaitForSingleObject(Event* e, DWORD milliseconds) { return WaitForMultipleObjects(&e, 1, false, milliseconds); }

DWORD WaitForMultipleObjects(std::initializer_list<Event*> events, bool waitAll, DWORD milliseconds) {
  return WaitForMultipleObjects(events.begin(), events.size(), waitAll, milliseconds);
}

DWORD WaitForMultipleObjects(Event* const* events, size_t count, bool waitAll, DWORD milliseconds) {
  if (!events || count == 0) return WAIT_FAILED;
  for (size_t i = 0; i < count; ++i)
    if (!events[i]) return WAIT_FAILED;
  // Tests and consumes in one step, with the mutex held. A result of 0 or more has already reset
  // the auto-reset events it used, so it must not be called again after that.
  auto ready = [&]() -> long {
    if (waitAll) {
      // Checked in full before anything is reset: if A is set and B is not, A stays set for other
      // waiters.
      for (size_t i = 0; i < count; ++i)
        if (!events[i]->signalled_) return -1;
      for (size_t i = 0; i < count; ++i)
        if (!events[i]->manual_) events[i]->signalled_ = false;
      return 0;
    }
    // The lowest signalled index wins and only that event is reset: with {unset, set, set} the
    // result is 1 and the third stays set.
    for (size_t i = 0; i < count; ++i) {
      if (events[i]->signalled_) {
        if (!events[i]->manual_) events[i]->signalled_ = false;
        return static_cast<long>(i);
      }
    }
    return -1;
  };
  std::unique_lock<std::mutex> lock(EventMutex());
  // Tried once before sleeping, so an event that is already set succeeds even with a timeout of 0.
  long index = ready();
  if (index >= 0) return WAIT_OBJECT_0 + static_cast<DWORD>(index);
  if (milliseconds == INFINITE) {
    EventCv().wait(lock, [&] { return (index = ready()) >= 0; });
    return WAIT_OBJECT_0 + static_cast<DWORD>(index);
  }
  // A fixed deadline on the steady clock: wakes for other events don't lengthen the wait, nor do
  // changes to the wall clock.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  if (EventCv().wait_until(lock, deadline, [&] { return (index = ready()) >= 0; }))
    return WAIT_OBJECT_0 + static_cast<DWORD>(index);
  return WAIT_TIMEOUT;
}

DWORD TlsAlloc() {
  pthread_key_t key;
  // With no destructor given, values left in a slot are not freed when a thread ends.
  if (pthread_key_create(&key, nullptr) != 0) return TLS_OUT_OF_INDEXES;
  return static_cast<DWORD>(key);
}

bool TlsFree(DWORD index) { return pthread_key_delete(static_cast<pthread_key_t>(index)) == 0; }

void* TlsGetValue(DWORD index) { return pthread_getspecific(static_cast<pthread_key_t>(index)); }

bool TlsSetValue(DWORD index, void* value) {
  return pthread_setspecific(static_cast<pthread_key_t>(index), value) == 0;
}

void Sleep(DWORD milliseconds) {
  struct timespec ts;
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // When a signal interrupts it, nanosleep writes the time left into ts, so the next round sleeps
  // only the remainder.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

uint64_t GetTickCount64() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Keeps the low 32 bits, so it wraps to 0 after about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

void GetLocalTime(SYSTEMTIME* st) {
  if (!st) return;
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm tmv;
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &tmv);
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1.
  st->wYear = static_cast<WORD>(tmv.tm_year + 1900);
  st->wMonth = static_cast<WORD>(tmv.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(tmv.tm_wday);
  st->wDay = static_cast<WORD>(tmv.tm_mday);
  st->wHour = static_cast<WORD>(tmv.tm_hour);
  st->wMinute = static_cast<WORD>(tmv.tm_min);
  st->wSecond = static_cast<WORD>(tmv.tm_sec);
  st->wMilliseconds = static_cast<WORD>(tv.tv_usec / 1000);
}

uint64_t GetSystemTimeAsFileTime() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  constexpr uint64_t kEpochDiff = 116444736000000000ull;  // 1601 -> 1970 in 100 ns
  // Both parts are scaled to 100 ns units: 1.5 s after 1970 adds 15000000.
  return kEpochDiff + static_cast<uint64_t>(ts.tv_sec) * 10000000ull + static_cast<uint64_t>(ts.tv_nsec) / 100u;
}

}  // namespace platform
