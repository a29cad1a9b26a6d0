// Test helper: writes numbered entries into the error log of a module path.
//   errlog_writer <module path> <tag> <count>
#include <cstdlib>

#include "device/error_log.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  HMODULE module = ErrorLog_ModuleForPath(argv[1]);
  int count = std::atoi(argv[3]);
  for (int i = 0; i < count; ++i) WriteErrorLog(module, "%s-%04d", argv[2], i);
  return 0;
}
