// The PDF back-end (formats 9, 10, 11 and 25): the PDF writer is loaded
// from the driver's own folder when a PDF job starts and freed at its
// finish. Each page is prepared in a page image object, written as a JPEG
// work file in the job's private work folder (a bi-level page goes to the
// writer as an image instead) and handed over with the page's records in
// reading order; the work file is gone when the page step returns.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

#include "cnv_engine.h"
#include "conv_ctrl.h"
#include "job_table.h"
#include "page_image.h"
#include "pdf_backend.h"
#include "platform/dynload.h"
#include "writer_names.h"
#include "zq/zqpdf.h"

namespace zqcnv {
namespace {

using PdfInit = int (*)(int, const char*, int, const char*);
using PdfInit2 = int (*)(int, const char*, int, const char*, const char*);
using PdfTerminate = int (*)(int, _PROPERTYINFO*);
using PdfFile4 = int (*)(int, const BITMAPINFOHEADER*, const char*, _APL_REGN*, int, int, int, int,
                         _FONTOVERRIDEINFO*);
using PdfHighCompress = int (*)(int, const char*, _APL_REGN*, int, int, int, int, _TYR_MONO_IMAGE_DATA**,
                                _FONTOVERRIDEINFO*);

// The writer's entries in binding order.
enum { kInit, kInit2, kTerminate, kFile4, kHighCompress, kEntryCount };
constexpr const char* kPdfEntries[kEntryCount] = {"TyrSavePdfInit", "TyrSavePdfInit2", "TyrSavePdfTerminate",
                                                  "TyrSavePdfFile4", "TyrSaveHighCompressPdfFile"};

constexpr int kErrPageFile = 0x608;

int PdfModeOf(int format) {
  switch (format) {
    case ZQCNV_FORMAT_PDF_VISIBLE: return 0;
    case ZQCNV_FORMAT_PDF: return 1;
    case ZQCNV_FORMAT_PDF_HIGHCOMP: return 2;
    default: return 3;
  }
}

template <typename Entry>
Entry EntryOf(const WriterBinding& w, int index) {
  return reinterpret_cast<Entry>(w.entries[index]);
}

void Unload(WriterBinding* w) {
  if (w->module != nullptr) platform::FreeLibrary(w->module);
  w->Clear();
}

// Puts the records back into the order the page came in, so the page
// conversion frees the whole list from its own head.
struct OrderRestorer {
  std::vector<_APL_REGN*> original;
  ~OrderRestorer() { Relink(original); }
};

// Frees the masks of a page: a bi-level page's one mask is its own image
// buffer with the array; other pages' masks go back through the engine.
void FreeMasks(_APL_REGN* regions, _TYR_MONO_IMAGE_DATA* masks, bool bilevel) {
  if (masks == nullptr) return;
  ICnvEngine& ocr = CnvEngine();
  if (bilevel) {
    ocr.FreeMemory(masks[0].entries[0].bits);
    ocr.FreeMemory(masks);
  } else {
    ocr.FreeRegionImage(regions, masks);
  }
}

}  // namespace

void Relink(const std::vector<_APL_REGN*>& order) {
  for (size_t i = 0; i < order.size(); ++i) order[i]->next = i + 1 < order.size() ? order[i + 1] : nullptr;
}

std::vector<_APL_REGN*> OrderRegions(_APL_REGN** head) {
  std::vector<_APL_REGN*> records;
  int64_t horizontal = 0, vertical = 0;
  for (_APL_REGN* r = *head; r != nullptr; r = r->next) {
    records.push_back(r);
    const int64_t area = int64_t{r->rect.width} * r->rect.height;
    if (r->attr.direction == 1) horizontal += area;
    if (r->attr.direction == 2) vertical += area;
  }
  if (horizontal < vertical || records.empty()) return records;
  std::vector<_APL_REGN*> sorted = records;
  std::stable_sort(sorted.begin(), sorted.end(), [](const _APL_REGN* a, const _APL_REGN* b) {
    return a->rect.y != b->rect.y ? a->rect.y < b->rect.y : a->rect.x < b->rect.x;
  });
  Relink(sorted);
  *head = sorted.front();
  return records;
}

std::filesystem::path PdfPageFile(const std::filesystem::path& folder, int handle, int page) {
  char name[32];
  std::snprintf(name, sizeof name, "PDFTemp%04d_%03d.jpg", handle, page);
  return folder / name;
}

int CConvCtrl::InitPDFConvert(const std::string& path, int fmt, const char* password) {
  std::lock_guard<platform::CriticalSection> lock(TableLock());
  pdfMode = PdfModeOf(fmt);
  if (int r = BindWriter(&pdfWriter, CurrentWriterNames().pdf, kPdfEntries, kEntryCount); r != 0) return r;
  const int result =
      password != nullptr && password[0] != 0
          ? EntryOf<PdfInit2>(pdfWriter, kInit2)(handle, path.c_str(), 0, nullptr, password)
          : EntryOf<PdfInit>(pdfWriter, kInit)(handle, path.c_str(), 0, nullptr);
  if (result != 0) Unload(&pdfWriter);  // a failed start leaves nothing loaded
  return result;
}

int CConvCtrl::ExecPDFConvert(const BITMAPINFOHEADER* image, _APL_REGN* regions, int page, int x, int y) {
  CPageImage pageImage;
  if (pdfWriter.entries[kFile4] == nullptr) return ZQCNV_ERR_ENTRY;
  if (image == nullptr) return 2;
  pageImage.SetResolution(xDpi, yDpi);
  const int width = image->biWidth;
  const int height = std::abs(image->biHeight);

  std::error_code ec;
  if (!EnsureWorkFolder()) return kErrPageFile;
  const std::string jpeg = PdfPageFile(workFolder, handle, page).string();

  OrderRestorer restore{OrderRegions(&regions)};
  pageImage.SetQuality(jpegQuality);
  _TYR_MONO_IMAGE_DATA* masks = nullptr;
  int result = pageImage.PreparePdfPage(image, regions, jpeg.c_str(), pdfMode, &masks);
  const bool bilevel = pageImage.BitCount() == 1;
  if (result != 0) {
    FreeMasks(regions, masks, false);
  } else {
    if (pdfMode == 0 || pdfMode == 1) {
      auto file4 = EntryOf<PdfFile4>(pdfWriter, kFile4);
      if (bilevel) {
        result = file4(handle, pageImage.SourceDIB(), nullptr, regions, page, width, height, pdfMode, nullptr);
        pageImage.Clear();
      } else {
        result = file4(handle, nullptr, jpeg.c_str(), regions, page, width, height, pdfMode, nullptr);
      }
    } else {
      result = EntryOf<PdfHighCompress>(pdfWriter, kHighCompress)(handle, bilevel ? nullptr : jpeg.c_str(), regions,
                                                                   page, width, height, pdfMode, &masks, nullptr);
      FreeMasks(regions, masks, bilevel);
    }
    // A page the writer refuses ends its job and its partial document.
    if (result != 0 && writerRefusal == 0) writerRefusal = result;
  }
  std::filesystem::remove(jpeg, ec);
  return result;
}

int CConvCtrl::TermPDFConvert() {
  std::lock_guard<platform::CriticalSection> lock(TableLock());
  if (pdfWriter.entries[kTerminate] == nullptr) {
    Unload(&pdfWriter);
    return ZQCNV_ERR_ENTRY;
  }
  PropertyStrings strings;
  MakePropertyInfo(&strings);
  _PROPERTYINFO info{};
  info.Title = strings.title.c_str();
  info.Subject = strings.subject.c_str();
  info.Description = strings.description.c_str();
  info.Keywords = strings.keywords.c_str();
  info.Category = strings.category.c_str();
  info.Manager = strings.manager.c_str();
  info.Author = strings.author.c_str();
  info.LastModifiedBy = strings.lastModifiedBy.c_str();
  info.Producer = strings.application.c_str();
  info.Company = strings.company.c_str();
  const int result = EntryOf<PdfTerminate>(pdfWriter, kTerminate)(handle, &info);
  Unload(&pdfWriter);
  // After a refused page the writer has no job left to finish: the refusal
  // is the job's result, and nothing was published.
  return writerRefusal != 0 ? writerRefusal : result;
}

}  // namespace zqcnv
