// COcrCtrl: the process-wide engine and PDF document with their counts,
// and the page steps of rotation and PDF output.
#include "ocr/ocr_ctrl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "device/error_log.h"
#include "device/folder_helpers.h"
#include "platform/codepage.h"
#include "scan/rk5_progress.h"
#include "scan/rk5_scan_context.h"

// Keeps one OCR engine and one open PDF conversion for the whole process, each behind its own user
// count, and passes pages through both. InitSavePDF sees to the engine and then opens the
// conversion, SavePDF turns, packs, analyses and converts one page, and TerminateSavePDF and
// Terminate each take one user off and release at zero. The document has to close before the
// engine goes, because closing it still clears the engine's bitmap. For a failed library call,
// StepStatus chooses the cause given to Rk5_SetError, while the function returns the step's own
// status.
void* COcrCtrl::s_engine = nullptr;
int COcrCtrl::s_engineUsers = 0;
int COcrCtrl::s_convertHandle = -1;
int COcrCtrl::s_convertUsers = 0;
std::u16string* COcrCtrl::s_path = nullptr;

namespace {

HMODULE LogModule(RK5_SCAN_CONTEXT* context) { return context != nullptr ? context->logModule : nullptr; }

const OcrLibrary& Ocr(RK5_SCAN_CONTEXT* context) { return GetOcrLibrary(LogModule(context)); }

// The page rectangle; the engine's rectangles are 16-bit.
_TYR_RECT PageRect(const QD_IM_IMAGE* image) {
  // Clamping comes before the cast: a width of 40000 becomes 32767, where the bare cast would wrap
  // to a negative number.
  return _TYR_RECT{0, 0, static_cast<int16_t>(std::min(image->width, 32767)),
                   static_cast<int16_t>(std::min(image->height, 32767))};
}

// The layout results that fail the page; other non-zero results are the
// engine's soft answers (no region found and the like).
bool LayoutFailed(int code) { return code == 1 || code == 2 || code == 5 || code == 6; }

// Whether memory is short: a block of the size a page step needs at least
// cannot be had (it is never touched).
bool MemoryShort() {
  // 32u << 20 is 33,554,432 bytes; free accepts null, so the failed case needs no branch.
  void* block = std::malloc(32u << 20);
  std::free(block);
  return block == nullptr;
}

}  // namespace

// The order decides the cause: an answer of 1 is reported as memory even when a disk is full too,
// and the trial allocation runs only for ZQCNV_ERR_FOREIGN with no full folder found.
int32_t StepStatus(int result, int32_t step) {
  if (result == OCR_RESULT_MEMORY) return QDIM_STS_MEMORY_ERR;
  if (!FullWorkFolder().empty()) return QDIM_STS_DISK_FULL;
  if (result == ZQCNV_ERR_FOREIGN && MemoryShort()) return QDIM_STS_MEMORY_ERR;
  return step;
}

void COcrCtrl::FillProcessMode(tagTYRProcMode* mode) {
  mode->size = 36;
  mode->sizeClass = 70;
  mode->postMode = 2;
  mode->secondDic = 1;
  mode->lowResolution = 1;
  mode->speedMode = 0;
  mode->italic = 0;
  mode->ruby = 0;
  mode->cancelLine = 0;
}

void COcrCtrl::FillConvInfo(_TYRCONVINF* info) {
  std::memset(info, 0, sizeof *info);
  info->option2 = 2;  // the 32-bit field at byte 68
  // The entries are two bytes apart from byte 72, so index 3 lies at 72 + 3 * 2 = 78; the rest
  // stay zero from the memset.
  for (int i = 3; i < 7; ++i) info->charSettings[i] = 2;  // bytes 78, 80, 82, 84
}

