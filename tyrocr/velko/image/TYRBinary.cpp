// TYRBinary: the binary, gray and current images of a page.
#include "velko/image/TYRBinary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "preproc/mono/MonoOps.h"
#include "preproc/mono/Scratches.h"
#include "preproc/mono/ScreenDots.h"
#include "preproc/mono/TYRDelAmi.h"
#include "preproc/velkocs/ReversedBands.h"
#include "preproc/velkocs/VelkoReverse.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/geometry/TYRLinkRect.h"
#include "velko/geometry/TYRRectList.h"
#include "velko/image/TYRDib.h"
#include "velko/tools/tools.h"

namespace {
// Derives the binary, current and gray images of a page from the DIB held by CDib, each on first
// request, and keeps them for later calls. GetBinaryImage segments the DIB through IVelkoCs;
// GetCurrentImage copies the result, turns reversed areas over and clears scratches and screen
// dots. A new DIB, creator, weight or colour list drops the binary and current images, so pointers
// to their bits must not be kept across such calls. PushDIB sets the binary state aside for a
// temporary image and PopDIB restores it.
void SaveDebug(IMem* mem, const char* name, const tagTYR_IMAGE* image, int above) {
  if (ITYRDebugEx* log = static_cast<ITYRDebugEx*>(TYRLoggerAbove(above)))
    if (log->GetLevel() & 0x20) log->Save2(mem, name, image);
}
}  // namespace

TYRBinary::TYRBinary() : TYRBinary(nullptr, true) {}

TYRBinary::TYRBinary(void* workBlock, bool findReversed)
    : m_pCreator(&m_builtIn), m_pWork(workBlock), m_bFindReversed(findReversed) {}

TYRBinary::~TYRBinary() {
  SetDIB(static_cast<const BITMAPINFOHEADER*>(nullptr), nullptr, false);
  PopDIB();
  // PopDIB may have moved a binary image set aside by PushDIB back into m_binary, so SetDIB runs a
  // second time to free it. The next line then finds m_bSavedOwned cleared, and nothing is freed
  // twice.
  SetDIB(static_cast<const BITMAPINFOHEADER*>(nullptr), nullptr, false);
  if (m_bSavedOwned) TYR2MemFree(m_savedBinary.bits);
  IVelkoCs::Delete(m_pCs);
  TYR2MemFree(m_pGray);
  delete m_pReversed;
}

// The bits are freed only when owned, as they may also lie in the DIB, the work block or a
// caller's image. Scratches and bands were measured on this image and go with it; a width of -1
// matches no image, so FindReversed looks for the bands again.
void TYRBinary::DropBinary() {
  if (m_bBinaryOwned) TYR2MemFree(m_binary.bits);
  m_binary = tagTYR_IMAGE();
  m_bBinaryOwned = false;
  m_bBorrowed = false;
  m_scratches.clear();
  m_bScratchesFound = false;
  m_bandsWidth = -1;
}

// Unlike InvalidateCurrent, this leaves the boxes in m_pCs alone, because FindReversed needs them
// when GetCurrentImage builds the image again.
void TYRBinary::InvalidateCurrent0() {
  TYR2MemFree(m_current.bits);
  m_current = tagTYR_IMAGE();
  delete m_pReversed;
  m_pReversed = nullptr;
}

void TYRBinary::InvalidateCurrent() {
  InvalidateCurrent0();
  if (m_pCs != nullptr) m_pCs->RemoveAll();
}

void TYRBinary::InvalidateBinary() {
  InvalidateCurrent();
  DropBinary();
}

void TYRBinary::SetDIB(const tagTYR_IMAGE* image, int ppm) {
  InvalidateCurrent();
  DropBinary();
  CDib::SetDIB(image, ppm);
}

void TYRBinary::SetDIB(const BITMAPINFOHEADER* dib, const unsigned char* bits, bool own) {
  InvalidateCurrent();
  DropBinary();
  CDib::SetDIB(dib, bits, own);
}

