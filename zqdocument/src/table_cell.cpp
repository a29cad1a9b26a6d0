// Table cells and their ruled lines, with their model file records.
#include "model_stream.h"
#include "zqdocument/table.h"

// Extends the text region to a table cell with merge flags, a colour, ruled lines, margins and
// alignment. A cell's sub-record is the text sub-record followed by these values in a fixed order,
// which WriteSubInfo and Read must both follow. Each ruled line reads and writes its own type,
// width and colour as part of that sequence. The table builds cells through ReadCell, which has
// already consumed the type and rectangle when Read runs.
IMPLEMENT_DYNAMIC(CZqDocRuledLine, CObject)
IMPLEMENT_DYNAMIC(CZqDocRegionTableCell, CZqDocRegionCharacter)

CZqDocRuledLine::CZqDocRuledLine() = default;
CZqDocRuledLine::~CZqDocRuledLine() = default;
void CZqDocRuledLine::SetType(RuledLineType type) { m_type = type; }
CZqDocRuledLine::RuledLineType CZqDocRuledLine::GetType() { return m_type; }
void CZqDocRuledLine::SetWidth(int width) { m_width = width; }
int CZqDocRuledLine::GetWidth() { return m_width; }
void CZqDocRuledLine::SetColor(COLORREF color) { m_color = color; }
COLORREF CZqDocRuledLine::GetColor() { return m_color; }

void CZqDocRuledLine::Write(FILE* fp) {
  zqdoc::WriteI32(fp, m_type);
  zqdoc::WriteI32(fp, m_width);
  zqdoc::WriteU32(fp, m_color);
}

void CZqDocRuledLine::Read(FILE* fp) {
  int32_t type = 0;
  // The type passes through an integer because ReadI32 needs an int32_t to fill. It is kept even
  // if the width or colour then fails to read.
  if (!zqdoc::ReadI32(fp, &type)) return;
  m_type = static_cast<RuledLineType>(type);
  if (zqdoc::ReadI32(fp, &m_width)) zqdoc::ReadU32(fp, &m_color);
}

// The two extra lines start as None; the others keep the ruled line's own default. These values
// also reach the file, since the table writes a default cell in place of a removed one.
CZqDocRegionTableCell::CZqDocRegionTableCell() {
  m_ruledLines[Extra1].SetType(CZqDocRuledLine::None);
  m_ruledLines[Extra2].SetType(CZqDocRuledLine::None);
}
CZqDocRegionTableCell::~CZqDocRegionTableCell() = default;

void CZqDocRegionTableCell::SetUnionRight(int on) { m_unionRight = on; }
int CZqDocRegionTableCell::IsUnionRight() { return m_unionRight; }
void CZqDocRegionTableCell::SetUnionBottom(int on) { m_unionBottom = on; }
int CZqDocRegionTableCell::IsUnionBottom() { return m_unionBottom; }
void CZqDocRegionTableCell::SetColor(COLORREF color) { m_color = color; }
COLORREF CZqDocRegionTableCell::GetColor() { return m_color; }
void CZqDocRegionTableCell::SetMarginLeft(LONG v) { m_marginLeft = v; }
LONG CZqDocRegionTableCell::GetMarginLeft() { return m_marginLeft; }
void CZqDocRegionTableCell::SetMarginTop(LONG v) { m_marginTop = v; }
LONG CZqDocRegionTableCell::GetMarginTop() { return m_marginTop; }
void CZqDocRegionTableCell::SetMarginRight(LONG v) { m_marginRight = v; }
LONG CZqDocRegionTableCell::GetMarginRight() { return m_marginRight; }
void CZqDocRegionTableCell::SetMarginBottom(LONG v) { m_marginBottom = v; }
LONG CZqDocRegionTableCell::GetMarginBottom() { return m_marginBottom; }
void CZqDocRegionTableCell::SetHAlign(HAlign align) { m_hAlign = align; }
CZqDocRegionTableCell::HAlign CZqDocRegionTableCell::GetHAlign() { return m_hAlign; }
void CZqDocRegionTableCell::SetVAlign(VAlign align) { m_vAlign = align; }
CZqDocRegionTableCell::VAlign CZqDocRegionTableCell::GetVAlign() { return m_vAlign; }

// The position doubles as the array index, and one out of range gives null. The cell keeps
// ownership, so the pointer must not be deleted or used after the cell is gone.
CZqDocRuledLine* CZqDocRegionTableCell::GetRuledLine(RuledLinePosition position) {
  if (position < 0 || position >= kRuledLines) return nullptr;
  return &m_ruledLines[position];
}

void CZqDocRegionTableCell::WriteSubInfo(FILE* fp) {
  CZqDocRegionCharacter::WriteSubInfo(fp);
  zqdoc::WriteI32(fp, m_unionRight);
  zqdoc::WriteI32(fp, m_unionBottom);
  zqdoc::WriteU32(fp, m_color);
  // No count goes in front of the lines, so changing the size of the array changes the record
  // layout and shifts the values behind it.
  for (CZqDocRuledLine& line : m_ruledLines) line.Write(fp);
  // The alignments are cast because a braced list in a range for needs a single element type.
  for (int32_t v : {m_marginLeft, m_marginTop, m_marginRight, m_marginBottom, static_cast<int32_t>(m_hAlign),
                    static_cast<int32_t>(m_vAlign)}) {
    zqdoc::WriteI32(fp, v);
  }
}

void CZqDocRegionTableCell::Read(FILE* fp) {
  // The text part has to come off the stream first, as the cell's own values follow its last line.
  CZqDocRegionCharacter::Read(fp);
  if (!zqdoc::ReadI32(fp, &m_unionRight) || !zqdoc::ReadI32(fp, &m_unionBottom) || !zqdoc::ReadU32(fp, &m_color)) {
    return;
  }
  for (CZqDocRuledLine& line : m_ruledLines) line.Read(fp);
  // Alignments go through locals and are set only once all six values have been read. Margins are
  // filled directly, so a short record can change some of them and leave both alignments alone.
  int32_t h = 0, v = 0;
  if (zqdoc::ReadI32(fp, &m_marginLeft) && zqdoc::ReadI32(fp, &m_marginTop) && zqdoc::ReadI32(fp, &m_marginRight) &&
      zqdoc::ReadI32(fp, &m_marginBottom) && zqdoc::ReadI32(fp, &h) && zqdoc::ReadI32(fp, &v)) {
    m_hAlign = static_cast<HAlign>(h);
    m_vAlign = static_cast<VAlign>(v);
  }
}
