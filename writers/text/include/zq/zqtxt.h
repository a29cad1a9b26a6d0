// The text and CSV writers (libzqtxt.so, libzqcsv.so) that the conversion
// driver loads from its own folder for its text formats 0 and 14 and its
// CSV format 12. Each job is named by the driver's job handle; its page
// entry takes the page's region records, which stay the driver's.
//
// Text (variant 0): UTF-8 with LF line ends. Text (variant 1): code page
// 932 with CR LF line ends. Regions in list order (the driver's reading
// order), a blank line between them; a table row by row, its cells
// separated by a tab; pages separated by a form feed.
// CSV: UTF-8, records ended by CR LF (RFC 4180); a table gives one record
// per row, one field per cell; each line of a text region is a record of
// one field. Fields holding a comma, a quote or a line end are quoted.
// A document replaces the file at its path only once it is whole; a job
// that failed or was given no page leaves that file as it was.
//
// Results: 0, or one of the codes below. The entries keep C++ linkage: the
// driver binds them by their decorated names.
#pragma once
#include "platform/export.h"
#include "zq/apl_regn.h"

inline constexpr int ZQTXT_EARGUMENT = 103;  // no path, unknown variant, null page, a finish without pages
inline constexpr int ZQTXT_EFILE = 120;      // the output file cannot be made or written
inline constexpr int ZQTXT_EOPEN = 6;        // a job of that handle is already open
inline constexpr int ZQTXT_ENOJOB = 1000;    // no job of that handle

DLL_EXPORT int TyrSaveTextInit(int handle, const char* path, int variant);
DLL_EXPORT int TyrSaveTextFile(int handle, _APL_REGN* first);
DLL_EXPORT int TyrSaveTextTerminate(int handle);

DLL_EXPORT int TyrSaveCsvInit(int handle, const char* path);
DLL_EXPORT int TyrSaveCsvSave(int handle, _APL_REGN* first);
DLL_EXPORT int TyrSaveCsvTerminate(int handle);
