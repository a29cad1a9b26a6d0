// The control thread: owns the page-slot states and decides on each event
// what happens next. Every event is handled under the context's lock.
#include "device/error_log.h"
#include "device/qd_cd_commands.h"
#include "pageproc/image_group.h"
#include "scan/rk5_scan_context.h"
#include "scan/sheet_files.h"

namespace {

constexpr int kWaitOrder[] = {RK5_EV_PAGE_WANTED,  RK5_EV_START_READ,    RK5_EV_SHEET_READ,
                              RK5_EV_START_PROCESS, RK5_EV_GROUP_DONE,    RK5_EV_SLOT_RELEASED,
                              RK5_EV_READ_FAILED,   RK5_EV_PROCESS_FAILED, RK5_EV_USER_CANCEL};

class Control {
 public:
  explicit Control(RK5_SCAN_CONTEXT* c) : c_(c), p_(*c->paramInUse) {}

  void Handle(int event) {
    switch (event) {
      case RK5_EV_PAGE_WANTED: PageWanted(); break;
      case RK5_EV_START_READ: StartRead(); break;
      case RK5_EV_SHEET_READ: SheetRead(); break;
      case RK5_EV_START_PROCESS: StartProcess(); break;
      case RK5_EV_GROUP_DONE: GroupDone(); break;
      case RK5_EV_SLOT_RELEASED: SlotReleased(); break;
      case RK5_EV_READ_FAILED: ReadFailed(); break;
      case RK5_EV_PROCESS_FAILED: ProcessFailed(); break;
      case RK5_EV_USER_CANCEL: UserCancel(); break;
      default: break;
    }
  }

 private:
  bool Duplex() const { return p_.nDuplex == 1; }
  bool Batch() const { return p_.nTransferMode == 1; }
  int GroupSize() const { return Duplex() ? 2 : 1; }
  int First(int group) const { return group * GroupSize(); }
  void SetGroup(int group, int32_t state) {
    for (int i = 0; i < GroupSize(); ++i) c_->slotState[First(group) + i] = state;
  }
  // Free when every slot of the group is free (the caller may still hold the back page).
  bool GroupFree(int group) const {
    for (int i = 0; i < GroupSize(); ++i)
      if (c_->slotState[First(group) + i] != RK5_SLOT_FREE) return false;
    return true;
  }
  bool AllFree() const {
    for (int32_t s : c_->slotState)
      if (s != RK5_SLOT_FREE) return false;
    return true;
  }
  bool AnyEndFlag() const { return c_->endFlags[0] || c_->endFlags[1]; }
  void Set(int event) { platform::SetEvent(c_->events[event]); }
  // No sheet is fed once the run is cancelled or ends.
  void ReadNextWhenIdle() {
    if (!c_->reading && GroupFree(c_->readGroup) && !AnyEndFlag() && !c_->cancelRequest && !c_->endRequest)
      Set(RK5_EV_START_READ);
  }
  // Records (and logs) a sheet that was fed but could not be kept whole.
  void SheetLost(int32_t sheet) {
    c_->lostSheets.push_back(sheet);
    WriteErrorLog(c_->logModule, "ControlThread - Page lost:sheet=%d", sheet);
  }
  // Records (and logs) a sheet the read thread saw ejected unread.
  void TakeEjectedSheet() {
    if (const int32_t ejected = c_->read.ejectedSheet) {
      c_->read.ejectedSheet = 0;
      c_->ejectedSheets.push_back(ejected);
      WriteErrorLog(c_->logModule, "ControlThread - Sheet ejected unread:sheet=%d", ejected);
    }
  }
  // Records (and logs) a sheet that left the feeder but could not be read.
  void TakeUnreadSheet() {
    if (const int32_t unread = c_->read.unreadSheet) {
      c_->read.unreadSheet = 0;
      c_->unreadSheets.push_back(unread);
      WriteErrorLog(c_->logModule, "ControlThread - Sheet not read:sheet=%d", unread);
    }
  }
  // Records a sheet read but dropped by the user's cancel.
  void SheetCancelled(int32_t sheet) {
    if (sheet <= 0) return;
    c_->cancelledSheets.push_back(sheet);
    WriteErrorLog(c_->logModule, "ControlThread - Sheet dropped by cancel:sheet=%d", sheet);
  }
  void CancelDevice() {
    if (c_->device) QdCd_ReqScan_Cancel(c_->device);
  }
  // Frees a group whose first slot holds a page that was read or is ready;
  // cancelled, the sheet is recorded as dropped.
  void FreeIfWaiting(int group, bool cancelled = false) {
    const int32_t s = c_->slotState[First(group)];
    if (s != RK5_SLOT_READ && s != RK5_SLOT_READY) return;
    if (cancelled) SheetCancelled(s == RK5_SLOT_READ ? c_->groupSheet[group] : c_->slotSheet[First(group)]);
    SetGroup(group, RK5_SLOT_FREE);
  }
  int Groups() const { return Batch() ? 2 : 1; }

