// ITYRImage::Create: the factory of page image objects.
#include "velko/core/IMem.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/TYRResizedB.h"

// Builds the page image object by placement new in one block taken from the caller's allocator, or
// from IMem::Create() when none is given. If the constructor throws, the block goes back to that
// allocator before the exception travels on.
ITYRImage* ITYRImage::Create(IMem* mem, BinarizeType_e type, void* workBlock, bool findReversed) {
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("Create TYRBinaryB\n");
  if (mem == nullptr) mem = IMem::Create();
  const size_t size = type == BINARY ? sizeof(TYRBinary) : sizeof(TYRResizedB);
  void* block = mem->MemAllocNoInit(static_cast<unsigned>(size));
  if (block == nullptr) return nullptr;
  try {
    if (type == BINARY) return new (block) TYRBinary(workBlock, findReversed);
    return new (block) TYRResizedB(workBlock, findReversed);
  } catch (...) {
    mem->MemFree(block);
    throw;
  }
}
