// The conversion of a document model into slides: one slide per page,
// text regions as text boxes, pictures, and tables as groups of fill
// rectangles, ruled lines and text boxes. The model is read through its
// virtual operations; table cells are trimmed of blanks in the model.
#pragma once
#include <cstdint>

#include "zq/zqcnvmng.h"

class CZqOOXMLPowerPointDocument;

// A pixel coordinate in EMU at the resolution, cut toward zero; 0 for a
// resolution of 0 or less, and held inside the 32-bit range.
int32_t PixelsToEmu(double pixels, int dpi);

// 0, or 2 for a null model. Pages or regions the model cannot give end the
// conversion early with 0. progress (may be null) hears 0 to 50 percent.
int ConvertZqDocToPowerPoint(CZqDocDocument* doc, CZqOOXMLPowerPointDocument* pres, ZqCNVMNGProgress progress,
                             long user);
