// Pages, sections, text columns and the facade of the writer's model.
#include <new>

#include "word_error.h"
#include "zqooxmlword/word_document.h"
#include "zqooxmlword/word_model.h"

// Builds the layout side of the model: a page holds sections, images, text boxes and tables, and a
// section holds text columns. A page keeps one set of sizes and margins; a new section starts from
// it, and later changes through the page's setters are passed on to the sections already present.
// The Add methods of a page append an object and return its index, or -1 when memory runs out, and
// the matching Get methods turn that index into a pointer. The page or section keeps ownership of
// what they return. Bad numbers for column width or spacing are reported and leave the old value
// in place.
int CZqOOXMLWordSectionCol::SetWidth(int width) {
  if (width < 0) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return 0;
  }
  m_width = width;
  return 1;
}

// Zero is accepted and puts no space; a negative value returns 0 and keeps the previous spacing.
int CZqOOXMLWordSectionCol::SetSpace(int space) {
  if (space < 0) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return 0;
  }
  m_space = space;
  return 1;
}

// A section starts with one column, so GetColumn(0) works without a call to AddColumn, provided
// that the allocation succeeded.
CZqOOXMLWordSection::CZqOOXMLWordSection(const ZqWordPageSize& size) : m_size(size) { AddColumn(); }

// Returns null when memory runs out, without reporting an error, so the caller has to check the
// pointer.
CZqOOXMLWordSectionCol* CZqOOXMLWordSection::AddColumn() {
  auto* column = new (std::nothrow) CZqOOXMLWordSectionCol;
  if (column != nullptr) m_columns.emplace_back(column);
  return column;
}

// A bad index throws here, as in GetImage and GetSection, whereas GetTextBox and GetTable report
// an error and return null.
CZqOOXMLWordSectionCol* CZqOOXMLWordSection::GetColumn(int index) {
  if (index < 0 || index >= GetColumnCount()) AfxThrowInvalidArgException();
  return m_columns[static_cast<size_t>(index)].get();
}

// m_size is filled before the body runs, which matters because AddSection builds the first section
// from it. The values are stored as given; the clamping happens in SetPageWidth and SetPageHeight.
CZqOOXMLWordPage::CZqOOXMLWordPage(long width, long height, long left, long top, long right, long bottom,
                                   long header, long footer, long gutter)
    : m_size{width, height, left, top, right, bottom, header, footer, gutter} {
  AddSection();
}

// Defined above the setters because they instantiate it with their lambdas.
template <typename Set>
void CZqOOXMLWordPage::ForSections(Set set) {
  for (auto& section : m_sections) set(section.get());
}

namespace {
// Page sizes from 2.6 mm to 558.7 mm.
long ClampPageSize(long v) {
  if (v < 147.4015748) return 147;
  if (v > 31674.3307087) return 31674;
  return v;
}
}  // namespace

// The clamped value, not the argument, goes to the sections, so that page and sections agree.
void CZqOOXMLWordPage::SetPageWidth(long v) {
  m_size.width = ClampPageSize(v);
  ForSections([&](CZqOOXMLWordSection* s) { s->SetPageWidth(m_size.width); });
}
void CZqOOXMLWordPage::SetPageHeight(long v) {
  m_size.height = ClampPageSize(v);
  ForSections([&](CZqOOXMLWordSection* s) { s->SetPageHeight(m_size.height); });
}
// Margins are not clamped as the page size is: the value is stored and passed on unchanged, even
// when negative.
void CZqOOXMLWordPage::SetMarginLeft(long v) {
  m_size.left = v;
  ForSections([&](CZqOOXMLWordSection* s) { s->SetMarginLeft(v); });
}
void CZqOOXMLWordPage::SetMarginTop(long v) {
  m_size.top = v;
  ForSections([&](CZqOOXMLWordSection* s) { s->SetMarginTop(v); });
}
void CZqOOXMLWordPage::SetMarginRight(long v) {
  m_size.right = v;
  ForSections([&](CZqOOXMLWordSection* s) { s->SetMarginRight(v); });
}
void CZqOOXMLWordPage::SetMarginBottom(long v) {
  m_size.bottom = v;
  ForSections([&](CZqOOXMLWordSection* s) { s->SetMarginBottom(v); });
}
void CZqOOXMLWordPage::SetMarginHeader(long v) {
  m_size.header = v;
  ForSections([&](CZqOOXMLWordSection* s) { s->SetMarginHeader(v); });
}
void CZqOOXMLWordPage::SetMarginFooter(long v) {
  m_size.footer = v;
  ForSections([&](CZqOOXMLWordSection* s) { s->SetMarginFooter(v); });
}
void CZqOOXMLWordPage::SetMarginGutter(long v) {
  m_size.gutter = v;
  ForSections([&](CZqOOXMLWordSection* s) { s->SetMarginGutter(v); });
}

