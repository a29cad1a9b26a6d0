// ZqCnvFn: the conversion driver. A conversion is a job in a table of 64
// slots, named by its handle (the slot number) from ConvertInit until
// ConvertTerm; each page the caller has recognised with the OCR engine is
// turned into region records and handed to the back-end of the job's
// output format.
//
// Three faces of one service:
// - the class interface in namespace TYR reports failures by throwing
//   TYRCnvException;
// - the flat functions run the class functions and return the caught code
//   (0 for success), so no exception leaves the library;
// - the CS functions are the flat functions for callers that hand UTF-16
//   text.
// Different threads may run different jobs; one job belongs to one thread
// at a time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/export.h"
#include "velko/geometry/ITYRRect.h"  // _TYR_RECT
#include "zq/tyr_regn.h"                // _TYR_REGN

#define ZQCNVFN_API DLL_EXPORT

namespace TYR {
class TYREngine;
struct tagTYRRegn;
}  // namespace TYR

// Output format codes of ConvertInit.
inline constexpr int ZQCNV_FORMAT_TEXT = 0;
inline constexpr int ZQCNV_FORMAT_PDF_VISIBLE = 9;
inline constexpr int ZQCNV_FORMAT_PDF = 10;  // page image under invisible text
inline constexpr int ZQCNV_FORMAT_PDF_HIGHCOMP = 11;
inline constexpr int ZQCNV_FORMAT_CSV = 12;
inline constexpr int ZQCNV_FORMAT_TEXT_VARIANT = 14;
inline constexpr int ZQCNV_FORMAT_PDF_HIGHCOMP_IMAGE = 25;
inline constexpr int ZQCNV_FORMAT_OFFICE_FIRST = 26;  // docx 26, 27; xlsx 28; pptx 29..31
inline constexpr int ZQCNV_FORMAT_OFFICE_LAST = 32;   // XPS

// Status codes of the driver's own checks.
inline constexpr int ZQCNV_ERR_NOT_OPEN = 0x1001001;
inline constexpr int ZQCNV_ERR_PASSWORD = 0x1001003;
inline constexpr int ZQCNV_ERR_ENGINE = 0x1001004;
inline constexpr int ZQCNV_ERR_DEPTH = 0x1001005;
inline constexpr int ZQCNV_ERR_NO_SLOT = 0x1001006;
inline constexpr int ZQCNV_ERR_TEMP_FOLDER = 0x40000000;
inline constexpr int ZQCNV_ERR_FOREIGN = 0x7FFFFFFF;
// Codes of the dispatch steps and back-ends.
inline constexpr int ZQCNV_ERR_FORMAT_OR_LIBRARY = 0x10003;
inline constexpr int ZQCNV_ERR_ALREADY_LOADED = 6;
inline constexpr int ZQCNV_ERR_ENTRY = 16;
inline constexpr int ZQCNV_ERR_PAGE_LIMIT = 20;
inline constexpr int ZQCNV_ERR_MEMORY = 1;

// The settings record of SetConvInfo (88 bytes).
struct _TYRCONVINF {
  uint8_t reserved0[64];
  int32_t option1;          // into the first option word of the job's conversion info
  int32_t option2;          // into the second
  int16_t charSettings[7];  // 72..84: three kept, then Latin letters, katakana, symbols, digits
  int16_t reserved86;
};
static_assert(sizeof(_TYRCONVINF) == 88);
static_assert(offsetof(_TYRCONVINF, option1) == 64 && offsetof(_TYRCONVINF, charSettings) == 72);

// Width choices of the character settings.
inline constexpr int16_t ZQCNV_WIDTH_FULL = 0;
inline constexpr int16_t ZQCNV_WIDTH_HALF = 1;
inline constexpr int16_t ZQCNV_WIDTH_AS_FLAGGED = 2;

// The document properties of ConvertTerm (2064 bytes): eight NUL-terminated
// UTF-16 strings of 129 units.
struct _TYRPROPINFO {
  char16_t title[129];
  char16_t subject[129];
  char16_t author[129];
  char16_t manager[129];
  char16_t company[129];
  char16_t keywords[129];
  char16_t category[129];
  char16_t description[129];
};
static_assert(sizeof(_TYRPROPINFO) == 2064);

