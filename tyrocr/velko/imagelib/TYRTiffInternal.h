// Shared by the TIFF reader and writer: the message handlers and the
// classic-TIFF open.
#pragma once
#include <tiffio.h>

class TYRTiff;

// Registers the calling thread's TIFF object and installs the handlers; an
// operation of the thread begins.
void TYRTiffInstallHandlers(TYRTiff* tiff);
// Whether the library reported a failed allocation of its own (a message
// while errno was ENOMEM) since the thread's operation began: whatever
// fails after that, or was left out, failed for want of memory.
bool TYRTiffMemoryFailed();
// Writes a library message behind the step name.
void TYRTiffStoreMessage(TYRTiff* tiff, const char* text);
// TIFFOpen that refuses BigTIFF files (only classic TIFF is read).
TIFF* TYRTiffOpenClassic(const char* path, const char* mode);
