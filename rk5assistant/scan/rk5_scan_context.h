// The scan engine's context: one record that the main window creates at
// start-up and keeps for the life of the process. It holds the device, the
// engine's copy of the scan parameters, up to four page slots, fifteen
// auto-reset events, one lock and the three worker threads (control, read,
// image). The control thread owns the slot states and changes them only
// under the lock; the read and image threads talk to it only through their
// hand-over fields and events, and write their results before they set
// their event.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/qd_dv_device.h"
#include "device/qd_im_image.h"
#include "platform/sync.h"
#include "platform/wintypes.h"
#include "scan/rk5_progress.h"
#include "settings/scan_param.h"

// Events, by index.
enum : int {
  RK5_EV_PAGE_READY = 0,       // control thread -> Rk5_GoScan: the slot index is out
  RK5_EV_BLANK_SKIPPED = 1,    // a blank slot was skipped
  RK5_EV_CANCELLED = 2,        // the run was cancelled
  RK5_EV_PAGE_WANTED = 3,      // Rk5_GoScan -> control thread, every 200 ms while it waits
  RK5_EV_START_READ = 4,       // control thread -> itself
  RK5_EV_SHEET_READ = 5,       // read thread -> control thread
  RK5_EV_START_PROCESS = 6,    // control thread -> itself
  RK5_EV_GROUP_DONE = 7,       // image thread -> control thread
  RK5_EV_SLOT_RELEASED = 8,    // Rk5_ReleasePageSlot -> control thread
  RK5_EV_USER_CANCEL = 9,      // the job or the progress window -> control thread
  RK5_EV_READ_NOW = 10,        // control thread -> read thread
  RK5_EV_PROCESS_NOW = 11,     // control thread -> image thread
  RK5_EV_RUN_ENDED = 12,       // control thread -> Rk5_GoScan
  RK5_EV_READ_FAILED = 13,     // read thread -> control thread
  RK5_EV_PROCESS_FAILED = 14,  // image thread -> control thread
  RK5_EVENT_COUNT = 15
};

// Page slot states (bit values, tested with masks).
enum : int32_t {
  RK5_SLOT_FREE = 1,
  RK5_SLOT_READING = 2,
  RK5_SLOT_READ = 4,
  RK5_SLOT_PROCESSING = 8,
  RK5_SLOT_READY = 16,
  RK5_SLOT_RELEASED = 32,
  RK5_SLOT_BLANK = 64,
};
inline constexpr int RK5_PAGE_SLOTS = 4;

// Engine statuses.
inline constexpr int32_t RK5_STS_NO_MEMORY = 0x20330300;
inline constexpr int32_t RK5_STS_BAD_END_OF_PAGE = 0x20330600;
inline constexpr int32_t RK5_STS_READ_EVENT = 0x20330700;
inline constexpr int32_t RK5_STS_READ_FAILED = 0x20330900;
inline constexpr int32_t RK5_STS_SHEET_LIMIT = 0x20330A00;
inline constexpr int32_t RK5_STS_NO_CONTINUE = 0x20330B00;

// What the read thread gets for one sheet (filled by the control thread
// under the lock before it sets the read event). Once the read thread has
// signalled a sheet read, the control thread may fill the fields for the
// next sheet while the read thread still runs: the read thread takes what
// it needs of a sheet before it signals. The end flags are read by the
// control thread while the read thread sets them, and the progress window
// shows the sheet number the read thread counts: those are atomic.
struct Rk5ReadHandOver {
  platform::Event* event = nullptr;
  std::atomic<int32_t> stop{0};
  RK5_SCAN_PARAM* param = nullptr;
  QD_IM_IMAGE** images = nullptr;  // the group's first slot image
  QD_IM_IMAGE* work = nullptr;
  std::atomic<std::atomic<int32_t>*> endFlag{nullptr};  // the group's end flag
  int32_t* pendingPages = nullptr;  // the caller's count
  int32_t pageRequest = 0;
  std::atomic<int32_t>* readingFlag = nullptr;
  std::atomic<int32_t> sheetNumber{0};
  int32_t newRun = 0;
  int32_t sheetPages = 0;  // pages of the sheet just read (0: no sheet came)
  int32_t sheetRead = 0;   // number of the sheet just read
  // A sheet that was fed but whose image could not be kept (its memory or
  // its file ran short): set before the failed read is signalled; 0 none.
  int32_t lostSheet = 0;
  // A sheet that left the feeder but was ejected unread (a cancel met it in
  // the paper path): set before the read is signalled; 0 none.
  int32_t ejectedSheet = 0;
  // A sheet that left the feeder but whose reading failed (a jam, the
  // scanner pulled, a stream cut short): set before the failed read is
  // signalled; 0 none.
  int32_t unreadSheet = 0;
  // The last read ended with the scanner's word that more sheets follow
  // (the read thread's own: it goes on reading after a failed sheet then).
  int32_t moreSheets = 0;
};

