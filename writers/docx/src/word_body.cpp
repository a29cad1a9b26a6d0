// word/document.xml: written page by page into the open file, so that the
// element tree never holds more than one page. Every paragraph and run
// carries its own properties; tables, pictures and text boxes are VML
// shapes anchored in the page's first paragraph, or on a vertical page in
// a header part of the page's own.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "word_error.h"
#include "zqooxml/ooxml_element.h"
#include "zqooxml/ooxml_object.h"
#include "zqooxml/ooxml_values.h"
#include "zqooxmlword/word_document.h"

namespace {

// The formulas of the picture shape type, one equation each.
constexpr const char* kPictureFormulas[] = {
    "if lineDrawn pixelLineWidth 0", "sum @0 1 0",         "sum 0 0 @1",          "prod @2 1 2",
    "prod @3 21600 pixelWidth",      "prod @3 21600 pixelHeight", "sum @0 0 1",    "prod @6 1 2",
    "prod @7 21600 pixelWidth",      "sum @8 21600 0",     "prod @7 21600 pixelHeight", "sum @10 21600 0"};

// A font size in whole half-points, as the schema's sizes are, from 1 to
// 1638 points.
int HalfPoints(float points) {
  if (!(points == points)) return 21;  // NaN: the default 10.5 points
  return static_cast<int>(std::lround(std::clamp(points, 1.0f, 1638.0f) * 2));
}

double Points(long twips) { return twips / 1440.0 * 72; }

const char* AlignName(int align) {
  switch (align) {
    case 0: return "left";
    case 1: return "center";
    case 2: return "right";
    default: return nullptr;
  }
}

}  // namespace

// Builds the body elements of one page; the running numbers of text boxes
// and pictures go on across pages.
class CZqOOXMLWordBodyWriter {
 public:
  // `pictures`: how many the document holds (the headers' relationship
  // numbers follow theirs); header parts are saved into `wordFolder`.
  CZqOOXMLWordBodyWriter(CZqOOXMLWordDocument* doc, const std::string& wordFolder, int pictures)
      : m_doc(doc), m_wordFolder(wordFolder), m_pictures(pictures) {}

  // 1, or 0 when an element cannot be made (error set) or the callback
  // answered 0.
  int BuildPage(CZqOOXMLElement* body, CZqOOXMLWordPage* page, bool lastPage);

 private:
  int Fail(uint32_t code) {
    ZQWORD_ERROR(m_doc, code, "");
    return 0;
  }
  CZqOOXMLElement* Child(CZqOOXMLElement* parent, const char* name) {
    CZqOOXMLElement* child = parent != nullptr ? parent->AddChild(name) : nullptr;
    if (child == nullptr) m_failed = true;
    return child;
  }
  CZqOOXMLElement* PPr(CZqOOXMLElement* p) {
    const int at = p->FindChild("w:pPr");
    return at >= 0 ? p->GetChild(at) : Child(p, "w:pPr");
  }
  int RunProperties(CZqOOXMLElement* run, int style);
  void HintFonts(CZqOOXMLElement* parent);
  void Paragraphs(CZqOOXMLElement* body, CZqOOXMLWordString* text, bool vertical, bool columnBreak,
                  CZqOOXMLElement* first);
  void LineParagraph(CZqOOXMLElement* p, CZqOOXMLWordLine* line, bool vertical, bool columnBreak);
  void Runs(CZqOOXMLElement* p, CZqOOXMLWordLine* line, bool columnBreak);
  CZqOOXMLElement* PictRun(CZqOOXMLElement* p);
  void Picture(CZqOOXMLElement* p, CZqOOXMLWordImage* image);
  void TextBox(CZqOOXMLElement* p, CZqOOXMLWordTextBox* box, CZqOOXMLWordTable* table);
  void Table(CZqOOXMLElement* parent, CZqOOXMLWordTable* table);
  void Cell(CZqOOXMLElement* tr, CZqOOXMLWordTableCell* cell);
  // How a section's properties are written: as the section says, as the
  // one-column section that opens its page, or continuous.
  enum class SectionForm { kAsIs, kLead, kContinuous };
  void SectionProperties(CZqOOXMLElement* parent, CZqOOXMLWordSection* section, int header,
                         SectionForm form = SectionForm::kAsIs);
  int Shapes(CZqOOXMLElement* anchor, CZqOOXMLWordPage* page);
  int HeaderPart(CZqOOXMLWordPage* page);
  // Where a shape stands: from the margins, or from the page's corner in
  // a header part.
  std::string Place(const RECT& r, const char* left, const char* top);
  void Margins(CZqOOXMLElement* parent, const char* name, int left, int right);

