// The class interface (namespace TYR), which throws TYRCnvException, and
// the flat and CS functions, which run it and return the caught code.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "conv_ctrl.h"
#include "job_table.h"
#include "messages.h"
#include "page_exec.h"
#include "velko/core/TYRException.h"
#include "zqooxml/file_size_signal.h"
#include "jchar/layout/TYRRegn.h"

namespace zqcnv {
namespace {

bool PasswordChecked(int format) {
  return format == ZQCNV_FORMAT_PDF_VISIBLE || format == ZQCNV_FORMAT_PDF || format == ZQCNV_FORMAT_PDF_HIGHCOMP;
}

CConvCtrl* JobOrThrow(int handle) {
  CConvCtrl* job = FindJob(handle);
  if (job == nullptr) Throw(ZQCNV_ERR_NOT_OPEN, kMsgNotOpen);
  return job;
}

// Runs a class-interface body: a driver exception passes, anything else
// becomes 0x7FFFFFFF.
template <typename Body>
auto Guarded(Body&& body) {
  // The driver and the writers it loads write on the caller's thread: a
  // file-size limit fails the job, never the host.
  IgnoreDefaultFileSizeSignal();
  try {
    return body();
  } catch (const TYRCnvException&) {
    throw;
  } catch (...) {
    Throw(ZQCNV_ERR_FOREIGN, kMsgForeign);
  }
}

// Runs a class function for a flat or CS function: 0 or the caught code.
template <typename Body>
int Status(Body&& body) {
  try {
    body();
    return 0;
  } catch (const TYR::ITYRCnvException& e) {
    return e.No();
  } catch (const TYR::ITYRException& e) {
    return e.No();
  } catch (...) {  // nothing leaves the library
    return ZQCNV_ERR_FOREIGN;
  }
}

// Dots per inch of a pels-per-metre field; 0 reads as 400.
int Dpi(int32_t pelsPerMetre) {
  int dpi = static_cast<int>(std::trunc(static_cast<double>(pelsPerMetre) * 254.0 / 10000.0 + 0.5));
  return dpi == 0 ? 400 : dpi;
}

// Clears the thread's page values however the page ends.
struct ThreadPage {
  ThreadPage(TYR::TYREngine* engine, int kind) { SetThreadPage(engine, kind); }
  ~ThreadPage() { ClearThreadPage(); }
};

}  // namespace

void ExecPage(int handle, TYR::TYREngine* engine, const BITMAPINFOHEADER* image, const _TYR_FlatRegn* flat,
              const std::vector<ConvRegion>* regions, int pageIndex, int interfaceKind) {
  Guarded([&] {
    CConvCtrl* job = JobOrThrow(handle);
    const int pageNumber = pageIndex + 1;
    try {
      if (engine == nullptr) Throw(ZQCNV_ERR_ENGINE, kMsgEngine);
      ThreadPage page(engine, interfaceKind);
      if (image != nullptr && image->biBitCount > 32) Throw(ZQCNV_ERR_DEPTH, kMsgDepth);
      const int x = image != nullptr ? Dpi(image->biXPelsPerMeter) : 400;
      const int y = image != nullptr ? Dpi(image->biYPelsPerMeter) : 400;
      const int r = interfaceKind == kFlatInterface ? job->ConvertPage(image, flat, pageNumber, x, y)
                                                    : job->ConvertPageEx(image, regions, pageNumber, x, y);
      if (r != 0) Throw(r, kMsgConvert);
    } catch (const TYRCnvException& e) {
      job->NotePage(pageNumber, e.No());
      throw;
    } catch (...) {
      job->NotePage(pageNumber, ZQCNV_ERR_FOREIGN);
      throw;
    }
    job->NotePage(pageNumber, 0);
  });
}

}  // namespace zqcnv

using namespace zqcnv;

