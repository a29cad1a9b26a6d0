/* The flat interface of the image library: plain C functions over one
   image object that the library makes when it is loaded and destroys when
   it is unloaded, shared by every caller in the process. Results are those
   of the CDIB members they forward to; the last error is read (and
   cleared) with GetErrorInformation. Usable from C and C++. */
#ifndef WJIMAGE_FLAT_H
#define WJIMAGE_FLAT_H

#ifdef __cplusplus
#include "platform/bitmap.h"
#include "platform/export.h"
#include "wjimage/cdc.h"
#include "wjimage/dib.h"
#include "wjimage/wj_types.h"
/* A device context handle: the caller's CDC, used for the call only. */
using HDC = CDC*;
/* Without extern "C" the names would be mangled for C++, and a C caller could not link to them. It
   also rules out overloads, so where CDIB has two members of one name only one of them can appear
   here. The visibility attribute keeps the symbols exported even in a build that hides symbols by
   default. */
#define WJ_FLAT extern "C" __attribute__((visibility("default")))
#else
#include <stdint.h>
/* The library's own headers are C++, so a C caller gets this copy. It crosses the library border
   by pointer, so field order and widths must match the C++ declaration: 40 bytes in all. */
typedef struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  /* Negative when the top row comes first in memory, as DibRowFromTop in dib.h reads it. */
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
} BITMAPINFOHEADER;
/* Must stay the same as _RESOLUTION in wj_types.h, which also gives the meaning of the unit
   values. */
typedef struct _RESOLUTION {
  int x;
  int y;
  int unit;
} _RESOLUTION;
/* Must stay the same as _TEXT_FORMAT in wj_types.h. The length of face fixes where the numbers
   start: size lies at byte 260, and the record takes 284 bytes. */
typedef struct _TEXT_FORMAT {
  char face[260];
  int size;
  int spacing;
  int linesPerPage;
  int charsPerLine;
  int tabWidth;
  int fixedPitch;
} _TEXT_FORMAT;
/* An incomplete type in C: a caller can hold the pointer and pass it on, but not look inside. */
typedef struct CDC* HDC;
typedef struct WjPalette* HPALETTE;
/* C names are unmangled already, so only the visibility is set. */
#define WJ_FLAT __attribute__((visibility("default")))
/* Frees an image block the functions below hand out (GetCopyOrgDIB,
   GetRectDIB, CreateDIB, GetReduceDIB). */
WJ_FLAT void FreeDIB(BITMAPINFOHEADER* image);
#endif

/* Images and files */
WJ_FLAT BITMAPINFOHEADER* CreateDIB(int width, int height, int bits, BITMAPINFOHEADER* paletteSource);
/* The CDIB member takes a CRect&, which C does not have, so the size comes as two numbers. */
WJ_FLAT int CreateThumbFile(char* path, int width, int height);
WJ_FLAT int LoadDIBObject(char* path, int page);
/* CDIB also has a SetSrcDIB that takes a pointer and a number; only this form is offered here. */
WJ_FLAT void SetSrcDIB(int selector);
WJ_FLAT int GetSrcDIB(void);
WJ_FLAT void FreeSrcDIB(int selector);
WJ_FLAT int StoreFile(char* path, int code);
WJ_FLAT int StoreDIBObject(char* path);
/* The member takes the resolution by reference, which has no null form, so pass a valid record. */
WJ_FLAT int SetDIBObject(BITMAPINFOHEADER* image, _RESOLUTION* res);
WJ_FLAT void SetDIBResolution(_RESOLUTION* res);
WJ_FLAT int SetFAXObject(char* data, int width, int height, int coding, int option, _RESOLUTION* res);
/* The member has a second int parameter that callers cannot set from here. */
WJ_FLAT int StoreJPEGFile(char* path);
WJ_FLAT int StorePCXFile(char* path);
WJ_FLAT int StoreDCXFile(char* path);
WJ_FLAT int StoreBMPFile(char* path);
WJ_FLAT int StorePNGFile(char* path);
WJ_FLAT int GetFileFormat(char* path);
WJ_FLAT int SetCompressMode(int mode);
WJ_FLAT int TIFFInsertFile(char* src, unsigned long page, char* insert, char* dest);
WJ_FLAT int TIFFInsertDIBObject(char* src, unsigned long page, char* dest);
WJ_FLAT int TIFFDivideFile(char* src, unsigned long page, char* first, char* second);
/* No count is passed beside pages, here or in the two functions below that take a page list. */
WJ_FLAT int TIFFDeletePage(char* src, unsigned long* pages, char* dest);
WJ_FLAT int TIFFEjectPage(char* src, unsigned long* pages, char* ejected, char* rest);
WJ_FLAT int TIFFChangePage(char* src, unsigned long* pages, char* replacement, char* dest);
/* No buffer length is passed, so data cannot be checked against width and height; the caller must
   get them right. */