  CZqOOXMLWordDocument* m_doc;
  std::string m_wordFolder;
  int m_pictures = 0;
  int m_header = 0;          // header parts written so far
  bool m_onPage = false;     // shapes are placed from the page's corner
  bool m_pictureType = false, m_textBoxType = false;  // the header part has the shape types
  int m_bodyPictures = 0, m_bodyTextBoxes = 0;        // written into the body
  CZqOOXMLWordPage* m_page = nullptr;
  int m_textBox = 0;      // t: text boxes written so far
  int m_picture = 0;      // q: pictures written so far
  int m_relation = 1;     // n: the relationship number of the next picture
  bool m_failed = false;  // an element could not be made
  int m_lastDirection = -1;  // the text direction of the page before, -1 before the first
};

void CZqOOXMLWordBodyWriter::HintFonts(CZqOOXMLElement* parent) {
  if (CZqOOXMLElement* fonts = Child(Child(parent, "w:rPr"), "w:rFonts")) fonts->SetAttribute("w:hint", "eastAsia");
}

// The run properties in the schema's order: fonts, bold, italic,
// strike-out, colour, spacing, size (whole half-points), underline.
int CZqOOXMLWordBodyWriter::RunProperties(CZqOOXMLElement* run, int style) {
  CZqOOXMLWordCharStyle* s = m_doc->GetStyle(style);
  if (s == nullptr || run == nullptr) return Fail(ZQWORD_ERR_ARGUMENT);
  CZqOOXMLElement* rPr = Child(run, "w:rPr");
  CZqOOXMLElement* fonts = Child(rPr, "w:rFonts");
  if (fonts == nullptr) return Fail(ZQWORD_ERR_MEMORY);
  const CString latin = s->GetFontNameE(), name = s->GetFontName();
  fonts->SetAttribute("w:ascii", latin);
  fonts->SetAttribute("w:eastAsia", name);
  fonts->SetAttribute("w:hAnsi", latin);
  fonts->SetAttribute("w:hint", "eastAsia");
  CZqOOXMLElement* bold = Child(rPr, "w:b");
  if (bold != nullptr && !s->IsBold()) bold->SetAttribute("w:val", "off");
  CZqOOXMLElement* italic = Child(rPr, "w:i");
  if (italic != nullptr && !s->IsItalic()) italic->SetAttribute("w:val", "off");
  CZqOOXMLElement* strike = Child(rPr, "w:strike");
  if (strike != nullptr && !s->IsStrikeOut()) strike->SetAttribute("w:val", "off");
  if (CZqOOXMLElement* e = Child(rPr, "w:color")) e->SetAttribute("w:val", OOXMLColorHex(s->GetFontColor()).c_str());
  if (CZqOOXMLElement* e = Child(rPr, "w:spacing")) e->SetAttribute("w:val", static_cast<int>(s->GetSpacing() * 20));
  if (CZqOOXMLElement* e = Child(rPr, "w:sz")) e->SetAttribute("w:val", HalfPoints(s->GetFontSize()));
  if (CZqOOXMLElement* e = Child(rPr, "w:u")) e->SetAttribute("w:val", s->IsUnderLine() ? "single" : "none");
  return m_failed ? Fail(ZQWORD_ERR_MEMORY) : 1;
}

void CZqOOXMLWordBodyWriter::Runs(CZqOOXMLElement* p, CZqOOXMLWordLine* line, bool columnBreak) {
  const int count = line->GetCharCount();
  if (count == 0 && columnBreak) {
    if (CZqOOXMLElement* br = Child(Child(p, "w:r"), "w:br")) br->SetAttribute("w:type", "column");
    return;
  }
  bool first = true;
  for (int i = 0; i < count && !m_failed;) {
    const int style = line->GetChar(i)->GetStyle();
    std::string text;
    for (; i < count && line->GetChar(i)->GetStyle() == style; ++i) text += line->GetChar(i)->GetText().str();
    CZqOOXMLElement* run = Child(p, "w:r");
    if (run == nullptr || !RunProperties(run, style)) {
      m_failed = true;
      return;
    }
    if (first && columnBreak)
      if (CZqOOXMLElement* br = Child(run, "w:br")) br->SetAttribute("w:type", "column");
    first = false;
    Child(run, "w:t");
    if (!m_failed) run->GetChild(run->GetChildCount() - 1)->SetText(text.c_str());
  }
}

