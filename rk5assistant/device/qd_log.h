// The log owner of the device library: the module whose error log the
// transport, the command channel and the device interface write to. The
// scan engine sets it when it creates its context; until then it is the
// running program.
#pragma once
#include "platform/wintypes.h"

void QdLog_SetModule(HMODULE module);
HMODULE QdLog_Module();