int32_t COcrCtrl::Init(RK5_SCAN_CONTEXT* context) {
  // The count goes up before the engine exists, so each failure below must take it back; otherwise
  // the next Init would return 0 without an engine.
  if (++s_engineUsers > 1) return 0;
  const OcrLibrary& ocr = Ocr(context);
  tagTYRProcMode mode{};
  mode.size = 36;
  int rc = CallOcr(ocr.GetDefProcessMode, &mode);
  if (rc != 0) {
    WriteErrorLog(LogModule(context), "COcrCtrl::Init() TYRGetDefProcessMode() error. code:%08x", rc);
    Rk5_SetError(StepStatus(rc, OCR_STS_DEF_PROCESS_MODE), context);
    --s_engineUsers;
    return OCR_STS_DEF_PROCESS_MODE;
  }
  // Only the fields set by FillProcessMode change; the others keep the defaults just fetched.
  FillProcessMode(&mode);
  rc = CallOcr(ocr.SetProcessMode, &mode);
  if (rc != 0) {
    WriteErrorLog(LogModule(context), "COcrCtrl::Init() TYRSetProcessMode() error. code:%08x", rc);
    Rk5_SetError(StepStatus(rc, OCR_STS_SET_PROCESS_MODE), context);
    --s_engineUsers;
    return OCR_STS_SET_PROCESS_MODE;
  }
  void* engine = nullptr;
  rc = CallOcr(ocr.GetEngine, &engine, TYR_LANG_JAPANESE, 0, nullptr, nullptr);
  // An answer of 0 with a null engine is a failure as well. With an answer of 1 the reported
  // status is QDIM_STS_MEMORY_ERR, but the caller still gets OCR_STS_GET_ENGINE.
  if (rc != 0 || engine == nullptr) {
    WriteErrorLog(LogModule(context), "COcrCtrl::Init() TYRGetEngine() error. code:%08x", rc);
    Rk5_SetError(StepStatus(rc, OCR_STS_GET_ENGINE), context);
    --s_engineUsers;
    if (engine != nullptr) CallOcr(ocr.ResetEngine, engine);
    s_engine = nullptr;
    return OCR_STS_GET_ENGINE;
  }
  s_engine = engine;
  CallOcr(ocr.SetClass, engine, ~0u);
  CallOcr(ocr.SetTargetChar, engine, nullptr, 0);
  return 0;
}

int32_t COcrCtrl::Terminate(RK5_SCAN_CONTEXT* context) {
  // A surplus call takes the count from 0 to -1; it is set back to 0 and, with no engine left,
  // nothing is released twice.
  if (--s_engineUsers > 0) return 0;
  s_engineUsers = 0;
  if (s_engine != nullptr) {
    const OcrLibrary& ocr = Ocr(context);
    // The bitmap belongs to a page's buffer, not to the engine, so it is detached before the
    // release.
    CallOcr(ocr.SetBmp, s_engine, nullptr, nullptr);
    CallOcr(ocr.ReleaseEngine, s_engine);
    s_engine = nullptr;
  }
  delete s_path;
  s_path = nullptr;
  return 0;
}

int32_t COcrCtrl::InitSavePDF(RK5_SCAN_CONTEXT* context, const std::string& path, int quality) {
  if (s_engineUsers < 1) Init(context);  // a missing engine shows at the first page
  if (++s_convertUsers > 1) return 0;
  const OcrLibrary& ocr = Ocr(context);

  // Paths are UTF-8 here; one that does not come back unchanged is refused
  // rather than written somewhere else.
  std::u16string wide = platform::Utf8ToUtf16(path);
  if (path.empty() || platform::Utf16ToUtf8(wide) != path) {
    WriteErrorLog(LogModule(context), "COcrCtrl::InitSavePDF() MultiToUni() error.");
    Rk5_SetError(OCR_STS_PATH, context);
    --s_convertUsers;
    return OCR_STS_PATH;
  }
  // The static string keeps the characters handed to InitConvert in place after this function
  // returns; a path left by an earlier attempt is freed first.
  delete s_path;
  s_path = new std::u16string(std::move(wide));

  int handle = -1;
  int rc = CallOcr(ocr.InitConvert, &handle, s_path->c_str(), OCR_CONVERT_FORMAT, nullptr);
  if (rc != 0) {
    WriteErrorLog(LogModule(context), "COcrCtrl::InitSavePDF() TYRInitConvert() error. code:%08x", rc);
    Rk5_SetError(StepStatus(rc, OCR_STS_INIT_CONVERT), context);
    // The handle is stored before the test because TerminateSavePDF closes s_convertHandle. A
    // handle of -1 means there is nothing to close, so only the count is taken back.
    s_convertHandle = handle;
    if (handle == -1) {
      --s_convertUsers;
    } else {
      TerminateSavePDF(context);
    }
    return OCR_STS_INIT_CONVERT;
  }
  s_convertHandle = handle;

  _TYRCONVINF info;
  FillConvInfo(&info);
  rc = CallOcr(ocr.SetConvInfo, handle, &info);
  if (rc != 0) {
    WriteErrorLog(LogModule(context), "COcrCtrl::InitSavePDF() TYRSetConvInfo() error. code:%08x", rc);
    Rk5_SetError(StepStatus(rc, OCR_STS_CONV_INFO), context);
    TerminateSavePDF(context);
    return OCR_STS_CONV_INFO;
  }
  rc = CallOcr(ocr.SetPDFQuality, handle, quality);
  if (rc != 0) {
    WriteErrorLog(LogModule(context), "COcrCtrl::InitSavePDF() TYRSetPDFQuality() error. code:%08x", rc);
    Rk5_SetError(StepStatus(rc, OCR_STS_PDF_QUALITY), context);
    TerminateSavePDF(context);
    return OCR_STS_PDF_QUALITY;
  }
  return 0;
}