// The paragraph properties in the schema's order: grid snapping,
// spacing, indent, alignment.
void CZqOOXMLWordBodyWriter::LineParagraph(CZqOOXMLElement* p, CZqOOXMLWordLine* line, bool vertical,
                                           bool columnBreak) {
  CZqOOXMLElement* pPr = PPr(p);
  if (CZqOOXMLElement* e = Child(pPr, "w:snapToGrid")) e->SetAttribute("w:val", "0");
  const double spacing = line->GetLineSpace();
  if (spacing > 0) {
    if (CZqOOXMLElement* e = Child(pPr, "w:spacing")) {
      e->SetAttribute("w:line", static_cast<int>(spacing * 20));
      e->SetAttribute("w:lineRule", vertical ? "atLeast" : "exact");
    }
  }
  const int align = line->GetAlign();
  if (align == 0)
    if (CZqOOXMLElement* ind = Child(pPr, "w:ind")) ind->SetAttribute("w:left", line->GetIndent());
  if (const char* name = vertical ? "left" : AlignName(align))
    if (CZqOOXMLElement* jc = Child(pPr, "w:jc")) jc->SetAttribute("w:val", name);
  if (!m_failed) Runs(p, line, columnBreak);
}

void CZqOOXMLWordBodyWriter::Paragraphs(CZqOOXMLElement* body, CZqOOXMLWordString* text, bool vertical,
                                        bool columnBreak, CZqOOXMLElement* first) {
  if (text->GetLineCount() == 0) {
    CZqOOXMLElement* p = first != nullptr ? first : Child(body, "w:p");
    if (p == nullptr) return;
    CZqOOXMLElement* pPr = PPr(p);
    if (vertical) {
      if (CZqOOXMLElement* e = Child(pPr, "w:snapToGrid")) e->SetAttribute("w:val", "0");
      if (CZqOOXMLElement* e = Child(pPr, "w:jc")) e->SetAttribute("w:val", "left");
    }
    HintFonts(pPr);
    HintFonts(Child(p, "w:r"));
    return;
  }
  for (int l = 0; l < text->GetLineCount() && !m_failed; ++l) {
    CZqOOXMLElement* p = l == 0 && first != nullptr ? first : Child(body, "w:p");
    if (p != nullptr) LineParagraph(p, text->GetLine(l), vertical, l == 0 && columnBreak);
  }
}

CZqOOXMLElement* CZqOOXMLWordBodyWriter::PictRun(CZqOOXMLElement* p) {
  CZqOOXMLElement* run = Child(p, "w:r");
  Child(Child(run, "w:rPr"), "w:noProof");
  return Child(run, "w:pict");
}

// Pictures and text boxes stand where they were printed: measured from the
// page's margins, or from its corner in the header part of a vertical page.
void CZqOOXMLWordBodyWriter::Picture(CZqOOXMLElement* p, CZqOOXMLWordImage* image) {
  const RECT r = image->GetRect();
  CZqOOXMLElement* pict = PictRun(p);
  if (pict == nullptr) return;
  // The shape type: in the body before its first picture, in
  // a header part before its own first one.
  if (m_onPage ? !m_pictureType : m_bodyPictures == 0) {
    m_pictureType = true;
    CZqOOXMLElement* type = Child(pict, "v:shapetype");
    if (type == nullptr) return;
    type->SetAttribute("id", "_x0000_t75");
    type->SetAttribute("coordsize", "21600,21600");
    type->SetAttribute("o:spt", "75");
    type->SetAttribute("o:preferrelative", "t");
    type->SetAttribute("path", "m@4@5l@4@11@9@11@9@5xe");
    type->SetAttribute("filled", "f");
    type->SetAttribute("stroked", "f");
    if (CZqOOXMLElement* e = Child(type, "v:stroke")) e->SetAttribute("joinstyle", "miter");
    CZqOOXMLElement* formulas = Child(type, "v:formulas");
    for (const char* formula : kPictureFormulas)
      if (CZqOOXMLElement* e = Child(formulas, "v:f")) e->SetAttribute("eqn", formula);
    if (CZqOOXMLElement* e = Child(type, "v:path")) {
      e->SetAttribute("o:extrusionok", "f");
      e->SetAttribute("gradientshapeok", "t");
      e->SetAttribute("o:connecttype", "rect");
    }
    if (CZqOOXMLElement* e = Child(type, "o:lock")) {
      e->SetAttribute("v:ext", "edit");
      e->SetAttribute("aspectratio", "t");
    }
  }
  CZqOOXMLElement* shape = Child(pict, "v:shape");
  if (shape == nullptr) return;
  char size[128];
  std::snprintf(size, sizeof size, ";width:%fpt;height:%fpt;z-index:251658240", Points(r.right - r.left),
                Points(r.bottom - r.top));
  shape->SetAttribute("type", "#_x0000_t75");
  shape->SetAttribute("style", ("position:absolute;" + Place(r, "left", "top") + size).c_str());
  if (CZqOOXMLElement* data = Child(shape, "v:imagedata")) {
    char id[24], title[32];
    std::snprintf(id, sizeof id, "rId%d", m_relation);
    std::snprintf(title, sizeof title, "\x90\x7D %d", m_picture + 1);  // "図 n" in code page 932
    data->SetAttribute("r:id", id);
    data->SetAttribute("o:title", title);
  }
}

