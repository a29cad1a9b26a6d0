// Little-endian fields of the model file over a C stream. Readers bound
// every count by the bytes left in the file: a count that cannot fit marks
// the stream malformed, which moves it to its end so that every later read
// fails and every reading loop stops.
#pragma once
#include <cstdint>
#include <cstdio>

namespace zqdoc {

void WriteI32(FILE* fp, int32_t v);
void WriteU32(FILE* fp, uint32_t v);
void WriteU16(FILE* fp, uint16_t v);
void WriteF32(FILE* fp, float v);
void WriteF64(FILE* fp, double v);
void WriteBytes(FILE* fp, const void* data, size_t size);

// False at the end of the file; the output is then left unchanged.
bool ReadI32(FILE* fp, int32_t* v);
bool ReadU32(FILE* fp, uint32_t* v);
bool ReadU16(FILE* fp, uint16_t* v);
bool ReadF32(FILE* fp, float* v);
bool ReadF64(FILE* fp, double* v);
bool ReadBytes(FILE* fp, void* data, size_t size);

// Bytes between the position and the end of the file (a stream that cannot
// tell gives UINT64_MAX).
uint64_t RemainingBytes(FILE* fp);
// Reads a count of records of at least minBytes each; false (and the
// stream marked malformed) when it is negative or more than the rest of the
// file can hold.
bool ReadCount(FILE* fp, int32_t* count, uint64_t minBytes);
void MarkMalformed(FILE* fp);
// True once a read has failed or the stream was marked malformed.
bool StreamEnded(FILE* fp);

// A writer that could not produce its whole record (an embedded image that
// changed while it was copied) notes it here; Save takes the note.
void NoteWriteFailure();
bool TakeWriteFailure();

// Smallest records, used to bound counts.
inline constexpr uint64_t kFontRecordBytes = 96;
inline constexpr uint64_t kPageRecordBytes = 36;
inline constexpr uint64_t kRegionHeadBytes = 36;
inline constexpr uint64_t kTextSubRecordBytes = 20;
inline constexpr uint64_t kLineRecordBytes = 12;
inline constexpr uint64_t kCharacterRecordBytes = 38;
inline constexpr uint64_t kCellRecordBytes = kRegionHeadBytes + kTextSubRecordBytes + 108;
inline constexpr uint64_t kSmallestRegionBytes = kRegionHeadBytes + 4;

}  // namespace zqdoc