int32_t COcrCtrl::TerminateSavePDF(RK5_SCAN_CONTEXT* context) {
  // From 2 users the document stays open, from 1 it closes, and a surplus call at 0 is set back to
  // 0 without reaching the driver.
  if (--s_convertUsers > 0) return 0;
  if (s_convertUsers < 0) {
    s_convertUsers = 0;
    return 0;
  }
  const OcrLibrary& ocr = Ocr(context);
  if (s_engine != nullptr) {
    const int cleared = CallOcr(ocr.SetBmp, s_engine, nullptr, nullptr);
    if (cleared != 0)
      WriteErrorLog(LogModule(context), "COcrCtrl::TerminateSavePDF() TYRSetBmp() error. code:%08x", cleared);
  }
  const int rc = CallOcr(ocr.TerminateConvert, s_convertHandle, nullptr);
  // The handle and path are dropped whatever the driver answered, so a failed close does not leave
  // a stale document for the next InitSavePDF.
  s_convertHandle = -1;
  delete s_path;
  s_path = nullptr;
  if (rc != 0) {
    WriteErrorLog(LogModule(context), "COcrCtrl::TerminateSavePDF() TYRTerminateConvert() error. code:%08x", rc);
    Rk5_SetError(StepStatus(rc, OCR_STS_TERMINATE_CONVERT), context);
    return OCR_STS_TERMINATE_CONVERT;
  }
  return 0;
}