std::string CZqOOXMLWordBodyWriter::Place(const RECT& r, const char* left, const char* top) {
  const long x = r.left + (m_onPage ? m_page->GetMarginLeft() : 0), y = r.top + (m_onPage ? m_page->GetMarginTop() : 0);
  char place[160];
  std::snprintf(place, sizeof place, "%s:%fpt;%s:%fpt%s", left, Points(x), top, Points(y),
                m_onPage ? ";mso-position-horizontal-relative:page;mso-position-vertical-relative:page" : "");
  return place;
}

void CZqOOXMLWordBodyWriter::TextBox(CZqOOXMLElement* p, CZqOOXMLWordTextBox* box, CZqOOXMLWordTable* table) {
  const RECT r = box->GetRect();
  // The shape type stands in a picture run of its own, before the box's:
  // LibreOffice gives a text box that shares its picture with the shape
  // type the default insets in place of the box's own, so that box alone
  // would lose some 9 points of its width and break its lines.
  if (m_onPage ? !m_textBoxType : m_bodyTextBoxes == 0) {
    m_textBoxType = true;
    CZqOOXMLElement* typePict = PictRun(p);
    if (typePict == nullptr) return;
    CZqOOXMLElement* type = Child(typePict, "v:shapetype");
    if (type == nullptr) return;
    type->SetAttribute("id", "_x0000_t202");
    type->SetAttribute("coordsize", "21600,21600");
    type->SetAttribute("o:spt", "202");
    type->SetAttribute("path", "m,l,21600r21600,l21600,xe");
    if (CZqOOXMLElement* e = Child(type, "v:stroke")) e->SetAttribute("joinstyle", "miter");
    if (CZqOOXMLElement* e = Child(type, "v:path")) {
      e->SetAttribute("gradientshapeok", "t");
      e->SetAttribute("o:connecttype", "rect");
    }
  }
  CZqOOXMLElement* pict = PictRun(p);
  if (pict == nullptr) return;
  CZqOOXMLElement* shape = Child(pict, "v:shape");
  if (shape == nullptr) return;
  char part[64];
  std::string style = "position:absolute;" + Place(r, "margin-left", "margin-top");
  if (r.right != r.left) {
    std::snprintf(part, sizeof part, ";width:%fpt", Points(r.right - r.left));
    style += part;
  }
  if (r.bottom != r.top) {
    std::snprintf(part, sizeof part, ";height:%fpt", Points(r.bottom - r.top));
    style += part;
  }
  shape->SetAttribute("type", "#_x0000_t202");
  shape->SetAttribute("style", style.c_str());
  shape->SetAttribute("filled", "f");
  shape->SetAttribute("stroked", "f");
  CZqOOXMLElement* textbox = Child(shape, "v:textbox");
  if (textbox == nullptr) return;
  textbox->SetAttribute("inset", "0,0,0,0");
  // The box grows to hold its text, so that no line is cut off where the
  // text is larger than the region it was read from. Vertical text runs
  // top to bottom in columns from the right ("vertical" is the flow that
  // both Word and LibreOffice read as such).
  const bool vertical = box->GetTextDirection() == 1;
  textbox->SetAttribute("style", vertical ? "layout-flow:vertical;mso-fit-shape-to-text:t" : "mso-fit-shape-to-text:t");
  CZqOOXMLElement* content = Child(textbox, "w:txbxContent");
  if (content == nullptr) return;
  if (table != nullptr)
    Table(content, table);
  else
    Paragraphs(content, box->GetString(), vertical, false, nullptr);
}

// Left and right margins (twips) as the schema orders a margin element's
// sides: top, left, bottom, right.
void CZqOOXMLWordBodyWriter::Margins(CZqOOXMLElement* parent, const char* name, int left, int right) {
  CZqOOXMLElement* margins = Child(parent, name);
  const struct {
    const char* side;
    int width;
  } sides[] = {{"w:left", left}, {"w:right", right}};
  for (const auto& s : sides) {
    if (CZqOOXMLElement* e = Child(margins, s.side)) {
      e->SetAttribute("w:w", s.width);
      e->SetAttribute("w:type", "dxa");
    }
  }
}

