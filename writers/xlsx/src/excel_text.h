// Small text helpers of the spreadsheet writer.
#pragma once
#include "zqdocument/afx.h"

// The workbook's default font face and the name of its normal style, in
// code page 932.
const CString& ExcelDefaultFontName();
const CString& ExcelNormalStyleName();
// A font size limited to 1 .. 409 points.
float ClampFontSize(float size);
