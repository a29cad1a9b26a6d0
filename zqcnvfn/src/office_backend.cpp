// The Office back-end's start and pages (formats 26 to 32): one document
// model for the whole job, one model page per page through the region
// converter, the region pictures saved as PNG work files by the page's
// image listener, and for formats 31 and 32 a background JPEG under each
// page in place of its pictures and figures. Every work file lies in the
// job's work folder and is listed in the job's temporary files; they stay
// until the end of the job, since the model names them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "conv_ctrl.h"
#include "grid/grid_convert.h"
#include "page_image.h"
#include "zqaplrgn/zq_aplrgn.h"
#include "zqdocument/document.h"
#include "zqdocument/image.h"
#include "zqdocument/page.h"
#include "zqdocument/region.h"

namespace zqcnv {
namespace {

constexpr int kFormatSpreadsheet = 28;
constexpr int kFormatSlidesOnBackground = 31;
constexpr int kFormatXps = 32;
constexpr int kErrBackground = 0x608;

// Saves the picture regions of one page as "<page>_<counter>.png".
class CListener__ : public CZqAplrgnImageListener {
 public:
  CListener__(const BITMAPINFOHEADER* page, int pageNumber, std::vector<std::string>* files, int xDpi, int yDpi,
              std::filesystem::path folder)
      : page_(page), pageNumber_(pageNumber), files_(files), xDpi_(xDpi), yDpi_(yDpi), folder_(std::move(folder)) {}

  int SaveImage(RECT rect, CString* path) override {
    char name[32];
    std::snprintf(name, sizeof name, "%03d_%03d.png", pageNumber_, counter_++);
    const std::string file = (folder_ / name).string();
    CPageImage image;
    image.SetResolution(xDpi_, yDpi_);
    if (image.SavePicture(page_, rect.left, rect.top, rect.right, rect.bottom, file.c_str()) != 0) return 1;
    files_->push_back(file);
    if (path != nullptr) *path = file.c_str();
    return 0;
  }

 private:
  const BITMAPINFOHEADER* page_;
  int pageNumber_;
  int counter_ = 0;
  std::vector<std::string>* files_;
  int xDpi_, yDpi_;
  std::filesystem::path folder_;
};

// The rectangle of a text or table region as the engine's record.
_TYR_RECT AreaOf(CZqDocRegion* region) {
  double l = 0, t = 0, r = 0, b = 0;
  if (region->IsCharacter() || region->IsTable()) region->GetRect(l, t, r, b);
  return _TYR_RECT{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r - l),
                   static_cast<int16_t>(b - t)};
}

}  // namespace

int CConvCtrl::InitOOXMLConvert(const std::string& path, int fmt) {
  outputPath = path;
  format = fmt;
  std::memset(&convInf, 0, sizeof convInf);
  std::strncpy(convInf.faceName, japaneseFont.c_str(), sizeof convInf.faceName);
  std::strncpy(convInf.faceNameLatin, latinFont.c_str(), sizeof convInf.faceNameLatin);
  delete document;
  document = new (std::nothrow) CZqDocDocument;
  return document != nullptr ? 0 : ZQCNV_ERR_MEMORY;
}

int CConvCtrl::ExecOOXMLConvert(const BITMAPINFOHEADER* image, _APL_REGN* regions, int page, int merge) {
  if (document == nullptr) return ZQCNV_ERR_ENTRY;
  if (image == nullptr) return 2;
  const std::filesystem::path& folder = GetWorkFolder();
  CListener__ listener(image, page, &tempFiles, xDpi, yDpi, folder);
  CZqAplrgn converter;
  converter.AddImageListener(&listener);
  const LONG width = image->biWidth;
  const LONG height = std::abs(image->biHeight);

  fontOverride = &convInf;
  if (int r = converter.AplrgnToZqDoc(page - 1, document, regions, CSize(width, height), &convInf, 0); r != 0)
    return r;
  // A spreadsheet page without cell merging becomes one grid table that
  // replaces the page's text and table regions.
  if (format == kFormatSpreadsheet && merge == 0)
    return zqcnv::ConvertPageToGridTable(document, regions, width, height, &convInf);

  if (format != kFormatSlidesOnBackground && format != kFormatXps) return 0;
  CZqDocPage* model = document->GetPage(page - 1);
  if (model == nullptr) return ZQCNV_ERR_MEMORY;
  // The background carries the pictures and figures.
  for (int i = model->GetRegionCount() - 1; i >= 0; --i) {
    CZqDocRegion* region = model->GetRegion(i);
    if (region != nullptr && (region->IsImage() || region->IsFigure())) model->RemoveAtRegion(i);
  }
  char name[32];
  std::snprintf(name, sizeof name, "bgimage_%d.jpg", page);
  const std::string background = (folder / name).string();
  CPageImage pageImage;
  pageImage.SetResolution(xDpi, yDpi);
  int made;
  if (format == kFormatSlidesOnBackground) {
    std::vector<_TYR_RECT> areas;
    for (int i = 0; i < model->GetRegionCount(); ++i)
      if (CZqDocRegion* region = model->GetRegion(i)) areas.push_back(AreaOf(region));
    made = pageImage.MakeOfficeBackground(image, areas, background.c_str());
  } else {
    made = pageImage.SaveHalfPage(image, background.c_str());
  }
  // Without its background the page would lose its pictures unseen.
  if (made != 0) return kErrBackground;
  tempFiles.push_back(background);
  auto* under = new (std::nothrow) CZqDocRegionImage;
  if (under == nullptr) return ZQCNV_ERR_MEMORY;
  under->SetRect(0, 0, width, height);
  under->SetFilePath(background.c_str());
  model->InsertRegion(0, under);
  return 0;
}

}  // namespace zqcnv
