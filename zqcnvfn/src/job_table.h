// The process-wide state of the driver: the table of 64 jobs, its lock
// (which also guards the per-thread values and the loading of the writer
// libraries), and the two values that tell the record builders which
// engine and which interface the page on this thread came through.
#pragma once
#include "platform/sync.h"

namespace TYR {
class TYREngine;
}

namespace zqcnv {

class CConvCtrl;

inline constexpr int kJobSlots = 64;

// The table lock; the writer libraries load and unload under it.
platform::CriticalSection& TableLock();
// The lock of the page preparation's engine calls.
platform::CriticalSection& EngineCallLock();
// The lock of the driver's own folder.
platform::CriticalSection& FolderLock();

// The first free slot, or -1.
int TakeSlot();
// Puts a job into a slot taken before.
void PutJob(int handle, CConvCtrl* job);
// The job of a handle, or null (the handle is compared unsigned).
CConvCtrl* FindJob(int handle);
// Destroys the slot's job if any and frees the slot.
void FreeSlot(int handle);

// The engine and interface kind of the page converting on this thread.
inline constexpr int kFlatInterface = 0;
inline constexpr int kClassInterface = 1;
void SetThreadPage(TYR::TYREngine* engine, int interfaceKind);
void ClearThreadPage();
TYR::TYREngine* ThreadEngine();
int ThreadInterfaceKind();

}  // namespace zqcnv
