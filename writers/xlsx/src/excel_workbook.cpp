// The workbook part and the drawings of the sheets' pictures.
#include <cstdio>
#include <new>

#include "platform/codepage.h"
#include "zqooxmlexcel/excel_package.h"

namespace {
// Builds two XML parts of the spreadsheet package: the workbook part, which lists the sheets, and
// the drawing part, which places a sheet's pictures. Each constructor makes the root element with
// its namespaces, and the CreateXmlData methods append the content below it, so sheets and
// pictures must be added before those run. The workbook owns its sheets and hands out plain
// pointers to them. Failures go through ZQOOXML_ERROR and come back as 0 or null.
inline constexpr const char* kNsDrawing = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
inline constexpr const char* kNsDrawingMain = "http://schemas.openxmlformats.org/drawingml/2006/main";
// At 12700 EMU to the point these are 54 and 13.5 points. Anchor divides by them for positions
// past the listed columns and rows, so neither may be zero.
inline constexpr long long kDefaultColEmu = 685800;
inline constexpr long long kDefaultRowEmu = 171450;
}  // namespace

CZqOOXMLExcelWorkBook::CZqOOXMLExcelWorkBook() {
  m_root = AddElement("workbook");
  if (m_root != nullptr) {
    m_root->SetAttribute("xmlns", kExcelNsMain);
    m_root->SetAttribute("xmlns:r", kExcelNsRelationships);
  }
}

CZqOOXMLExcelWorkBook::~CZqOOXMLExcelWorkBook() = default;

// An unsuitable name does not stop the sheet from being added: a generated one replaces it. A null
// or empty name is replaced without an error report.
CZqOOXMLExcelWorkSheet* CZqOOXMLExcelWorkBook::AddSheet(const char* name) {
  bool usable = name != nullptr && *name != 0;
  if (usable && platform::Cp932ToUtf16(name).size() > 32) {
    ZQOOXML_ERROR(this, 2, "");
    usable = false;
  }
  auto taken = [this](const std::string& n) {
    for (const auto& s : m_sheets)
      if (s->GetName().str() == n) return true;
    return false;
  };
  if (usable && taken(name)) {
    ZQOOXML_ERROR(this, 1, "");
    usable = false;
  }
  std::string chosen = usable ? name : "";
  // Starts at the new sheet's own number and counts up past names in use. With one sheet called
  // "Sheet2", n starts at 2, which is taken, and the new sheet becomes "Sheet3".
  for (int n = GetSheetCount() + 1; chosen.empty(); ++n)
    if (!taken("Sheet" + std::to_string(n))) chosen = "Sheet" + std::to_string(n);
  auto* sheet = new (std::nothrow) CZqOOXMLExcelWorkSheet(chosen.c_str());
  if (sheet == nullptr) {
    ZQOOXML_ERROR(this, 1, "");
    return nullptr;
  }
  // The list takes ownership here. It holds pointers, so the returned address stays valid when the
  // list grows.
  m_sheets.emplace_back(sheet);
  return sheet;
}

CZqOOXMLExcelWorkSheet* CZqOOXMLExcelWorkBook::GetSheet(int index) {
  if (index < 0 || index >= GetSheetCount()) {
    ZQOOXML_ERROR(this, 2, "");
    return nullptr;
  }
  return m_sheets[static_cast<size_t>(index)].get();
}

// Each call appends a new sheets element, so call it once per workbook.
int CZqOOXMLExcelWorkBook::CreateXmlDataWorkBook() {
  CZqOOXMLElement* sheets = m_root != nullptr ? m_root->AddChild("sheets") : nullptr;
  if (sheets == nullptr) {
    ZQOOXML_ERROR(this, 1, "");
    return 0;
  }
  for (int k = 1; k <= GetSheetCount(); ++k) {
    CZqOOXMLElement* s = sheets->AddChild("sheet");
    if (s == nullptr) {
      ZQOOXML_ERROR(this, 1, "");
      return 0;
    }
    s->SetAttribute("name", m_sheets[static_cast<size_t>(k - 1)]->GetName());
    s->SetAttribute("sheetId", k);
    // Ids are shifted by one: the first sheet is rId2, the second rId3. The workbook's
    // relationships must use the same numbers.
    s->SetAttribute("r:id", ("rId" + std::to_string(k + 1)).c_str());
  }
  return 1;
}

CZqOOXMLExcelDrawing::CZqOOXMLExcelDrawing() {
  m_root = AddElement("xdr:wsDr");
  if (m_root != nullptr) {
    m_root->SetAttribute("xmlns:xdr", kNsDrawing);
    m_root->SetAttribute("xmlns:a", kNsDrawingMain);
  }
}

