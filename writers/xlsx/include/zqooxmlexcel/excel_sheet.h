// One worksheet of the spreadsheet writer: cells with their runs and
// styles, column widths, row heights, merged ranges, pictures, margins and
// print size; with the range record, unit conversions, column letters and
// the picture record. Cell positions are 1-based (column, row).
#pragma once
#include <memory>
#include <vector>

#include "zqooxmlexcel/excel_styles.h"

inline constexpr int kExcelMaxColumn = 16384;
inline constexpr int kExcelMaxRow = 1048576;

// Column letters and one merged range ("B2" to "C3").
class CZqOOXMLColNumToColAlpha : public CZqOOXMLExcelError {
 public:
  CZqOOXMLColNumToColAlpha() = default;
  CZqOOXMLColNumToColAlpha(int firstCol, int firstRow, int lastCol, int lastRow);
  CZqOOXMLColNumToColAlpha(const CZqOOXMLColNumToColAlpha&) = default;
  CZqOOXMLColNumToColAlpha& operator=(const CZqOOXMLColNumToColAlpha&) = default;

  // Letters of column 1 .. 16384 (A .. XFD), else empty.
  static CString Allocation(int column);
  virtual int SetMergeCellStart(int column, int row);
  virtual int SetMergeCellEnd(int column, int row);
  virtual CString GetMergeCellStart() { return m_start; }
  virtual CString GetMergeCellEnd() { return m_end; }
  virtual void SetMergeStartCol(int v) { m_startCol = CheckCol(v); }
  virtual void SetMergeStartRow(int v) { m_startRow = CheckRow(v); }
  virtual void SetMergeEndCol(int v) { m_endCol = CheckCol(v); }
  virtual void SetMergeEndRow(int v) { m_endRow = CheckRow(v); }
  virtual int GetMergeStartCol() { return m_startCol; }
  virtual int GetMergeStartRow() { return m_startRow; }
  virtual int GetMergeEndCol() { return m_endCol; }
  virtual int GetMergeEndRow() { return m_endRow; }

 private:
  int CheckCol(int v);
  int CheckRow(int v);
  int SetRef(CString& ref, int column, int row);
  CString m_start, m_end;
  int m_startCol = 0, m_startRow = 0, m_endCol = 0, m_endRow = 0;
};

class CZqOOXMLExcelCalculation {
 public:
  static int GetPixelToEMUs(double px, double dpi);
  static double GetColWidthCharNumFromPixel(double px);
  static double GetPointFromPixel(double px, double dpi);
  static int GetPixelFromPoint(double pt, double dpi);
};

// A range record: margins (inches), a column range with its width, a row
// with its height, or the spans (last column and row).
struct CZqOOXMLExcelSection {
  double margin[6] = {0.7, 0.7, 0.75, 0.75, 0.3, 0.3};  // left right top bottom header footer
  int firstCol = 0, lastCol = 0;
  double widthPx = 0;
  int xres = 96;
  int row = 0;
  double heightPx = 0;
  int yres = 96;
  int spanCol = 0, spanRow = 0;

  // A negative margin takes the default; 0 is kept (a sheet that prints
  // as the page it was read from).
  void SetMargins(double l, double r, double t, double b, double h, double f);
  // Width in characters of 96-dpi pixels / 8 + 0.005; 8.38 when none.
  double GetWidthChars() const;
  // Height in points; 13.5 when none.
  double GetHeightPoints() const;
};

// One picture, its place and size in EMU.
class CZqOOXMLExcelImage {
 public:
  CZqOOXMLExcelImage() = default;
  CZqOOXMLExcelImage(const char* path, int left, int top, int width, int height, int xres, int yres);
  virtual ~CZqOOXMLExcelImage() = default;
  CZqOOXMLExcelImage(const CZqOOXMLExcelImage&) = default;
  CZqOOXMLExcelImage& operator=(const CZqOOXMLExcelImage&) = default;

