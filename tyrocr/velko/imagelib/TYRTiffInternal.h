// Shared by the TIFF reader and writer: the message handlers and the
// classic-TIFF open.
#pragma once
#include <tiffio.h>

class TYRTiff;

// Registers the calling thread's TIFF object and installs the handlers.
void TYRTiffInstallHandlers(TYRTiff* tiff);
// Writes a library message behind the step name.
void TYRTiffStoreMessage(TYRTiff* tiff, const char* text);
// TIFFOpen that refuses BigTIFF files (only classic TIFF is read).
TIFF* TYRTiffOpenClassic(const char* path, const char* mode);
