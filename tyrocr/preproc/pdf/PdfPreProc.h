// The PDF image pre-processing of high-compression PDF: per-region colour
// masks of the text of a page and the repaint of the page under them. The
// mask records (and their mask bits) come from the caller's memory manager
// and belong to the caller, who frees them with TYRFreeRegionImage0 (a page
// of 8 or 24 bits) or, for a 1-bit page, frees the one entry's bits and then
// the array with TYR2MemFree. Region records are only read.
#pragma once
#include "platform/bitmap.h"
#include "platform/export.h"
#include "velko/image/TYRImageDesc.h"
#include "zq/apl_regn.h"
#include "zq/tyr_mono_image.h"

class IMem;
namespace TYR {
class ITYRRect;
}

// The masks of the text of a page and, for a page of 8 or 24 bits, the
// repaint of its background under them: the page (a packed DIB) is
// binarised by the base converter, then processed as TYRPdfPreProcBinary
// says. mem is the caller's IMem. Failures are engine exceptions, which
// pass on after everything made has been freed.
extern "C" DLL_EXPORT void TYRPdfPreProc0(void* mem, BITMAPINFOHEADER* page, const _APL_REGN* regions,
                                          _TYR_MONO_IMAGE_DATA** records);

// The pre-processing of a page whose 1-bit image (top row first) the caller
// has binarised; `binary` and its bits (allocated on mem) are taken over
// and freed, except for a 1-bit page, whose one mask is that image.
// *records is set only when a record is made; on an exception everything
// made is freed, *records is null where it had been set, and the exception
// passes on.
DLL_EXPORT void TYRPdfPreProcBinary(IMem* mem, BITMAPINFOHEADER* page, tagTYR_IMAGE* binary,
                                    const _APL_REGN* regions, _TYR_MONO_IMAGE_DATA** records);

// Frees the masks and the array made for a page of 8 or 24 bits with the
// same region list.
extern "C" DLL_EXPORT void TYRFreeRegionImage0(_APL_REGN* regions, _TYR_MONO_IMAGE_DATA* records);

// The size of a box in points: the larger of its width and height scaled
// from the resolution (pixels per metre; 0 or less counts as 300 dpi).
extern "C" DLL_EXPORT int TYRConvertDotToPoint(int x0, int y0, int x1, int y1, int pixelsPerMetre);

// dst becomes a copy of src (new bits on mem) with the pixels inside rect
// inverted.
DLL_EXPORT void ReverseImage(IMem* mem, tagTYR_IMAGE* dst, const tagTYR_IMAGE* src, const TYR::ITYRRect& rect);
