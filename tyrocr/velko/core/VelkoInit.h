// Process start-up of the base library and the set-up and tear-down of a
// thread. The process context, the process-wide memory manager and the
// process critical section live until the library is unloaded; a thread's
// context, logger and memory manager live from TYRInitVelko to TYRTermVelko.
#pragma once
#include "platform/export.h"

class TYRConstCreator;

// Process start-up; runs at load (refresh false) and again from the
// engine's start-up (refresh true).
DLL_EXPORT void VelkoInitializer0(bool refresh);
extern "C" DLL_EXPORT const char* VelkoGetVersion();

// Makes the process context in a block of at least 3200 bytes, as the
// calling thread's context. Does nothing when it exists.
DLL_EXPORT void TYRInitVelko0(void* block);
// Sets the calling thread up: a context (built by the creator, or the
// default one) and a memory manager in the given block, or in a work area
// taken from the run-time heap when block is null. Failures pass on: the
// narrow texts "THREAD_STRAGE_SIZE is too small" and "failed to alloc
// memory.", TYRBadAlloc for a block too small for a manager.
DLL_EXPORT void TYRInitVelko(TYRConstCreator* creator, void* block, int size, int unused);
// Tears the calling thread down; true when it destroyed a context of the
// thread's own (false without a context and for the process context).
DLL_EXPORT bool TYRTermVelko();
// Destroys the process context.
DLL_EXPORT void TYRTermVelko0();
// The process context, or null.
DLL_EXPORT class ITYRConst* TYRGetProcessConst();

// The fault translator: raises a CSEHException with the code and the fault
// record (velko/crash/CSEHException.h). Linux raises no exceptions for
// processor faults (they are bugs the sanitizers catch), so nothing installs
// it; code that detects a fault itself may call it.
DLL_EXPORT void TransSEHtoCEH(unsigned code, void* exceptionPointers);