// The cell properties in the schema's order: width, grid span, vertical
// merge, borders (top, left, bottom, right), shading, margins, vertical
// alignment.
void CZqOOXMLWordBodyWriter::Cell(CZqOOXMLElement* tr, CZqOOXMLWordTableCell* cell) {
  CZqOOXMLElement* tc = Child(tr, "w:tc");
  CZqOOXMLElement* tcPr = Child(tc, "w:tcPr");
  if (tcPr == nullptr) return;
  if (CZqOOXMLElement* e = Child(tcPr, "w:tcW")) {
    e->SetAttribute("w:w", cell->GetWidth());
    e->SetAttribute("w:type", "dxa");
  }
  if (cell->GetGridSpan() > 1)
    if (CZqOOXMLElement* e = Child(tcPr, "w:gridSpan")) e->SetAttribute("w:val", cell->GetGridSpan());
  if (cell->IsVMergeRestart()) {
    if (CZqOOXMLElement* e = Child(tcPr, "w:vMerge")) e->SetAttribute("w:val", "restart");
  } else if (cell->IsVMergeContinue()) {
    Child(tcPr, "w:vMerge");
  }
  CZqOOXMLElement* borders = Child(tcPr, "w:tcBorders");
  static const struct {
    int side;
    const char* name;
  } kSides[] = {{1, "w:top"}, {0, "w:left"}, {3, "w:bottom"}, {2, "w:right"}};
  for (const auto& side : kSides) {
    const ZqWordBorder* border = cell->GetBorder(side.side);
    if (border->style != 1) continue;  // single is the only style the model draws
    if (CZqOOXMLElement* e = Child(borders, side.name)) {
      e->SetAttribute("w:val", "single");
      e->SetAttribute("w:sz", border->size);
      e->SetAttribute("w:space", "0");
      e->SetAttribute("w:color", OOXMLColorHex(border->color).c_str());
    }
  }
  if (cell->HasFillColor()) {
    if (CZqOOXMLElement* e = Child(tcPr, "w:shd")) {
      e->SetAttribute("w:val", "clear");
      e->SetAttribute("w:color", "auto");
      e->SetAttribute("w:fill", OOXMLColorHex(cell->GetFillColor()).c_str());
    }
  }
  if (cell->GetMarginLeft() >= 0 && cell->GetMarginRight() >= 0)
    Margins(tcPr, "w:tcMar", cell->GetMarginLeft(), cell->GetMarginRight());
  static const char* const kVAlign[] = {"top", "center", "bottom"};
  if (cell->GetVAlign() >= 0 && cell->GetVAlign() <= 2)
    if (CZqOOXMLElement* e = Child(tcPr, "w:vAlign")) e->SetAttribute("w:val", kVAlign[cell->GetVAlign()]);
  CZqOOXMLWordString* text = cell->GetString();
  if (text->GetLineCount() == 0) {
    CZqOOXMLElement* p = Child(tc, "w:p");
    HintFonts(Child(p, "w:pPr"));
    HintFonts(Child(p, "w:r"));
    return;
  }
  for (int l = 0; l < text->GetLineCount() && !m_failed; ++l) {
    CZqOOXMLWordLine* line = text->GetLine(l);
    CZqOOXMLElement* p = Child(tc, "w:p");
    CZqOOXMLElement* pPr = Child(p, "w:pPr");
    if (line->GetLineSpace() > 0) {
      if (CZqOOXMLElement* e = Child(pPr, "w:spacing")) {
        e->SetAttribute("w:line", static_cast<int>(line->GetLineSpace() * 20));
        e->SetAttribute("w:lineRule", "exact");
      }
    }
    if (const char* name = AlignName(cell->GetHAlign()))
      if (CZqOOXMLElement* jc = Child(pPr, "w:jc")) jc->SetAttribute("w:val", name);
    if (!m_failed) Runs(p, line, false);
  }
}