  virtual CString GetImagePath() { return m_path; }
  virtual CString GetImageFileName();       // after the last separator
  virtual CString GetImageFileExtension();  // after the last "."
  virtual void SetImageResolutionX(int dpi) { m_xres = dpi; }
  virtual void SetImageResolutionY(int dpi) { m_yres = dpi; }
  virtual void SetImageStartEMUsX(int px) { m_x = ToEmu(px, m_xres); }
  virtual void SetImageStartEMUsY(int px) { m_y = ToEmu(px, m_yres); }
  virtual void SetImageSizeEMUsX(int px) { m_cx = ToEmu(px, m_xres); }
  virtual void SetImageSizeEMUsY(int px) { m_cy = ToEmu(px, m_yres); }
  virtual int GetImageStartEMUsX() { return m_x; }
  virtual int GetImageStartEMUsY() { return m_y; }
  virtual int GetImageSizeEMUsX() { return m_cx; }
  virtual int GetImageSizeEMUsY() { return m_cy; }

 private:
  static int ToEmu(int px, int dpi);
  CString m_path;
  int m_xres = 0, m_yres = 0;
  int m_x = 0, m_y = 0, m_cx = 0, m_cy = 0;
};

// One cell: its runs, style, borders and number value.
class CZqOOXMLExcelCell : public CZqOOXMLExcelError {
 public:
  CZqOOXMLExcelCell(int column, int row) : m_column(column), m_row(row) {}
  virtual void SetCellRow(int row) { m_row = row; }
  virtual void SetCellCol(int col) { m_column = col; }
  virtual int GetCellRow() { return m_row; }
  virtual int GetCellCol() { return m_column; }
  virtual int GetSharedStringCount() { return static_cast<int>(m_runs.size()); }
  virtual CZqOOXMLExcelSharedString* GetSharedString(int index);
  // Appends a run (size 0 means 11; rounded to half points), merged into
  // the last run when the styles agree. Null for an empty text.
  virtual CZqOOXMLExcelSharedString* AddString(const char* text, const char* fontName, COLORREF color, double size,
                                               int bold, int italic, int underline, int cancelLine);
  virtual CZqOOXMLExcelCellStyle* GetCellStyle() { return &m_style; }
  virtual int IsNumFmtFlag() { return m_style.IsCellNumFmt(); }
  virtual CString GetCharString();
  virtual CString GetFontName();
  virtual COLORREF GetColorRef();
  virtual double GetFontSize();
  virtual int IsBold();
  virtual int IsItalic();
  virtual int IsUnderLine();
  virtual int IsCancelLine();
  virtual CZqOOXMLExcelRuledLine* GetRuledLine() { return m_style.GetRuledLinePtr(); }
  virtual void SetMergeFirstStringCell(int v) { m_mergeFirst = v; }
  virtual int GetMergeFirstStringCell() { return m_mergeFirst; }
  virtual void SetMergeCellFlag(int v) { m_mergeFlag = v; }
  virtual int GetMergeCellFlag() { return m_mergeFlag; }
  // Number recognition of the text; sets the style's number kind and the
  // value (1), or asks the style to drop its number mark (0).
  virtual int SetNumFormat(const char* text, CZqOOXMLExcelCellStyle* style);
  virtual void SetDoubleFigure(double v) { m_value = v; }
  virtual double GetDoubleFigure() { return m_value; }

 private:
  CZqOOXMLExcelSharedString* LastRun() { return m_runs.empty() ? nullptr : m_runs.back().get(); }
  std::vector<std::unique_ptr<CZqOOXMLExcelSharedString>> m_runs;
  int m_column, m_row;
  CZqOOXMLExcelCellStyle m_style;
  double m_value = 0;
  int m_mergeFirst = 0, m_mergeFlag = 0;
};

