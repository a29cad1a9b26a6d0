// The information record and the save entry that every Office writer
// library (libzqooxmlword.so, libzqooxmlexcel.so, libzqooxmlpowerpoint.so)
// offers the conversion driver. The caller makes and owns the record; an
// entry only reads it. Each entry is a C++ function exported under its
// decorated name, which the driver looks up (kZqCNVMNGEntryNames).
#pragma once
#include <cstdint>

#include "zqdocument/afx.h"

class CZqDocDocument;

// Option flags of the record.
inline constexpr uint32_t ZQCNVMNG_FLAG_1 = 0x1;             // xlsx: option bit 0; docx 27: always
inline constexpr uint32_t ZQCNVMNG_FLAG_2 = 0x2;             // xlsx: option bit 1; docx 27: always
inline constexpr uint32_t ZQCNVMNG_FLAG_OPTION_VALUE = 0x4;  // the option value is set
inline constexpr uint32_t ZQCNVMNG_FLAG_CELL_MERGE = 0x8;    // xlsx: general layout (cell merge on)

inline constexpr int kZqCNVMNGTempFolderSize = 521;

struct _ZqCNVMNGINFO {
  CString title;           // dc:title of docProps/core.xml
  CString subject;         // dc:subject
  CString description;     // dc:description
  CString keywords;        // cp:keywords
  CString category;        // cp:category
  CString manager;         // Manager of docProps/app.xml
  CString creator;         // dc:creator
  CString lastModifiedBy;  // cp:lastModifiedBy
  CString application;     // Application of docProps/app.xml
  CString company;         // Company of docProps/app.xml
  uint32_t reserved[8];    // copied, never read
  // Zero-terminated folder under which the writer makes its work folder;
  // empty: the writer's default under the private temporary folder.
  char tempFolder[kZqCNVMNGTempFolderSize];
  uint32_t flags;
  float optionValue;  // goes with ZQCNVMNG_FLAG_OPTION_VALUE
};

// Asked at the end of a save with 100; answering 0 cancels (docx only).
using ZqCNVMNGProgress = int (*)(int percent, long user);
// Output path (UTF-8), the model, the record, the progress callback (may
// be null) and its user value. 0, or a result code below.
using ZqCNVMNGSaveProc = int (*)(const char* path, CZqDocDocument* doc, _ZqCNVMNGINFO* info,
                                 ZqCNVMNGProgress progress, long user);

// Results of every entry.
inline constexpr int ZQCNVMNG_OK = 0;
inline constexpr int ZQCNVMNG_SAVE_FAILED = 1;      // the package's last error was 1
inline constexpr int ZQCNVMNG_NULL_DOCUMENT = 2;
inline constexpr int ZQCNVMNG_SAVE_FAILED_DOCX = 3;  // another last error (word processing)
inline constexpr int ZQCNVMNG_SAVE_FAILED_OTHER = 4;  // another last error (spreadsheet, presentation)
inline constexpr int ZQCNVMNG_CANCELLED = 0xFFFF;

int ZqCNVMNGSaveDOCXFromZqDoc(const char* path, CZqDocDocument* doc, _ZqCNVMNGINFO* info,
                              ZqCNVMNGProgress progress, long user);
int ZqCNVMNGSaveXLSXFromZqDoc(const char* path, CZqDocDocument* doc, _ZqCNVMNGINFO* info,
                              ZqCNVMNGProgress progress, long user);
int ZqCNVMNGSavePPTXFromZqDoc(const char* path, CZqDocDocument* doc, _ZqCNVMNGINFO* info,
                              ZqCNVMNGProgress progress, long user);
// The outside XPS writer's entry, of the same form.
int ZqCNVMNGSaveXPSFromZqDoc(const char* path, CZqDocDocument* doc, _ZqCNVMNGINFO* info,
                             ZqCNVMNGProgress progress, long user);

// The decorated names of the four entries above, as the driver looks them up.
inline constexpr const char* kZqCNVMNGSaveDOCX =
    "_Z25ZqCNVMNGSaveDOCXFromZqDocPKcP14CZqDocDocumentP13_ZqCNVMNGINFOPFiilEl";
inline constexpr const char* kZqCNVMNGSaveXLSX =
    "_Z25ZqCNVMNGSaveXLSXFromZqDocPKcP14CZqDocDocumentP13_ZqCNVMNGINFOPFiilEl";
inline constexpr const char* kZqCNVMNGSavePPTX =
    "_Z25ZqCNVMNGSavePPTXFromZqDocPKcP14CZqDocDocumentP13_ZqCNVMNGINFOPFiilEl";
inline constexpr const char* kZqCNVMNGSaveXPS =
    "_Z24ZqCNVMNGSaveXPSFromZqDocPKcP14CZqDocDocumentP13_ZqCNVMNGINFOPFiilEl";