// The table properties in the schema's order: floating position, width,
// indent, cell margins, look. The cells' text runs from rule to rule
// unless a cell sets its own margins: the readers' default margins would
// take some 11 points out of every printed column.
void CZqOOXMLWordBodyWriter::Table(CZqOOXMLElement* parent, CZqOOXMLWordTable* table) {
  CZqOOXMLElement* tbl = Child(parent, "w:tbl");
  CZqOOXMLElement* tblPr = Child(tbl, "w:tblPr");
  if (tblPr == nullptr) return;
  int x = 0, y = 0;
  table->GetPosition(&x, &y);
  if (CZqOOXMLElement* e = Child(tblPr, "w:tblpPr")) {
    e->SetAttribute("w:vertAnchor", "margin");
    e->SetAttribute("w:horzAnchor", "margin");
    e->SetAttribute("w:tblpX", x);
    e->SetAttribute("w:tblpY", y);
  }
  int width = 0;
  for (int c = 0; c < table->GetColumnCount(); ++c) width += table->GetColumnWidth(c);
  if (CZqOOXMLElement* e = Child(tblPr, "w:tblW")) {
    e->SetAttribute("w:w", width);
    e->SetAttribute("w:type", "dxa");
  }
  if (CZqOOXMLElement* e = Child(tblPr, "w:tblInd")) {
    e->SetAttribute("w:w", "0");
    e->SetAttribute("w:type", "dxa");
  }
  Margins(tblPr, "w:tblCellMar", 0, 0);
  if (CZqOOXMLElement* e = Child(tblPr, "w:tblLook")) e->SetAttribute("w:val", "04A0");
  CZqOOXMLElement* grid = Child(tbl, "w:tblGrid");
  for (int c = 0; c < table->GetColumnCount(); ++c)
    if (CZqOOXMLElement* e = Child(grid, "w:gridCol")) e->SetAttribute("w:w", table->GetColumnWidth(c));
  for (int r = 0; r < table->GetRowCount() && !m_failed; ++r) {
    CZqOOXMLElement* tr = Child(tbl, "w:tr");
    if (const int height = table->GetRowHeight(r); height != 0)
      if (CZqOOXMLElement* e = Child(Child(tr, "w:trPr"), "w:trHeight")) e->SetAttribute("w:val", height);
    for (int c = 0; c < table->GetColumnCount() && !m_failed;) {
      CZqOOXMLWordTableCell* cell = table->GetCell(c, r);
      if (cell == nullptr) return;  // a table without cells ends here
      Cell(tr, cell);
      c += cell->GetGridSpan() > 1 ? cell->GetGridSpan() : 1;
    }
  }
}

// A section that starts a page whose shapes stand in header part `header`
// (0: none) shows it on its first page only, with no distance from the
// page's top: the part's one paragraph is a point high.
void CZqOOXMLWordBodyWriter::SectionProperties(CZqOOXMLElement* parent, CZqOOXMLWordSection* s, int header,
                                               SectionForm form) {
  CZqOOXMLElement* sectPr = Child(parent, "w:sectPr");
  if (sectPr == nullptr) return;
  if (header > 0)
    if (CZqOOXMLElement* e = Child(sectPr, "w:headerReference")) {
      e->SetAttribute("w:type", "first");
      e->SetAttribute("r:id", ("rId" + std::to_string(m_pictures + header)).c_str());
    }
  if (form == SectionForm::kContinuous || (form == SectionForm::kAsIs && s->IsContinuous()))
    if (CZqOOXMLElement* e = Child(sectPr, "w:type")) e->SetAttribute("w:val", "continuous");
  if (CZqOOXMLElement* e = Child(sectPr, "w:pgSz")) {
    e->SetAttribute("w:w", static_cast<int>(s->GetPageWidth()));
    e->SetAttribute("w:h", static_cast<int>(s->GetPageHeight()));
    e->SetAttribute("w:code", "9");
  }
  if (CZqOOXMLElement* e = Child(sectPr, "w:pgMar")) {
    e->SetAttribute("w:left", static_cast<int>(s->GetMarginLeft()));
    e->SetAttribute("w:top", static_cast<int>(s->GetMarginTop()));
    e->SetAttribute("w:right", static_cast<int>(s->GetMarginRight()));
    e->SetAttribute("w:bottom", static_cast<int>(s->GetMarginBottom()));
    e->SetAttribute("w:header", header > 0 ? 0 : static_cast<int>(s->GetMarginHeader()));
    e->SetAttribute("w:footer", static_cast<int>(s->GetMarginFooter()));
    e->SetAttribute("w:gutter", static_cast<int>(s->GetMarginGutter()));
  }
  // Columns are written one by one only when every width is known; else
  // they share the width equally.
  CZqOOXMLElement* cols = Child(sectPr, "w:cols");
  if (cols != nullptr) {
    const int count = form == SectionForm::kLead ? 1 : s->GetColumnCount();
    bool widths = count > 1;
    for (int j = 0; j < count && widths; ++j) widths = s->GetColumn(j)->GetWidth() != -1;
    if (count > 1) {
      cols->SetAttribute("w:num", count);
      if (widths) cols->SetAttribute("w:equalWidth", "0");
    }
    cols->SetAttribute("w:space", "425");
    for (int j = 0; widths && j < count; ++j) {
      CZqOOXMLElement* col = Child(cols, "w:col");
      if (col == nullptr) break;
      col->SetAttribute("w:w", s->GetColumn(j)->GetWidth());
      if (j + 1 < count) col->SetAttribute("w:space", s->GetColumn(j)->GetSpace());
    }
  }
  if (header > 0) Child(sectPr, "w:titlePg");
  if (s->GetTextDirection() == 1)
    if (CZqOOXMLElement* e = Child(sectPr, "w:textDirection")) e->SetAttribute("w:val", "tbRl");
  if (CZqOOXMLElement* e = Child(sectPr, "w:docGrid")) {
    e->SetAttribute("w:type", "lines");
    e->SetAttribute("w:linePitch", "360");
  }
}

