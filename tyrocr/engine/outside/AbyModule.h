// The outside engine's module (erecog/libFREngine.so), loaded once per
// process by absolute path from the folder of the module that holds this
// code, never from the current folder or a folder the environment names.
// A failed load is remembered: every later call fails the same way
// without a new attempt. The module stays loaded until the process ends.
#pragma once
#include "engine/outside/AbyInterface.h"
#include "platform/wintypes.h"

struct AbyEntries {
  aby::GetEngineObjectFn getEngineObject = nullptr;
  aby::DeinitializeEngineFn deinitializeEngine = nullptr;
};

// The module's path below the library folder.
extern const char* const kAbyModuleFile;

// The loaded module. No module folder: code 2 "Failed to GetModuleFileName()\n";
// a path of 260 bytes or more: code 2 "Path to Abbyy's dll is too inter.\n";
// the module not loadable (now or at the first attempt): warning 0x10003
// "Failed to load Abbyy's dll\n".
HMODULE AbyLoadModule();
// The two entry points; a missing one throws code 16
// "Failed to get Object(<name>)\n".
AbyEntries AbyFindEntries(HMODULE module);
