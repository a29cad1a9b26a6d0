// The background repaint of high-compression PDF: after the masks of a page
// of 8 or 24 bits are made, the text pixels and a thin ring around them are
// repainted in place with colours of the surrounding background, so that
// the reduced background image no longer shows the text. Work masks live
// for one region; the page and the records are the caller's.
#pragma once
#include <vector>
#include "platform/bitmap.h"
#include "platform/export.h"
#include "preproc/pdf/PdfRegions.h"
#include "velko/image/TYRImageDesc.h"
#include "zq/tyr_mono_image.h"

class IMem;

// The neighbour fill of one region on a 24-bit page: `text` is the region's
// text mask M and `thickened` the same mask thickened by one pixel (T);
// left..bottom bound the scan in mask coordinates (inclusive); mask pixel
// (u, v) lies on page pixel (pageX + u, pageY + v), y counted from the top
// of the page. reversed is 128 for light-on-dark text. Returns 0. Pixels
// outside the page are never read or written.
extern "C" DLL_EXPORT int QHNBackPaint(IMem* mem, BITMAPINFOHEADER* page, tagTYR_IMAGE* thickened,
                                       const tagTYR_IMAGE* text, int left, int top, int right, int bottom,
                                       int pageX, int pageY, unsigned char nearEdge, short reversed);
// The same for an 8-bit page.
extern "C" DLL_EXPORT int QHNBackPaint8(IMem* mem, BITMAPINFOHEADER* page, tagTYR_IMAGE* thickened,
                                        const tagTYR_IMAGE* text, int left, int top, int right, int bottom,
                                        int pageX, int pageY, unsigned char nearEdge, short reversed);

namespace TYRPdf {

// Runs the repaint for every region with masks (record by record).
void RepaintBackground(IMem* mem, BITMAPINFOHEADER* page, const std::vector<RegionNode>& nodes,
                       const _TYR_MONO_IMAGE_DATA* records);

}  // namespace TYRPdf