const BITMAPINFOHEADER* TYRBinary::PushDIB(const tagTYR_IMAGE* image) {
  // There is one level of saving only: a second push first takes back the earlier one, so that the
  // page's own state is saved and not that of a pushed image.
  PopDIB();
  m_savedBinary = m_binary;
  m_bSavedBorrowed = m_bBorrowed;
  m_bSavedOwned = m_bBinaryOwned;
  m_pSavedWork = m_pWork;
  // Blanked without freeing, since the bits now belong to m_savedBinary. The work block is put
  // aside as well, or binarising the pushed image would write over a saved image that lies in it.
  m_binary = tagTYR_IMAGE();
  m_bBinaryOwned = false;
  m_bBorrowed = true;
  m_pWork = nullptr;
  m_scratches.clear();
  m_bScratchesFound = false;
  m_bandsWidth = -1;
  return CDib::PushDIB(image);
}

void TYRBinary::PopDIB() {
  // Read before the base call, which may change m_pPushedDib. Without this test, a pop with
  // nothing pushed would replace m_binary with the blank saved state.
  const bool hadSaved = m_pPushedDib != nullptr;
  CDib::PopDIB();
  if (!hadSaved) return;
  // Frees the pushed image's own binary image, and must come before the saved descriptor is copied
  // over it.
  DropBinary();
  m_binary = m_savedBinary;
  m_bBorrowed = m_bSavedBorrowed;
  m_bBinaryOwned = m_bSavedOwned;
  m_pWork = m_pSavedWork;
  m_savedBinary = tagTYR_IMAGE();
  m_bSavedOwned = false;
  m_pSavedWork = nullptr;
}

IVelkoCs* TYRBinary::GetVelko() {
  if (m_pCs == nullptr) m_pCs = m_pCreator->Create();
  return m_pCs;
}

// Null selects the built-in creator. The return value is the creator replaced, or null when that
// was the built-in one or nothing changed, so no pointer to a member gets out. The old IVelkoCs is
// deleted, and GetVelko makes the next one with the new creator.
IVelkoCreator* TYRBinary::SetVelkoCreator(IVelkoCreator* creator) {
  IVelkoCreator* next = creator != nullptr ? creator : &m_builtIn;
  if (next == m_pCreator) return nullptr;
  IVelkoCs::Delete(m_pCs);
  m_pCs = nullptr;
  IVelkoCreator* previous = m_pCreator;
  m_pCreator = next;
  InvalidateBinary();
  return previous == &m_builtIn ? nullptr : previous;
}

// At most 10 colours are kept. A null or empty list is ignored, so it does not clear the colours
// already set, and setting the same list again keeps the images.
void TYRBinary::SetCenterRGBs(const _TYR_DROPCOLOR* colors, int count) {
  if (colors == nullptr || count < 1) return;
  count = std::min(count, 10);
  if (count == m_nDropCount && std::memcmp(colors, m_drop, sizeof(_TYR_DROPCOLOR) * count) == 0) return;
  std::memcpy(m_drop, colors, sizeof(_TYR_DROPCOLOR) * count);
  m_nDropCount = count;
  InvalidateBinary();
}

void TYRBinary::SetRGBWeight(int r, int g, int b) {
  const int w[3] = {std::clamp(r, 0, 1024), std::clamp(g, 0, 1024), std::clamp(b, 0, 1024)};
  // Compared after clamping, so asking for 2000 where 1024 is already held changes nothing and
  // saves a new segmentation.
  if (std::equal(w, w + 3, m_nWeight)) return;
  std::copy(w, w + 3, m_nWeight);
  InvalidateBinary();
}

// Takes over the descriptor but not the bits, which stay the caller's and must live as long as
// they are in use here. Passing m_binary itself says that its pixels were changed in place: the
// current image is dropped and the rest is kept.
void TYRBinary::SetBinaryImage(const tagTYR_IMAGE* image) {
  InvalidateCurrent0();
  if (image == &m_binary) return;
  if (m_bBinaryOwned && (image == nullptr || image->bits != m_binary.bits)) TYR2MemFree(m_binary.bits);
  m_bBinaryOwned = false;
  m_binary = image != nullptr ? *image : tagTYR_IMAGE();
  m_bBorrowed = true;
  m_scratches.clear();
  m_bScratchesFound = false;
  m_bandsWidth = -1;
}

