// One cell: its runs and the number recognition of its text.
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

#include "zqooxmlexcel/excel_sheet.h"

namespace {

// Reads numbers out of cell text and keeps the text as formatted runs. AddString tests its piece
// through SetNumFormat and RecognizeExcelNumber, then extends the last run or appends a new one.
// Since each piece is tested alone, the latest call decides the number kind in the cell's style.
// The font getters answer from the last run, or with empty and zero values when the cell has none.
constexpr size_t kMaxSignificantDigits = 15;

enum : unsigned {
  kPercent = 0x1, kYen = 0x2, kThousands = 0x4, kDigit = 0x8, kPoint = 0x10, kMinus = 0x20, kDollar = 0x40
};

// Half points: below .33 down, below .66 to the half, else up.
double RoundHalfPoint(double size) {
  // 10.2 gives 10, 10.4 gives 10.5 and 10.7 gives 11.
  const double s = std::trunc(size);
  const double f = size - s;
  return f < 0.33 ? s : f < 0.66 ? s + 0.5 : s + 1;
}

}  // namespace

// Returns 1 and fills whichever of kind and value is not null; on 0 both stay untouched.
int RecognizeExcelNumber(const char* text, int* kind, double* value) {
  if (text == nullptr) return 0;
  std::string buffer;
  unsigned marks = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  bool stop = false;
  while (*p != 0 && !stop) {
    unsigned code = *p++;
    // A byte in these ranges leads a two-byte character: 0x82 0x51 becomes 0x8251, taken below as
    // the digit 2. The zero test keeps a lone lead byte at the end from swallowing the terminator.
    if (((code >= 0x81 && code <= 0x9F) || (code >= 0xE0 && code <= 0xFC)) && *p != 0) code = code << 8 | *p++;
    // Sign and currency marks are taken only before the number proper.
    const bool leading = buffer.empty() || buffer == "-";
    if ((code >= '0' && code <= '9') || (code >= 0x824F && code <= 0x8258)) {
      buffer += static_cast<char>(code <= '9' ? code : '0' + (code - 0x824F));
      marks |= kDigit;
    } else if (code == '.' || code == 0x8144) {
      if (marks & kPoint) return 0;
      buffer += '.';
      marks |= kPoint;
    } else if (code == '-' || code == 0x817C) {
      // The minus must precede digits and point, but a currency mark may stand on either side of
      // it: both -$5 and $-5 pass.
      if (!buffer.empty() || (marks & kMinus)) return 0;
      buffer += '-';
      marks |= kMinus;
    } else if (code == ',' || code == 0x8143) {
      // Before any digit a comma ends the scan, and the missing digit mark then gives 0. Later
      // commas leave just a mark: 1,234 is buffered as 1234.
      if (buffer.empty()) stop = true;
      else marks |= kThousands;
    } else if (code == '%' || code == 0x8193) {
      if (buffer.empty()) stop = true;
      else if (marks & kPercent) return 0;
      else marks |= kPercent;
    } else if (code == '$' || code == 0x8190) {
      if (!leading) return 0;
      marks |= kDollar;
    } else if (code == '\\' || code == 0x818F) {
      if (!leading) return 0;
      marks |= kYen;
    } else if (code == '\t' || code == '\n') {
    } else {
      return 0;
    }
    if (buffer.size() > 256) return 0;
  }
  if (!(marks & kDigit)) return 0;
  // A number holds 15 significant digits in a spreadsheet; a longer one
  // (an account or serial number) stays text, so that no digit changes.
  std::string digits;
  for (char c : buffer)
    if (c >= '0' && c <= '9') digits += c;
  // Outer zeros do not count: 0.00120 has two significant digits. All zeros give npos and pass as
  // the number 0.
  const size_t first = digits.find_first_not_of('0'), last = digits.find_last_not_of('0');
  if (first != std::string::npos && last - first + 1 > kMaxSignificantDigits) return 0;
  const bool point = (marks & kPoint) != 0;
  int k = 0;
  // Currency outranks percent, and percent outranks thousands; a point selects the even kind. So
  // $1,234.50 is 6 and 12% is 1, with the value 0.12.
  if (marks & kYen) k = point ? 4 : 3;
  else if (marks & kDollar) k = point ? 6 : 5;
  else if (marks & kPercent) k = point ? 2 : 1;
  else if (marks & kThousands) k = point ? 10 : 9;
  else k = point ? 8 : 7;
  double v = std::strtod(buffer.c_str(), nullptr);
  if (marks & kPercent) v /= 100;
  if (kind != nullptr) *kind = k;
  if (value != nullptr) *value = v;
  return 1;
}

int CZqOOXMLExcelCell::SetNumFormat(const char* text, CZqOOXMLExcelCellStyle* style) {
  int kind = 0;
  double value = 0;
  if (RecognizeExcelNumber(text, &kind, &value)) {
    if (style != nullptr) style->SetCellNumKind(kind);
    // Written on success alone: after a failed test m_value still holds the earlier number.
    m_value = value;
    return 1;
  }
  if (style != nullptr) style->RemoveCellNumFmt();
  return 0;
}

CZqOOXMLExcelSharedString* CZqOOXMLExcelCell::GetSharedString(int index) {
  if (index < 0 || index >= GetSharedStringCount()) {
    ZQOOXML_ERROR(this, 2, "");
    return nullptr;
  }
  return m_runs[static_cast<size_t>(index)].get();
}

CZqOOXMLExcelSharedString* CZqOOXMLExcelCell::AddString(const char* text, const char* fontName, COLORREF color,
                                                        double size, int bold, int italic, int underline,
                                                        int cancelLine) {
  if (text == nullptr || *text == 0) {
    ZQOOXML_ERROR(this, 2, "");
    return nullptr;
  }
  SetNumFormat(text, &m_style);
  if (size == 0) size = 11;
  size = RoundHalfPoint(size);
  std::unique_ptr<CZqOOXMLExcelSharedString> run(new (std::nothrow) CZqOOXMLExcelSharedString(
      text, fontName, color, size, bold, italic, underline, cancelLine));
  if (run == nullptr) {
    ZQOOXML_ERROR(this, 1, "");
    return nullptr;
  }
  CZqOOXMLExcelSharedString* last = LastRun();
  // With an equal style the text joins the last run and the new one is freed, so the caller may
  // get a pointer it already had. The cell owns the runs.
  if (last != nullptr && last->IsSameStyle(run.get())) {
    last->AddCharString(text);
    return last;
  }
  m_runs.push_back(std::move(run));
  return m_runs.back().get();
}

CString CZqOOXMLExcelCell::GetCharString() {
  std::string all;
  for (const auto& run : m_runs) all += run->GetCharString().str();
  return CString(all);
}

CString CZqOOXMLExcelCell::GetFontName() { return LastRun() ? LastRun()->GetFontName() : CString(); }
COLORREF CZqOOXMLExcelCell::GetColorRef() { return LastRun() ? LastRun()->GetColorRef() : 0; }
double CZqOOXMLExcelCell::GetFontSize() { return LastRun() ? LastRun()->GetFontSize() : 0.0; }
int CZqOOXMLExcelCell::IsBold() { return LastRun() ? LastRun()->IsBold() : 0; }
int CZqOOXMLExcelCell::IsItalic() { return LastRun() ? LastRun()->IsItalic() : 0; }
int CZqOOXMLExcelCell::IsUnderLine() { return LastRun() ? LastRun()->IsUnderLine() : 0; }
int CZqOOXMLExcelCell::IsCancelLine() { return LastRun() ? LastRun()->IsCancelLine() : 0; }
