// The scanner utility's bridge to the OCR engine and the conversion driver:
// automatic page rotation (the engine judges the text orientation and gives
// an upright copy) and searchable PDF output page by page (with text
// extraction the engine finds the text and table regions and recognises
// them first). The engine and the open PDF document are process-wide with
// reference counts, so nested users share one of each. Only the job thread
// uses them (an engine belongs to the thread that made it); nothing is
// locked. Every function takes the scan context (log module and error
// reports) and answers 0 or a status word; failures are logged, most are
// reported through Rk5_SetError, and a failure releases the document and
// the engine.
#pragma once
#include <cstdint>
#include <string>

#include "device/qd_im_image.h"
#include "ocr/ocr_library.h"

struct RK5_SCAN_CONTEXT;

// Status words of the OCR control.
inline constexpr int32_t OCR_STS_IMAGE = 0x20400002;           // page to packed bitmap, unusable rotated image
inline constexpr int32_t OCR_STS_SETBMP_PDF = 0x20400011;
inline constexpr int32_t OCR_STS_SETBMP_ROTATE = 0x20400012;
inline constexpr int32_t OCR_STS_DEF_PROCESS_MODE = 0x20400013;
inline constexpr int32_t OCR_STS_ROTATE_AUTO = 0x20400014;
inline constexpr int32_t OCR_STS_GET_ENGINE = 0x20400015;
inline constexpr int32_t OCR_STS_PDF_QUALITY = 0x20400016;
inline constexpr int32_t OCR_STS_CONV_INFO = 0x20400017;
inline constexpr int32_t OCR_STS_INIT_CONVERT = 0x20400018;
inline constexpr int32_t OCR_STS_LAYOUT = 0x20400019;
inline constexpr int32_t OCR_STS_REGION_MEMORY = 0x2040001A;
inline constexpr int32_t OCR_STS_EXEC_CONVERT = 0x2040001B;
inline constexpr int32_t OCR_STS_TERMINATE_CONVERT = 0x2040001C;
inline constexpr int32_t OCR_STS_SET_PROCESS_MODE = 0x2040001D;
inline constexpr int32_t OCR_STS_PATH = 0x2040001E;
inline constexpr int32_t OCR_STS_ROTATED_COPY = 0x2040001F;
// What a failed rotation answers (the engine's own failure is reported).
inline constexpr int32_t OCR_STS_ROTATE_FAILED = 0x20320019;
// The OCR engine cannot be loaded: pages are saved without being turned
// upright (reported once a run).
inline constexpr int32_t OCR_STS_ENGINE_MISSING = 0x20400020;

// The status a failed step reports: memory that ran short (the engine's or
// the driver's answer 1, or a failure the driver cannot name while memory
// cannot be had) and a full disk under the folders the conversion writes
// in (the runs folder, the driver's work folder in the temporary folder)
// as the memory and disk statuses of the error messages, so that the user
// is told the cause and not a failure of the OCR library; otherwise the
// step's own status.
int32_t StepStatus(int result, int32_t step);

// The conversion format of the scanner utility's searchable PDF.
inline constexpr int OCR_CONVERT_FORMAT = 10;

class COcrCtrl {
 public:
  // One more user; the first creates the engine.
  static int32_t Init(RK5_SCAN_CONTEXT* context);
  // One user less; the last releases the engine. Always 0.
  static int32_t Terminate(RK5_SCAN_CONTEXT* context);
  // Opens the PDF conversion for the path (UTF-8), or only counts a user
  // when a document is open (the path and quality are then not used).
  static int32_t InitSavePDF(RK5_SCAN_CONTEXT* context, const std::string& path, int quality);
  // Adds the page to the open document. The page is left as a packed
  // bitmap in its buffer.
  static int32_t SavePDF(RK5_SCAN_CONTEXT* context, QD_IM_IMAGE* image, int extract, int autoRotate, int pageNumber);
  // One document user less; the last closes the document.
  static int32_t TerminateSavePDF(RK5_SCAN_CONTEXT* context);
  // Turns the page upright in place. ownEngine 1: the stand-alone use (maps
  // the page and makes and releases the engine around the call); 0: the
  // page is mapped and the engine exists.
  static int32_t AutoRotate(RK5_SCAN_CONTEXT* context, QD_IM_IMAGE* image, int ownEngine);

  // The process-wide state, as tests and the job read it.
  static void* Engine() { return s_engine; }
  static int EngineUsers() { return s_engineUsers; }
  static int ConvertHandle() { return s_convertHandle; }
  static int ConvertUsers() { return s_convertUsers; }

  // The process mode and the conversion settings this class hands over.
  static void FillProcessMode(tagTYRProcMode* mode);
  static void FillConvInfo(_TYRCONVINF* info);

 private:
  static int32_t TakeRotatedPixels(RK5_SCAN_CONTEXT* context, QD_IM_IMAGE* image, const BITMAPINFOHEADER* rotated);

  static void* s_engine;
  static int s_engineUsers;
  static int s_convertHandle;
  static int s_convertUsers;
  static std::u16string* s_path;
};

// The page image in place as a packed bitmap (header, palette, pixels) and
// back. 0 or a status word.
int32_t TransImgData2DIB(QD_IM_IMAGE* image, HMODULE logModule);
int32_t RestoreImageData(QD_IM_IMAGE* image);
// Resolution in dots per inch as pixels per metre (rounded).
int32_t DpiToPelsPerMeter(double dpi);

// The recognition of one page's regions and the release of its results.
int ProcessTextRegion(const OcrLibrary& ocr, void* engine, _TYR_FlatRegn* region);
int ProcessTableRegion(const OcrLibrary& ocr, void* engine, _TYR_FlatRegn* region);
void FreeRegionResults(const OcrLibrary& ocr, void* engine, _TYR_FlatRegn* list);

// The page-loop steps of a scan run. SaveSinglePagePdf makes one document
// of the page (file format 2); AddPdfPage adds the page to the run's
// document, opening it with the first page (file format 0). A null page
// ends the document. A failure deletes the temporary file.
int32_t SaveSinglePagePdf(RK5_SCAN_CONTEXT* context, QD_IM_IMAGE* page, const std::string& tempPath, int extract,
                          int autoRotate, int quality);
int32_t AddPdfPage(RK5_SCAN_CONTEXT* context, QD_IM_IMAGE* page, const std::string& tempPath, int extract,
                   int autoRotate, int pageNumber, int quality);
