// Copying TIFF pages from one file to another without decoding them.
#pragma once
#include "wj_file.h"

namespace wjimage {
// Copies the page whose IFD starts at the source's position to the end of
// dest and links it into the offset field just before dest's position.
// byteOrder: the source's first two bytes ('II' or 'MM' as 0x4949/0x4D4D).
// 0, or -1 with the last error set. Leaves dest at its end.
int CopyTIFFPage(WjFile* source, WjFile* dest, int byteOrder);
// Copies up to n consecutive pages: 1 when the source has no page after the
// last one copied, 0 when n pages were copied and more follow, -1 on failure.
int CopyTIFFPages(int n, WjFile* source, WjFile* dest, int byteOrder);
}  // namespace wjimage
