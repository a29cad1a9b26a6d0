// Recognition of the outside engine class: the page handed over once per
// page image (SyncDib), page recognition with the outside layout analysis
// (of the page, or of a rectangle's part of it) and the reading of one
// rectangle as a text block. Results are the engine's own candidate lines
// and records (AbyConvert.h) in page coordinates.
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/EngineFaults.h"
#include "engine/ResultXML.h"
#include "engine/TYRCandLine.h"
#include "engine/TimingLines.h"
#include "engine/outside/AbyConvert.h"
#include "engine/outside/AbyInterface.h"
#include "engine/outside/IEngineAby.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/geometry/TYRRect.h"
#include "velko/image/ITYRImage.h"
#include "velko/image/TYRDib.h"

namespace {
// A DIB of engine memory freed at the end of a scope.
struct DibCopy {
  BITMAPINFOHEADER* p = nullptr;
  ~DibCopy() { TYR2MemFree(p); }
};

// Turns a packed DIB's rows top row first.
void TopRowFirst(BITMAPINFOHEADER* dib) {
  if (dib->biHeight <= 0) return;
  const size_t stride = TYRDibLineBytes(dib);
  unsigned char* bits = GetDIBBitsPtr(dib);
  std::vector<unsigned char> row(stride);
  for (int top = 0, bottom = dib->biHeight - 1; top < bottom; ++top, --bottom) {
    unsigned char* a = bits + static_cast<size_t>(top) * stride;
    unsigned char* b = bits + static_cast<size_t>(bottom) * stride;
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
  dib->biHeight = -dib->biHeight;
}

// At level 4 and above with image saving on: the picture handed over.
void DumpInput(IMem* mem, const BITMAPINFOHEADER* dib) {
  ITYRDebugEx* log = engine::ImageLogger();
  if (log != nullptr && log->Level() > 3) log->Save2(mem, "Abbyy-Input", dib, nullptr);
}
}  // namespace

void IEngineAby::DropPage() {
  aby::ReleaseObject(m_pPage);
  aby::ReleaseObject(m_pImageDoc);
  TYR2MemFree(m_pCopy);
  m_pCopy = nullptr;
  m_nImageTag = 0;
}

aby::IPage* IEngineAby::OpenPage(BITMAPINFOHEADER* dib, aby::IImageDocument** image, const char* operation,
                                 const char16_t* text) {
  TopRowFirst(dib);
  DumpInput(GetMemory(), dib);
  const int format = dib->biBitCount == 1 ? 0 : dib->biBitCount == 8 ? 1 : 2;
  const int height = -dib->biHeight;
  const int stride = static_cast<int>(TYRDibLineBytes(dib));
  unsigned char* bits = GetDIBBitsPtr(dib);
  if (format == 1) {
    // The outside engine takes eight-bit pictures with 255 for black.
    for (size_t i = 0, n = static_cast<size_t>(height) * stride; i < n; ++i) bits[i] = static_cast<unsigned char>(255 - bits[i]);
    DumpInput(GetMemory(), dib);
  }
  const int dpi = m_pImage->DPI();
  aby::Ref<aby::IImageDocument> document;
  aby::Ref<aby::IDocument> pageSet;
  aby::Ref<aby::IPages> pages;
  aby::Ref<aby::IPage> page;
  int s = m_pOutside->LoadRawImage(format, dib->biWidth, height, stride, dpi, dpi, bits, 0, document.Out());
  if (s >= 0) s = m_pOutside->CreateDocument(pageSet.Out());
  if (s >= 0) s = pageSet->AddImageDocument(document.Get());
  if (s >= 0) s = pageSet->Pages(pages.Out());
  if (s >= 0) s = pages->Item(0, page.Out());
  if (s >= 0 && page.Get() == nullptr) s = -1;
  if (s < 0) OutsideError(s, operation, text);
  *image = document.Take();
  return page.Take();
}

void IEngineAby::SyncDib() {
  ITYRImage10* image = GetImage();
  if (image == nullptr || image->GetDIB() == nullptr || image->GetImgRev() == m_nImageTag) return;
  DropPage();
  try {
    m_pCopy = image->GetCopy(true);
    if (m_pCopy == nullptr) TYR_THROW(1, u"IEngineAby::SyncDib");
    const engine::TimingLines timing("IEA", "SyncDib");
    m_pPage = OpenPage(m_pCopy, &m_pImageDoc, "SyncDib", u"AbyErr:SyncDib");
    timing.End();
    m_nImageTag = image->GetImgRev();
  } catch (...) {
    // Nothing half made is kept: the next call tries again.
    DropPage();
    throw;
  }
}

TYR::ITYRRect IEngineAby::AreaOf(const TYR::ITYRRect* rect, const char16_t* operation) const {
  TYRRect area(0, 0, m_pImage->Width(), m_pImage->Height());
  if (rect == nullptr) return area;
  area.Set2(std::max(rect->Left(), 0), std::max(rect->Top(), 0), std::min(rect->Right(), m_pImage->Width()),
            std::min(rect->Bottom(), m_pImage->Height()));
  if (area.Width() <= 0 || area.Height() <= 0) throw TYRException(2, operation, __FILE__, __LINE__);
  return area;
}

TYRCandLine* IEngineAby::ReadLayout(aby::ILayout* layout, int dx, int dy) {
  AbyConvContext ctx;
  ctx.engine = m_pOutside;
  ctx.factory = GetCandFactory();
  ctx.memory = GetMemory();
  ctx.trace = IsEngineMode1();
  ctx.result = m_pResultXML;
  return ConvAbyLayoutToTyr(ctx, layout, dx, dy);
}

ITYRCandLine* IEngineAby::RecogWithLayout(const TYR::ITYRRect* rect, bool rotate, tagTYRRotateDirection* dir,
                                          TYRProgressCallback) {
  if (dir != nullptr) *dir = TYR_ROTATE_NONE;
  CheckImage(u"image is not inited(IEngineAby::Recognize)", u"image is not Seted(IEngineAby::Recognize)");
  const TYR::ITYRRect area = AreaOf(rect, u"IEngineAby::Recognize");
  if (rotate) RotateAuto(true);
  if (IsEngineMode1()) std::printf("\n");
  return engine::ReportingFaults([&]() -> ITYRCandLine* {
    SyncDib();
    const engine::TimingLines timing("IEA", "Recognize");
    // A rectangle smaller than the page is handed over as a picture of its
    // own, so that the layout analysis sees nothing outside it.
    const bool whole = area.Width() == m_pImage->Width() && area.Height() == m_pImage->Height();
    DibCopy part;
    aby::Ref<aby::IImageDocument> partDocument;
    aby::Ref<aby::IPage> partPage;
    aby::IPage* page = m_pPage;
    if (!whole) {
      part.p = m_pImage->GetPartImage(&area);
      if (part.p == nullptr) TYR_THROW(1, u"IEngineAby::Recognize");
      *partPage.Out() = OpenPage(part.p, partDocument.Out(), "Recognize", u"AbyErr::Recognize");
      page = partPage.Get();
    }
    aby::Ref<aby::ILayout> layout;
    int s = page->Process(m_pPageParams, 0);
    if (s >= 0) s = page->Layout(layout.Out());
    if (s >= 0 && layout.Get() == nullptr) s = -1;
    if (s < 0) OutsideError(s, "Recognize", u"AbyErr::Recognize");
    TYRCandLine* lines = ReadLayout(layout.Get(), whole ? 0 : area.Left(), whole ? 0 : area.Top());
    timing.End();
    return lines;
  });
}

TYR::tagITYRCandInf* IEngineAby::RecogPartImage(const TYR::ITYRRect* rect, bool, TYRProgressCallback) {
  CheckImage(u"image is not inited(IEngineAby::RecogPartImage)", u"image is not Seted(IEngineAby::RecogPartImage)");
  const TYR::ITYRRect area = AreaOf(rect, u"IEngineAby::RecogPartImage");
  if (IsEngineMode1()) std::printf("\n");
  return engine::ReportingFaults([&]() -> TYR::tagITYRCandInf* {
    SyncDib();
    aby::Ref<aby::IRegion> region;
    aby::Ref<aby::ILayout> layout;
    int s = m_pOutside->CreateRegion(region.Out());
    if (s >= 0) s = region->AddRect(area.Left(), area.Top(), area.Right(), area.Bottom());
    if (s >= 0) s = m_pOutside->CreateLayout(layout.Out());
    if (s >= 0) s = layout->AddBlock(aby::kBlockText, region.Get());
    if (s >= 0) s = m_pOutside->RecognizeImageDocument(m_pImageDoc, 0, 0, layout.Get(), 0);
    if (s < 0) OutsideError(s, "RecogPartImage", u"AbyErr::RecogPartImage");
    // The characters of all lines in one chain; the lines go.
    IListElm* chain = nullptr;
    for (TYRCandLine* line = ReadLayout(layout.Get(), 0, 0); line != nullptr;) {
      TYRCandLine* next = line->GetNextLine();
      if (_TYRCandInf* chars = line->GetAndEmptyChars()) chain = IListElm::Append(chain, chars);
      delete line;
      line = next;
    }
    return static_cast<_TYRCandInf*>(chain);
  });
}
