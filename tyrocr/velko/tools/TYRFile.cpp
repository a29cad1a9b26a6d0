// The file wrappers of the engine.
#include <cstdarg>
#include <cstdio>

#include "velko/tools/tools.h"

void* TYRFOpen(const char* path, unsigned mode) {
  if (path == nullptr) return nullptr;
  // The longest mode is "r+b", which fills the four characters with its terminator. If several
  // direction bits are set, read wins over write and write over append; with none of them the
  // result is null.
  char text[4];
  int n = 0;
  if (mode & TYR_FOPEN_READ)
    text[n++] = 'r';
  else if (mode & TYR_FOPEN_WRITE)
    text[n++] = 'w';
  else if (mode & TYR_FOPEN_APPEND)
    text[n++] = 'a';
  else
    return nullptr;
  if (mode & TYR_FOPEN_PLUS) text[n++] = '+';
  if (mode & TYR_FOPEN_BINARY) text[n++] = 'b';
  text[n] = '\0';
  return std::fopen(path, text);
}

int TYRFClose(void* stream) {
  FILE* f = static_cast<FILE*>(stream);
  // Skipping the standard streams lets callers close whatever stream they were given without
  // cutting off the process's own input or output.
  if (f == nullptr || f == stdin || f == stdout) return 0;
  return std::fclose(f);
}

int TYRFSeek(void* stream, int offset, int origin) { return std::fseek(static_cast<FILE*>(stream), offset, origin); }
int TYRFTell(void* stream) { return static_cast<int>(std::ftell(static_cast<FILE*>(stream))); }
size_t TYRFWrite(const void* data, unsigned size, unsigned count, void* stream) {
  // The result counts whole items, so it equals the byte count only when size is 1.
  return std::fwrite(data, size, count, static_cast<FILE*>(stream));
}
size_t TYRFRead(void* buffer, unsigned size, unsigned count, void* stream) {
  return std::fread(buffer, size, count, static_cast<FILE*>(stream));
}
int TYRFPrintf(void* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vfprintf(static_cast<FILE*>(stream), format, args);
  va_end(args);
  return n;
}
