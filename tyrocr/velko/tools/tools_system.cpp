// System facts: the version word, the engine's loaded libraries, the time
// stamp of timing lines and the processor rating.
#include <link.h>
#include <sys/utsname.h>
#include <time.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sync.h"
#include "velko/tools/tools.h"

// Packs the system release into one number, lists the engine's loaded libraries as text, gives a
// time stamp and rates the processor by timing a fixed workload. The list is written by a callback
// that dl_iterate_phdr runs for each loaded object, with a ModuleWalk carrying the write position
// and the room left from call to call. This pointer is an optional hook for the version text in
// that list; while it is null, the version stays empty.
const char* (*g_pTYRGetVersion)() = nullptr;

namespace {
const char* const kEngineModules[] = {"libkestrix.so", "libocrgate.so", "libtyrocr.so", "libvorplneo.so"};
constexpr int kMaxModules = 500;

struct ModuleWalk {
  char* out;
  size_t left;
  bool fullPath;
  int seen = 0;
  const char* version = "";
};

// A return of 0 lets dl_iterate_phdr go on and any other value ends the walk, so skipped objects
// return 0 and only the limit returns 1.
int OnModule(dl_phdr_info* info, size_t, void* data) {
  ModuleWalk& walk = *static_cast<ModuleWalk*>(data);
  if (++walk.seen > kMaxModules) return 1;
  const char* path = info->dlpi_name != nullptr ? info->dlpi_name : "";
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  bool engine = false;
  for (const char* m : kEngineModules) engine = engine || std::strcmp(name, m) == 0;
  if (!engine) return 0;

  // The extremes make the first PT_LOAD segment replace both ends. Without such a segment both
  // become the load address, and the size prints as 0.
  uintptr_t low = UINTPTR_MAX, high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    low = std::min<uintptr_t>(low, info->dlpi_addr + ph.p_vaddr);
    high = std::max<uintptr_t>(high, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
  }
  if (low == UINTPTR_MAX) low = high = info->dlpi_addr;
  if (std::strcmp(name, "libvorplneo.so") == 0 && g_pTYRGetVersion != nullptr) walk.version = g_pTYRGetVersion();

  char line[1200];
  const char* shown = walk.fullPath ? path : name;
  // The hook may return null, which must not reach %s, so the version field is then dropped.
  int n = walk.version != nullptr
              ? std::snprintf(line, sizeof line, "%08" PRIXPTR "::%08x::%s::%s\n", low,
                              static_cast<unsigned>(high - low), shown, walk.version)
              : std::snprintf(line, sizeof line, "%08" PRIXPTR "::%08x::%s\n", low, static_cast<unsigned>(high - low),
                              shown);
  // A line takes n + 1 bytes with its terminator, so n must stay below the room left. A line that
  // does not fit is left out whole, and the text before it stays terminated.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof line || static_cast<size_t>(n) >= walk.left) return 0;
  std::memcpy(walk.out, line, static_cast<size_t>(n) + 1);
  walk.out += n;
  walk.left -= static_cast<size_t>(n);
  return 0;
}
}  // namespace

int64_t tools::GetOSVersion() {
  int major = 0, minor = 0;
  utsname u{};
  if (uname(&u) == 0) std::sscanf(u.release, "%d.%d", &major, &minor);
  const int64_t platformId = 0, productType = 0, processVersion = 0;
  // The major number starts at bit 28 and the minor at bit 10: release 5.15 gives 5 << 28 | 15 <<
  // 10, which is 1342192640. If uname fails, the word is 0.
  return ((((platformId << 8 | major) << 12 | productType) << 6 | minor) << 10) | processVersion;
}

char* tools::GetModuleInfos(char* buffer, size_t size, bool fullPath) {
  if (buffer == nullptr || size == 0) return buffer;
  buffer[0] = '\0';
  ModuleWalk walk{buffer, size, fullPath};
  dl_iterate_phdr(OnModule, &walk);
  // The end of the text, at its terminator, not the start of the buffer.
  return walk.out;
}

uint64_t TyrGetTimeStamp() { return platform::GetSystemTimeAsFileTime(); }

namespace {
// Process processor time in 100 ns units.
uint64_t ProcessTime100ns() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 10000000u + static_cast<uint64_t>(ts.tv_nsec) / 100u;
}

// One run of a Dhrystone-style mix: record assignment, a string compare,
// integer arithmetic and a branch, kept alive through volatile state.
struct Record {
  int discr;
  int value;
  char text[31];
};
volatile int g_sink;

void DhryRun(int run, Record* a, Record* b) {
  std::memcpy(b, a, sizeof *a);
  b->value = run % 7 + 3 * (run & 15);
  int cmp = std::strcmp(a->text, b->text);
  int i1 = 2, i2 = 3, i3 = 0;
  while (i1 < i2) {
    i3 = 5 * i1 - i2;
    i1 += 1;
  }
  a->discr = cmp == 0 ? i3 + b->value : i3;
  // The volatile store makes each run's result observable, so the loop in TYRGetDhry cannot be
  // removed as unused work.
  g_sink = a->discr;
}
}  // namespace

double TYRGetDhry() {
  constexpr int kRuns = 100000000;
  Record a{1, 40, "DHRYSTONE PROGRAM, SOME STRING"};
  Record b{};
  uint64_t start = ProcessTime100ns();
  for (int run = 1; run <= kRuns; ++run) DhryRun(run, &a, &b);
  // Subtracting in 32 bits cancels a wrap of the counter between the readings, as long as the run
  // takes less than 2^32 units, about 429 seconds.
  uint64_t d = static_cast<uint32_t>(ProcessTime100ns()) - static_cast<uint32_t>(start);
  if (d < 2) return -1.0;
  // 1e8 runs in d units of 100 ns are 1e15 / d runs per second. With d = 10000000, one second,
  // that is 1e8, and the rating is about 56915.
  return 1e15 / static_cast<double>(d) / 1757.0;
}