// What the image thread gets for one group.
struct Rk5ImageHandOver {
  platform::Event* event = nullptr;
  std::atomic<int32_t> stop{0};
  RK5_SCAN_PARAM* param = nullptr;
  QD_IM_IMAGE** images = nullptr;
  QD_IM_IMAGE* work = nullptr;
  int32_t* pendingPages = nullptr;
  int32_t imageCounter = 0;
  int32_t* blankFlags = nullptr;  // the group's blank flags
  // The number of the group's sheet (counted over the job): the image
  // thread's progress posts carry it, so that the window names the sheet
  // being processed, not the one being read meanwhile.
  int32_t sheet = 0;
};

// The sheet files of the context's runs (sheet_files.h), under their own
// mutex: the read thread writes them, the control thread and the job drop
// them.
struct Rk5SheetFiles {
  std::mutex mutex;
  std::string folder;  // empty: no sheet is written
  bool sync = false;
  std::vector<std::pair<const QD_IM_IMAGE*, std::string>> written;  // each file with the image it holds
};
struct RK5_SCAN_CONTEXT {
  HMODULE logModule = nullptr;
  HQDDV device = nullptr;
  QD_DV_INFO deviceInfo{};
  RK5_SCAN_PARAM scanParam{};
  // Guards the state words, the hand-over fields and the run's pointers
  // below; readers that only look (the progress window) take it too.
  mutable platform::CriticalSection lock;
  platform::Event* events[RK5_EVENT_COUNT] = {};
  void* settingsDialog = nullptr;
  void* progressDialog = nullptr;
  Rk5MessageTarget* ownerWindow = nullptr;
  std::atomic<Rk5MessageTarget*> progressWindow{nullptr};
  platform::Event* controlRequestEvent = nullptr;
  std::atomic<int32_t> controlStop{0};
  RK5_SCAN_PARAM* paramInUse = nullptr;
  QD_IM_IMAGE** pageImages = nullptr;  // the caller's array of four
  QD_IM_IMAGE* workImage = nullptr;
  int32_t* endFlagOut = nullptr;
  int32_t* pendingPagesOut = nullptr;

  // State words.
  int32_t slotState[RK5_PAGE_SLOTS] = {};
  int32_t pageRequest = 0;
  int32_t batchStart = 1;
  int32_t* slotIndexOut = nullptr;
  int32_t lastReleasedSlot = 0;
  std::atomic<int32_t> readingFlag{0};
  Rk5ReadHandOver read;
  Rk5ImageHandOver image;
  std::thread controlThread, readThread, imageThread;
  int32_t slotsPerCycle = 1;
  int32_t imageCounter = 0;
  int32_t runActive = 0;
  int32_t continueReset = 0;
  std::atomic<int32_t> lastStatus{0};
  // The first status reported since the job cleared it: what made a run
  // fail, when later reports follow from it.
  std::atomic<int32_t> firstStatus{0};
  std::atomic<Rk5MessageTarget*> errorWindow{nullptr};
  std::atomic<int32_t> jobActive{0};
  std::atomic<int32_t> cancelRequest{0};
  std::atomic<int32_t> endRequest{0};
  // The run was asked to end without a failure (Rk5_StopScan): it ends as
  // after a failed step. Kept until Rk5_ClearScanParam, so that a run that
  // has not begun yet feeds nothing either.
  int32_t stopRequest = 0;
  std::atomic<int32_t> errorBoxGuard{0};

  // The control thread's own words, kept across events and reset at the
  // start of a run.
  int32_t readGroup = 0;
  int32_t processingGroup = 0;
  int32_t reading = 0;
  int32_t processing = 0;
  int32_t cancelSent = 0;
  int32_t cancelSeen = 0;
  int32_t endSeen = 0;
  int32_t pageNumber = 1;
  std::atomic<int32_t> endFlags[2] = {};
  int32_t blankFlags[RK5_PAGE_SLOTS] = {};
  // Each group's own copy of the parameters, taken when its sheet is read:
  // the read thread writes the sheet's clip rectangles into it and the
  // image thread processes the sheet with it, while the next sheet is read
  // into the other group's copy.
  RK5_SCAN_PARAM sheetParam[2]{};
  // The sheet number each group holds, taken when its sheet was read, and
  // the sheet of the page in each slot, taken when its group was processed.
  int32_t groupSheet[2] = {};
  int32_t slotSheet[RK5_PAGE_SLOTS] = {};
  // Sheets of the run whose processing failed (their pages went out as far
  // as they were processed) and sheets of which a page could not be kept;
  // cleared at the start of a run.
  std::vector<int32_t> failedSheets, lostSheets;
  // Sheets of the run that left the feeder but were ejected unread, those
  // whose reading failed, and those read but dropped by the user's cancel.
  std::vector<int32_t> ejectedSheets, unreadSheets, cancelledSheets;

  // What WM_SCAN_START shows, taken under the lock when it is posted: the
  // window handles the message later, when the run's parameters and page
  // images may be gone.
  Rk5SheetFiles sheetFiles;
  struct ScanStart {
    bool valid = false;
    RK5_SCAN_PARAM param{};
    int64_t firstSlotBytes = 0;
  } scanStart;
};

