// The page driver of the PDF pre-processing and its free function.
#include "preproc/pdf/PdfPreProc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "preproc/pdf/PDFCompressor.h"
#include "preproc/velkocs/IVelkoCs.h"
#include "preproc/pdf/PdfBackPaint.h"
#include "preproc/pdf/PdfRegions.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "preproc/mono/MonoOps.h"
#include "velko/geometry/ITYRRect.h"

// 2835 pixels per metre stand for 72 points per inch, and adding r / 2 rounds to the nearest
// point. A side of 50 pixels at 11811 gives (141750 + 5905) / 11811 = 12. The products are 64-bit
// so that large boxes do not overflow them.
int TYRConvertDotToPoint(int x0, int y0, int x1, int y1, int pixelsPerMetre) {
  const long long r = pixelsPerMetre > 0 ? pixelsPerMetre : 11811;
  const long long a = (static_cast<long long>(x1 - x0) * 2835 + r / 2) / r;
  const long long b = (static_cast<long long>(y1 - y0) * 2835 + r / 2) / r;
  return static_cast<int>(std::max(a, b));
}

// Works on a private copy and writes dst last, so src keeps its pixels and dst is unchanged when
// the copy or the inversion throws.
void ReverseImage(IMem* mem, tagTYR_IMAGE* dst, const tagTYR_IMAGE* src, const TYR::ITYRRect& rect) {
  if (dst == nullptr || src == nullptr || src->bits == nullptr || src->bytesPerRow <= 0 || src->height <= 0)
    TYR_THROW(2, u"ReverseImage");
  if (mem == nullptr) mem = IMem::Create();
  const size_t bytes = src->ImageBytes();
  if (bytes > 0x7FFFFFFFu) TYR_THROW(1, u"image too large");
  auto* bits = static_cast<unsigned char*>(mem->MemAllocNoInit(static_cast<unsigned>(bytes)));
  std::memcpy(bits, src->bits, bytes);
  tagTYR_IMAGE copy = *src;
  copy.bits = bits;
  try {
    TyrReversePartRect(&copy, rect);
  } catch (...) {
    TYR2MemFree(bits);
    throw;
  }
  *dst = copy;
}

namespace {

// Owns the record array until its pointer is cleared. count covers the records started so far, so
// an early exit frees their mask bits before the array that holds the pointers.
struct RecordsGuard {
  _TYR_MONO_IMAGE_DATA* records = nullptr;
  int count = 0;
  ~RecordsGuard() {
    if (records == nullptr) return;
    for (int i = 0; i < count; ++i)
      for (int e = 0; e < records[i].entryCount && e < TYR_MONO_MAX_ENTRIES; ++e) TYR2MemFree(records[i].entries[e].bits);
    TYR2MemFree(records);
  }
};

}  // namespace