namespace {

// The 0-based cell holding the position, and the offset into it.
void Anchor(long long pos, const std::vector<long long>& lengths, long long beyond, long long* cell, long long* offset) {
  long long sum = 0;
  for (size_t i = 0; i < lengths.size(); ++i) {
    // The strict comparison puts a position on a boundary into the next cell and passes over cells
    // of zero length. With lengths 100 and 200, position 100 gives cell 1, offset 0.
    if (sum + lengths[i] > pos) {
      *cell = static_cast<long long>(i);
      *offset = pos - sum;
      return;
    }
    // After the loop sum is the total length, and the rest is divided into default cells. With
    // lengths 100 and 200 and beyond 50, position 420 gives cell 4, offset 20.
    sum += lengths[i];
  }
  *cell = static_cast<long long>(lengths.size()) + (pos - sum) / beyond;
  *offset = (pos - sum) % beyond;
}

bool Corner(CZqOOXMLElement* parent, const char* name, long long col, long long colOff, long long row,
            long long rowOff) {
  CZqOOXMLElement* e = parent->AddChild(name);
  if (e == nullptr) return false;
  // Values and names pair by index, in the order the schema demands.
  const long long values[4] = {col, colOff, row, rowOff};
  const char* names[4] = {"xdr:col", "xdr:colOff", "xdr:row", "xdr:rowOff"};
  for (int i = 0; i < 4; ++i)
    if (e->AddChildText(names[i], std::to_string(values[i]).c_str()) == nullptr) return false;
  return true;
}

}  // namespace

// The lists hold column widths and row heights in EMU, like the pictures' positions. A sheet
// without pictures succeeds and adds nothing.
int CZqOOXMLExcelDrawing::CreateXmlDataDrawing(CZqOOXMLExcelWorkSheet* sheet, const std::vector<long long>* cols,
                                               const std::vector<long long>* rows) {
  if (sheet == nullptr || cols == nullptr || rows == nullptr) {
    ZQOOXML_ERROR(this, 2, "");
    return 0;
  }
  static const std::string kName = platform::Utf8ToCp932("図 ");
  for (int j = 1; j <= sheet->GetImageCount(); ++j) {
    CZqOOXMLExcelImage* image = sheet->GetImage(j - 1);
    const long long S = image->GetImageStartEMUsX(), Y = image->GetImageStartEMUsY();
    const long long W = image->GetImageSizeEMUsX(), H = image->GetImageSizeEMUsY();
    long long c0, co0, r0, ro0, c1, co1, r1, ro1;
    Anchor(S, *cols, kDefaultColEmu, &c0, &co0);
    Anchor(Y, *rows, kDefaultRowEmu, &r0, &ro0);
    // The far corner is located separately, so a picture may span cells of differing sizes.
    Anchor(S + W, *cols, kDefaultColEmu, &c1, &co1);
    Anchor(Y + H, *rows, kDefaultRowEmu, &r1, &ro1);
    CZqOOXMLElement* anchor = m_root != nullptr ? m_root->AddChild("xdr:twoCellAnchor") : nullptr;
    if (anchor == nullptr) {
      ZQOOXML_ERROR(this, 1, "");
      return 0;
    }
    // The picture moves with its cells but keeps its size when they are resized.
    anchor->SetAttribute("editAs", "oneCell");
    // A failed corner leaves pic null, so the check at the loop's end catches it.
    bool ok = Corner(anchor, "xdr:from", c0, co0, r0, ro0) && Corner(anchor, "xdr:to", c1, co1, r1, ro1);
    CZqOOXMLElement* pic = ok ? anchor->AddChild("xdr:pic") : nullptr;
    if (pic != nullptr) {
      CZqOOXMLElement* nv = pic->AddChild("xdr:nvPicPr");
      CZqOOXMLElement* cNvPr = nv->AddChild("xdr:cNvPr");
      cNvPr->SetAttribute("id", j);
      // The description (a picture's alternative text) is its own name:
      // the path of its work file is private and means nothing in the
      // user's document.
      const std::string name = kName + std::to_string(j);
      cNvPr->SetAttribute("name", name.c_str());
      cNvPr->SetAttribute("descr", name.c_str());
      nv->AddChild("xdr:cNvPicPr")->AddChild("a:picLocks");
      CZqOOXMLElement* fill = pic->AddChild("xdr:blipFill");
      CZqOOXMLElement* blip = fill->AddChild("a:blip");
      // The root declares only the xdr and a prefixes, so r is declared here for r:embed.
      blip->SetAttribute("xmlns:r", kExcelNsRelationships);
      // Picture 1 is rId1, without the shift used for sheets; the drawing's relationships must
      // follow the picture order.
      blip->SetAttribute("r:embed", ("rId" + std::to_string(j)).c_str());
      fill->AddChild("a:stretch")->AddChild("a:fillRect");
      CZqOOXMLElement* spPr = pic->AddChild("xdr:spPr");
      CZqOOXMLElement* xfrm = spPr->AddChild("a:xfrm");
      CZqOOXMLElement* off = xfrm->AddChild("a:off");
      off->SetAttribute("x", std::to_string(S).c_str());
      off->SetAttribute("y", std::to_string(Y).c_str());
      CZqOOXMLElement* ext = xfrm->AddChild("a:ext");
      ext->SetAttribute("cx", std::to_string(W).c_str());
      ext->SetAttribute("cy", std::to_string(H).c_str());
      spPr->AddChild("a:prstGeom")->SetAttribute("prst", "rect");
      ok = anchor->AddChild("xdr:clientData") != nullptr;
    }
    if (!ok || pic == nullptr) {
      ZQOOXML_ERROR(this, 1, "");
      return 0;
    }
  }
  return 1;
}
