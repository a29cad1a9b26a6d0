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

// Bits of the answer: which events the thread sets, processing failed
// (event 14) first, then group processed (event 7).
inline constexpr int32_t RK5_GROUP_SET_FAILED = 1;
inline constexpr int32_t RK5_GROUP_SET_DONE = 2;

int32_t ExecImageGroup(Rk5PageHost* host, RK5_IMAGE_GROUP* group);