  void PageWanted() {
    if (c_->pageRequest == c_->batchStart && !c_->runActive) {
      if (c_->pageRequest == 1) {
        for (int32_t& s : c_->slotState) s = RK5_SLOT_FREE;
        c_->slotsPerCycle = GroupSize() * (Batch() ? 2 : 1);
        c_->pageNumber = 1;
        c_->readingFlag = 0;
        c_->runActive = 1;
        c_->cancelRequest = 0;
        c_->endRequest = c_->stopRequest;
        c_->read.newRun = 1;
        c_->readGroup = 0;
        c_->processingGroup = 0;
        Rk5_WaitProgressWindow(c_);
        Rk5_PostScanStart(c_);
        for (int32_t& b : c_->blankFlags) b = 0;
        c_->endFlags[0] = c_->endFlags[1] = 0;
        c_->reading = c_->processing = 0;
        c_->cancelSent = c_->cancelSeen = c_->endSeen = 0;
        c_->failedSheets.clear();
        c_->lostSheets.clear();
        c_->ejectedSheets.clear();
        c_->unreadSheets.clear();
        c_->cancelledSheets.clear();
        c_->read.ejectedSheet = 0;
        c_->read.unreadSheet = 0;
        for (int32_t& sheet : c_->slotSheet) sheet = 0;
      } else {  // the next batch after continuing
        c_->runActive = 1;
        c_->read.newRun = 1;
        Rk5_PostScanStart(c_);
        c_->endFlags[0] = c_->endFlags[1] = 0;
      }
      if (c_->stopRequest) {
        // Asked to end before it began: nothing is fed.
        c_->endRequest = 1;
        c_->readingFlag = 0;
        Set(RK5_EV_RUN_ENDED);
        return;
      }
      Set(RK5_EV_START_READ);
      return;
    }
    const int32_t request = c_->pageRequest - 1;
    int slot;
    if (p_.bPageJoin == 1) slot = Batch() ? 2 * (request % 2) : 0;
    else slot = c_->slotsPerCycle > 0 ? request % c_->slotsPerCycle : 0;
    if (slot < 0 || slot >= RK5_PAGE_SLOTS) return;
    const int32_t state = c_->slotState[slot];
    if (state == RK5_SLOT_READY) {
      *c_->slotIndexOut = slot;
      Set(RK5_EV_PAGE_READY);
    } else if (state == RK5_SLOT_BLANK) {
      c_->slotState[slot] = RK5_SLOT_FREE;
      if (p_.bPageJoin == 1 && slot + 1 < RK5_PAGE_SLOTS) c_->slotState[slot + 1] = RK5_SLOT_FREE;
      *c_->slotIndexOut = slot;
      ReadNextWhenIdle();
      Set(RK5_EV_BLANK_SKIPPED);
    } else if (c_->cancelRequest) {
      if (!AllFree()) return;
      if (!Batch() || c_->cancelSeen) {
        c_->readingFlag = 0;
        Set(RK5_EV_CANCELLED);
        return;
      }
      // Continuous feeding, the first time: the device is cancelled and
      // drained once before the cancel is reported.
      c_->cancelSeen = 1;
      if (AnyEndFlag()) return;
      if (!c_->cancelSent) CancelDevice();
      if (!c_->reading) {
        c_->cancelRequest = 0;
        Set(RK5_EV_START_READ);
      }
      c_->cancelSent = 1;
    } else if (c_->endRequest) {
      if (!AllFree()) return;
      if (!Batch() || c_->endSeen) {
        c_->readingFlag = 0;
        Set(RK5_EV_RUN_ENDED);
        return;
      }
      // Continuous feeding, the first time: the scanner is cancelled (unless
      // it was when a sheet came in after a failure) and drained once; a
      // sheet that still comes is handed out.
      c_->endSeen = 1;
      if (AnyEndFlag()) return;
      if (!c_->cancelSent) CancelDevice();
      if (!c_->reading) {
        c_->endRequest = 0;
        Set(RK5_EV_START_READ);
      }
      c_->cancelSent = 1;
    }
  }

