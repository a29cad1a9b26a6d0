// The per-thread state of the engine base library. Every field is a
// thread-local variable that is zero when a thread starts; the thread set-up
// and tear-down (VelkoInit.h) fill and clear them. Engine code reads the
// logger, the context and the memory manager here without being handed them.
#pragma once
#include "platform/export.h"

class ITYRDebug;
class ITYRConst;
class IMem;

struct DLL_EXPORT TYRThreadBlock {
  // The thread's logger; null when the thread is not set up.
  static thread_local ITYRDebug* m_pLogger;
  // The thread's context.
  static thread_local ITYRConst* m_pConst;
  // The thread's memory manager, kept equal to the context's by ITYRConst::SetMMU.
  static thread_local IMem* m_pMem;
  // Engines made on this thread (kept by the engine creator, at most 2).
  static thread_local int m_nEngines;
  // The TIFF reader or writer in use, so the TIFF message handler can keep
  // its text there.
  static thread_local void* m_pTiff;
  // The text of the last engine-creation failure (narrow text).
  static thread_local char m_szCreateError[256];
};
