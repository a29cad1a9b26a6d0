// tools: static helpers the whole engine shares (folders and file names).
// No instance is ever made.
//
// This header holds what the base library's spine uses; the tools module
// extends it.
#pragma once
#include "platform/export.h"
#include "velko/core/TYRThreadHeapAlloc.h"

class DLL_EXPORT tools : public TYRThreadHeapAlloc {
 public:
  virtual ~tools() = default;
  // The home folder of logs, results and debug images, ending with "/":
  // TYR_LOG_PATH, else a private per-user log folder (mode 0700). Computed
  // once.
  static const char* GetHomePath();
  // Builds "<home><name>-<thread id %08x>-<time & 0x7FFFF %06d>-<clock &
  // 0x7FFFF %06d>" followed by the extension (with "-" unless it starts with
  // "."). The buffer holds at least 260 characters; returns it.
  static char* GetTmpFileName(char* buffer, const char* name, const char* extension);

 protected:
  tools() = default;
};
