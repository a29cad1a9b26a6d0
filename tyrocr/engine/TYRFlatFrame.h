// The frame every flat function puts around its engine call: the timing
// lines of the thread's log and the translation of engine exceptions into
// a status. Internal to the flat interface.
#pragma once
#include <new>
#include <utility>

#include "velko/core/TYRException.h"

namespace TYR {
class TYREngine;
}
class IEngineBase;

namespace tyrflat {

// ",PTime, <name>, <id>, <phase>, <file time>\n" to the calling thread's
// log when its level is above 0 (phase 0 start, 1 end). The clock is read
// only then. The source location is "CompatibleAPI" unless one is given.
void TimeLine(const char* name, int id, int phase, const char* source = nullptr);
// The start line with a trailing angle: ",PTime, <name>, <id>, 0, <time>, %lf\n".
void AngleTimeLine(const char* name, int id, double degrees);
// A trace text at levels above 1, and one with an int argument.
void Trace(const char* text);
void TraceF(const char* format, int value);
// The managed-caller functions' trace: an empty line ("\n") with the source
// location "TYRdotNetCS" and the caller's line, at levels above 1.
void CSTrace(int line);

// The memory code 1 for an allocation that failed outside the memory
// manager (a container, the run-time's new), recorded as the thread's last
// error as the manager's own failure is.
inline int MemoryFailure() { return TYRException(1).No(); }

// The frame of a managed-caller function: the trace line at its start, the
// body, and a second trace line when the body gives 0. A failed allocation
// anywhere in the body answers the memory code.
template <class F>
int CSFrame(F&& body, int line = __builtin_LINE()) {
  CSTrace(line);
  int status;
  try {
    status = std::forward<F>(body)();
  } catch (const std::bad_alloc&) {
    return MemoryFailure();
  }
  if (status == 0) CSTrace(line);
  return status;
}
// The same for a function without a result: both lines unless it throws; a
// failed allocation leaves the memory code as the thread's last error.
template <class F>
void CSFrameVoid(F&& body, int line = __builtin_LINE()) {
  CSTrace(line);
  try {
    std::forward<F>(body)();
  } catch (const std::bad_alloc&) {
    MemoryFailure();
    return;
  }
  CSTrace(line);
}

// The engine behind a handle (the handle is the TYR::TYREngine part).
inline TYR::TYREngine* Engine(void* handle) { return static_cast<TYR::TYREngine*>(handle); }
IEngineBase* Base(void* handle);

// Runs the call; 0, or the code of the engine exception it raised. An
// allocation that failed outside the memory manager (a container, the
// run-time's new) is the manager's failure too: the memory exception, code
// 1, recorded as the thread's last error. Other exceptions pass on.
template <class F>
int Guard(F&& call) {
  try {
    std::forward<F>(call)();
    return 0;
  } catch (const TYR::ITYRException& e) {
    return e.No();
  } catch (const std::bad_alloc&) {
    return MemoryFailure();
  }
}

// The frame of a function with start and end lines: start line, the call,
// the end line after success.
template <class F>
int Timed(const char* name, int id, F&& call) {
  TimeLine(name, id, 0);
  const int status = Guard(std::forward<F>(call));
  if (status == 0) TimeLine(name, id, 1);
  return status;
}

// The status of a target-character call (the engine's answer is the
// 1-based position of a refused character, or 0): 521 when it refused one.
template <class F>
int TargetStatus(const char* trace, F&& call) {
  int refused = 0;
  const int status = Guard([&] {
    Trace(trace);
    refused = call();
  });
  return status != 0 ? status : (refused != 0 ? 521 : 0);
}

}  // namespace tyrflat
