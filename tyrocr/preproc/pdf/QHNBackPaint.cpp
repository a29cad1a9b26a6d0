// The neighbour fill of the background repaint: each text component of the
// mask, with a margin of 2 pixels, is scanned from the top left; the ring
// around the text takes the colour above it or the mean of its background
// neighbours, and light text on a dark band takes the band's colour.
#include "preproc/pdf/PdfBackPaint.h"

#include <algorithm>

#include "preproc/pdf/PdfComponents.h"
#include "preproc/pdf/PdfPagePixels.h"
#include "velko/core/TYRException.h"

namespace {

using TYRPdf::Colour;

// A mask pixel; outside the mask counts as set.
bool MaskAt(const tagTYR_IMAGE& m, int u, int v) {
  if (u < 0 || v < 0 || u >= m.width || v >= m.height) return true;
  return TYRPdf::BlackAt(m, u, v);
}

int Clamp255(int v) { return std::clamp(v, 0, 255); }

// The colour of a mean's chroma at a luma of 100.
Colour AtLuma100(const Colour& mean) {
  const int cb = TYRPdf::ChromaB(mean);
  const int cr = TYRPdf::ChromaR(mean);
  return {Clamp255((cr * 91881 - 5207168) >> 16), Clamp255((15430400 - cr * 46799 - cb * 22551) >> 16),
          Clamp255((cb * 116130 - 8311040) >> 16)};
}

int Fill(IMem* mem, BITMAPINFOHEADER* pageDib, tagTYR_IMAGE* thickened, const tagTYR_IMAGE* text, int left,
         int top, int right, int bottom, int pageX, int pageY, short reversed) {
  if (pageDib == nullptr || thickened == nullptr || text == nullptr || text->bits == nullptr ||
      thickened->bits == nullptr)
    TYR_THROW(2, u"QHNBackPaint");
  const TYRPdf::PagePixels page(pageDib);
  const tagTYR_IMAGE& M = *text;
  const tagTYR_IMAGE& T = *thickened;
  const bool colour = page.Colour24();
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, M.width - 1);
  bottom = std::min(bottom, M.height - 1);
  const std::vector<TYRPdf::Component> comps = TYRPdf::LabelComponents(mem, M, left, top, right, bottom);
  for (const TYRPdf::Component& c : comps) {
    Colour fill{128, 128, 128};
    bool fillSet = false;
    for (int v = c.y0 - 2; v <= c.y1 + 2; ++v) {
      bool rowCopied = false;
      const int py = pageY + v;
      for (int u = c.x0 - 2; u <= c.x1 + 2; ++u) {
        const int px = pageX + u;
        // A pixel outside the page is neither read nor written, but it still
        // takes its part in the scan: the fill colour it finds carries on
        // to the pixels after it.
        const bool inside = page.Inside(px, py);
        if (MaskAt(M, u, v)) {
          if (reversed == 0 || !inside) continue;  // dark text: the tile fill repaints it
          int n = 0;
          Colour sum;
          for (auto [du, dv] : {std::pair{0, -1}, {-1, 0}, {-1, -1}}) {
            if (!page.Inside(px + du, py + dv)) continue;
            const Colour p = page.Get(px + du, py + dv);
            sum.r += p.r, sum.g += p.g, sum.b += p.b, ++n;
          }
          if (n == 0) continue;
          const Colour mean{sum.r / n, sum.g / n, sum.b / n};
          page.Set(px, py, colour ? AtLuma100(mean) : mean);
          continue;
        }
        bool nearT = false;
        for (int dv = -1; dv <= 1 && !nearT; ++dv)
          for (int du = -1; du <= 1 && !nearT; ++du)
            if ((du != 0 || dv != 0) && MaskAt(T, u + du, v + dv)) nearT = true;
        if (!nearT) continue;
        const bool inT = MaskAt(T, u, v);
        const bool upperInT = MaskAt(T, u - 1, v - 1) || MaskAt(T, u, v - 1) || MaskAt(T, u + 1, v - 1);
        if (!inT && !upperInT) {
          if (page.Inside(px, py - 1)) {
            fill = page.Get(px, py - 1);
            fillSet = true;
            rowCopied = true;
            if (inside) page.Set(px, py, fill);
          }
          continue;
        }
        if (rowCopied) {
          // Outside the page the pixel's own colour is unknown: it takes the
          // fill colour, as on 8-bit pages.
          if (!colour || !inside) {
            if (inside) page.Set(px, py, fill);
            continue;
          }
          const Colour p = page.Get(px, py);
          if (std::abs(TYRPdf::ChromaB(fill) - TYRPdf::ChromaB(p)) + std::abs(TYRPdf::ChromaR(fill) - TYRPdf::ChromaR(p)) <
              41) {
            page.Set(px, py, fill);
            continue;
          }
        }
        int n = 0;
        Colour sum;
        for (int dv = -1; dv <= 1; ++dv)
          for (int du = -1; du <= 1; ++du) {
            if ((du == 0 && dv == 0) || MaskAt(T, u + du, v + dv) || !page.Inside(px + du, py + dv)) continue;
            const Colour p = page.Get(px + du, py + dv);
            sum.r += p.r, sum.g += p.g, sum.b += p.b, ++n;
          }
        if (n > 0) {
          fill = {sum.r / n, sum.g / n, sum.b / n};
          fillSet = true;
          if (inside) page.Set(px, py, fill);
        } else if (fillSet && inside) {
          page.Set(px, py, fill);
        }
      }
    }
  }
  return 0;
}

}  // namespace

int QHNBackPaint(IMem* mem, BITMAPINFOHEADER* page, tagTYR_IMAGE* thickened, const tagTYR_IMAGE* text, int left,
                 int top, int right, int bottom, int pageX, int pageY, unsigned char /*nearEdge*/, short reversed) {
  if (page == nullptr || page->biBitCount != 24) TYR_THROW(2, u"QHNBackPaint");
  return Fill(mem, page, thickened, text, left, top, right, bottom, pageX, pageY, reversed);
}

int QHNBackPaint8(IMem* mem, BITMAPINFOHEADER* page, tagTYR_IMAGE* thickened, const tagTYR_IMAGE* text, int left,
                  int top, int right, int bottom, int pageX, int pageY, unsigned char /*nearEdge*/, short reversed) {
  if (page == nullptr || page->biBitCount != 8) TYR_THROW(2, u"QHNBackPaint8");
  return Fill(mem, page, thickened, text, left, top, right, bottom, pageX, pageY, reversed);
}
