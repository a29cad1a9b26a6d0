// The job object: settings, work folder and the dispatch of its steps to
// the back-end of its format.
#include "conv_ctrl.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "job_table.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "work_folder.h"
#include "messages.h"
#include "zqdocument/document.h"

namespace zqcnv {
namespace {

bool IsText(int f) { return f == ZQCNV_FORMAT_TEXT || f == ZQCNV_FORMAT_TEXT_VARIANT; }
bool IsPdf(int f) {
  return f == ZQCNV_FORMAT_PDF_VISIBLE || f == ZQCNV_FORMAT_PDF || f == ZQCNV_FORMAT_PDF_HIGHCOMP ||
         f == ZQCNV_FORMAT_PDF_HIGHCOMP_IMAGE;
}
bool IsCsv(int f) { return f == ZQCNV_FORMAT_CSV; }
bool IsOffice(int f) { return f >= ZQCNV_FORMAT_OFFICE_FIRST && f <= ZQCNV_FORMAT_OFFICE_LAST; }

// Frees a page's records however the page step ends.
struct RegionListGuard {
  _APL_REGN* head = nullptr;
  ~RegionListGuard() { FreeRegionList(head); }
};

std::string Narrow(const char16_t* text, size_t units) {
  size_t n = 0;
  while (n < units && text[n] != 0) ++n;
  return platform::Utf16ToCp932(std::u16string_view(text, n));
}

// Photographs whole, headings apart from the body and lines of Latin type
// at the size of the page's face, before the back-end reads the records:
// for the back-ends that keep the page's pixels and write type sizes (PDF
// and Office). The text and CSV back-ends read neither, and their pages
// stay as the engine gave them. The Office back-end draws nothing of the
// page but its regions: a picture the layout made no region of becomes
// one there.
void RefineRegions(const BITMAPINFOHEADER* image, int dpi, int format, _APL_REGN** head) {
  if (!IsPdf(format) && !IsOffice(format)) return;
  KeepPhotosWhole(image, dpi, head, IsOffice(format));
  std::vector<const _TYR_CandInf*> chains;
  for (const _APL_REGN* r = *head; r != nullptr; r = r->next)
    if (r->attr.kind == APL_KIND_TEXT && r->attr.direction != 2 && r->recogPr != nullptr)
      chains.push_back(static_cast<const _TYR_CandInf*>(r->recogPr));
  const LatinFace face = PageLatinFace(chains);
  SplitBySize(*head, face);
  MeasureLatinFace(*head, face);
}

}  // namespace

CConvCtrl::CConvCtrl()
    : japaneseFont(kDefaultFaceName), latinFont("Times New Roman") {}

CConvCtrl::~CConvCtrl() { delete document; }

int CConvCtrl::InitConvert(const char* path, int fmt, const char* password) {
  std::string full = path != nullptr ? path : "";
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(full, ec);
  if (!ec && !full.empty()) full = absolute.lexically_normal().string();
  pagesDone = 0;
  int result;
  if (IsText(fmt)) {
    result = InitTextConvert(full, fmt == ZQCNV_FORMAT_TEXT ? 0 : 1);
  } else if (IsPdf(fmt)) {
    result = InitPDFConvert(full, fmt, password);
  } else if (IsCsv(fmt)) {
    result = InitCsvConvert(full);
  } else if (IsOffice(fmt)) {
    result = InitOOXMLConvert(full, fmt);
  } else {
    result = ZQCNV_ERR_FORMAT_OR_LIBRARY;
  }
  format = fmt;
  return result;
}

int CConvCtrl::ConvertPage(const BITMAPINFOHEADER* image, const _TYR_FlatRegn* regions, int page, int x, int y) {
  xDpi = static_cast<uint16_t>(x);
  yDpi = static_cast<uint16_t>(y);
  RegionListGuard list;
  if (regions == nullptr) {
    list.head = MakePageRegion(image, x, y);
    if (list.head == nullptr) return ZQCNV_ERR_MEMORY;
  } else if (int r = MakeRegionList(&list.head, regions, x, y, charSettings); r != 0) {
    return r;
  }
  RefineRegions(image, y, format, &list.head);
  fontOverride = nullptr;
  return ExecConvert(image, list.head, page, x, y, format);
}

int CConvCtrl::ConvertPageEx(const BITMAPINFOHEADER* image, const std::vector<ConvRegion>* regions, int page, int x,
                             int y) {
  xDpi = static_cast<uint16_t>(x);
  yDpi = static_cast<uint16_t>(y);
  RegionListGuard list;
  if (regions == nullptr || regions->empty()) {
    list.head = MakePageRegion(image, x, y);
    if (list.head == nullptr) return ZQCNV_ERR_MEMORY;
  } else if (int r = MakeRegionListEx(&list.head, *regions, x, y, charSettings); r != 0) {
    return r;
  }
  RefineRegions(image, y, format, &list.head);
  fontOverride = nullptr;
  return ExecConvert(image, list.head, page, x, y, format);
}

int CConvCtrl::ExecConvert(const BITMAPINFOHEADER* image, _APL_REGN* regions, int page, int x, int y, int fmt) {
  if (pagesDone >= kPageLimit) return ZQCNV_ERR_PAGE_LIMIT;
  xDpi = static_cast<uint16_t>(x);
  yDpi = static_cast<uint16_t>(y);
  int result = 0;
  if (IsText(fmt)) {
    result = ExecTextConvert(regions);
  } else if (IsPdf(fmt)) {
    result = ExecPDFConvert(image, regions, page, x, y);
  } else if (IsCsv(fmt)) {
    result = ExecCsvConvert(regions);
  } else if (IsOffice(fmt)) {
    result = ExecOOXMLConvert(image, regions, page, cellMerge);
  }
  if (result == 0) ++pagesDone;
  return result;
}

int CConvCtrl::TermConvert(int fmt) {
  if (IsText(fmt)) return TermTextConvert();
  if (IsPdf(fmt)) return TermPDFConvert();
  if (IsCsv(fmt)) return TermCsvConvert();
  if (IsOffice(fmt)) return TermOOXMLConvert();
  return 0;
}

void CConvCtrl::SetConvInfo(const _TYRCONVINF* info) {
  if (info == nullptr) return;
  convInf.option1 = static_cast<uint32_t>(info->option1);
  convInf.option2 = static_cast<uint32_t>(info->option2);
  charSettings.fill(0);
  std::copy(std::begin(info->charSettings), std::end(info->charSettings), charSettings.begin());
}

void CConvCtrl::SetPropInfo(const _TYRPROPINFO* props) {
  if (props == nullptr) return;
  std::memcpy(&properties, props, sizeof properties);
  propertiesPresent = 1;
}

const char* ApplicationOfFormat(int fmt) {
  switch (fmt) {
    case 28: return "ZqOOXMLEXCEL";
    case 9: case 10: case 11: return "ZqPDF";
    case 26: case 27: return "ZqOOXMLWord";
    case 29: case 30: case 31: return "ZqOOXMLPowerPoint";
    case 32: return "ZqXPS";
    default: return "";
  }
}

void CConvCtrl::MakePropertyInfo(PropertyStrings* out) const {
  if (!propertiesPresent) return;
  auto take = [](const char16_t (&field)[129], std::string* to) {
    if (field[0] != 0) *to = Narrow(field, 129);
  };
  take(properties.title, &out->title);
  take(properties.subject, &out->subject);
  take(properties.author, &out->author);
  take(properties.author, &out->lastModifiedBy);
  take(properties.manager, &out->manager);
  take(properties.company, &out->company);
  take(properties.keywords, &out->keywords);
  take(properties.category, &out->category);
  take(properties.description, &out->description);
  out->application = ApplicationOfFormat(format);
}

void CConvCtrl::MakeWorkFolder(const std::filesystem::path* base) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%04d", handle);
  std::filesystem::path folder;
  if (base == nullptr) {
    if (!workFolder.empty()) return;
    folder = ProcessWorkRoot();
    if (folder.empty())
      Throw(ZQCNV_ERR_TEMP_FOLDER, kMsgTempFolder);
  } else {
    folder = *base / "ZqDoc";
    platform::MakePrivateFolder(folder.string());  // a failure shows later, in the back-end that needs it
  }
  folder /= suffix;
  platform::MakePrivateFolder(folder.string());
  workFolder = folder;
}

const std::filesystem::path& CConvCtrl::GetWorkFolder() {
  if (workFolder.empty()) MakeWorkFolder();
  return workFolder;
}

bool CConvCtrl::EnsureWorkFolder() {
  std::error_code ec;
  auto present = [&] {
    return !workFolder.empty() && std::filesystem::is_directory(std::filesystem::symlink_status(workFolder, ec));
  };
  if (present()) return true;
  workFolder.clear();
  try {
    MakeWorkFolder();
  } catch (const TYRCnvException&) {
    return false;
  }
  return present();
}

void CConvCtrl::NotePage(int page, int result) {
  if (pendingFailure.second != 0 && pendingFailure.first != page) {  // the failed page was given up
    if (failedCode == 0) failedCode = pendingFailure.second;
    pendingFailure = {0, 0};
  }
  if (result == 0) {
    pendingFailure = {0, 0};
  } else if (pendingFailure.second == 0) {
    pendingFailure = {page, result};
  }
}

int CConvCtrl::FailedPageCode() const { return failedCode != 0 ? failedCode : pendingFailure.second; }

}  // namespace zqcnv
