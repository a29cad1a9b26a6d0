// The scan engine's context and its run entry points.
#include "scan/rk5_scan_context.h"

#include <algorithm>
#include <csignal>
#include <new>

#include "device/error_log.h"
#include "device/qd_log.h"
#include "device/status_level.h"

namespace {

// The std::thread constructor throws when the system cannot start another thread. Catching that
// here turns it into false, so Rk5_CreateScanThread can log which worker is missing and return 0.
bool CreateThread(std::thread* thread, void (*routine)(RK5_SCAN_CONTEXT*), RK5_SCAN_CONTEXT* context) {
  try {
    *thread = std::thread(routine, context);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// ReadThread returns an int32_t while CreateThread takes a routine without a result, so this
// wrapper drops the value.
void RunReadThread(RK5_SCAN_CONTEXT* context) { ReadThread(context); }

// Sets a page image back to the depth the run reads at.
void ResetDepth(QD_IM_IMAGE* image, int32_t colorMode) {
  if (!image) return;
  // Mode 0 goes back to 8 bits and mode 3 to 24; an image of another mode keeps the depth it has.
  if (colorMode == 0) image->bits = 8;
  if (colorMode == 3) image->bits = 24;
}

}  // namespace

int32_t Rk5_CreateScanContext(RK5_SCAN_CONTEXT** out, HMODULE logModule) {
  if (!out) return 0;
  // Past a file-size limit a write fails with EFBIG, which the writers
  // report; the signal would end the program with the run's pages.
  std::signal(SIGXFSZ, SIG_IGN);
  // The nothrow form gives null when memory is short, which becomes the return value 0 instead of
  // an exception.
  auto* context = new (std::nothrow) RK5_SCAN_CONTEXT;
  if (!context) return 0;
  context->logModule = logModule;
  QdLog_SetModule(logModule);
  Rk5_CreateScanThread(context);
  *out = context;
  return 1;
}

// Makes all events before the first thread, because the workers wait on them and signal each other
// through them. Each hand-over record likewise gets its event and a cleared stop flag before the
// thread that reads it starts. The first failure is logged and ends the set-up, leaving what was
// already made in the context for Rk5_DestroyScanContext.
int32_t Rk5_CreateScanThread(RK5_SCAN_CONTEXT* context) {
  if (!context) return 0;
  for (int i = 0; i < RK5_EVENT_COUNT; ++i) {
    // Both arguments false: the event resets itself when a wait takes it, and it starts
    // unsignalled.
    context->events[i] = platform::CreateEvent(false, false);
    if (!context->events[i]) {
      WriteErrorLog(context->logModule, "Rk5_CreateScanThread - ID=%d:作成失敗", i);
      return 0;
    }
  }
  context->controlRequestEvent = context->events[RK5_EV_PAGE_WANTED];
  context->controlStop = 0;
  context->readingFlag = 0;
  if (!CreateThread(&context->controlThread, ControlThread, context)) {
    WriteErrorLog(context->logModule, "Rk5_CreateScanThread - 制御スレッド:作成失敗");
    return 0;
  }
  context->read.event = context->events[RK5_EV_READ_NOW];
  context->read.stop = 0;
  context->read.readingFlag = &context->readingFlag;
  if (!CreateThread(&context->readThread, RunReadThread, context)) {
    WriteErrorLog(context->logModule, "Rk5_CreateScanThread - 読取りスレッド:作成失敗");
    return 0;
  }
  context->image.event = context->events[RK5_EV_PROCESS_NOW];
  context->image.stop = 0;
  if (!CreateThread(&context->imageThread, ImageThread, context)) {
    WriteErrorLog(context->logModule, "Rk5_CreateScanThread - 画像処理スレッド:作成失敗");
    return 0;
  }
  return 1;
}

void Rk5_DestroyScanContext(RK5_SCAN_CONTEXT* context) {
  if (!context) return;
  // All three stop flags are set before the first join, so the workers wind down side by side and
  // none is joined before it was told to stop.
  context->controlStop = 1;
  context->read.stop = 1;
  context->image.stop = 1;
  // A thread that was never started is not joinable, and joining it would throw; the test lets a
  // half-built context be destroyed too.
  for (std::thread* t : {&context->controlThread, &context->readThread, &context->imageThread})
    if (t->joinable()) t->join();
  // The device and the events go only after the joins, since a worker still running could be using
  // them.
  Rk5_CloseScanner(context);
  for (platform::Event*& e : context->events) {
    if (e) platform::CloseEvent(e);
    e = nullptr;
  }
  delete context;
}

// Blocks the caller until the engine has an answer for the requested page. The parameters are
// copied into the context, but the image array, work image, slot index, end flag and page count
// are kept as pointers, so the caller's variables must outlive the engine's use of them.
int32_t Rk5_GoScan(const RK5_SCAN_PARAM* param, RK5_SCAN_CONTEXT* context, QD_IM_IMAGE** pageImages,
                   int32_t* slotIndex, QD_IM_IMAGE* workImage, int32_t* pageRequest, int32_t* endFlag,
                   int32_t* pendingPages) {
  if (!param || !context || !pageImages || !slotIndex || !pageRequest || !endFlag || !pendingPages) return 0;
  {
    std::lock_guard<platform::CriticalSection> lock(context->lock);
    context->scanParam = *param;
    context->paramInUse = &context->scanParam;
    context->pageImages = pageImages;
    context->workImage = workImage;
    context->endFlagOut = endFlag;
    context->pendingPagesOut = pendingPages;
    context->slotIndexOut = slotIndex;
    context->pageRequest = *pageRequest;
    // A run or batch starts: an answer left from the one before (a skipped
    // page that nobody asked for any more) is not this run's.
    if (context->pageRequest == context->batchStart && !context->runActive) {
      for (int e : {RK5_EV_PAGE_READY, RK5_EV_BLANK_SKIPPED, RK5_EV_CANCELLED, RK5_EV_RUN_ENDED})
        platform::ResetEvent(context->events[e]);
    }
  }
  platform::Event* const* ev = context->events;
  for (;;) {
    platform::SetEvent(ev[RK5_EV_PAGE_WANTED]);
    // The result counts positions in this list, not the RK5_EV_ numbers: RK5_EV_RUN_ENDED is event
    // 12 but arrives as WAIT_OBJECT_0 + 3. Reordering the list means reordering the cases below.
    const DWORD r = platform::WaitForMultipleObjects(
        {ev[RK5_EV_PAGE_READY], ev[RK5_EV_BLANK_SKIPPED], ev[RK5_EV_CANCELLED], ev[RK5_EV_RUN_ENDED]}, false, 200);
    switch (r) {
      case platform::WAIT_OBJECT_0: return 0;
      case platform::WAIT_OBJECT_0 + 1: {
        // The end flag and page count are plain integers of the caller that the context also
        // points to, hence the atomic built-ins. With the end flag at 1 and no page pending, the
        // skipped blank was the last page, so there is nothing left to ask for.
        if (__atomic_load_n(endFlag, __ATOMIC_SEQ_CST) == 1 && __atomic_load_n(pendingPages, __ATOMIC_SEQ_CST) <= 0)
          return 3;
        // A skipped blank uses up its request number, so the caller's count and the context's copy
        // move on together: a blank at request 3 makes both 4, and the loop then asks for page 4.
        ++*pageRequest;
        std::lock_guard<platform::CriticalSection> lock(context->lock);
        ++context->pageRequest;
        break;
      }
      case platform::WAIT_OBJECT_0 + 2:
      case platform::WAIT_OBJECT_0 + 3:
        // A cancelled or ended run leaves the caller with the end flag set and no pages pending,
        // whatever the counts were before. Position 2 then answers 2 (cancelled) and position 3
        // answers 1 (ended).
        __atomic_store_n(endFlag, 1, __ATOMIC_SEQ_CST);
        __atomic_store_n(pendingPages, 0, __ATOMIC_SEQ_CST);
        return r == platform::WAIT_OBJECT_0 + 2 ? 2 : 1;
      default: break;  // time-out: ask again
    }
  }
}

int32_t Rk5_ReleasePageSlot(const RK5_SCAN_PARAM* param, RK5_SCAN_CONTEXT* context, int32_t slotIndex) {
  if (!param || !context || slotIndex < 0 || slotIndex >= RK5_PAGE_SLOTS) return 0;
  {
    std::lock_guard<platform::CriticalSection> lock(context->lock);
    QD_IM_IMAGE** images = context->pageImages;
    // With page joining, one handed-out page covers two neighbouring slots: releasing slot 0 frees
    // 0 and 1. Slot 3 has no neighbour in the array of four, so it is released alone.
    const int count = param->bPageJoin == 1 && slotIndex + 1 < RK5_PAGE_SLOTS ? 2 : 1;
    for (int i = 0; i < count; ++i) {
      context->slotState[slotIndex + i] = RK5_SLOT_RELEASED;
      if (images) ResetDepth(images[slotIndex + i], param->nColorMode);
    }
    context->lastReleasedSlot = slotIndex;
  }
  // Signalled after the new states are written and the lock is dropped, so the control thread
  // finds them in place when it wakes.
  platform::SetEvent(context->events[RK5_EV_SLOT_RELEASED]);
  return 1;
}

int32_t Rk5_EndScan(RK5_SCAN_CONTEXT* context) {
  if (!context) return 1;
  {
    // The engine's threads may still run (a failed page ends the run early).
    std::lock_guard<platform::CriticalSection> lock(context->lock);
    context->imageCounter = 0;
    context->runActive = 0;
  }
  // The pointer is loaded once, so the test and the call use the same window. The message goes out
  // after the lock is released, because the progress window takes that lock itself when it looks
  // at the context.
  if (Rk5MessageTarget* w = context->progressWindow.load()) w->Send(WM_SCAN_END, 0, 0);
  return 1;
}

int32_t Rk5_StopScan(RK5_SCAN_CONTEXT* context) {
  if (!context) return 0;
  std::lock_guard<platform::CriticalSection> lock(context->lock);
  context->stopRequest = 1;
  context->endRequest = 1;
  return 1;
}

int32_t Rk5_GetPageSheet(const RK5_SCAN_CONTEXT* context, int32_t slot) {
  if (!context || slot < 0 || slot >= RK5_PAGE_SLOTS) return 0;
  std::lock_guard<platform::CriticalSection> lock(context->lock);
  return context->slotSheet[slot];
}

// Polls the slot states up to 51 times with 50 pauses of 100 ms between them, so it gives up after
// about 5 seconds and returns 0. The lock is taken anew for each check and is free during the
// pause; otherwise the control thread could not change the states being waited for.
int32_t Rk5_WaitScanIdle(RK5_SCAN_CONTEXT* context) {
  if (!context) return 0;
  for (int check = 0; check < 51; ++check) {
    bool idle = true;
    {
      std::lock_guard<platform::CriticalSection> lock(context->lock);
      // A slot counts as idle when no bit other than FREE (1) or BLANK (64) is set. RELEASED (32)
      // still counts as busy, while the 0 of a slot never used is idle.
      for (int32_t state : context->slotState)
        if (state & ~(RK5_SLOT_FREE | RK5_SLOT_BLANK)) idle = false;
    }
    if (idle) return 1;
    if (check < 50) platform::Sleep(100);
  }
  return 0;
}

int32_t Rk5_ClearScanParam(RK5_SCAN_CONTEXT* context) {
  if (!context) return 0;
  std::lock_guard<platform::CriticalSection> lock(context->lock);
  // Only the pointer is dropped, which makes Rk5_HasScanParam answer false. The copy in scanParam
  // keeps its values, and Rk5_GetScanStart still answers from its own copy.
  context->paramInUse = nullptr;
  context->stopRequest = 0;
  return 1;
}

bool Rk5_HasScanParam(const RK5_SCAN_CONTEXT* context) {
  if (!context) return false;
  std::lock_guard<platform::CriticalSection> lock(context->lock);
  return context->paramInUse != nullptr;
}

bool Rk5_GetScanStart(const RK5_SCAN_CONTEXT* context, RK5_SCAN_PARAM* param, int64_t* firstSlotBytes) {
  if (!context) return false;
  std::lock_guard<platform::CriticalSection> lock(context->lock);
  // When there is no start to report, the caller's outputs are left as they were.
  if (!context->scanStart.valid) return false;
  if (param) *param = context->scanStart.param;
  if (firstSlotBytes) *firstSlotBytes = context->scanStart.firstSlotBytes;
  return true;
}

void Rk5_GetRunFailures(const RK5_SCAN_CONTEXT* context, std::vector<int32_t>* failed, std::vector<int32_t>* lost,
                        std::vector<int32_t>* ejected, std::vector<int32_t>* unread,
                        std::vector<int32_t>* cancelled) {
  // The lists are emptied before the context is checked, so a call without a context gives empty
  // lists rather than old entries.
  if (failed) failed->clear();
  if (lost) lost->clear();
  if (ejected) ejected->clear();
  if (unread) unread->clear();
  if (cancelled) cancelled->clear();
  if (!context) return;
  std::lock_guard<platform::CriticalSection> lock(context->lock);
  if (failed) *failed = context->failedSheets;
  if (lost) *lost = context->lostSheets;
  if (ejected) *ejected = context->ejectedSheets;
  if (unread) *unread = context->unreadSheets;
  if (cancelled) {
    *cancelled = context->cancelledSheets;
    // std::unique removes only neighbouring duplicates, so the sort must come first: 5, 3, 5
    // becomes 3, 5, 5 and then 3, 5. This works on the caller's copy; the context's list keeps its
    // order.
    std::sort(cancelled->begin(), cancelled->end());
    cancelled->erase(std::unique(cancelled->begin(), cancelled->end()), cancelled->end());
  }
}
