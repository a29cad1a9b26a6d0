// One round of the scan engine's image thread: the processing of a slot
// group that the read thread filled (front and, with both sides, back), up
// to the duplex merge. The thread routine waits for the control thread's
// event, fills an RK5_IMAGE_GROUP from the context's image hand-over fields
// and sets the events the answer names.
#pragma once
#include <cstdint>

#include "device/qd_im_image.h"
#include "pageproc/page_host.h"
#include "settings/scan_param.h"

struct RK5_IMAGE_GROUP {
  RK5_SCAN_PARAM* params;  // the run's parameters; nColorJudge is written
  QD_IM_IMAGE* images[2];  // front and back page of the group (back only with both sides)
  QD_IM_IMAGE* work;       // the run's work image
  int32_t* pendingPages;   // the caller's count of pages not yet taken
  int32_t imageCounter;    // pages handed to the image thread in this run
  int32_t* blankFlags;     // the group's blank flags, front and back
};

// Blank flag of a side whose image could not be kept after a failure: it
// is not handed out and has left the caller's count.
inline constexpr int32_t RK5_SIDE_LOST = 2;

// The answer: which event the thread sets, processing failed (event 14) or
// group processed (event 7). A failed group still holds its pages as far
// as they were processed, each side in stored order; the control thread
// hands them out as it does a processed group's.
inline constexpr int32_t RK5_GROUP_SET_FAILED = 1;
inline constexpr int32_t RK5_GROUP_SET_DONE = 2;

int32_t ExecImageGroup(Rk5PageHost* host, RK5_IMAGE_GROUP* group);

// The scan context as the image thread sees it: its event (event 11), its
// stop flag, the image hand-over fields and the events it sets.
class Rk5ImageThreadPort : public Rk5PageHost {
 public:
  // True when the image thread's stop flag is set.
  virtual bool ThreadStopRequested() = 0;
  // Waits up to the time-out for event 11; true when it was set.
  virtual bool WaitForGroup(int32_t milliseconds) = 0;
  // The group the control thread handed over before it set event 11.
  virtual RK5_IMAGE_GROUP HandedOverGroup() = 0;
  // The processing of one group (ExecImageGroup).
  virtual int32_t ProcessGroup(RK5_IMAGE_GROUP* group) { return ExecImageGroup(this, group); }
  virtual void SetProcessingFailed() = 0;  // event 14
  virtual void SetGroupProcessed() = 0;    // event 7
};

// The image thread's routine: processes each handed-over group, waiting in
// 100 ms rounds, until the stop flag is set.
void ImageThreadLoop(Rk5ImageThreadPort* port);
