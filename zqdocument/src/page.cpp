// A page: size, resolution, margins and the regions it owns, and the page
// record of the model file.
#include "zqdocument/page.h"

#include "model_stream.h"
#include "region_factory.h"
#include "zqdocument/region.h"

// Keeps a page's scalar settings beside its ordered region list and moves both to and from the
// model file. Write and Read share one fixed layout: eight integers, a region count, then the
// region records, so a change to one needs the same change in the other. While reading,
// region_factory builds the region objects and AddRegion appends them to the list.
IMPLEMENT_DYNAMIC(CZqDocPage, CObject)

CZqDocPage::CZqDocPage() = default;

CZqDocPage::~CZqDocPage() { m_regions.RemoveAll(); }

void CZqDocPage::SetPageWidth(LONG width) { m_width = width; }
LONG CZqDocPage::GetPageWidth() { return m_width; }
void CZqDocPage::SetPageHeight(LONG height) { m_height = height; }
LONG CZqDocPage::GetPageHeight() { return m_height; }
CSize CZqDocPage::GetPageSize() { return CSize(m_width, m_height); }
// A square page counts as 0, because the width must be strictly greater: 3000x2000 gives 1,
// 2000x2000 gives 0.
int CZqDocPage::GetDirection() { return m_width > m_height ? 1 : 0; }
void CZqDocPage::SetXResolution(int dpi) { m_xResolution = dpi; }
int CZqDocPage::GetXResolution() { return m_xResolution; }
void CZqDocPage::SetYResolution(int dpi) { m_yResolution = dpi; }
int CZqDocPage::GetYResolution() { return m_yResolution; }
void CZqDocPage::SetMarginLeft(LONG v) { m_marginLeft = v; }
LONG CZqDocPage::GetMarginLeft() { return m_marginLeft; }
void CZqDocPage::SetMarginTop(LONG v) { m_marginTop = v; }
LONG CZqDocPage::GetMarginTop() { return m_marginTop; }
void CZqDocPage::SetMarginRight(LONG v) { m_marginRight = v; }
LONG CZqDocPage::GetMarginRight() { return m_marginRight; }
void CZqDocPage::SetMarginBottom(LONG v) { m_marginBottom = v; }
LONG CZqDocPage::GetMarginBottom() { return m_marginBottom; }

int CZqDocPage::GetRegionCount() { return m_regions.GetSize(); }
CZqDocRegion* CZqDocPage::GetRegion(int index) { return m_regions.Find(index); }
int CZqDocPage::AddRegion(CZqDocRegion* region) { return m_regions.Add(region); }

// Returns the position really used. With two regions, -5 becomes 0, while 7 falls through to
// AddRegion and returns 2.
int CZqDocPage::InsertRegion(int index, CZqDocRegion* region) {
  if (index < 0) index = 0;
  if (index < GetRegionCount()) {
    m_regions.InsertAt(index, region);
    return index;
  }
  return AddRegion(region);
}

void CZqDocPage::RemoveAtRegion(int index) {
  // The lookup yields null for an index outside the list, so a bad index is ignored here.
  if (GetRegion(index)) m_regions.RemoveAt(index);
}

void CZqDocPage::Write(FILE* fp) {
  for (LONG v : {m_width, m_height, static_cast<LONG>(m_xResolution), static_cast<LONG>(m_yResolution), m_marginLeft,
                 m_marginTop, m_marginRight, m_marginBottom}) {
    zqdoc::WriteI32(fp, v);
  }
  zqdoc::WriteI32(fp, GetRegionCount());
  for (CZqDocRegion* r : m_regions) r->Write(fp);
}

void CZqDocPage::Read(FILE* fp) {
  int32_t* fields[] = {&m_width,      &m_height,    &m_xResolution, &m_yResolution,
                       &m_marginLeft, &m_marginTop, &m_marginRight, &m_marginBottom};
  for (int32_t* field : fields) {
    // A failed read ends the whole page; fields already filled keep their new values.
    if (!zqdoc::ReadI32(fp, field)) return;
  }
  int32_t count = 0;
  if (!zqdoc::ReadCount(fp, &count, zqdoc::kSmallestRegionBytes)) return;
  for (int32_t i = 0; i < count && !zqdoc::StreamEnded(fp); ++i) {
    CZqDocRegion* region = zqdoc::ReadRegion(fp);
    // Null means an unreadable head or an unknown type, after which the next record's start is
    // unknown. Regions added so far stay.
    if (!region) return;
    AddRegion(region);
  }
}