int32_t COcrCtrl::SavePDF(RK5_SCAN_CONTEXT* context, QD_IM_IMAGE* image, int extract, int autoRotate,
                          int pageNumber) {
  const HMODULE log = LogModule(context);
  if (image == nullptr || QdIm_MappingViewImage(image, 0, 0) != 0) {
    WriteErrorLog(log, "COcrCtrl::SavePDF() QdIm_MappingViewImage() error.");
    Rk5_SetError(QDIM_STS_MEMORY_ERR, context);
    return QDIM_STS_MEMORY_ERR;
  }
  // A failed page ends the document and the engine.
  auto closeAll = [&] {
    // Each call takes off one user, so the document and engine really end only with their last
    // one. Unmapping comes last because the bitmap given to the engine lies inside the mapped
    // view.
    TerminateSavePDF(context);
    Terminate(context);
    QdIm_UnmappingViewImage(image);
  };

  int32_t rc = 0;
  // The 0 fits here because the view is already mapped. Turning comes before packing and before
  // PageRect, so both work with the upright page.
  if (autoRotate == 1 && (rc = AutoRotate(context, image, 0)) != 0) {
    closeAll();
    WriteErrorLog(log, "COcrCtrl::SavePDF() AutoRotate() error.");
    Rk5_SetError(rc, context);
    return rc;
  }
  if ((rc = TransImgData2DIB(image, log)) != 0) {
    closeAll();
    WriteErrorLog(log, "COcrCtrl::SavePDF() TransImgData2DIB()error.");
    Rk5_SetError(rc, context);
    return rc;
  }
  const OcrLibrary& ocr = Ocr(context);
  // The address is taken only now, as TransImgData2DIB may remap the buffer and so move the view.
  auto* dib = reinterpret_cast<BITMAPINFOHEADER*>(image->data);
  if ((rc = CallOcr(ocr.SetBmp, s_engine, dib, nullptr)) != 0) {
    closeAll();
    WriteErrorLog(log, "COcrCtrl::SavePDF() TYRSetBmp() error. code:%08x", rc);
    return OCR_STS_SETBMP_PDF;
  }

  _TYR_RECT page = PageRect(image);
  _TYR_FlatRegn* regions = nullptr;
  if (extract == 1) {
    rc = CallOcr(ocr.RecogLayout, s_engine, &page, &regions, TYR_LAYOUT_AUTO);
    if (LayoutFailed(rc)) {
      if (regions != nullptr) CallOcr(ocr.FreeRegion, s_engine, regions);
      closeAll();
      WriteErrorLog(log, "COcrCtrl::SavePDF() TYRRecogLayout() error. code:%08x", rc);
      Rk5_SetError(StepStatus(rc, OCR_STS_LAYOUT), context);
      return OCR_STS_LAYOUT;
    }
    // For example, an answer of 3 passes LayoutFailed; a list that came with it is freed and
    // cleared so that the picture branch below is taken.
    if (rc != 0 && regions != nullptr) {  // a soft answer: the page goes as a picture
      CallOcr(ocr.FreeRegion, s_engine, regions);
      regions = nullptr;
    }
  }

  // Without layout regions the page is one picture region.
  _TYR_FlatRegn* picture = nullptr;
  _TYR_RECT* pictureRect = nullptr;
  // This covers extract other than 1, a soft answer, and a successful layout that found no
  // regions.
  if (regions == nullptr) {
    picture = new (std::nothrow) _TYR_FlatRegn{};
    pictureRect = new (std::nothrow) _TYR_RECT{page};
    if (picture == nullptr || pictureRect == nullptr) {
      delete picture;
      delete pictureRect;
      closeAll();
      WriteErrorLog(log, "COcrCtrl::SavePDF() TYRRecogLayout() error. code:%08x", 1);
      Rk5_SetError(OCR_STS_REGION_MEMORY, context);
      return OCR_STS_REGION_MEMORY;
    }
    picture->rect = pictureRect;
    picture->kind = 2;
  } else {
    // A region whose recognition fails keeps no or part of its text; one
    // that ran out of memory fails the page, which would otherwise be
    // saved with text missing.
    for (_TYR_FlatRegn* r = regions; r != nullptr; r = r->next) {
      // Kinds 0 and 1 are text, told apart by ProcessTextRegion as horizontal or not, and 3 is a
      // table; other kinds go to the driver without recognition.
      const bool text = r->kind == 0 || r->kind == 1;
      if (!text && r->kind != 3) continue;
      rc = text ? ProcessTextRegion(ocr, s_engine, r) : ProcessTableRegion(ocr, s_engine, r);
      if (rc != OCR_RESULT_MEMORY) continue;
      // The results hang on the regions' data fields, so they go before the list, and both go
      // before closeAll, which may release the engine that frees them.
      FreeRegionResults(ocr, s_engine, regions);
      CallOcr(ocr.FreeRegion, s_engine, regions);
      closeAll();
      WriteErrorLog(log, text ? "COcrCtrl::SavePDF() ProcessTextRegion() error. code:%08x"
                              : "COcrCtrl::SavePDF() ProcessTableRegion() error. code:%08x", rc);
      Rk5_SetError(StepStatus(rc, OCR_STS_LAYOUT), context);
      return OCR_STS_LAYOUT;
    }
  }

  // The pixels, regions and any recognised text must all stay alive until this call returns; its
  // answer is kept in rc and judged after the clean-up.
  rc = CallOcr(ocr.ExecConvert, s_convertHandle, s_engine, dib, regions != nullptr ? regions : picture, pageNumber);

  // The picture region was made here with new and is deleted here; a layout list belongs to the
  // engine and goes back through FreeRegion.
  if (picture != nullptr) {
    delete pictureRect;
    delete picture;
  } else {
    FreeRegionResults(ocr, s_engine, regions);
    CallOcr(ocr.FreeRegion, s_engine, regions);
  }
  if (rc != 0) {
    TerminateSavePDF(context);
    Terminate(context);
  }
  QdIm_UnmappingViewImage(image);
  if (rc != 0) {
    WriteErrorLog(log, "COcrCtrl::SavePDF() TYRExecConvert() error. code:%08x", rc);
    Rk5_SetError(StepStatus(rc, OCR_STS_EXEC_CONVERT), context);
    return OCR_STS_EXEC_CONVERT;
  }
  return 0;
}
