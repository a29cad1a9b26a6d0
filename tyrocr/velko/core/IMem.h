// IMem: the memory manager of the engine. One process-wide manager (a static
// object, made on first need and living until the library is unloaded) and
// one per set-up thread, built at the start of a block that the thread
// set-up provides (VelkoInit.h). A manager has no data: it is a thin layer
// over the run-time heap that adds zero-filling, 32-byte aligned blocks and
// one failure rule (TYRException code 1, never a null pointer). Blocks from
// MemAlloc/MemAllocNoInit/MemRealloc come from malloc, so free() and
// TYR2MemFree may give them back too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include "platform/export.h"

// std::bad_alloc with the text "bad allocation".
class DLL_EXPORT TYRBadAlloc : public std::bad_alloc {
 public:
  const char* what() const noexcept override;
};

class DLL_EXPORT IMem {
 public:
  struct IMemMode {
    unsigned mode;
  };

  IMem() = default;
  virtual ~IMem();

  // A zero-filled block of at least size bytes (rounded up to 8).
  virtual void* MemAlloc(unsigned size);
  virtual void* MemAllocNoInit(unsigned size);
  // Resizes, keeping the contents; a null block allocates. A size of 0
  // keeps a minimal block rather than freeing (never returns null).
  virtual void* MemRealloc(void* block, unsigned size);
  virtual void MemFree(void* block);
  // An uninitialised block whose address is a multiple of 32.
  virtual void* MemAlignedAlloc(unsigned size);
  virtual void MemAlignedFree(void* block);
  virtual unsigned MemAllSize() const;
  virtual unsigned MemAllUnits() const;
  virtual unsigned MemUnitSize() const;
  // Process figures in bytes: virtual size (the page-file usage of the
  // design), resident set (working set) and their peaks. 64-bit here, since
  // a 64-bit process easily passes 4 GB of address space.
  virtual uint64_t MemSize() const;
  virtual uint64_t MemUnit() const;
  virtual uint64_t MemSizeMax() const;
  virtual uint64_t MemUnitMax() const;
  virtual unsigned MemSizeTermMax() const;
  virtual unsigned MemUnitTermMax() const;
  virtual void MemReset();
  // Writes the two report lines to path when the thread's log level is
  // above 1; always counts the call. Returns 0.
  virtual int MemInfo(const char* path, int tag, const char* unused) const;
  virtual unsigned GetUnitedSize(int) const;
  virtual unsigned GetMode() const;
  virtual void SetMode(IMemMode* mode);
  virtual void SetMode(unsigned mode);

  // The process-wide manager (g_pMemoryMng), made on the first call.
  static IMem* Create();
  // Builds a manager at the start of the caller's block. A size below
  // Size() (or a block not aligned for the object) raises TYRBadAlloc; a
  // null block gives null. The mode flags are not used.
  static IMem* Create(int size, void* block, unsigned mode);
  // Bytes a manager takes in a block.
  static int Size();
  // Runs the destructor; no memory is given back. Null is ignored.
  static void Destroy(IMem* mem);
  // The run-time heap, for blocks handed to callers.
  static void FREE(void* block);
  static void* REALLOC(void* block, int size);

  // A manager is never made on the heap by itself.
  static void* operator new(size_t size);
  static void* operator new(size_t size, unsigned blockSize, void* block);
  // Destruction only: the block belongs to whoever provided it.
  static void operator delete(void*) noexcept {}
  static void operator delete(void*, unsigned, void*) noexcept {}
};

// The process-wide manager, published by the process start-up.
extern "C" DLL_EXPORT IMem* g_pMemoryMng;

// MemAllocNoInit / MemFree of the calling thread's manager. DoMemAlloc0
// needs a set-up thread (without one it uses the process-wide manager);
// DoMemFree0 does nothing when the thread has no manager.
DLL_EXPORT char* DoMemAlloc0(int size);
DLL_EXPORT void DoMemFree0(void* block);
// Gives a block the engine allocated or handed out back to the run-time
// heap; null is ignored and nothing it raises escapes.
extern "C" DLL_EXPORT void TYR2MemFree(void* block);
