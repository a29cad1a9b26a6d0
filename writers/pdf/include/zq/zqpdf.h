// The PDF writer's exported interface: jobs 0..63, each opened with an Init
// call, fed one page at a time and finished with TyrSavePdfTerminate. All
// functions return 0 or one of the ZQPDF_E* codes; any failure ends the job.
#pragma once
#include <cstdint>
#include "platform/bitmap.h"
#include "platform/export.h"
#include "zq/apl_regn.h"
#include "zq/tyr_mono_image.h"

// Document properties: ten zero-terminated code page 932 strings; an empty
// string leaves its entry out. The 32 bytes that follow are never read.
struct _PROPERTYINFO {
  const char* Title;
  const char* Subject;
  const char* Description;
  const char* Keywords;
  const char* Category;
  const char* Manager;
  const char* Author;
  const char* LastModifiedBy;
  const char* Producer;
  const char* Company;
  uint8_t reserved[32];
};

// Optional face and attribute override of the page calls. The job keeps a
// copy of the last record given until it terminates; the caller's record
// need not outlive the call.
struct _FONTOVERRIDEINFO {
  char faceName[64];       // zero-terminated code page 932; empty: no override
  uint32_t attributeMask;  // 0x1 bold, 0x2 italic, 0x4 underline, 0x8 strike-out
};
static_assert(sizeof(_FONTOVERRIDEINFO) == 68);

inline constexpr int ZQPDF_OK = 0;
inline constexpr int ZQPDF_EMEMORY = 100;
inline constexpr int ZQPDF_EARGUMENT = 103;
inline constexpr int ZQPDF_EFILE = 120;
inline constexpr int ZQPDF_EJPEGOPEN = 121;
inline constexpr int ZQPDF_EWRITE = 123;
inline constexpr int ZQPDF_EJPEG = 124;
inline constexpr int ZQPDF_ENOTOPEN = 1000;
inline constexpr int ZQPDF_EPIXEL = 1001;
inline constexpr int ZQPDF_MAX_JOBS = 64;

extern "C" {
DLL_EXPORT int TyrSavePdfInit(int index, const char* outputPath, int option, const char* tempSubFolder);
DLL_EXPORT int TyrSavePdfInit2(int index, const char* outputPath, int option, const char* tempSubFolder,
                               const char* password);
DLL_EXPORT int TyrSavePdfFile4(int index, const BITMAPINFOHEADER* dib, const char* jpegPath, _APL_REGN* regions,
                               int page, int width, int height, int mode, _FONTOVERRIDEINFO* fontOverride);
DLL_EXPORT int TyrSavePdfFile3(int index, const BITMAPINFOHEADER* dib, _APL_REGN* regions, int page, int width,
                               int height, int mode, _FONTOVERRIDEINFO* fontOverride);
DLL_EXPORT int TyrSavePdfFile2(int index, const BITMAPINFOHEADER* dib, _APL_REGN* regions, int page, int width,
                               int height);
DLL_EXPORT int TyrSaveHighCompressPdfFile(int index, const char* jpegPath, _APL_REGN* regions, int page, int width,
                                          int height, int mode, _TYR_MONO_IMAGE_DATA** masks,
                                          _FONTOVERRIDEINFO* fontOverride);
DLL_EXPORT int TyrSavePdfTerminate(int index, _PROPERTYINFO* properties);
// Act on the job bound to the calling thread.
DLL_EXPORT int _PDF_Init(char* path, long option);
DLL_EXPORT int _PDF_Init2(const char* path, long option, unsigned char* ownerKey, unsigned char* userKey,
                          unsigned char* key, int permissions, int revision, int keyLength,
                          unsigned char* fileId);
DLL_EXPORT int PDF_Term(_PROPERTYINFO* properties);
}