void TYRBinary::Binarize(tagTYR_IMAGE* out, const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  if (out == nullptr) TYR_THROW(2, u"TYRBinary::Binarize0");
  const uint64_t start = TyrGetTimeStamp();
  if (ITYRDebug* log = TYRLoggerAbove(0)) log->FLog(",RTm, 01, Bny::Binarize, 0, %lld\n", static_cast<long long>(start));
  if (dib->biBitCount == 1) {
    ITYRImage::FromDIB(GetMemory(), out, dib, bits);
  } else {
    const int w = dib->biWidth, h = std::abs(dib->biHeight);
    out->width = w;
    out->height = h;
    out->bytesPerRow = static_cast<int32_t>(platform::DibRowBytes(w, 1));
    unsigned char* allocated = nullptr;
    if (out->bits != nullptr) {
      std::memset(out->bits, 0, out->ImageBytes());
    } else {
      // Room is made for a multiple of 96 rows, so 100 rows get a block for 192, while out->height
      // stays 100.
      const uint64_t rows = (static_cast<uint64_t>(h) + 95) / 96 * 96;
      allocated = static_cast<unsigned char*>(GetMemory()->MemAlloc(TYRDibBlockSize(rows * out->bytesPerRow)));
      out->bits = allocated;
    }
    IVelkoCs* cs = GetVelko();
    try {
      cs->SetImage(dib, bits);
      InitVelko(cs);
      cs->SetRGBWeight(m_nWeight[0], m_nWeight[1], m_nWeight[2]);
      // Each colour gets its own pass, and the passes share one output image.
      for (int i = 0; i < m_nDropCount; ++i) {
        cs->SetCenterRGB(m_drop[i]);
        cs->TextSegmentation(out, nullptr);
      }
      cs->Terminate(true);
    } catch (...) {
      cs->Terminate(true);
      // Only a block allocated here is freed; a buffer that came in with out, such as the work
      // block, stays with its owner.
      if (allocated != nullptr) {
        TYR2MemFree(allocated);
        out->bits = nullptr;
      }
      throw;
    }
    // A positive biHeight means the DIB was stored bottom row first, while a descriptor is read
    // from the top.
    if (dib->biHeight > 0) SpaceInverse(out->bits, static_cast<unsigned>(out->bytesPerRow), static_cast<unsigned>(h));
  }
  if (ITYRDebug* log = TYRLoggerAbove(0))
    log->FLog(",RTm, 01, Bny::Binarize, 1, %lld\n", static_cast<long long>(TyrGetTimeStamp() - start));
}

const tagTYR_IMAGE* TYRBinary::GetBinaryImage() {
  if (m_pDib == nullptr) TYR_THROW(18, u"TYRBinary::GetBinaryImage0");
  if (m_binary.bits != nullptr) return &m_binary;
  const RGBQUAD* t = m_pPalette;
  // A top-down 1-bit DIB whose entry 0 is not the darker one already has the descriptor's layout,
  // so m_binary points straight at its bits and does not own them.
  if (m_pDib->biHeight < 0 && m_pDib->biBitCount == 1 && t != nullptr && !TYRIsDarker(t[0], t[1])) {
    m_binary.bits = m_pBits;
    m_binary.width = m_nWidth;
    m_binary.height = m_nHeight;
    m_binary.bytesPerRow = static_cast<int32_t>(m_nByteBoundary);
    m_bBinaryOwned = false;
    return &m_binary;
  }
  tagTYR_IMAGE out;
  // The bits start 48 bytes in because SetBitmapInfo below puts a 1-bit DIB header at the start of
  // the block: 40 bytes of header and two palette entries of 4 bytes each.
  if (m_pWork != nullptr) out.bits = static_cast<unsigned char*>(m_pWork) + 48;
  Binarize(&out, m_pDib, m_pBits);
  // Stored only once Binarize has returned, so after a throw the next call starts afresh.
  m_binary = out;
  m_bBinaryOwned = m_pWork == nullptr;
  m_bBorrowed = false;
  if (m_pWork != nullptr)
    SetBitmapInfo(static_cast<BITMAPINFOHEADER*>(m_pWork), m_binary.width, m_binary.height, 1, m_nResolution, nullptr);
  return &m_binary;
}

