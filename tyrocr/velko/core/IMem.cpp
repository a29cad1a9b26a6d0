#include "velko/core/IMem.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "velko/core/MemFaultInjection.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/debug/TYRDebug.h"

IMem* g_pMemoryMng = nullptr;

namespace {
thread_local int t_injectedFailures = 0;
thread_local long t_failAt = 0;     // the allocation from now that fails; 0 none
thread_local long t_allocations = 0;
thread_local bool t_failureMet = false;
std::atomic<int> g_reportCounter{0};

[[noreturn]] void OutOfMemory() { throw TYRException(1); }

// Uninitialised blocks of at least this size (dictionary files and tables,
// which the caller fills whole) are aligned to it and asked of the kernel
// as huge pages: a few faults instead of one a 4 KB page the first time the
// block is written. Zero-filled blocks stay with calloc, whose untouched
// pages cost nothing.
constexpr size_t kHugePage = size_t{2} << 20;

void* AllocLarge(size_t size) {
  const size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* p = nullptr;
  if (posix_memalign(&p, kHugePage, rounded) != 0) return nullptr;
  madvise(p, rounded, MADV_HUGEPAGE);  // only advice: without it the block is the same
  return p;
}

// A field of /proc/self/status in bytes ("VmSize", "VmRSS", ...); 0 when
// it cannot be read.
uint64_t ProcStatus(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  uint64_t value = 0;
  size_t keyLen = std::strlen(key);
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, key, keyLen) == 0 && line[keyLen] == ':') {
      value = std::strtoull(line + keyLen + 1, nullptr, 10) * 1024;
      break;
    }
  }
  std::fclose(f);
  return value;
}
}  // namespace

namespace velko {
void InjectAllocationFailures(int count) { t_injectedFailures = count; }
void FailAllocationAt(long nth) {
  t_failAt = nth;
  t_allocations = 0;
  t_failureMet = false;
}
long AllocationsCounted() { return t_allocations; }
bool InjectedFailureMet() { return t_failureMet; }
bool TakeInjectedFailure() {
  ++t_allocations;
  if (t_failAt > 0 && --t_failAt == 0) return t_failureMet = true;
  if (t_injectedFailures <= 0) return false;
  --t_injectedFailures;
  return true;
}
}  // namespace velko

const char* TYRBadAlloc::what() const noexcept { return "bad allocation"; }

IMem::~IMem() = default;

void* IMem::MemAlloc(unsigned size) {
  size_t units = (static_cast<size_t>(size) + 7) / 8;
  void* p = velko::TakeInjectedFailure() ? nullptr : std::calloc(units == 0 ? 1 : units, 8);
  if (p == nullptr) OutOfMemory();
  return p;
}

void* IMem::MemAllocNoInit(unsigned size) {
  void* p = velko::TakeInjectedFailure() ? nullptr
            : size >= kHugePage              ? AllocLarge(size)
                                             : std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) OutOfMemory();
  return p;
}

void* IMem::MemRealloc(void* block, unsigned size) {
  void* p = velko::TakeInjectedFailure() ? nullptr : std::realloc(block, size == 0 ? 1 : size);
  if (p == nullptr) OutOfMemory();  // the old block stays valid
  return p;
}

void IMem::MemFree(void* block) { std::free(block); }

void* IMem::MemAlignedAlloc(unsigned size) {
  size_t rounded = ((static_cast<size_t>(size) + 31) / 32) * 32;
  void* p = velko::TakeInjectedFailure() ? nullptr : std::aligned_alloc(32, rounded == 0 ? 32 : rounded);
  if (p == nullptr) OutOfMemory();
  return p;
}

void IMem::MemAlignedFree(void* block) { std::free(block); }
unsigned IMem::MemAllSize() const { return 0; }
unsigned IMem::MemAllUnits() const { return 0; }
unsigned IMem::MemUnitSize() const { return 512; }
uint64_t IMem::MemSize() const { return ProcStatus("VmSize"); }
uint64_t IMem::MemUnit() const { return ProcStatus("VmRSS"); }
uint64_t IMem::MemSizeMax() const { return ProcStatus("VmPeak"); }
uint64_t IMem::MemUnitMax() const { return ProcStatus("VmHWM"); }
unsigned IMem::MemSizeTermMax() const { return 0; }
unsigned IMem::MemUnitTermMax() const { return 0; }
void IMem::MemReset() {}

int IMem::MemInfo(const char* path, int tag, const char*) const {
  int n = g_reportCounter.fetch_add(1) + 1;
  ITYRDebug* log = TYRThreadBlock::m_pLogger;
  if (log == nullptr || log->Level() <= 1 || path == nullptr) return 0;
  // A diagnostics file like the logs: mode 0600, never through a link.
  FILE* f = TYRDebug::OpenPrivate(path, false);
  if (f == nullptr) return 0;
  std::fprintf(f, "List, %d,---,%ld,%ld, %d\n", n, static_cast<long>(MemSize()), static_cast<long>(MemSizeMax()), tag);
  std::fprintf(f, "Phys, %d,---,%ld,%ld, %d\n", n, static_cast<long>(MemUnit()), static_cast<long>(MemUnitMax()), tag);
  std::fclose(f);
  return 0;
}

unsigned IMem::GetUnitedSize(int) const { return 0; }
unsigned IMem::GetMode() const { return 0; }
void IMem::SetMode(IMemMode*) {}
void IMem::SetMode(unsigned) {}

IMem* IMem::Create() {
  static IMem* process = new (static_cast<unsigned>(sizeof(IMem)), []() -> void* {
    alignas(IMem) static unsigned char block[sizeof(IMem)];
    return block;
  }()) IMem();
  return process;
}

IMem* IMem::Create(int size, void* block, unsigned) {
  if (size < Size()) throw TYRBadAlloc();
  if (block == nullptr) return nullptr;
  if (reinterpret_cast<uintptr_t>(block) % alignof(IMem) != 0) throw TYRBadAlloc();
  return new (static_cast<unsigned>(size), block) IMem();
}

int IMem::Size() { return static_cast<int>(sizeof(IMem)); }

void IMem::Destroy(IMem* mem) {
  if (mem != nullptr) mem->~IMem();
}

void IMem::FREE(void* block) { std::free(block); }

void* IMem::REALLOC(void* block, int size) { return std::realloc(block, size <= 0 ? 1 : static_cast<size_t>(size)); }

void* IMem::operator new(size_t) { throw TYRBadAlloc(); }

void* IMem::operator new(size_t size, unsigned blockSize, void* block) {
  if (blockSize < size || block == nullptr) throw TYRBadAlloc();
  return block;
}

char* DoMemAlloc0(int size) {
  if (size < 0) OutOfMemory();  // a negative size is a size overflow at the caller
  IMem* mem = TYRThreadBlock::m_pMem != nullptr ? TYRThreadBlock::m_pMem : IMem::Create();
  return static_cast<char*>(mem->MemAllocNoInit(static_cast<unsigned>(size)));
}

void DoMemFree0(void* block) {
  // Every manager allocates from the run-time heap, so a thread without a
  // manager gives the block straight back rather than leaking it.
  if (TYRThreadBlock::m_pMem != nullptr)
    TYRThreadBlock::m_pMem->MemFree(block);
  else
    std::free(block);
}

void TYR2MemFree(void* block) {
  if (block != nullptr) std::free(block);
}
