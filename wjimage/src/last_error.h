// The library-wide last error and the message hook, inside the library.
#pragma once
#include "wjimage/errors.h"

namespace wjimage {
void SetLastError(unsigned long code);
unsigned long LastError();
// The string id of a code's message text.
int GetResNo(int code);
// Hands a code to the installed message handler.
void ShowMessage(unsigned long code);
}  // namespace wjimage