// Turns the reversed areas of image over in place and returns their rectangles in a list the
// caller owns. The factors scale the boxes of IVelkoCs to the size of image.
TYRRectList* TYRBinary::FindReversed(tagTYR_IMAGE* image, double xFactor, double yFactor) {
  auto* list = new (GetMemory()) TYRRectList();
  try {
    // (the dark bands of the image as it was binarised, before any box of
    // it is inverted)
    const int64_t dpi = (static_cast<int64_t>(m_nResolution) * 254 + 5000) / 10000;  // (from pixels a metre)
    const int imageDpi = static_cast<int>(static_cast<double>(dpi) * xFactor);
    // The bands are kept from one build of the current image to the next, and are looked for again
    // after DropBinary or when the size differs.
    if (m_bandsWidth != image->width || m_bandsHeight != image->height) {
      m_bands = FindReversedBands(*image, imageDpi);
      m_bandsWidth = image->width, m_bandsHeight = image->height;
    }
    IVelkoCs* cs = GetVelko();
    std::vector<TYR::ITYRRect> inverted;  // the boxes inverted on their own
    auto scale = [&](const OCRBOX* box) {
      return TYR::ITYRRect(static_cast<int>(box->Left() * xFactor), static_cast<int>(box->Top() * yFactor),
                           static_cast<int>(box->Right() * xFactor), static_cast<int>(box->Bottom() * yFactor));
    };
    std::vector<TYR::ITYRRect> all;
    // The boxes are all gathered before any is judged, because GlyphOfALine compares each one with
    // the others.
    for (const OCRBOX* box = cs->GetBlockPtr(); box != nullptr; box = box->next) all.push_back(scale(box));
    for (OCRBOX* box = const_cast<OCRBOX*>(cs->GetBlockPtr()); box != nullptr; box = box->next) {
      const TYR::ITYRRect scaled = scale(box);
      // The scaled copy is what gets judged against the image; the verdict is written to the
      // original box, whose own coordinates stay unscaled.
      OCRBOX copy(&scaled);
      copy.kind = box->kind;
      copy.check = box->check;
      // (a dark glyph of a heavy heading beside its line's other glyphs, as
      // boxes or as ink the colour segmentation made no box of, is type; a
      // row of black labels with light type in them is not; a solid sign, a
      // bullet or a black square, holds no light type)
      if (!JudgeReverse0(image, &copy) ||
          ((GlyphOfALine(scaled, all) || GlyphOfALine(scaled, InkBesideBox(image, scaled))) &&
           !DarkGroundBox(image, scaled)) ||
          SolidMarkBox(image, scaled, imageDpi)) {
        box->reversed = false;
        continue;
      }
      box->reversed = true;
      // (a box in a dark band is inverted with the band)
      if (std::none_of(m_bands.begin(), m_bands.end(), [&](const TYR::ITYRRect& b) { return b.IsInclude(scaled); })) {
        if (scaled.Left() <= 0 && scaled.Top() <= 0 && scaled.Right() >= image->width &&
            scaled.Bottom() >= image->height)
          ReverseBoxImage(image, &copy);
        else
          ImageReverseForSironuki(image, scaled);
        inverted.push_back(scaled);
      }
      // The box is listed whether or not it was inverted on its own, so IsReverseRect can find it
      // either way.
      list->AddTail(new (GetMemory()) TYRLinkRect(TYRRect(scaled)));
    }
    // The dark bands are inverted whole, so that their light type reads as
    // type; not one that a box inverted on its own overlaps (inverting it
    // again would turn that box back).
    for (const TYR::ITYRRect& band : m_bands) {
      if (std::any_of(inverted.begin(), inverted.end(), [&](const TYR::ITYRRect& r) { return band.IsOverlap(r); }))
        continue;
      ImageReverseForSironuki(image, band);
      list->AddTail(new (GetMemory()) TYRLinkRect(TYRRect(band)));
    }
  } catch (...) {
    delete list;
    throw;
  }
  return list;
}

