// Pagerast: turns the pages of image-only PDF files into 24-bit images.
//
// Flat functions (GetTotalPage, PDFGetDIB, Pagerast and their UTF-16 forms)
// each work with a CPagerast of the call's own, holding the callbacks given
// to that call; callers that bind the library by name use only
// GetTotalPage and PDFGetDIB. A page is handed over as a movable
// global memory handle (unlocked) holding one packed 24-bit DIB, rows
// bottom-up; a receiver that returns nonzero owns the handle and frees it
// with GlobalUnlock and GlobalFree. 8-bit paths are UTF-8.
#pragma once
#include <string>

#include "platform/export.h"

class CPDFPageTreeNode;
class CPDF_Page;

using CallbackhDIB = int (*)(int page, void* handle, int xres, int yres);
using CallbackProg = void (*)(int kind, int value, int page);

// Receives page images; a nonzero result keeps the handle.
class DLL_EXPORT CDIBListener {
 public:
  CDIBListener();
  CDIBListener(const CDIBListener&);
  CDIBListener& operator=(const CDIBListener&);
  virtual int OnDIB(int page, void* handle, int xres, int yres) = 0;

 protected:
  ~CDIBListener() = default;
};

// Receives progress; a zero result after a page stops a conversion.
class DLL_EXPORT CPDFListener {
 public:
  CPDFListener();
  CPDFListener(const CPDFListener&);
  CPDFListener& operator=(const CPDFListener&);
  virtual int OnProgress(int kind, int value, int page) = 0;

 protected:
  ~CPDFListener() = default;
};

class DLL_EXPORT CPagerast {
 public:
  CPagerast();
  CPagerast(const CPagerast&) = default;
  CPagerast& operator=(const CPagerast&);

  // The first registered listener of each kind stays; later calls are ignored.
  void AddListener(CPDFListener* listener);
  void AddDIBListener(CDIBListener* listener);
  void SetCallbackProg(CallbackProg callback);
  void SetCallbackhDIB(CallbackhDIB callback);

  // Every page to the receivers (or as a TIFF file at the output path); 1 or 0.
  int ConvertToImage(const char16_t* pdfPath, const char16_t* outputPath, const char16_t* workFolder);
  // Pages of the file; 0 on any failure.
  int GetTotalPage(const char16_t* pdfPath);
  // Delivers one page (numbered from 1); 1 when it was delivered.
  int PDFGetDIB(const char16_t* pdfPath, int page);
  // Searches below the node for the page with the index (from 0); the
  // counter runs over the pages passed. 1 found, 0 not below, -1 failure.
  int FindPage(CPDFPageTreeNode* node, int index, CPDF_Page** found, int* counter, CPDF_Page* page);

 protected:
  int GetPDFPageCount(CPDFPageTreeNode* node);
  int SavePDFPage(CPDFPageTreeNode* node, const char16_t* workFolder, const char16_t* pdfPath,
                  const char16_t* outputPath);
  // "<folder>/IWF_<name>_<ext>_<run>_<page><suffix>" with the first free run.
  std::u16string GetImageWorkFileName(const char16_t* folder, const char16_t* sourcePath, int page,
                                      const char16_t* suffix);

 private:
  CPDFListener* m_pListener = nullptr;
  CDIBListener* m_pDIBListener = nullptr;
  CallbackProg m_pCallbackProg = nullptr;
  CallbackhDIB m_pCallbackhDIB = nullptr;
};

EXTERN_C DLL_EXPORT int Pagerast(const char* pdfPath, const char* outputPath, const char* workFolder,
                                 CallbackProg progress, CallbackhDIB receiver);
EXTERN_C DLL_EXPORT int PagerastW(const char16_t* pdfPath, const char16_t* outputPath, const char16_t* workFolder,
                                  CallbackProg progress, CallbackhDIB receiver);
EXTERN_C DLL_EXPORT int GetTotalPage(const char* pdfPath);
EXTERN_C DLL_EXPORT int GetTotalPageW(const char16_t* pdfPath);
EXTERN_C DLL_EXPORT int PDFGetDIB(const char* pdfPath, int page, CallbackhDIB receiver);
EXTERN_C DLL_EXPORT int PDFGetDIBW(const char16_t* pdfPath, int page, CallbackhDIB receiver);
