/*
 * Sorts a caught exception into failed allocation or fault, records or reports it accordingly, and
 * runs the optional hook that precedes a guarded body.
 */
#include "Guard.h"

#include <atomic>
#include <new>

#include "velko/core/TYRException.h"
#include "velko/crash/CSEHException.h"

namespace ocrgate {
namespace {
std::atomic<FaultHook> g_hook{nullptr};
}

void SetFaultHook(FaultHook hook) { g_hook.store(hook); }

void RunFaultHook(const char* group, int line) {
  if (FaultHook hook = g_hook.load()) hook(group, line);
}

int MemoryFailure() { return TYRException(1).No(); }

bool FailedAllocation() {
  try {
    // Rethrows the exception being handled to learn its type; with none being handled this ends
    // the process.
    throw;
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const TYR::ITYRException& e) {
    return e.No() == 1;
  } catch (...) {
    return false;
  }
}

void ReportCaught(const char* group, int line) {
  TYR_EXCEPTION_POINTERS record{TYR_EXCEPTION_REPORT, nullptr};
  ExceptionFilter(group, line, &record);
}

}  // namespace ocrgate