WJ_FLAT int LoadBuffImage(unsigned char* data, int width, int height, int setRect);
WJ_FLAT int SaveBuffImage(unsigned char* data, int* width, int* height);
WJ_FLAT int GetImageFromDIBObject(int slot, int align, char* data, int bottomUp, int* width, int* height,
                                  _RESOLUTION* res);
WJ_FLAT void ClearDIBObject(void);
WJ_FLAT int TextOutDIB(char* textPath, _TEXT_FORMAT* format);
WJ_FLAT int TextConvTiff_f(char* textPath, char* faxPath, _TEXT_FORMAT* format);

/* Object state */
WJ_FLAT void GetShowDIBSize(int* width, int* height);
WJ_FLAT void GetDIBSize(int* width, int* height);
WJ_FLAT void GetDIBResolution(_RESOLUTION* res);
WJ_FLAT unsigned short GetDIBitCount(void);
/* Typed char*, though it is an image block: cast it to BITMAPINFOHEADER* to read it or to pass it
   to FreeDIB. */
WJ_FLAT char* GetCopyOrgDIB(void);
/* Takes edges, not a size: by CRect's arithmetic 10, 20, 110, 70 is an area of 100 by 50. */
WJ_FLAT BITMAPINFOHEADER* GetRectDIB(int left, int top, int right, int bottom);
WJ_FLAT char* GetDocument(unsigned long* length);
WJ_FLAT int SetDocument(char* text, unsigned long* length);
/* Keep the result in a variable, since a second read no longer shows the same failure. */
WJ_FLAT unsigned long GetErrorInformation(void);
WJ_FLAT HPALETTE GetDIBPalette(void);
WJ_FLAT int IsUseImageForDisplay(void);
/* Not among the blocks listed at FreeDIB, unlike the copy from GetCopyOrgDIB, so do not free it. */
WJ_FLAT BITMAPINFOHEADER* GetOrgDIBPtr(void);
WJ_FLAT BITMAPINFOHEADER* GetSrcDIBPointer(void);
WJ_FLAT void* GetDIB(void);
WJ_FLAT int GetImageSize(int* size);
WJ_FLAT void CopyToClipboard(void);
WJ_FLAT int CombineDIB(BITMAPINFOHEADER* target, int x, int y, int width, int height, BITMAPINFOHEADER* source,
                       int mode);

/* Display, zoom and printing */
WJ_FLAT BITMAPINFOHEADER* GetReduceDIB(BITMAPINFOHEADER* image, int width, int height);
WJ_FLAT int FitWindow(int width, int height);
WJ_FLAT int FitWidth(int width, int height);
WJ_FLAT int FitHeight(int width, int height);
WJ_FLAT int SetZoom(int width, int height);
WJ_FLAT int FitActual(HDC dc);
WJ_FLAT void ShowDIB(HDC dc, int x, int y);
WJ_FLAT int PrintDIB(HDC dc, int fit);
WJ_FLAT void ShowRgnRectDIB(HDC dc, int x, int y, int width, int height);
WJ_FLAT int MagnifyRectDIB(int right, int bottom, int cx, int cy);
WJ_FLAT int GetZoomMode(void);
WJ_FLAT int SetZoomMode(int mode);
WJ_FLAT int GetFitSize(int right, int bottom, int imageWidth, int imageHeight, _RESOLUTION* res, int* width,
                       int* height);
