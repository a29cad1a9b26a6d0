// _MergeQueue: the fixed ring of pending recognition jobs of the line
// recogniser: 100 slots of (record, position), at most 99 jobs at a time.
// The recogniser clears both indexes to start and takes jobs from get.
#pragma once
#include <cstdint>

#include "platform/export.h"
#include "velko/cand/tagITYRCandInf.h"

struct DLL_EXPORT _MergeQueue {
  static constexpr int kSlots = 100;
  struct Job {
    TYR::tagITYRCandInf* record;
    int32_t position;
  };
  Job jobs[kSlots] = {};
  int32_t put = 0;
  int32_t get = 0;

  // A full ring raises TYRExceptionJump 518 "_MergeQueue::Put(): Full".
  void Put(TYR::tagITYRCandInf* record, int position);
};