// Number recognition on its own: 1 with the kind (1..10) and the value.
int RecognizeExcelNumber(const char* text, int* kind, double* value);

class CZqOOXMLExcelWorkSheet : public CZqOOXMLObject, public CZqOOXMLExcelError {
 public:
  explicit CZqOOXMLExcelWorkSheet(const char* name);
  ~CZqOOXMLExcelWorkSheet() override;

  virtual CString GetName() { return m_name; }
  // Fills the part; the next shared-string index, or -1.
  virtual int CreateXmlDataSheet(int firstString);
  virtual int SetSpans(int lastCol, int lastRow);
  virtual const CZqOOXMLExcelSection& GetSpans() { return m_spans; }
  virtual CZqOOXMLExcelCell* AddNewCell(int column, int row);
  virtual CZqOOXMLExcelCell* GetCell(int column, int row);
  virtual CZqOOXMLExcelCell* GetCell(int index);
  virtual int GetCellCount() { return static_cast<int>(m_cells.size()); }
  virtual int RemoveCell(int index);
  virtual void SetMargin(double l, double r, double t, double b, double h, double f);
  virtual int SetColWidth(int first, int last, double px, int xres);
  virtual int GetColWidthCount() { return static_cast<int>(m_colWidths.size()); }
  virtual CZqOOXMLExcelSection* GetColWidths(int index);
  virtual int SetRowHeight(int row, double px, int yres);
  virtual int GetRowHeightCount() { return static_cast<int>(m_rowHeights.size()); }
  virtual CZqOOXMLExcelSection* GetRowHeight(int index);
  // Refuses (error 2, 0) a bad range or one sharing a cell with a listed range.
  virtual int SetMergeCell(int firstCol, int firstRow, int lastCol, int lastRow);
  virtual int GetMergeCellCount() { return static_cast<int>(m_merges.size()); }
  virtual CZqOOXMLColNumToColAlpha* GetMergeCell(int index);
  // The index of the merged range that holds the cell, or -1.
  int FindMergeCell(int column, int row);
  virtual void RemoveRowHeight(int index);
  virtual int AddImage(const char* path, int left, int top, int width, int height, int xres, int yres);
  virtual CZqOOXMLExcelImage* GetImage(int index);
  virtual int GetImageCount() { return static_cast<int>(m_images.size()); }
  // Orientation and paper size from the page size.
  virtual int SetPrintSize(int width, int height, int xres, int yres);

  // The sheet prints one page wide: its column widths count characters of
  // the reader's default font, whose width no writer can know, so a
  // reader whose characters are wider scales the print down to the page.
  void SetFitToPageWidth() { m_fitToWidth = true; }

  int GetOrientation() const { return m_orientation; }
  int GetPaperSize() const { return m_paperSize; }
  int HasPictures() const { return m_hasPictures; }
  // Moves the text of each merged range into its first cell, puts the
  // cells in row and column order and drops the earlier of two cells at
  // one place. The writing of the sheet does it; whoever keeps pointers
  // to cells (the styles table) does it first.
  void PrepareCells();

 private:
  int WriteRows(CZqOOXMLElement* sheetData, int* nextString);
  std::vector<std::unique_ptr<CZqOOXMLExcelCell>> m_cells;
  CString m_name;
  CZqOOXMLElement* m_root = nullptr;
  int m_hasPictures = 0;
  CZqOOXMLExcelSection m_margins;
  CZqOOXMLExcelSection m_spans;
  std::vector<std::unique_ptr<CZqOOXMLExcelSection>> m_colWidths;
  std::vector<std::unique_ptr<CZqOOXMLExcelSection>> m_rowHeights;
  std::vector<std::unique_ptr<CZqOOXMLColNumToColAlpha>> m_merges;
  std::vector<std::unique_ptr<CZqOOXMLExcelImage>> m_images;
  int m_orientation = 1;
  int m_paperSize = 8;
  bool m_fitToWidth = false;
};