WJ_FLAT int GetRgnRect(int* width, int* height);
WJ_FLAT void SetRgnRect(int right, int bottom, int flag);

/* Tone, filters, binarisation and colour */
WJ_FLAT int BinaryDIB(int plane, int family, int method);
WJ_FLAT int Invert(void);
WJ_FLAT void ClearDIB(int selector);
WJ_FLAT void NegaPosiDIB(int selector);
WJ_FLAT int MedianDIB(int n);
WJ_FLAT int SharpnessDIB(int strength);
/* The caller owns the 256 counters and releases them with wjimage::FreeHistogram. */
WJ_FLAT uint32_t* HistogramDIB(int kind);
WJ_FLAT int ContrastDIB(void);
WJ_FLAT int DarknessDIB(void);
WJ_FLAT int BrightnessDIB(void);
WJ_FLAT int GrayscaleDIB(void);
/* The CDIB member is spelled GraylevelDIB, so a search for one name misses the other. */
WJ_FLAT int GrayslevelDIB(void);
WJ_FLAT int SmoothingDIB(void);
WJ_FLAT int PosterizeDIB(int bits);
WJ_FLAT int AddGaussNoiseDIB(int amplitude);
WJ_FLAT int ContractionDIB(int unused, int connectivity);
WJ_FLAT int ExpansionDIB(int unused, int connectivity);
WJ_FLAT int DespeckleDIB(int size);
WJ_FLAT int DelNoiseDIB(int size);
WJ_FLAT int GradientDIB(int kind);
WJ_FLAT int TemplateEdgeDIB(int set);
WJ_FLAT int LaplacianEdgeDIB(void);
WJ_FLAT int HistoContrastDIB(int amount);
WJ_FLAT int ContrastLinearDIB(int amount);
WJ_FLAT int BrightnessLinearDIB(int amount);
WJ_FLAT int PlaneOrderAveHistogramDIB(void);
WJ_FLAT int PlaneLevelHistogramDIB(void);
WJ_FLAT int DecreaseColorDIB(int bits);

/* Geometry, margins and resolution */
WJ_FLAT int Rotate(int quarter);
/* Source comes before target, the reverse of CombineDIB. Both have the same type, so a swap still
   compiles. */
WJ_FLAT void AffineLDIB(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, float scaleX, float scaleY, float angle,
                        float shiftX, float shiftY);
WJ_FLAT int RotationLDIB(float angle, int enlarge);
WJ_FLAT int ShiftLDIB(float dx, float dy);
WJ_FLAT int ScaleLDIB(float scaleX, float scaleY);
/* The angles come in the order Y, Z, X, and with ten floats in a row the compiler cannot notice a
   mix-up. */
WJ_FLAT void PerspectLDIB(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, float scaleX, float scaleY,
                          float angleY, float angleZ, float angleX, float shiftX, float shiftY, float shiftZ,
                          float viewpoint, float screen);
WJ_FLAT int MirrorDIB(void);
WJ_FLAT int FlipDIB(void);
WJ_FLAT int SkewDIB(int vertical, float angle);
WJ_FLAT int DeskewDIB(void);
/* The order is left, right, top, bottom, unlike the left, top, right, bottom of GetRectDIB. */
WJ_FLAT int SetMarginDIB(_RESOLUTION* res, int left, int right, int top, int bottom);
WJ_FLAT int ChangeResolutionDIB(_RESOLUTION* res, int faxLimit);
WJ_FLAT int ReduceMarginDIB(int width);
WJ_FLAT int MagnifyMarginDIB(int width);

#endif