// The page's tables, pictures and text boxes, anchored in one paragraph.
int CZqOOXMLWordBodyWriter::Shapes(CZqOOXMLElement* anchor, CZqOOXMLWordPage* page) {
  for (int i = 0; i < page->GetTableCount(); ++i) {
    CZqOOXMLWordTable* table = page->GetTable(i);
    RECT rect;
    table->GetRect(&rect);
    rect.bottom += 60;
    CZqOOXMLWordTextBox holder(rect);
    TextBox(anchor, &holder, table);
    if (m_failed) return Fail(ZQWORD_ERR_MEMORY);
    if (!m_doc->CallBack()) return 0;
  }
  for (int i = 0; i < page->GetImageCount(); ++i) {
    Picture(anchor, page->GetImage(i));
    if (m_failed) return Fail(ZQWORD_ERR_MEMORY);
    if (!m_doc->CallBack()) return 0;
    ++m_picture;
    ++m_relation;
    if (!m_onPage) ++m_bodyPictures;
  }
  for (int i = 0; i < page->GetTextBoxCount(); ++i) {
    CZqOOXMLWordTextBox* box = page->GetTextBox(i);
    TextBox(anchor, box, nullptr);
    if (m_failed) return Fail(ZQWORD_ERR_MEMORY);
    if (!m_doc->CallBack()) return 0;
    ++m_textBox;
    if (!m_onPage) ++m_bodyTextBoxes;
  }
  return 1;
}