int CZqOOXMLWordPage::AddImage(const char* path, const RECT& rect) {
  auto* image = new (std::nothrow) CZqOOXMLWordImage(path, rect);
  if (image == nullptr) {
    ZQWORD_ERROR(this, ZQWORD_ERR_MEMORY, "");
    return -1;
  }
  m_images.emplace_back(image);
  return GetImageCount() - 1;
}

CZqOOXMLWordImage* CZqOOXMLWordPage::GetImage(int index) {
  if (index < 0 || index >= GetImageCount()) AfxThrowInvalidArgException();
  return m_images[static_cast<size_t>(index)].get();
}

// A null rect is allowed and gives a box with all four edges at 0.
int CZqOOXMLWordPage::AddTextBox(const RECT* rect) {
  auto* box = new (std::nothrow) CZqOOXMLWordTextBox(rect != nullptr ? *rect : RECT{0, 0, 0, 0});
  if (box == nullptr) {
    ZQWORD_ERROR(this, ZQWORD_ERR_MEMORY, "");
    return -1;
  }
  m_textBoxes.emplace_back(box);
  return GetTextBoxCount() - 1;
}

CZqOOXMLWordTextBox* CZqOOXMLWordPage::GetTextBox(int index) {
  if (index < 0 || index >= GetTextBoxCount()) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return nullptr;
  }
  return m_textBoxes[static_cast<size_t>(index)].get();
}

// Negative counts become 0 inside the table. An index is returned even if the table failed to
// allocate its cells; its GetCell then returns null.
int CZqOOXMLWordPage::AddTable(int columns, int rows) {
  auto* table = new (std::nothrow) CZqOOXMLWordTable(columns, rows);
  if (table == nullptr) {
    ZQWORD_ERROR(this, ZQWORD_ERR_MEMORY, "");
    return -1;
  }
  m_tables.emplace_back(table);
  return GetTableCount() - 1;
}

CZqOOXMLWordTable* CZqOOXMLWordPage::GetTable(int index) {
  if (index < 0 || index >= GetTableCount()) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return nullptr;
  }
  return m_tables[static_cast<size_t>(index)].get();
}

int CZqOOXMLWordPage::AddSection() {
  auto* section = new (std::nothrow) CZqOOXMLWordSection(m_size);
  if (section == nullptr) {
    ZQWORD_ERROR(this, ZQWORD_ERR_MEMORY, "");
    return -1;
  }
  // Tested before the new section is appended, so the page's first section is left as constructed
  // and the later ones are marked continuous.
  if (!m_sections.empty()) section->SetContinuous(1);
  m_sections.emplace_back(section);
  return GetSectionCount() - 1;
}

CZqOOXMLWordSection* CZqOOXMLWordPage::GetSection(int index) {
  if (index < 0 || index >= GetSectionCount()) AfxThrowInvalidArgException();
  return m_sections[static_cast<size_t>(index)].get();
}

// Returns 1 only when this call made the document. 0 means either that one already exists, which
// is kept, or that memory ran out.
int CZqOOXMLWord::CreateDocument() {
  if (m_document != nullptr) return 0;
  m_document = new (std::nothrow) CZqOOXMLWordDocument;
  return m_document != nullptr ? 1 : 0;
}
