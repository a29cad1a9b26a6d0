#include "Guard.h"

#include <atomic>

#include "velko/crash/CSEHException.h"

namespace ocrgate {
namespace {
std::atomic<FaultHook> g_hook{nullptr};
}

void SetFaultHook(FaultHook hook) { g_hook.store(hook); }

void RunFaultHook(const char* group, int line) {
  if (FaultHook hook = g_hook.load()) hook(group, line);
}

void ReportCaught(const char* group, int line) {
  TYR_EXCEPTION_POINTERS record{TYR_EXCEPTION_REPORT, nullptr};
  ExceptionFilter(group, line, &record);
}

}  // namespace ocrgate