const tagTYR_IMAGE* TYRBinary::GetCurrentImage() {
  // An edit of the boxes makes the stored image stale. The flag is reset at once, or each later
  // call would build the image again.
  if (m_pCs != nullptr && m_pCs->IsEdited()) {
    InvalidateCurrent0();
    m_pCs->ResetEdited();
  }
  if (m_current.bits != nullptr) return &m_current;
  // A copy is taken so that the inversion and clearing below never reach the binary image.
  tagTYR_IMAGE* copy = GetBinaryCopy();
  tagTYR_IMAGE current = *copy;
  TYR2MemFree(copy);  // the descriptor only; the bits become the current image's
  delete m_pReversed;
  m_pReversed = nullptr;
  try {
    if (m_bFindReversed) m_pReversed = FindReversed(&current, 1, 1);
    // (a thin scratch across the page would join the characters it crosses;
    // the dots of a halftone tint would be read as flecks of characters)
    if (!m_bScratchesFound) {
      // Turns pixels a metre into dots an inch, rounded: 11811 gives (11811 * 254 + 5000) / 10000
      // = 300.
      const int dpi = static_cast<int>((static_cast<int64_t>(m_nResolution) * 254 + 5000) / 10000);
      m_scratches = FindScratches(current, dpi);
      const std::vector<uint32_t> screen = FindScreenDots(current, dpi);
      m_scratches.insert(m_scratches.end(), screen.begin(), screen.end());
      m_bScratchesFound = true;
    }
  } catch (...) {
    TYR2MemFree(current.bits);
    throw;
  }
  // Comes after the inversion, because the scratches were looked for in the image with its
  // reversed areas already turned over. Later builds from the same binary image reuse the list.
  ClearPixels(current, m_scratches);
  ++m_nCurrentRev;
  m_current = current;
  SaveDebug(GetMemory(), "CurImg", &m_current, 0);
  return &m_current;
}

// Answers false as long as no current image has been built with the search for reversed areas
// switched on.
bool TYRBinary::IsReverseRect(const TYR::ITYRRect& rect) const {
  return m_pReversed != nullptr && m_pReversed->IsIncludeE(rect);
}

tagTYR_IMAGE* TYRBinary::GetBinaryCopy() { return CloneImage(GetMemory(), GetBinaryImage()); }
tagTYR_IMAGE* TYRBinary::GetCurrentCopy() { return CloneImage(GetMemory(), GetCurrentImage()); }
tagTYR_IMAGE* TYRBinary::GetPartCurrent(const TYR::ITYRRect* rect) {
  // The part is cut from the binary image, before any reversed area is turned over, with rows
  // padded to 4 bytes.
  return GetPartBinary(GetMemory(), GetBinaryImage(), rect, 4);
}

void TYRBinary::SaveBinary(const char* path) {
  ITYRImage::Save(GetMemory(), path, GetBinaryImage(), m_nResolution, m_nResolution, 1, nullptr);
}
void TYRBinary::SaveCurrent(const char* path) {
  ITYRImage::Save(GetMemory(), path, GetCurrentImage(), m_nResolution, m_nResolution, 1, nullptr);
}

// A DIB of 8 bits is handed out itself; for other depths a gray copy is made once and kept in
// m_pGray. The result belongs to this object either way, unlike that of GetGrayCopy, which the
// caller must free.
const BITMAPINFOHEADER* TYRBinary::GetGrayImage(const unsigned char** bits) {
  if (m_pDib == nullptr) TYR_THROW(18, u"TYRBinary::GetBinaryImage0");
  if (m_pDib->biBitCount == 8) {
    if (bits != nullptr) *bits = m_pBits;
    return m_pDib;
  }
  if (m_pGray == nullptr) m_pGray = GetGrayCopy();
  if (bits != nullptr) *bits = GetDIBBitsPtr(m_pGray);
  return m_pGray;
}