  void StartRead() {
    if (!c_->pageImages || !c_->pageImages[0]) return;
    const int first = First(c_->readGroup);
    // The group's last sheet has been written or kept by the job.
    Rk5_DropSheetFiles(c_, &c_->pageImages[first], GroupSize());
    for (int i = 0; i < GroupSize(); ++i) {
      c_->slotState[first + i] = RK5_SLOT_READING;
      if (QD_IM_IMAGE* image = c_->pageImages[first + i]) {
        image->width = p_.nImageWidth;
        image->height = p_.nImageHeight;
      }
    }
    Rk5ReadHandOver& r = c_->read;
    c_->sheetParam[c_->readGroup] = *c_->paramInUse;
    r.param = &c_->sheetParam[c_->readGroup];
    r.images = &c_->pageImages[first];
    r.work = c_->workImage;
    r.endFlag = &c_->endFlags[c_->readGroup];
    r.pendingPages = c_->pendingPagesOut;
    r.pageRequest = c_->pageRequest;
    c_->reading = 1;
    Set(RK5_EV_READ_NOW);
  }

  void SheetRead() {
    c_->reading = 0;
    TakeEjectedSheet();
    if (c_->cancelSeen) c_->cancelRequest = 1;
    if (c_->endSeen) c_->endRequest = 1;
    // A cancel drops the sheet. After a failure the run ends, but a sheet
    // that was read whole is still processed and handed out.
    if (c_->cancelRequest || (c_->endRequest && c_->read.sheetPages <= 0)) {
      if (c_->cancelRequest && c_->read.sheetPages > 0) SheetCancelled(c_->read.sheetRead);
      SetGroup(c_->readGroup, RK5_SLOT_FREE);
      return;
    }
    if (c_->read.sheetPages == 0) {
      // No sheet came (end of page '4'): nothing to process and no page for
      // the caller; a caller waiting with nothing pending learns the end.
      SetGroup(c_->readGroup, RK5_SLOT_FREE);
      if (c_->endFlagOut) __atomic_store_n(c_->endFlagOut, c_->endFlags[c_->readGroup].load(), __ATOMIC_SEQ_CST);
      if (c_->pendingPagesOut && __atomic_load_n(c_->pendingPagesOut, __ATOMIC_SEQ_CST) <= 0)
        Set(RK5_EV_BLANK_SKIPPED);
      return;
    }
    c_->groupSheet[c_->readGroup] = c_->read.sheetRead;
    SetGroup(c_->readGroup, RK5_SLOT_READ);
    if (!c_->processing) Set(RK5_EV_START_PROCESS);
    if (Batch()) {
      const bool last = c_->endFlags[c_->readGroup] != 0;
      c_->readGroup ^= 1;
      if (c_->endRequest) {
        // The run ends: the scanner, which keeps feeding, is stopped now
        // that the sheet it was sending is in.
        if (!c_->cancelSent && !last) CancelDevice();
        c_->cancelSent = 1;
      } else if (GroupFree(c_->readGroup) && !AnyEndFlag()) {
        Set(RK5_EV_START_READ);
      }
    }
  }

  void StartProcess() {
    const int first = First(c_->processingGroup);
    SetGroup(c_->processingGroup, RK5_SLOT_PROCESSING);
    ++c_->imageCounter;
    Rk5ImageHandOver& h = c_->image;
    h.param = &c_->sheetParam[c_->processingGroup];
    h.imageCounter = c_->imageCounter;
    h.blankFlags = &c_->blankFlags[first];
    h.images = &c_->pageImages[first];
    h.work = c_->workImage;
    h.pendingPages = c_->pendingPagesOut;
    h.sheet = c_->groupSheet[c_->processingGroup];
    Set(RK5_EV_PROCESS_NOW);
    c_->processing = 1;
  }

