// Little-endian fields of the model file and the bounds of its counts.
#include "model_stream.h"

#include <sys/stat.h>

#include <cstring>
#include <utility>

namespace zqdoc {
namespace {
// Copies the bit pattern into a uint64_t, so floating-point values and integers share one path,
// then writes the low byte first: the int32 value 0x100 becomes 00 01 00 00.
template <typename T>
void WriteLE(FILE* fp, T v) {
  unsigned char b[sizeof(T)];
  uint64_t u = 0;
  std::memcpy(&u, &v, sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
  std::fwrite(b, 1, sizeof(T), fp);
}

template <typename T>
bool ReadLE(FILE* fp, T* v) {
  unsigned char b[sizeof(T)];
  // A short read returns before v is touched.
  if (std::fread(b, 1, sizeof(T), fp) != sizeof(T)) return false;
  uint64_t u = 0;
  for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<uint64_t>(b[i]) << (8 * i);
  std::memcpy(v, &u, sizeof(T));
  return true;
}
}  // namespace

void WriteI32(FILE* fp, int32_t v) { WriteLE(fp, v); }
void WriteU32(FILE* fp, uint32_t v) { WriteLE(fp, v); }
void WriteU16(FILE* fp, uint16_t v) { WriteLE(fp, v); }
void WriteF32(FILE* fp, float v) { WriteLE(fp, v); }
void WriteF64(FILE* fp, double v) { WriteLE(fp, v); }
void WriteBytes(FILE* fp, const void* data, size_t size) {
  if (size) std::fwrite(data, 1, size, fp);
}

bool ReadI32(FILE* fp, int32_t* v) { return ReadLE(fp, v); }
bool ReadU32(FILE* fp, uint32_t* v) { return ReadLE(fp, v); }
bool ReadU16(FILE* fp, uint16_t* v) { return ReadLE(fp, v); }
bool ReadF32(FILE* fp, float* v) { return ReadLE(fp, v); }
bool ReadF64(FILE* fp, double* v) { return ReadLE(fp, v); }
// A short read may still have changed part of the buffer, so callers must go by the result.
bool ReadBytes(FILE* fp, void* data, size_t size) { return std::fread(data, 1, size, fp) == size; }

uint64_t RemainingBytes(FILE* fp) {
  struct stat st;
  long pos = std::ftell(fp);
  // The largest value makes the check in ReadCount pass for non-negative counts, which is why Load
  // accepts regular files only.
  if (pos < 0 || fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return UINT64_MAX;
  return st.st_size > pos ? static_cast<uint64_t>(st.st_size - pos) : 0;
}

bool ReadCount(FILE* fp, int32_t* count, uint64_t minBytes) {
  int32_t n = 0;
  if (!ReadI32(fp, &n)) return false;
  // The sign is tested before the cast, which would make a negative count huge. With 100 bytes
  // left, 3 records of 38 bytes need 114 and are refused.
  if (n < 0 || static_cast<uint64_t>(n) * minBytes > RemainingBytes(fp)) {
    MarkMalformed(fp);
    return false;
  }
  *count = n;
  return true;
}

void MarkMalformed(FILE* fp) {
  // A successful seek clears the end-of-file flag, so the read after it is needed for StreamEnded
  // to return true.
  std::fseek(fp, 0, SEEK_END);
  std::fgetc(fp);  // sets the end-of-file flag
}

namespace {
// One flag per thread, so saves running on different threads do not take each other's notes.
thread_local bool t_writeFailed = false;
}
void NoteWriteFailure() { t_writeFailed = true; }
// Returns the note and clears it. Save calls this before writing to drop an old note, and again at
// the end.
bool TakeWriteFailure() { return std::exchange(t_writeFailed, false); }

bool StreamEnded(FILE* fp) { return std::feof(fp) || std::ferror(fp); }

}  // namespace zqdoc