void TYRBinary::ReleaseGrayImage(const BITMAPINFOHEADER* gray) {
  // GetGrayImage may have returned the page's own DIB, which does not match m_pGray and so is not
  // freed here.
  if (gray == nullptr || gray != m_pGray) return;
  TYR2MemFree(m_pGray);
  m_pGray = nullptr;
}

BITMAPINFOHEADER* TYRBinary::GetGrayCopy() {
  if (m_pDib == nullptr) TYR_THROW(18, u"TYRBinary::GetBinaryImage0");
  // A separate IVelkoCs is used so that the block size and image set here do not disturb m_pCs and
  // the boxes it holds.
  IVelkoCs* cs = m_pCreator->Create();
  BITMAPINFOHEADER* gray = nullptr;
  try {
    cs->SetBlockSize(1);
    cs->SetImage(m_pDib, m_pBits);
    gray = TYRCreateDIBArea(GetMemory(), m_nWidth, m_nHeight, 8);
    cs->GetGray(gray, nullptr);
  } catch (...) {
    TYR2MemFree(gray);
    IVelkoCs::Delete(cs);
    throw;
  }
  IVelkoCs::Delete(cs);
  return gray;
}

const tagTYR_IMAGE* TYRBinary::PartBinarize(IVelkoCreator* creator, int count, _TYR_DROPCOLOR* colors,
                                            const TYR::ITYRRect* rect) {
  if (m_pDib != nullptr && m_pDib->biBitCount == 1) return GetBinaryImage();
  // Fetched before the IVelkoCs is created: with no DIB set this throws, and there is nothing to
  // delete yet.
  const tagTYR_IMAGE* binary = GetBinaryImage();
  IVelkoCs* cs = (creator != nullptr ? creator : m_pCreator)->Create();
  try {
    cs->SetImage(m_pDib, m_pBits);
    InitVelko(cs);
    cs->SetRGBWeight(m_nWeight[0], m_nWeight[1], m_nWeight[2]);
    // Only the descriptor is copied, so the passes write into the bits of the stored binary image.
    // That is why the current image is dropped at the end.
    tagTYR_IMAGE out = *binary;
    for (int i = 0; i < count && colors != nullptr; ++i) {
      cs->SetCenterRGB(colors[i]);
      cs->TextSegmentation(&out, rect);
    }
  } catch (...) {
    IVelkoCs::Delete(cs);
    throw;
  }
  IVelkoCs::Delete(cs);
  InvalidateCurrent0();
  return binary;
}

// The rectangle must lie wholly inside the page and be at least one pixel each way; otherwise the
// result is null, without building any image.
BITMAPINFOHEADER* TYRBinary::GetBkGroundImage(const TYR::ITYRRect* rect) {
  if (rect == nullptr || rect->Left() < 0 || rect->Top() < 0 || rect->Width() < 1 || rect->Height() < 1 ||
      rect->Right() > m_nWidth || rect->Bottom() > m_nHeight)
    return nullptr;
  const tagTYR_IMAGE* current = GetCurrentImage();
  const tagTYR_IMAGE* binary = GetBinaryImage();
  return GetVelko()->BackgroundRecovery(binary, current, rect, m_pDib, m_pBits,
                                        [](tagTYR_IMAGE* im, const TYR::ITYRRect* r, int n) {
                                          return TYR2ImageExpansion(im, r, n);
                                        });
}

void TYRBinary::ClearNoise(int dotSize, const TYR::ITYRRect* rect) {
  if (dotSize < 0) TYR_THROW(2, u"dot size must be positive");
  // Called for its effect: it fills m_binary before the address is passed on.
  GetBinaryImage();
  ITYRDelAmi* remover = ITYRDelAmi::CreateDelAmi(GetMemory(), &m_binary);
  try {
    remover->DeleteDots(rect, dotSize);
  } catch (...) {
    delete remover;
    throw;
  }
  delete remover;
  // Passing m_binary itself drops just the current image, so the next GetCurrentImage starts from
  // the bits without the dots.
  SetBinaryImage(&m_binary);
}
