// CConvCtrl: one open conversion. It keeps the output format, the caller's
// settings, the page count, its work folder and the bindings of the writer
// library that serves its format, and sends its three steps (start, page,
// finish) to that format's back-end. Before a page step it turns the
// engine's page results into region records and frees them afterwards.
// A job lives in the job table from ConvertInit to ConvertTerm; its
// destructor deletes an Office document model but unloads no library and
// removes no file.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/bitmap.h"
#include "platform/wintypes.h"
#include "region_list.h"
#include "zq/apl_regn.h"
#include "zqaplrgn/zq_aplrgn.h"
#include "zqcnvfn/zqcnvfn.h"

class CZqDocDocument;

namespace zqcnv {

inline constexpr int kPageLimit = 999;
inline constexpr uint16_t kDefaultJpegQuality = 75;

// A writer library loaded for one job, with its entry points in binding order.
struct WriterBinding {
  HMODULE module = nullptr;
  std::array<void*, 5> entries{};
  void Clear() { *this = WriterBinding{}; }
};

// The ten property strings handed to the writers at the finish, in the
// PDF writer's order.
struct PropertyStrings {
  std::string title, subject, description, keywords, category, manager, author, lastModifiedBy, application, company;
};

class CConvCtrl {
 public:
  CConvCtrl();
  ~CConvCtrl();
  CConvCtrl(const CConvCtrl&) = delete;
  CConvCtrl& operator=(const CConvCtrl&) = delete;

  // Dispatch steps: 0 or a back-end code.
  int InitConvert(const char* path, int format, const char* password);
  int ConvertPage(const BITMAPINFOHEADER* image, const _TYR_FlatRegn* regions, int page, int xDpi, int yDpi);
  int ConvertPageEx(const BITMAPINFOHEADER* image, const std::vector<ConvRegion>* regions, int page, int xDpi,
                    int yDpi);
  int ExecConvert(const BITMAPINFOHEADER* image, _APL_REGN* regions, int page, int xDpi, int yDpi, int format);
  int TermConvert(int format);

  void SetConvInfo(const _TYRCONVINF* info);
  void SetPropInfo(const _TYRPROPINFO* props);
  void MakePropertyInfo(PropertyStrings* out) const;

  // Makes <base>/ZqDoc/<handle as %04d>/; without a base the process's
  // private work folder is the base (throws 0x40000000 when there is none).
  void MakeWorkFolder(const std::filesystem::path* base = nullptr);
  // The work folder, made first when it is still empty.
  const std::filesystem::path& GetWorkFolder();
  // True when the work folder is there, making it again first when a
  // cleaner of temporary files has removed it (or its root) mid-job.
  bool EnsureWorkFolder();

  // Page outcomes: the first code of a page that failed and was not
  // converted by a retry of the same page before any other page. An Office
  // job with such a page publishes nothing and reports it; the other
  // back-ends publish the pages that converted.
  void NotePage(int page, int result);
  int FailedPageCode() const;

  // Back-ends of the text and CSV writers.
  int InitTextConvert(const std::string& path, int variant);
  int ExecTextConvert(_APL_REGN* regions);
  int TermTextConvert();
  int InitCsvConvert(const std::string& path);
  int ExecCsvConvert(_APL_REGN* regions);
  int TermCsvConvert();
  // Back-end of the PDF writer (formats 9, 10, 11, 25).
  int InitPDFConvert(const std::string& path, int format, const char* password);
  int ExecPDFConvert(const BITMAPINFOHEADER* image, _APL_REGN* regions, int page, int xDpi, int yDpi);
  int TermPDFConvert();
  // Back-end of the Office writers (formats 26 to 32).
  int InitOOXMLConvert(const std::string& path, int format);
  int ExecOOXMLConvert(const BITMAPINFOHEADER* image, _APL_REGN* regions, int page, int cellMerge);
  int TermOOXMLConvert();

  // Fields, in the job's order.
  int32_t pagesDone = 0;
  uint16_t xDpi = 0, yDpi = 0;
  int32_t format = -1;
  int32_t pdfMode = 0;
  uint16_t jpegQuality = kDefaultJpegQuality;
  const void* fontOverride = nullptr;
  std::vector<std::string> tempFiles;
  CZqDocDocument* document = nullptr;
  std::string outputPath;
  std::filesystem::path workFolder;
  int32_t numericOption = -1;
  int32_t cellMerge = 1;
  std::string japaneseFont;  // code page 932
  std::string latinFont;
  _TYR_ConvInf convInf{};
  int32_t handle = -1;
  int32_t propertiesPresent = 0;
  _TYRPROPINFO properties{};
  CharSettings charSettings{};
  WriterBinding textWriter;
  WriterBinding pdfWriter;
  WriterBinding csvWriter;
  std::pair<int, int> pendingFailure{0, 0};  // the page being retried after a failure, and its first code
  int32_t failedCode = 0;
  int32_t writerRefusal = 0;  // the code of the first page the PDF writer refused (its job then ended)
};

// The folder of the driver's own file, found once; empty when it cannot
// be determined (the writer libraries then cannot load).
std::filesystem::path GetModuleFolder();
bool FileExists(const std::filesystem::path& path);
// Removes the folder tree without following links; true when it is gone.
bool DeleteFolder(const std::filesystem::path& folder);
// Loads a writer library from the driver's folder by absolute path; null
// when the folder is unknown or the file missing or not loadable.
HMODULE LoadWriterLibrary(const std::string& fileName);
// Loads a writer library for a job and binds its entries in order: 0, 6
// when the job has one loaded, 0x10003 when it cannot be loaded, 16 when
// an entry is missing (the library is freed again).
int BindWriter(WriterBinding* writer, const std::string& fileName, const char* const* entries, int count);

// The application name the writers record for a format ("" for none).
const char* ApplicationOfFormat(int format);

}  // namespace zqcnv
