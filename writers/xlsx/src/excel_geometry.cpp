// Column letters and merged ranges, unit conversions, range records and
// the picture record.
#include <cmath>

#include "zqooxmlexcel/excel_sheet.h"

// ---- column letters --------------------------------------------------------

CString CZqOOXMLColNumToColAlpha::Allocation(int column) {
  // Columns count from 1, and a number outside the sheet gives an empty string instead of letters.
  if (column < 1 || column > kExcelMaxColumn) return CString();
  std::string letters;
  // The letters have no zero digit, so 1 is taken off before each remainder and division. Column
  // 28 gives B (27 % 26 = 1), then n = 27 / 26 = 1 gives A, making AB; column 26 stays a single Z.
  for (int n = column; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return CString(letters);
}

CZqOOXMLColNumToColAlpha::CZqOOXMLColNumToColAlpha(int firstCol, int firstRow, int lastCol, int lastRow) {
  SetMergeCellStart(firstCol, firstRow);
  SetMergeCellEnd(lastCol, lastRow);
  SetMergeStartCol(firstCol);
  SetMergeStartRow(firstRow);
  SetMergeEndCol(lastCol);
  SetMergeEndRow(lastRow);
}

// Zero passes through unchanged; a negative or too large value is reported and becomes 0.
int CZqOOXMLColNumToColAlpha::CheckCol(int v) {
  if (v >= 0 && v <= kExcelMaxColumn) return v;
  ZQOOXML_ERROR(this, 2, "");
  return 0;
}

int CZqOOXMLColNumToColAlpha::CheckRow(int v) {
  if (v >= 0 && v <= kExcelMaxRow) return v;
  ZQOOXML_ERROR(this, 2, "");
  return 0;
}

// Writes a reference such as AB5 from column 28, row 5 and returns 1. On failure the old text is
// cleared, so no stale reference is left behind, and 0 is returned.
int CZqOOXMLColNumToColAlpha::SetRef(CString& ref, int column, int row) {
  if (column < 0 || column > kExcelMaxColumn || row < 0 || row > kExcelMaxRow) {
    ref.Empty();
    ZQOOXML_ERROR(this, 2, "");
    return 0;
  }
  ref = CString(Allocation(column).str() + std::to_string(row));
  return 1;
}

int CZqOOXMLColNumToColAlpha::SetMergeCellStart(int column, int row) { return SetRef(m_start, column, row); }
int CZqOOXMLColNumToColAlpha::SetMergeCellEnd(int column, int row) { return SetRef(m_end, column, row); }

// ---- units -----------------------------------------------------------------

int CZqOOXMLExcelCalculation::GetPixelToEMUs(double px, double dpi) {
  // Pixels become points, at 12700 EMUs each, and the fraction is cut off: 300 px at 300 dpi is 72
  // pt, or 914400.
  return static_cast<int>(px * 72 / dpi * 12700);
}
double CZqOOXMLExcelCalculation::GetColWidthCharNumFromPixel(double px) { return (px * 0.125 * 100 + 0.5) / 100; }
double CZqOOXMLExcelCalculation::GetPointFromPixel(double px, double dpi) { return px * 72 / dpi; }
// Adding one half before the cut rounds positive sizes to the nearest pixel: 11 pt at 96 dpi is
// 14.67, giving 15.
int CZqOOXMLExcelCalculation::GetPixelFromPoint(double pt, double dpi) {
  return static_cast<int>(dpi * pt / 72 + 0.5);
}

void CZqOOXMLExcelSection::SetMargins(double l, double r, double t, double b, double h, double f) {
  const double given[6] = {l, r, t, b, h, f};
  const double fallback[6] = {0.7, 0.7, 0.75, 0.75, 0.3, 0.3};
  // A negative margin asks for the default in inches, while zero is kept as a real margin; the
  // layout page relies on this.
  for (int i = 0; i < 6; ++i) margin[i] = given[i] >= 0 ? given[i] : fallback[i];
}

double CZqOOXMLExcelSection::GetWidthChars() const {
  // The width is first rounded to whole pixels at 96 dpi, then counted at 8 pixels a character:
  // 300 px at 300 dpi is 96, giving 12.005.
  const double px96 = std::trunc(widthPx * 72 / xres * 96 / 72 + 0.5);
  const double w = (px96 * 0.125 * 100 + 0.5) / 100;
  return w > 0 ? w : 8.38;
}

double CZqOOXMLExcelSection::GetHeightPoints() const {
  const double pt = heightPx * 72 / yres;
  // A height of zero or less falls back to 13.5 points.
  return pt > 0 ? pt : 13.5;
}

// ---- pictures --------------------------------------------------------------

int CZqOOXMLExcelImage::ToEmu(int px, int dpi) {
  // A resolution of 0 is taken as 300, which keeps the conversion from dividing by zero.
  return CZqOOXMLExcelCalculation::GetPixelToEMUs(px, dpi != 0 ? dpi : 300);
}

CZqOOXMLExcelImage::CZqOOXMLExcelImage(const char* path, int left, int top, int width, int height, int xres,
                                       int yres)
    : m_path(path), m_xres(xres), m_yres(yres) {
  SetImageStartEMUsX(left);
  SetImageStartEMUsY(top);
  SetImageSizeEMUsX(width);
  SetImageSizeEMUsY(height);
}

CString CZqOOXMLExcelImage::GetImageFileName() {
  const std::string& p = m_path.str();
  // Both slash styles end a folder name; a path without either is returned whole.
  const size_t slash = p.find_last_of("/\\");
  return CString(slash == std::string::npos ? p : p.substr(slash + 1));
}

CString CZqOOXMLExcelImage::GetImageFileExtension() {
  const std::string& p = m_path.str();
  const size_t dot = p.rfind('.');
  return CString(dot == std::string::npos ? std::string() : p.substr(dot + 1));
}