// Creates the context with its events and threads; 1, or 0 when out is
// missing or memory is short.
int32_t Rk5_CreateScanContext(RK5_SCAN_CONTEXT** out, HMODULE logModule);
int32_t Rk5_CreateScanThread(RK5_SCAN_CONTEXT* context);
// Stops the threads, closes the device and frees the context (the program
// keeps its context for good; tests and tools that make several end each).
void Rk5_DestroyScanContext(RK5_SCAN_CONTEXT* context);

// The device for a job and the status timer's polls.
int32_t Rk5_OpenScanner(RK5_SCAN_CONTEXT* context);
int32_t Rk5_CheckScanner(RK5_SCAN_CONTEXT* context, int32_t* openStatus);
int32_t Rk5_CloseScanner(RK5_SCAN_CONTEXT* context);
int32_t Rk5_GetScanSwitchStatus(RK5_SCAN_CONTEXT* context);
int32_t Rk5_GetDocumentSetStatus(RK5_SCAN_CONTEXT* context, int32_t* set);

// Asks for the next page: 0 a page is in *slotIndex, 1 the run ended, 2 it
// was cancelled, 3 a blank page was skipped after the last sheet.
int32_t Rk5_GoScan(const RK5_SCAN_PARAM* param, RK5_SCAN_CONTEXT* context, QD_IM_IMAGE** pageImages,
                   int32_t* slotIndex, QD_IM_IMAGE* workImage, int32_t* pageRequest, int32_t* endFlag,
                   int32_t* pendingPages);
int32_t Rk5_ReleasePageSlot(const RK5_SCAN_PARAM* param, RK5_SCAN_CONTEXT* context, int32_t slotIndex);
int32_t Rk5_EndScan(RK5_SCAN_CONTEXT* context);
// Ends the run as a failed step ends it, without a failure (a program asked
// to end): no further sheet is fed (a scanner feeding on its own is stopped
// once the sheet it sends is in), a sheet being read is read to its end,
// and every sheet read is processed and handed out before Rk5_GoScan
// answers 1. Asked before a run begins, the run feeds nothing. Unlike the
// user's cancel (event 9) it drops no sheet. Holds until
// Rk5_ClearScanParam; 1, or 0 without a context.
int32_t Rk5_StopScan(RK5_SCAN_CONTEXT* context);
// The number of the sheet whose page Rk5_GoScan handed out in the slot
// (sheets are counted over the job); 0 when none is known.
int32_t Rk5_GetPageSheet(const RK5_SCAN_CONTEXT* context, int32_t slot);
int32_t Rk5_WaitScanIdle(RK5_SCAN_CONTEXT* context);
int32_t Rk5_ClearScanParam(RK5_SCAN_CONTEXT* context);
// Whether a run's parameters are in use (between Rk5_GoScan and
// Rk5_ClearScanParam).
bool Rk5_HasScanParam(const RK5_SCAN_CONTEXT* context);
// The parameters and first page slot's buffer size of the last run start
// posted; false when none was posted with both.
bool Rk5_GetScanStart(const RK5_SCAN_CONTEXT* context, RK5_SCAN_PARAM* param, int64_t* firstSlotBytes);
// Sizes the run's page images (four slots' worth of pointers in pageImages)
// and the work image; fills the engine fields of the parameters. 1 or 0.
int32_t Rk5_InitImageMem(RK5_SCAN_CONTEXT* context, RK5_SCAN_PARAM* param, QD_IM_IMAGE** pageImages,
                         QD_IM_IMAGE** workImage);
int32_t Rk5_FreeImageMem(const RK5_SCAN_PARAM* param, QD_IM_IMAGE** pageImages, QD_IM_IMAGE** workImage);

// The sheets of the last run whose processing failed, and those of which a
// page could not be kept (Rk5_GoScan then answered 1 at the run's end);
// with ejected, those that left the feeder but were ejected unread (a
// scanner feeding on its own that was cancelled or stopped); with unread,
// those that left the feeder but whose reading failed; with cancelled,
// those read but dropped by the user's cancel (each sheet once, in order).
void Rk5_GetRunFailures(const RK5_SCAN_CONTEXT* context, std::vector<int32_t>* failed, std::vector<int32_t>* lost,
                        std::vector<int32_t>* ejected = nullptr, std::vector<int32_t>* unread = nullptr,
                        std::vector<int32_t>* cancelled = nullptr);

// The processing the image thread runs on each group: ExecImageGroup
// unless replaced (a test puts a wrapper in its place to make a group
// fail); null restores it.
class Rk5PageHost;
struct RK5_IMAGE_GROUP;
using Rk5GroupProcessing = int32_t (*)(Rk5PageHost* host, RK5_IMAGE_GROUP* group);
void Rk5_SetGroupProcessing(Rk5GroupProcessing processing);

// The worker threads.
void ControlThread(RK5_SCAN_CONTEXT* context);
int32_t ReadThread(RK5_SCAN_CONTEXT* context);
void ImageThread(RK5_SCAN_CONTEXT* context);