// One region of the flat region list that TYRExecConvert takes, as the
// engine's flat layout function hands it out; the caller fills `data`
// before the conversion (text: the _TYR_CandInfW chain; table: the
// TYR_TABLECTL; figure: the figure data). The list stays the caller's.
using _TYR_FlatRegn = _TYR_REGN;

namespace TYR {

// The root of the driver's exceptions: a code and a UTF-16 message.
class ZQCNVFN_API ITYRCnvException {
 public:
  ITYRCnvException(const ITYRCnvException& other);
  ITYRCnvException& operator=(const ITYRCnvException& other);
  virtual ~ITYRCnvException();
  virtual int GetLevel() const;  // 0x7FFFFFFF

  int No() const { return m_nNo; }
  const char16_t* ToString() const { return m_szMsg; }

  static constexpr int kMessageUnits = 256;

 protected:
  explicit ITYRCnvException(int code);
  // Copies at most 255 units; null gives an empty message.
  ITYRCnvException(int code, const char16_t* message);

  int32_t m_nNo = 0;
  char16_t m_szMsg[kMessageUnits] = {};
};

}  // namespace TYR

// The exception the driver throws; its message is given in code page 932.
class ZQCNVFN_API TYRCnvException : public TYR::ITYRCnvException {
 public:
  explicit TYRCnvException(int code);
  TYRCnvException(int code, const char* message);
  TYRCnvException(const TYRCnvException& other);
  TYRCnvException& operator=(const TYRCnvException& other);
  ~TYRCnvException() override;
  int GetLevel() const override;  // 1
};

namespace TYR {
// Opens a job and returns its handle. The password (may be null) is
// checked for the PDF formats 9, 10 and 11: printable ASCII only.
ZQCNVFN_API int ConvertInit(const char16_t* outputPath, int format, const char* password);
// Converts one page (page index from 0). Regions may be null: the page
// becomes one picture region. The engine's region record carries no
// recognition results, so text and table regions handed here arrive
// without text; TYRDoConvertCS converts with the results.
ZQCNVFN_API void ConvertExec(int handle, TYREngine* engine, const BITMAPINFOHEADER* image, const tagTYRRegn* regions,
                             int pageIndex);
// Finishes the document and frees the job (also when the finish fails).
// An unknown handle does nothing.
ZQCNVFN_API void ConvertTerm(int handle, const _TYRPROPINFO* properties);
ZQCNVFN_API void SetPDFQuality(int handle, int quality);
ZQCNVFN_API void SetCellMerge(int handle, bool merge);
ZQCNVFN_API void SetConvInfo(int handle, const _TYRCONVINF* settings);
}  // namespace TYR

extern "C" {
ZQCNVFN_API int TYRInitConvert(int* handle, const char16_t* outputPath, int format, const char* password);
ZQCNVFN_API int TYRExecConvert(int handle, void* engine, const BITMAPINFOHEADER* image, const _TYR_FlatRegn* regions,
                               int pageIndex);
ZQCNVFN_API int TYRTerminateConvert(int handle, const _TYRPROPINFO* properties);
ZQCNVFN_API int TYRSetPDFQuality(int handle, int quality);
ZQCNVFN_API int TYRSetCellMerge(int handle, bool merge);
ZQCNVFN_API int TYRSetConvInfo(int handle, const _TYRCONVINF* settings);

ZQCNVFN_API int TYRInitConvertCS(int* handle, const char16_t* outputPath, int format, const char16_t* password);
ZQCNVFN_API int TYRTerminateConvertCS(int handle, const _TYRPROPINFO* properties);
ZQCNVFN_API int TYRSetPDFQualityCS(int handle, int quality);
ZQCNVFN_API int TYRSetCellMergeCS(int handle, bool merge);
ZQCNVFN_API int TYRSetConvInfoCS(int handle, const _TYRCONVINF* settings);
// Recognises the area of the page the engine holds (layout, text regions,
// tables and their cells), converts it into the job as page pageIndex and
// frees every result again. The layout mode is the engine's, restored
// afterwards. An area without regions fails with the engine's 0x100 unless
// ignoreNoRegion is set, when the page becomes one picture region.
ZQCNVFN_API int TYRDoConvertCS(int handle, TYR::TYREngine* engine, const _TYR_RECT* area, int pageIndex,
                               bool ignoreNoRegion, int layoutMode, const BITMAPINFOHEADER* image);
}
