// The image thread's processing of one slot group.
#include "pageproc/image_group.h"

#include "pageproc/scan_mode.h"

namespace {

void LogCounter(Rk5PageHost* host, const char* format, int32_t counter) {
  char text[64];
  std::snprintf(text, sizeof text, format, counter);
  host->ProgressLog(text);
}

// The caller's count is also raised by the read thread and lowered by the
// job while a group is processed.
void LowerPending(RK5_IMAGE_GROUP* group) { __atomic_fetch_sub(group->pendingPages, 1, __ATOMIC_SEQ_CST); }

// What a failed group leaves for the caller: each side as far as it was
// processed, put in stored order when it was not yet. A side whose image
// cannot be mapped any more is lost and leaves the count; with page join a
// back that was not joined is lost unless it was blank (the sheet's one
// page is its front).
void KeepFailedGroup(RK5_IMAGE_GROUP* group, const bool reversed[2], bool joined) {
  const RK5_SCAN_PARAM* params = group->params;
  const bool join = params->bPageJoin == 1 && params->nDuplex == 1;
  const int sides = params->nDuplex == 1 ? 2 : 1;
  QdIm_UnmappingViewImage(group->work);
  for (int i = 0; i < sides; ++i) {
    if (group->blankFlags[i] == 1) continue;  // skipped as any blank side
    QD_IM_IMAGE* page = group->images[i];
    QdIm_UnmappingViewImage(page);
    bool kept = page && QdIm_MappingViewImage(page, 0, 0) == QDIM_STS_SUCCESS && QdIm_ViewHoldsImage(page);
    if (kept && !reversed[i]) ExecReverse(page);
    if (page) QdIm_UnmappingViewImage(page);
    if (join && i == 1 && !joined) kept = false;
    group->blankFlags[i] = kept ? 0 : RK5_SIDE_LOST;
    if (!kept && (!join || i == 0)) LowerPending(group);
  }
}

}  // namespace

int32_t ExecImageGroup(Rk5PageHost* host, RK5_IMAGE_GROUP* group) {
  RK5_SCAN_PARAM* params = group->params;
  QD_IM_IMAGE* work = group->work;
  QD_IM_IMAGE* front = group->images[0];
  const bool join = params->bPageJoin == 1;
  bool reversed[2] = {false, false};
  bool joined = false;

  // Logged and reported; the group's pages are kept as far as they got.
  auto fail = [&](const char* what, int32_t status) {
    LogStatus(host, what, status);
    host->ReportError(status);
    KeepFailedGroup(group, reversed, joined);
    return RK5_GROUP_SET_FAILED;
  };

  if (work->bufferSize < front->bufferSize) {
    int32_t status = QdIm_ReAllocImageFM(work, front->width, front->bits, front->height, front->bufferSize);
    if (status != QDIM_STS_SUCCESS) return fail("ImageThread - QdIm_ReallogImage", status);
  }

  // One side: stored order, page settings, blank flag and bit reduction.
  // Answers 0 to go on, else the group's answer.
  auto side = [&](int32_t index) -> int32_t {
    QD_IM_IMAGE* page = group->images[index];
    const uint32_t mark = index == 0 ? RK5_PROGRESS_FRONT : RK5_PROGRESS_BACK;
    host->PostImageProgress(RK5_PROGRESS_ITEM_START + mark, 0);
    LogCounter(host, index == 0 ? "%d枚(表) 画像処理実行" : "%d枚(裏) 画像処理実行", group->imageCounter);
    if (index == 0) {
      int32_t status = QdIm_MappingViewImage(work, 0, 0);
      if (status != QDIM_STS_SUCCESS) return fail("ImageThread - QdIm_MappingViewImage", status);
    }
    if (host->StopRequested()) return 0;
    int32_t status = QdIm_MappingViewImage(page, 0, 0);
    if (status != QDIM_STS_SUCCESS) {
      QdIm_UnmappingViewImage(page);
      return fail("ImageThread - QdIm_MappingViewImage", status);
    }
    ExecReverse(page);
    reversed[index] = true;
    status = ExecScanMode(host, page, work, index, params);
    if (status == QDIM_STS_MEMORY_ERR) {
      QdIm_UnmappingViewImage(page);
      return fail("ImageThread - ExecScanMode", status);
    }
    if (status == RK5_PAGE_BLANK) {
      group->blankFlags[index] = 1;
      // With page join the sheet is one page: it is dropped, and leaves the
      // count, only when its back is blank as well as its front.
      if (!join || (index == 1 && group->blankFlags[0] == 1)) LowerPending(group);
    } else {
      group->blankFlags[index] = 0;
      if (!join && params->nColorMode == 0) {
        status = PostProcessScanMode(host, page);
        if (status != QDIM_STS_SUCCESS) {
          QdIm_UnmappingViewImage(page);
          return fail("ImageThread - PostProcessScanMode", status);
        }
      }
    }
    QdIm_UnmappingViewImage(page);
    host->PostImageProgress(RK5_PROGRESS_ITEM_END + mark, index == 0 ? -1 : 95);
    return 0;
  };

  int32_t answer = side(0);
  if (answer != 0) return answer;
  if (params->nDuplex == 1 && !host->StopRequested()) {
    answer = side(1);
    if (answer != 0) return answer;
  }
  QdIm_UnmappingViewImage(work);

  if (!host->StopRequested() && params->nDuplex == 1 && join) {
    host->ProgressLog("　　ページ結合");
    int32_t status = ExecUniteImage(host, params, front, group->images[1], work);
    if (status != QDIM_STS_SUCCESS) return fail("ImageThread - ExecUniteImage", status);
    joined = true;
    status = QdIm_MappingViewImage(front, 0, 0);
    if (status != QDIM_STS_SUCCESS) LogStatus(host, "ImageThread - QdIm_MappingViewImage", status);
    int32_t workStatus = QdIm_MappingViewImage(work, 0, 0);
    if (workStatus != QDIM_STS_SUCCESS) LogStatus(host, "ImageThread - QdIm_MappingViewImage", workStatus);
    if (status == QDIM_STS_SUCCESS && params->nColorMode == 0) {
      int32_t reduced = PostProcessScanMode(host, front);
      if (reduced != QDIM_STS_SUCCESS) {
        QdIm_UnmappingViewImage(front);
        return fail("ImageThread - PostProcessScanMode", reduced);
      }
    }
    QdIm_UnmappingViewImage(front);
    QdIm_UnmappingViewImage(work);
  }

  host->PostImageProgress(RK5_PROGRESS_GROUP_DONE, -1);
  params->nColorJudge = 1;
  return RK5_GROUP_SET_DONE;
}

void ImageThreadLoop(Rk5ImageThreadPort* port) {
  while (!port->ThreadStopRequested()) {
    if (!port->WaitForGroup(100)) continue;
    if (port->ThreadStopRequested()) break;
    RK5_IMAGE_GROUP group = port->HandedOverGroup();
    if (port->ProcessGroup(&group) == RK5_GROUP_SET_FAILED) port->SetProcessingFailed();
    else port->SetGroupProcessed();
  }
}