void TYRPdfPreProcBinary(IMem* mem, BITMAPINFOHEADER* page, tagTYR_IMAGE* binary, const _APL_REGN* regions,
                         _TYR_MONO_IMAGE_DATA** records) {
  if (mem == nullptr) mem = IMem::Create();
  // Ownership starts before the checks, so a rejected call frees the bits too. The caller's
  // binary->bits keeps the old address and must not be freed again.
  std::unique_ptr<unsigned char, void (*)(void*)> binaryBits(binary != nullptr ? binary->bits : nullptr,
                                                             TYR2MemFree);
  if (page == nullptr || binary == nullptr || binary->bits == nullptr || records == nullptr)
    TYR_THROW(2, u"TYRPdfPreProc0");
  // The colours of the components are read from the page at the binary
  // image's positions: both must have the same size.
  if (binary->width != page->biWidth || binary->height != std::abs(page->biHeight) || binary->width <= 0 ||
      binary->bytesPerRow < (binary->width + 7) / 8)
    TYR_THROW(2, u"TYRPdfPreProc0");

  if (page->biBitCount == 1) {
    auto* rec = static_cast<_TYR_MONO_IMAGE_DATA*>(mem->MemAlloc(sizeof(_TYR_MONO_IMAGE_DATA)));
    rec->count = 1;
    rec->entryCount = 1;
    _TYR_MONO_IMAGE_ENTRY& e = rec->entries[0];
    // Released only once the record exists: if its allocation throws, the bits are still freed
    // here.
    e.bits = binaryBits.release();
    e.width = static_cast<uint32_t>(binary->width);
    e.rows = static_cast<uint32_t>(binary->height);
    e.stride = static_cast<uint32_t>(binary->bytesPerRow);
    e.cx = static_cast<int16_t>(binary->width);
    e.cy = static_cast<int16_t>(binary->height);
    *records = rec;
    return;
  }
  if (page->biBitCount != 8 && page->biBitCount != 24) return;

  const std::vector<TYRPdf::RegionNode> nodes = TYRPdf::BuildRegionNodes(regions, *binary);
  // Each region with masks gets one record, even if it stays empty; TYRFreeRegionImage0 relies on
  // this to pair records with regions.
  const int withMasks = static_cast<int>(std::count_if(nodes.begin(), nodes.end(),
                                                       [](const TYRPdf::RegionNode& n) { return n.HasMasks(); }));
  if (withMasks == 0) return;

  RecordsGuard guard;
  const size_t total = static_cast<size_t>(withMasks) * sizeof(_TYR_MONO_IMAGE_DATA);
  if (total > 0x7FFFFFFFu) TYR_THROW(1, u"TYRPdfPreProc0");
  guard.records = static_cast<_TYR_MONO_IMAGE_DATA*>(mem->MemAlloc(static_cast<unsigned>(total)));
  bool recordsSet = false;
  try {
    {
      // The compressor and the inverse live in this inner block, so they are gone before the
      // binary bits are freed and the page is repainted.
      std::unique_ptr<PDFCompressor> compressor(new (mem) PDFCompressor(mem, page, binary));
      // The inverse of the page, made before the first light-on-dark region.
      tagTYR_IMAGE inverse;
      std::unique_ptr<unsigned char, void (*)(void*)> inverseBits(nullptr, TYR2MemFree);
      int lastWithEntries = -1;
      for (const TYRPdf::RegionNode& node : nodes) {
        if (!node.HasMasks()) continue;
        // Counted before its masks are made, so that the guard also covers a record left half
        // filled by an exception.
        const int index = guard.count++;
        const tagTYR_IMAGE* image = binary;
        if (node.Reversed()) {
          if (!inverseBits) {
            ReverseImage(mem, &inverse, binary, TYR::ITYRRect(0, 0, binary->width, binary->height));
            inverseBits.reset(inverse.bits);
          }
          image = &inverse;
        }
        if (compressor->MakeMasks(node, *image, &guard.records[index]) > 0) lastWithEntries = index;
      }
      // The count ends at the last record with entries: results of 3, 0, 2, 0 give 3. The empty
      // record in between stays, as dropping it would shift later records away from their regions.
      guard.records[0].count = lastWithEntries + 1;
    }
    binaryBits.reset();
    *records = guard.records;
    recordsSet = true;
    // Runs after the masks of all regions are made, because it changes the page colours the
    // compressor was given.
    TYRPdf::RepaintBackground(mem, page, nodes, guard.records);
  } catch (...) {
    // The guard is about to free the array, so the caller's pointer must not keep its address.
    if (recordsSet) *records = nullptr;
    throw;
  }
  guard.records = nullptr;
}

void TYRPdfPreProc0(void* memory, BITMAPINFOHEADER* page, const _APL_REGN* regions,
                    _TYR_MONO_IMAGE_DATA** records) {
  IMem* mem = memory != nullptr ? static_cast<IMem*>(memory) : IMem::Create();
  if (page == nullptr || records == nullptr) TYR_THROW(2, u"TYRPdfPreProc0");
  // The 1-bit page, read from the top.
  tagTYR_IMAGE binary;
  {
    IVelkoCreator creator;
    std::unique_ptr<IVelkoCs, void (*)(IVelkoCs*)> cs(creator.Create(), IVelkoCs::Delete);
    cs->SetImage(page, nullptr);
    cs->TextSegmentation(&binary, nullptr);
  }
  // A positive biHeight means bottom-up rows, so the image is turned to top row first, as
  // TYRPdfPreProcBinary expects. Until that call nothing else owns the bits, hence the catch.
  if (page->biHeight > 0 && binary.bits != nullptr) {
    try {
      SpaceInverse(binary.bits, static_cast<unsigned>(binary.bytesPerRow), static_cast<unsigned>(binary.height));
    } catch (...) {
      TYR2MemFree(binary.bits);
      throw;
    }
  }
  TYRPdfPreProcBinary(mem, page, &binary, regions, records);
}

void TYRFreeRegionImage0(_APL_REGN* regions, _TYR_MONO_IMAGE_DATA* records) {
  if (records == nullptr) return;
  try {
    _TYR_MONO_IMAGE_DATA* record = records;
    int walked = 0;
    // The record advances only for regions with masks: for text, picture, table, the table's masks
    // are in record 1. A list changed since the records were made would pair them wrongly.
    for (const _APL_REGN* r = regions; r != nullptr && walked < 100000; r = r->next, ++walked) {
      if (!TYRPdf::AplKindHasMasks(r->attr.kind)) continue;
      const int n = std::clamp(record->entryCount, 0, TYR_MONO_MAX_ENTRIES);
      for (int e = 0; e < n; ++e) TYR2MemFree(record->entries[e].bits);
      ++record;
    }
  } catch (const TYR::ITYRException&) {
    // An engine exception ends the walk.
  }
  TYR2MemFree(records);
}