  void GroupDone() {
    c_->processing = 0;
    const int group = c_->processingGroup;
    const int first = First(group);
    if (c_->cancelRequest) {
      SheetCancelled(c_->groupSheet[group]);
      SetGroup(group, RK5_SLOT_FREE);
    } else {
      // Also after a failed read or processing: a sheet that was read whole
      // still reaches the caller. A side that could not be kept is skipped
      // as a blank one is, and its sheet is recorded.
      bool lost = false;
      for (int i = 0; i < GroupSize(); ++i) {
        const int32_t flag = c_->blankFlags[first + i];
        lost |= flag == RK5_SIDE_LOST;
        c_->slotState[first + i] = flag == 1 || flag == RK5_SIDE_LOST ? RK5_SLOT_BLANK : RK5_SLOT_READY;
      }
      if (p_.bPageJoin == 1 && GroupSize() == 2) {
        // One page a sheet, its front: skipped when both sides are blank or the front is lost.
        const int32_t front = c_->blankFlags[first], back = c_->blankFlags[first + 1];
        const bool skip = (front == 1 && back == 1) || front == RK5_SIDE_LOST;
        SetGroup(group, skip ? RK5_SLOT_BLANK : RK5_SLOT_READY);
      }
      for (int i = 0; i < GroupSize(); ++i) c_->slotSheet[first + i] = c_->groupSheet[group];
      if (lost) SheetLost(c_->groupSheet[group]);
      for (int i = 0; i < GroupSize(); ++i) c_->blankFlags[first + i] = 0;
      // After a failure the end is reported through event 12 once every
      // sheet that was read has been handed out, never through the end flag.
      if (c_->endFlagOut && !c_->endRequest)
        __atomic_store_n(c_->endFlagOut, c_->endFlags[group].load(), __ATOMIC_SEQ_CST);
    }
    if (Batch()) {
      c_->processingGroup ^= 1;
      if (!c_->cancelRequest && !c_->endRequest && GroupFree(c_->readGroup) && !AnyEndFlag())
        Set(RK5_EV_START_READ);
      if (c_->slotState[First(c_->processingGroup)] == RK5_SLOT_READ) Set(RK5_EV_START_PROCESS);
    }
  }

  void SlotReleased() {
    for (int32_t& s : c_->slotState)
      if (s == RK5_SLOT_RELEASED) s = RK5_SLOT_FREE;
    if (c_->cancelRequest) return;  // pages handed out after a failure still count
    Rk5_PostTransferCount(c_, c_->pageNumber);
    ++c_->pageNumber;
    ReadNextWhenIdle();
  }

  void ReadFailed() {
    // A sheet that failed whole while more follow: the read thread goes on
    // and holds no sheet, so that the run's end takes what the scanner
    // still sends. After any other failure nothing more is read.
    if (c_->read.moreSheets) c_->reading = 0;
    SetGroup(c_->readGroup, RK5_SLOT_FREE);
    TakeEjectedSheet();
    TakeUnreadSheet();
    if (const int32_t lost = c_->read.lostSheet) {
      c_->read.lostSheet = 0;
      SheetLost(lost);
    }
    // Sheets read before the failure are still processed and handed out;
    // the end is reported once the caller has taken them.
    if (Batch() && !c_->processing && c_->slotState[First(c_->processingGroup)] == RK5_SLOT_READ)
      Set(RK5_EV_START_PROCESS);
    c_->endRequest = 1;
  }

  // The image thread left the group's pages as far as it processed them:
  // they are handed out as a processed group's are, and so is every sheet
  // read before or still being read, whose reading is not cut short (a
  // cancel now would eject it unread); then the run ends and no further
  // sheet is fed.
  void ProcessFailed() {
    const int32_t sheet = c_->groupSheet[c_->processingGroup];
    c_->failedSheets.push_back(sheet);
    WriteErrorLog(c_->logModule, "ControlThread - ImageThread failed:sheet=%d", sheet);
    c_->endRequest = 1;
    GroupDone();
  }

  void UserCancel() {
    c_->cancelRequest = 1;
    for (int g = 0; g < Groups(); ++g) FreeIfWaiting(g, true);
    if (c_->reading) {
      CancelDevice();
      c_->cancelSent = 1;
    }
  }

  RK5_SCAN_CONTEXT* c_;
  const RK5_SCAN_PARAM& p_;
};

}  // namespace

void ControlThread(RK5_SCAN_CONTEXT* context) {
  platform::Event* waits[9];
  for (int i = 0; i < 9; ++i) waits[i] = context->events[kWaitOrder[i]];
  while (!context->controlStop) {
    const DWORD r = platform::WaitForMultipleObjects(waits, 9, false, 100);
    if (r == platform::WAIT_TIMEOUT || r >= platform::WAIT_OBJECT_0 + 9) continue;
    std::lock_guard<platform::CriticalSection> lock(context->lock);
    if (!context->paramInUse) continue;
    Control(context).Handle(kWaitOrder[r - platform::WAIT_OBJECT_0]);
  }
}
