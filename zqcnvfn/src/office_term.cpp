// The Office back-end's end of job: every vector figure becomes an EMF
// picture in its place, the fonts are set for the target format, the
// information record is filled, and the writer library of the format is
// loaded from the driver's own folder (once per process, kept loaded) and
// its save entry called. The job's work files and folder are removed
// however the end goes.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "conv_ctrl.h"
#include "job_table.h"
#include "platform/dynload.h"
#include "platform/folders.h"
#include "writer_names.h"
#include "zq/zqcnvmng.h"
#include "zqdocument/document.h"
#include "zqdocument/figure.h"
#include "zqdocument/font.h"
#include "zqdocument/image.h"
#include "zqdocument/page.h"

namespace zqcnv {
namespace {

constexpr int kErrNoWriter = 3;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kGrey = 0xB4B4B4;
constexpr uint32_t kKeepItalic = 0x2;

// The writer libraries loaded so far, by file name; never freed.
std::map<std::string, HMODULE>& LoadedWriters() {
  static std::map<std::string, HMODULE> loaded;
  return loaded;
}

// The save entry of a format, loading its library on first use; null when
// the library or the entry cannot be had.
ZqCNVMNGSaveProc SaveEntryOf(int format) {
  std::lock_guard<platform::CriticalSection> lock(TableLock());
  const WriterNames& names = CurrentWriterNames();
  std::string file;
  const char* entry = nullptr;
  if (format == 26 || format == 27) {
    file = names.word, entry = kZqCNVMNGSaveDOCX;
  } else if (format == 28) {
    file = names.excel, entry = kZqCNVMNGSaveXLSX;
  } else if (format >= 29 && format <= 31) {
    file = names.powerPoint, entry = kZqCNVMNGSavePPTX;
  } else {
    file = names.xps, entry = kZqCNVMNGSaveXPS;
  }
  HMODULE& module = LoadedWriters()[file];
  if (module == nullptr) module = LoadWriterLibrary(file);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<ZqCNVMNGSaveProc>(platform::GetProcAddress(module, entry));
}

// A face name field of the conversion info, which need not end in a zero.
std::string FaceField(const char (&field)[32]) { return std::string(field, strnlen(field, sizeof field)); }

// Every figure of the document becomes an image region naming its EMF
// file, at the figure's index. 0, or 1 for a missing page or region, a
// figure that cannot be saved or an image region that cannot be made.
int FiguresToPictures(CZqDocDocument* doc, const std::filesystem::path& folder, std::vector<std::string>* files) {
  for (int p = 0; p < doc->GetPageCount(); ++p) {
    CZqDocPage* page = doc->GetPage(p);
    if (page == nullptr) return 1;
    for (int r = 0; r < page->GetRegionCount(); ++r) {
      CZqDocRegion* region = page->GetRegion(r);
      if (region == nullptr) return 1;
      if (!region->IsFigure()) continue;
      char name[40];
      std::snprintf(name, sizeof name, "fig_%d_%d.emf", p, r);
      const std::string path = (folder / name).string();
      auto* figure = static_cast<CZqDocRegionFigure*>(region);
      if (figure->Save(path.c_str()) != 1) return 1;
      files->push_back(path);
      auto* picture = new (std::nothrow) CZqDocRegionImage;
      if (picture == nullptr) return 1;
      double left, top, right, bottom;
      figure->GetRect(left, top, right, bottom);
      picture->SetRect(left, top, right, bottom);
      picture->SetFilePath(path.c_str());
      page->RemoveAtRegion(r);
      page->InsertRegion(r, picture);
    }
  }
  return 0;
}

}  // namespace

int CConvCtrl::TermOOXMLConvert() {
  struct Cleanup {
    CConvCtrl* job;
    ~Cleanup() {
      for (const std::string& file : job->tempFiles) std::remove(file.c_str());
      job->tempFiles.clear();
      DeleteFolder(job->workFolder);
    }
  } cleanup{this};
  if (document == nullptr) return ZQCNV_ERR_MEMORY;
  // A job with a page that failed reports that page's failure and never
  // replaces the file at its output path with a package that lacks it.
  if (const int failed = FailedPageCode(); failed != 0) return failed;

  _ZqCNVMNGINFO info{};
  PropertyStrings strings;
  MakePropertyInfo(&strings);
  info.title = strings.title;
  info.subject = strings.subject;
  info.description = strings.description;
  info.keywords = strings.keywords;
  info.category = strings.category;
  info.manager = strings.manager;
  info.creator = strings.author;
  info.lastModifiedBy = strings.lastModifiedBy;
  info.application = strings.application;
  info.company = strings.company;

  const std::filesystem::path folder = GetWorkFolder() / "ZqOOXML";
  if (!FileExists(folder) && !platform::MakePrivateFolder(folder.string())) return ZQCNV_ERR_MEMORY;
  if (int r = FiguresToPictures(document, folder, &tempFiles); r != 0) return r;

  const auto* overrideInfo = static_cast<const _TYR_ConvInf*>(fontOverride);
  const std::string japanese = overrideInfo != nullptr ? FaceField(overrideInfo->faceName) : japaneseFont;
  const std::string latin = overrideInfo != nullptr ? FaceField(overrideInfo->faceNameLatin) : latinFont;
  if (document->GetPageCount() > 0) {
    const std::string temp = folder.string() + "/";
    if (temp.size() >= sizeof info.tempFolder) return ZQCNV_ERR_MEMORY;
    std::memcpy(info.tempFolder, temp.c_str(), temp.size() + 1);
  }

  const bool dropItalic = overrideInfo != nullptr && (overrideInfo->option1 & kKeepItalic) == 0;
  for (int i = 0; i < document->GetFontCount(); ++i) {
    CZqDocFont* font = document->GetFont(i);
    if (font == nullptr) continue;
    if (dropItalic) font->SetItalic(0);
    if (format != 31 && font->GetFontColor() == kWhite) font->SetFontColor(kGrey);
    if (format >= 26 && format <= 31) font->SetFontName(japanese.c_str());
    if ((format >= 26 && format <= 27) || (format >= 29 && format <= 31)) font->SetFontNameE(latin.c_str());
  }
  if (format == 27) info.flags = ZQCNVMNG_FLAG_1 | ZQCNVMNG_FLAG_2;
  if (format == 28) {
    if (cellMerge != 0) info.flags |= ZQCNVMNG_FLAG_CELL_MERGE;
    if (overrideInfo != nullptr) info.flags |= overrideInfo->option2 & (ZQCNVMNG_FLAG_1 | ZQCNVMNG_FLAG_2);
    if (numericOption != -1) {
      info.flags |= ZQCNVMNG_FLAG_OPTION_VALUE;
      info.optionValue = static_cast<float>(numericOption);
    }
  }

  ZqCNVMNGSaveProc save = SaveEntryOf(format);
  if (save == nullptr) return kErrNoWriter;
  return save(outputPath.c_str(), document, &info, nullptr, 0);
}

}  // namespace zqcnv