// The header part of a page whose shapes stand on the page: one paragraph
// a point high holding them, placed from the page's corner.
int CZqOOXMLWordBodyWriter::HeaderPart(CZqOOXMLWordPage* page) {
  CZqOOXMLObject part;
  CZqOOXMLElement* root = part.AddElement("w:hdr");
  if (root == nullptr) return Fail(ZQWORD_ERR_MEMORY);
  root->SetAttribute("xmlns:o", "urn:schemas-microsoft-com:office:office");
  root->SetAttribute("xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
  root->SetAttribute("xmlns:v", "urn:schemas-microsoft-com:vml");
  root->SetAttribute("xmlns:w10", "urn:schemas-microsoft-com:office:word");
  root->SetAttribute("xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  CZqOOXMLElement* anchor = Child(root, "w:p");
  if (CZqOOXMLElement* e = Child(Child(anchor, "w:pPr"), "w:spacing")) {
    e->SetAttribute("w:line", "20");
    e->SetAttribute("w:lineRule", "exact");
  }
  if (m_failed) return Fail(ZQWORD_ERR_MEMORY);
  m_onPage = true;
  m_pictureType = m_textBoxType = false;
  const int shapes = Shapes(anchor, page);
  m_onPage = false;
  if (!shapes) return 0;
  ++m_header;
  if (!part.Save((m_wordFolder + "/header" + std::to_string(m_header) + ".xml").c_str()))
    return Fail(ZQWORD_ERR_OUTPUT);
  return 1;
}

int CZqOOXMLWordBodyWriter::BuildPage(CZqOOXMLElement* body, CZqOOXMLWordPage* page, bool lastPage) {
  m_page = page;
  m_failed = false;
  CZqOOXMLElement* anchor = Child(body, "w:p");
  Child(anchor, "w:pPr");
  if (m_failed) return Fail(ZQWORD_ERR_MEMORY);
  const bool inHeader = page->ShapesInHeader();
  if (!(inHeader ? HeaderPart(page) : Shapes(anchor, page))) return 0;
  const int header = inHeader ? m_header : 0;
  const int sections = page->GetSectionCount();
  // A page of columns after a page of the other direction opens with a
  // section of one column of its own, its anchor a point high: LibreOffice
  // lays out a page whose first section has columns in the direction of
  // the page before it.
  const int direction = page->GetSection(0)->GetTextDirection();
  const bool lead = m_lastDirection >= 0 && direction != m_lastDirection && page->GetSection(0)->GetColumnCount() > 1;
  m_lastDirection = direction;
  if (lead) {
    if (CZqOOXMLElement* e = Child(PPr(anchor), "w:snapToGrid")) e->SetAttribute("w:val", "0");
    if (CZqOOXMLElement* e = Child(PPr(anchor), "w:spacing")) {
      e->SetAttribute("w:line", "20");
      e->SetAttribute("w:lineRule", "exact");
    }
    SectionProperties(PPr(anchor), page->GetSection(0), header, SectionForm::kLead);
    if (m_failed) return Fail(ZQWORD_ERR_MEMORY);
  }
  for (int s = 0; s < sections; ++s) {
    CZqOOXMLWordSection* section = page->GetSection(s);
    const bool vertical = section->GetTextDirection() == 1;
    for (int j = 0; j < section->GetColumnCount(); ++j)
      Paragraphs(body, section->GetColumn(j)->GetString(), vertical, j > 0,
                 s == 0 && j == 0 && !lead ? anchor : nullptr);
    const SectionForm form = lead && s == 0 ? SectionForm::kContinuous : SectionForm::kAsIs;
    const int own = s == 0 && !lead ? header : 0;
    if (!(lastPage && s == sections - 1)) SectionProperties(Child(Child(body, "w:p"), "w:pPr"), section, own, form);
    if (m_failed) return Fail(ZQWORD_ERR_MEMORY);
    if (!m_doc->CallBack()) return 0;
  }
  if (lastPage)
    SectionProperties(body, page->GetSection(sections - 1), sections == 1 && !lead ? header : 0,
                      lead && sections == 1 ? SectionForm::kContinuous : SectionForm::kAsIs);
  return m_failed ? Fail(ZQWORD_ERR_MEMORY) : 1;
}

int CZqOOXMLWordDocument::MakeDocumentFile(const std::string& wordFolder) {
  const std::string path = wordFolder + "/document.xml";
  {
    CZqOOXMLObject part;
    CZqOOXMLElement* root = part.AddElement("w:document");
    if (root == nullptr) return ZQWORD_ERROR(this, ZQWORD_ERR_MEMORY, ""), 0;
    root->SetAttribute("xmlns:ve", "http://schemas.openxmlformats.org/markup-compatibility/2006");
    root->SetAttribute("xmlns:o", "urn:schemas-microsoft-com:office:office");
    root->SetAttribute("xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    root->SetAttribute("xmlns:m", "http://schemas.openxmlformats.org/officeDocument/2006/math");
    root->SetAttribute("xmlns:v", "urn:schemas-microsoft-com:vml");
    root->SetAttribute("xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
    root->SetAttribute("xmlns:w10", "urn:schemas-microsoft-com:office:word");
    root->SetAttribute("xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    root->SetAttribute("xmlns:wne", "http://schemas.microsoft.com/office/word/2006/wordml");
    CZqOOXMLElement* body = root->AddChild("w:body");
    if (body == nullptr) return ZQWORD_ERROR(this, ZQWORD_ERR_MEMORY, ""), 0;
    body->SetText("-");
    if (!part.Save(path.c_str())) return ZQWORD_ERROR(this, ZQWORD_ERR_OUTPUT, ""), 0;
  }
  // The body is written over the "-" and the 23 bytes that close the file.
  CZqOOXMLFile file;
  if (!file.Open(path.c_str(), "r+b") || !file.Seek(file.GetSize() - 24) || !file.WriteFormat("\n"))
    return ZQWORD_ERROR(this, ZQWORD_ERR_OUTPUT, ""), 0;
  CZqOOXMLElement body("w:body");
  int pictures = 0;
  for (auto& page : m_pages) pictures += page->GetImageCount();
  CZqOOXMLWordBodyWriter writer(this, wordFolder, pictures);
  m_progress = 50;
  const int pages = GetPageCount();
  for (int p = 0; p < pages; ++p) {
    if (!writer.BuildPage(&body, m_pages[static_cast<size_t>(p)].get(), p == pages - 1)) return 0;
    for (int i = 0; i < body.GetChildCount(); ++i) {
      if (!body.GetChild(i)->Write(&file) || !file.WriteFormat("\n"))
        return ZQWORD_ERROR(this, ZQWORD_ERR_OUTPUT, ""), 0;
      if (!CallBack()) return 0;
    }
    m_progress = 50 + (p + 1) * 50.0 / pages;
    if (!CallBack()) return 0;
    body.RemoveAll();
  }
  if (!file.WriteFormat("\n</w:body>\n</w:document>") || !file.Close())
    return ZQWORD_ERROR(this, ZQWORD_ERR_OUTPUT, ""), 0;
  return 1;
}
