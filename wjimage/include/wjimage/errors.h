// The image library's error codes: the last error is one process-wide code
// set by failing operations and read (and cleared) by
// CDIB::GetErrorInformation.
#pragma once
#include "platform/export.h"

namespace wjimage {
inline constexpr unsigned long kErrFileBase = 1000;    // + file failure cause
inline constexpr unsigned long kErrFormat = 2001;      // unsupported format or depth, no image
inline constexpr unsigned long kErrCompression = 2002; // compression not handled
inline constexpr unsigned long kErrDecode = 2003;      // coded data cannot be decoded
inline constexpr unsigned long kErrJpegWrite = 2004;
inline constexpr unsigned long kErrNeedMono = 2005;
inline constexpr unsigned long kErrRectTooLarge = 2006;
inline constexpr unsigned long kErrShortRead = 2007;
inline constexpr unsigned long kErrNoImage = 2008;
inline constexpr unsigned long kErrNoMemory = 3001;
inline constexpr unsigned long kErrArea = 3002;     // area outside the image, or not a two-colour block

// Called for every reported error while messages are enabled; tests and
// front ends install their own (the default does nothing).
using MessageHandler = void (*)(unsigned long code, int stringId);
DLL_EXPORT void SetMessageHandler(MessageHandler handler);
// The message text (UTF-8) of a string id; every id gives a text.
DLL_EXPORT const char* MessageText(int stringId);
}  // namespace wjimage
