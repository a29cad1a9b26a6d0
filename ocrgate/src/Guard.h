// The guard around Ocrgate's functions. Any exception that leaves the
// body (an engine failure, a missing engine function, a test fault) is
// reported into the engine's shared message buffer under the group's file
// name and the function's line, and the function answers its failure
// value. A failed allocation is no fault: a status function answers the
// memory code 1, the others their failure value, and the thread's last
// error is 1. Processor faults are not caught: they end the process.
#pragma once
#include <type_traits>
#include <utility>

#include "ocrgate/ocrgate.h"

namespace ocrgate {

// Records the memory code 1 as the thread's last error and answers it.
int MemoryFailure();
// Inside a handler: whether the exception handled is a failed allocation
// (std::bad_alloc, or the engine's memory exception, code 1).
bool FailedAllocation();
// What a function answers for a failed allocation: the memory code for a
// status (whose fault value is kCaught), else its failure value.
template <class R>
R MemoryAnswer(R failure) {
  const int code = MemoryFailure();
  if constexpr (std::is_same_v<R, int>) return failure == kCaught ? code : failure;
  return failure;
}

// Called at the start of every guarded body; tests install a hook that
// throws to stand for a fault inside the engine. Null: none.
using FaultHook = void (*)(const char* group, int line);
void SetFaultHook(FaultHook hook);
void RunFaultHook(const char* group, int line);

// Writes the report of a caught failure (code 0x7FFFFFFF, address 0).
void ReportCaught(const char* group, int line);

template <class R, class F>
R Guarded(const char* group, int line, R failure, F&& body) {
  try {
    RunFaultHook(group, line);
    return std::forward<F>(body)();
  } catch (...) {
    if (FailedAllocation()) return MemoryAnswer(failure);
    ReportCaught(group, line);
    return failure;
  }
}

// The form for functions without a result.
template <class F>
void GuardedVoid(const char* group, int line, F&& body) {
  try {
    RunFaultHook(group, line);
    std::forward<F>(body)();
  } catch (...) {
    if (FailedAllocation()) MemoryFailure();
    else ReportCaught(group, line);
  }
}

// The groups' file names.
inline constexpr const char* kHand = "hand";
inline constexpr const char* kInterface = "interface";
inline constexpr const char* kNameKana = "namekana_recog";
inline constexpr const char* kTrapezoid = "Trapezoid";
inline constexpr const char* kSarnoval = "sarnoval";

}  // namespace ocrgate
