// The thread set-up and tear-down of the engine runtime and the one-time
// process start-up: processor probe, base library, process constant root,
// parameter object. The start-up is an explicit function, safe to call from
// any thread any number of times (engine creation calls it first); nothing
// depends on the order of static initialisation.
#include <cpuid.h>

#include <cstdlib>
#include <mutex>

#include "engine/TYREngineCreator.h"
#include "platform/crash_report.h"
#include "velko/crash/CSEHException.h"
#include "engine/TYRFlat.h"
#include "jchar/charseg/TYRJCharParam.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/TYRConstCreator.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/core/VelkoInit.h"
#include "velko/tools/tools.h"

namespace {
tyrcpuid g_cpu{};
bool g_avx = false;
std::once_flag g_startup;

// The process constant root lives here for the life of the process.
alignas(16) unsigned char g_processConstBlock[TYRConstCreator::kRequiredSize];

void PublishThreadContext() {
  if (ITYRConst* context = TYRGetConstObject()) {
    TYRThreadBlock::m_pLogger = context->GetLogger();
    if (context->GetMMU() != nullptr) TYRThreadBlock::m_pMem = context->GetMMU();
  }
}

void ProcessEnd() { TYRTermThread(true); }
}  // namespace

void cpuCheck() {
  g_cpu = tyrcpuid{};
  g_avx = false;
  unsigned a = 0, b = 0, c = 0, d = 0;
  const unsigned highest = __get_cpuid_max(0, nullptr);
  if (highest < 1 || !__get_cpuid(1, &a, &b, &c, &d)) {
    g_cpu.count = 1;
    return;
  }
  g_cpu.count = static_cast<uint8_t>((b >> 16) & 0xFF);
  uint8_t f = 0;
  if (d & (1u << 25)) f |= 0x01;
  if (d & (1u << 26)) f |= 0x02;
  if (c & (1u << 0)) f |= 0x04;
  if (c & (1u << 19)) f |= 0x08;
  if (c & (1u << 20)) f |= 0x10;
  if (c & (1u << 28)) f |= 0x20;
  if (highest >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    if (b & (1u << 5)) f |= 0x40;
  }
  g_cpu.features = f;
  g_avx = (f & 0x20) != 0;
}

tyrcpuid& TYRGetCPUID() { return g_cpu; }
bool& TYRIsAVX() { return g_avx; }

void TYRInitThread(TYRConstCreator* creator, void* block, int size, int maxImageSize) {
  TYRInitVelko(creator, block, size, maxImageSize);
  PublishThreadContext();
}

void TYRInitThread0(void* constRoot) {
  TYRInitVelko0(constRoot);
  PublishThreadContext();
}

void TYRTermThread(bool final) {
  if (!final) {
    if (TYRTermVelko()) {
      TYRThreadBlock::m_pLogger = nullptr;
      TYRThreadBlock::m_pConst = nullptr;
    }
    return;
  }
  TYRTermVelko0();
}

void TyrOcrInitializer0() {
  std::call_once(g_startup, [] {
    g_pTYRGetVersion = &TYRGetVersion;
    // The design switches the C locale to Japanese here; code page 932 goes
    // through the platform's converter instead, so the process locale is
    // left alone.
    cpuCheck();
    VelkoInitializer0(true);
    // Faults are not turned into exceptions; they leave a crash report
    // (the report buffer after its library list, a report file and the
    // system log) and end the process with their own signal.
    platform::CrashReportSetup crash;
    crash.source = "ocrgate";
    crash.buffer = CSEHException::c_strLogMsg;
    crash.size = sizeof CSEHException::c_strLogMsg;
    crash.position = &CSEHException::c_pStrLogMsg;
    platform::InstallCrashReport(crash);
    TYRInitThread0(g_processConstBlock);
    if (g_pParamInstance == nullptr) g_pParamInstance = new TYRJCharParam();
    std::atexit(ProcessEnd);
  });
}
