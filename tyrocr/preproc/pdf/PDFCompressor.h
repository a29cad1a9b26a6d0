// PDFCompressor: makes the colour masks of the regions of one page. It
// holds, while the page is processed, the memory manager the masks come
// from, the page DIB (read only), the binarised page (not owned) and the
// palette table of the region in work; the masks it hands out in the
// records belong to the records' owner (TYRFreeRegionImage0).
#pragma once
#include <cstdint>
#include <vector>
#include "platform/bitmap.h"
#include "preproc/pdf/PdfComponents.h"
#include "preproc/pdf/PdfRegions.h"
#include "velko/core/TYRObject.h"
#include "zq/tyr_mono_image.h"

class IMem;

class PDFCompressor : public TYRObject {
 public:
  struct Rgb {
    int r = 0, g = 0, b = 0;
  };

  PDFCompressor(IMem* mem, const BITMAPINFOHEADER* page, const tagTYR_IMAGE* binary);
  PDFCompressor(const PDFCompressor&) = delete;
  PDFCompressor& operator=(const PDFCompressor&) = delete;
  ~PDFCompressor() override;

  // Fills `record` with one entry for each text colour of the region,
  // components taken from `image` (the binarised page, or its inverse for
  // light-on-dark text). Returns the number of entries.
  int MakeMasks(const TYRPdf::RegionNode& region, const tagTYR_IMAGE& image, _TYR_MONO_IMAGE_DATA* record);

  // Achromatic: the squared differences of red, green and blue from their
  // mean add up to 225 or less.
  static bool Achromatic(const Rgb& c);
  static int Distance2(const Rgb& a, const Rgb& b);
  // The palette of a set of component colours (up to 12, most frequent
  // first), counting only the colours whose flag is set.
  static std::vector<Rgb> Palette(const std::vector<Rgb>& colours, const std::vector<bool>& counted);

  using TYRObject::operator new;
  using TYRObject::operator delete;

 private:
  // Mean page colour under the pixels of a component (its own mask, or the
  // black pixels of `image` inside its box).
  Rgb ComponentColour(const tagTYR_IMAGE& image, const TYRPdf::Component& c, const TYRPdf::PixelMask& own) const;
  Rgb PagePixel(int x, int y) const;

  struct Cell {
    uint8_t r = 0, g = 0, b = 0;
    int64_t sumR = 0, sumG = 0, sumB = 0;
    int count = 0;
    uint8_t* bits = nullptr;
    int width = 0, height = 0, bytesPerRow = 0;
  };

  IMem* m_mem;
  const BITMAPINFOHEADER* m_page;
  const tagTYR_IMAGE* m_binary;
  Cell m_cells[512];
  int m_cellCount = 0;
  bool m_histogram = true;
  int m_levels = 16;
  std::vector<TYRPdf::PixelMask> m_componentMasks;
  bool m_masksMade = false;
};
