/*
 * Appends jobs to a ring that leaves one slot free, so that equal indexes mean empty, not full.
 */
#include "jchar/charseg/MergeQueue.h"

#include "velko/core/TYRException.h"

void _MergeQueue::Put(TYR::tagITYRCandInf* record, int position) {
  if (get == put + 1 || (get == 0 && put == kSlots - 1))
    throw TYRExceptionJump(518, u"_MergeQueue::Put(): Full", __FILE__, __LINE__);
  jobs[put] = Job{record, position};
  put = put == kSlots - 1 ? 0 : put + 1;
}