namespace TYR {

int ConvertInit(const char16_t* outputPath, int format, const char* password) {
  if (password != nullptr && PasswordChecked(format)) {
    for (const char* p = password; *p != 0; ++p) {
      const auto b = static_cast<unsigned char>(*p);
      if (b < 0x21 || b > 0x7E) Throw(ZQCNV_ERR_PASSWORD, kMsgPassword);
    }
  }
  const int handle = TakeSlot();
  CConvCtrl* job = nullptr;
  if (handle >= 0) {
    try {
      job = new CConvCtrl;
    } catch (...) {
    }
  }
  if (job == nullptr) {
    if (handle >= 0) FreeSlot(handle);
    Throw(ZQCNV_ERR_NO_SLOT, kMsgNoSlot);
  }
  PutJob(handle, job);
  try {
    Guarded([&] {
      job->handle = handle;
      job->MakeWorkFolder();
      // Paths are UTF-8 on this system.
      std::string path = outputPath != nullptr ? platform::Utf16ToUtf8(outputPath) : std::string();
      const int r = job->InitConvert(path.c_str(), format, password);
      if (r != 0) Throw(r, kMsgConvert);
    });
  } catch (...) {
    FreeSlot(handle);
    throw;
  }
  return handle;
}

void ConvertExec(int handle, TYREngine* engine, const BITMAPINFOHEADER* image, const tagTYRRegn* regions,
                 int pageIndex) {
  std::vector<ConvRegion> list;
  Guarded([&] {
    for (const tagTYRRegn* r = regions; r != nullptr; r = r->next)
      list.push_back(ConvRegion{static_cast<_TYR_RECT>(*r), r->kind, nullptr});
  });
  ExecPage(handle, engine, image, nullptr, regions != nullptr ? &list : nullptr, pageIndex, kClassInterface);
}

void ConvertTerm(int handle, const _TYRPROPINFO* properties) {
  Guarded([&] {
    CConvCtrl* job = FindJob(handle);
    if (job == nullptr) return;
    int r;
    try {
      job->SetPropInfo(properties);
      // The document holds the pages that converted; each page that failed
      // was reported when it failed. Without any page there is no document
      // (the writers publish none), and the failure of its pages is the
      // job's.
      r = job->TermConvert(job->format);
      if (r != 0 && job->pagesDone == 0 && job->FailedPageCode() != 0) r = job->FailedPageCode();
    } catch (...) {
      FreeSlot(handle);
      throw;
    }
    FreeSlot(handle);
    if (r != 0) Throw(r, kMsgConvert);
  });
}

void SetPDFQuality(int handle, int quality) {
  Guarded([&] { JobOrThrow(handle)->jpegQuality = static_cast<uint16_t>(std::clamp(quality, 0, 100)); });
}

void SetCellMerge(int handle, bool merge) {
  Guarded([&] { JobOrThrow(handle)->cellMerge = merge ? 1 : 0; });
}

void SetConvInfo(int handle, const _TYRCONVINF* settings) {
  Guarded([&] { JobOrThrow(handle)->SetConvInfo(settings); });
}

}  // namespace TYR

extern "C" {

int TYRInitConvert(int* handle, const char16_t* outputPath, int format, const char* password) {
  if (handle != nullptr) *handle = -1;
  return Status([&] {
    const int h = TYR::ConvertInit(outputPath, format, password);
    if (handle != nullptr) *handle = h;
  });
}

int TYRExecConvert(int handle, void* engine, const BITMAPINFOHEADER* image, const _TYR_FlatRegn* regions,
                   int pageIndex) {
  return Status([&] {
    ExecPage(handle, static_cast<TYR::TYREngine*>(engine), image, regions, nullptr, pageIndex, kFlatInterface);
  });
}

int TYRTerminateConvert(int handle, const _TYRPROPINFO* properties) {
  return Status([&] { TYR::ConvertTerm(handle, properties); });
}
int TYRSetPDFQuality(int handle, int quality) { return Status([&] { TYR::SetPDFQuality(handle, quality); }); }
int TYRSetCellMerge(int handle, bool merge) { return Status([&] { TYR::SetCellMerge(handle, merge); }); }
int TYRSetConvInfo(int handle, const _TYRCONVINF* settings) {
  return Status([&] { TYR::SetConvInfo(handle, settings); });
}

int TYRInitConvertCS(int* handle, const char16_t* outputPath, int format, const char16_t* password) {
  if (handle != nullptr) *handle = -1;
  bool unconvertible = false;
  std::string narrow;
  try {
    narrow = platform::Utf16ToCp932(password != nullptr ? password : u"", &unconvertible);
  } catch (...) {
    return ZQCNV_ERR_PASSWORD;
  }
  if (unconvertible) return ZQCNV_ERR_PASSWORD;
  return TYRInitConvert(handle, outputPath, format, narrow.c_str());
}

int TYRTerminateConvertCS(int handle, const _TYRPROPINFO* properties) {
  return TYRTerminateConvert(handle, properties);
}
int TYRSetPDFQualityCS(int handle, int quality) { return TYRSetPDFQuality(handle, quality); }
int TYRSetCellMergeCS(int handle, bool merge) { return TYRSetCellMerge(handle, merge); }
int TYRSetConvInfoCS(int handle, const _TYRCONVINF* settings) { return TYRSetConvInfo(handle, settings); }

}  // extern "C"
