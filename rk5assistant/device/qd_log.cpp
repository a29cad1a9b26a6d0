// The device library's log owner.
#include "device/qd_log.h"

#include <atomic>

namespace {
std::atomic<HMODULE> g_module{nullptr};
}

void QdLog_SetModule(HMODULE module) { g_module.store(module); }
HMODULE QdLog_Module() { return g_module.load(); }
