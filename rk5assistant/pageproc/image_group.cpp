// The image thread's processing of one slot group.
#include "pageproc/image_group.h"

#include "pageproc/scan_mode.h"

namespace {

void LogCounter(Rk5PageHost* host, const char* format, int32_t counter) {
  char text[64];
  std::snprintf(text, sizeof text, format, counter);
  host->ProgressLog(text);
}

// Fatal for the group: logged, reported, event 14 only.
int32_t Fail(Rk5PageHost* host, const char* what, int32_t status) {
  LogStatus(host, what, status);
  host->ReportError(status);
  return RK5_GROUP_SET_FAILED;
}

// The caller's count is also raised by the read thread and lowered by the
// job while a group is processed.
void LowerPending(RK5_IMAGE_GROUP* group) { __atomic_fetch_sub(group->pendingPages, 1, __ATOMIC_SEQ_CST); }

}  // namespace

int32_t ExecImageGroup(Rk5PageHost* host, RK5_IMAGE_GROUP* group) {
  RK5_SCAN_PARAM* params = group->params;
  QD_IM_IMAGE* work = group->work;
  QD_IM_IMAGE* front = group->images[0];
  const bool join = params->bPageJoin == 1;
  bool reductionFailed = false;

  if (work->bufferSize < front->bufferSize) {
    int32_t status = QdIm_ReAllocImageFM(work, front->width, front->bits, front->height, front->bufferSize);
    if (status != QDIM_STS_SUCCESS) return Fail(host, "ImageThread - QdIm_ReallogImage", status);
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
      if (status != QDIM_STS_SUCCESS) return Fail(host, "ImageThread - QdIm_MappingViewImage", status);
    }
    if (host->StopRequested()) return 0;
    int32_t status = QdIm_MappingViewImage(page, 0, 0);
    if (status != QDIM_STS_SUCCESS) {
      QdIm_UnmappingViewImage(work);
      return Fail(host, "ImageThread - QdIm_MappingViewImage", status);
    }
    ExecReverse(page);
    status = ExecScanMode(host, page, work, index, params);
    if (status == QDIM_STS_MEMORY_ERR) {
      QdIm_UnmappingViewImage(page);
      QdIm_UnmappingViewImage(work);
      return Fail(host, "ImageThread - ExecScanMode", status);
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
          LogStatus(host, "ImageThread - PostProcessScanMode", status);
          reductionFailed = true;
        }
      }
    }
    QdIm_UnmappingViewImage(page);
    host->PostImageProgress(RK5_PROGRESS_ITEM_END + mark, index == 0 ? -1 : 95);
    return 0;
  };

  int32_t answer = side(0);
  if (answer != 0) return answer;
  if (params->nDuplex == 1 && !reductionFailed && !host->StopRequested()) {
    answer = side(1);
    if (answer != 0) return answer;
  }
  QdIm_UnmappingViewImage(work);

  if (!reductionFailed && !host->StopRequested() && params->nDuplex == 1 && join) {
    host->ProgressLog("　　ページ結合");
    int32_t status = ExecUniteImage(host, params, front, group->images[1], work);
    if (status != QDIM_STS_SUCCESS) return Fail(host, "ImageThread - ExecUniteImage", status);
    status = QdIm_MappingViewImage(front, 0, 0);
    if (status != QDIM_STS_SUCCESS) LogStatus(host, "ImageThread - QdIm_MappingViewImage", status);
    int32_t workStatus = QdIm_MappingViewImage(work, 0, 0);
    if (workStatus != QDIM_STS_SUCCESS) LogStatus(host, "ImageThread - QdIm_MappingViewImage", workStatus);
    if (status == QDIM_STS_SUCCESS && params->nColorMode == 0) {
      int32_t reduced = PostProcessScanMode(host, front);
      if (reduced != QDIM_STS_SUCCESS) {
        LogStatus(host, "ImageThread - PostProcessScanMode", reduced);
        host->ReportError(reduced);
        reductionFailed = true;
      }
    }
    QdIm_UnmappingViewImage(front);
    QdIm_UnmappingViewImage(work);
  }

  host->PostImageProgress(RK5_PROGRESS_GROUP_DONE, -1);
  params->nColorJudge = 1;
  return reductionFailed ? RK5_GROUP_SET_FAILED | RK5_GROUP_SET_DONE : RK5_GROUP_SET_DONE;
}

void ImageThreadLoop(Rk5ImageThreadPort* port) {
  while (!port->ThreadStopRequested()) {
    if (!port->WaitForGroup(100)) continue;
    if (port->ThreadStopRequested()) break;
    RK5_IMAGE_GROUP group = port->HandedOverGroup();
    const int32_t answer = ExecImageGroup(port, &group);
    if (answer & RK5_GROUP_SET_FAILED) port->SetProcessingFailed();
    if (answer & RK5_GROUP_SET_DONE) port->SetGroupProcessed();
  }
}
