// The device image library's page record: an image held in a private
// temporary file and mapped into memory a window at a time, so that several
// full-size colour pages fit beside each other without committing their
// memory. Pixels are laid out as a bottom-up device-independent bitmap:
// rows of width x bits bits padded to 4 bytes, the first stored row the
// bottom of the page; 24-bit pixels blue, green, red; 1-bit pixels packed
// most significant bit first, 1 meaning white.
//
// A record is made empty by QdIm_NewImage, gets its file and mapping at the
// first QdIm_AllocImageFM, is mapped only around pixel work and is destroyed
// by QdIm_DeleteImage, which removes its file.
#pragma once
#include <cstdint>

// Statuses of the device image library.
inline constexpr int32_t QDIM_STS_SUCCESS = 0;
inline constexpr int32_t QDIM_STS_BIT_ERR = 0x20320100;     // unsupported depth or mismatched images
inline constexpr int32_t QDIM_STS_PARAM_ERR = 0x20320200;   // bad parameter
inline constexpr int32_t QDIM_STS_MEMORY_ERR = 0x20320300;  // memory, mapping or view failure
inline constexpr int32_t QDIM_STS_FILE_ERR = 0x20320500;    // temporary file or image file failure
inline constexpr int32_t QDIM_STS_OUTLINE_ERR = 0x20320600; // the sheet's outline is too irregular
inline constexpr int32_t QDIM_STS_ENCODER_ERR = 0x20320700; // no image writer for the type
inline constexpr int32_t QDIM_STS_DISK_FULL = 0x20320800;   // the disk (or the user's quota) is full
inline constexpr int32_t QDIM_STS_FILE_TOO_LARGE = 0x20320900;  // a file would pass the file-size limit
// The status of a failed file write: a full disk and a file past the
// file-size limit as such, else a file failure.
int32_t QdIm_FileWriteStatus(int error);

// The mapping of a record's file: the file is sized to hold the mapping, and
// views are mapped from the file within that size.
struct QdImMapping {
  int file;
  int64_t size;
};

struct QD_IM_IMAGE {
  int file;                 // the temporary backing file; -1 when none
  char* fileName;           // its path (260 characters); null until the first allocation
  QdImMapping* mapping;     // the mapping of the whole buffer; null when not allocated
  void* viewBase;           // start of the current view; null when not mapped
  uint8_t* data;            // first pixel byte of the current view
  int32_t width;            // pixels per row
  int32_t height;           // rows
  int32_t bits;             // 1, 8 or 24
  float xResolution;        // dots per inch
  float yResolution;
  int32_t bufferSize;       // bytes of the mapping
  int32_t mappedSize;       // bytes of the current view
};

inline constexpr int QDIM_FILE_NAME_SIZE = 260;

// Bytes of one stored row: ((width x bits + 31) / 32) x 4; 0 when that does
// not fit an int32 or the geometry is not positive.
int32_t QdIm_RowBytes(int32_t width, int32_t bits);
// Bytes of all rows (height x row bytes); 0 when that does not fit an int32.
int32_t QdIm_ImageBytes(int32_t width, int32_t height, int32_t bits);

// A cleared record (file -1, everything else empty); null on memory failure.
QD_IM_IMAGE* QdIm_NewImage();
// Stores the geometry, creates the temporary file when the record has none
// and maps it at bufferSize bytes (height x row bytes when 0 or less). The
// record is left unmapped.
int32_t QdIm_AllocImageFM(QD_IM_IMAGE* image, int32_t width, int32_t height, int32_t bits, float xResolution,
                          float yResolution, int32_t bufferSize);
// Stores the new geometry, drops the view and the mapping and maps the
// record's file again at the new size.
int32_t QdIm_ReAllocImageFM(QD_IM_IMAGE* image, int32_t width, int32_t bits, int32_t height, int32_t bufferSize);
// Maps size bytes (the whole buffer when 0) at the offset, which must be a
// multiple of the system's page size (16 MB windows in the scan engine).
int32_t QdIm_MappingViewImage(QD_IM_IMAGE* image, int32_t size, int32_t offset);
// Unmaps the current view; nothing without a view.
int32_t QdIm_UnmappingViewImage(QD_IM_IMAGE* image);
// Unmaps, closes and deletes the file and frees the record.
int32_t QdIm_DeleteImage(QD_IM_IMAGE* image);
// Exchanges file, file name, mapping, view base and mapped size of two
// records; maps the image record's file again when its mapping is smaller
// than its buffer size (dropping its view).
int32_t SwapData(QD_IM_IMAGE* work, QD_IM_IMAGE* image);
// The second half of an operation that wrote its result into the work
// record and exchanged data and buffer sizes: checks that each record's data
// is the other's view, exchanges the files with SwapData and maps the image
// record when it is no longer mapped.
int32_t QdIm_FinishFM(QD_IM_IMAGE* image, QD_IM_IMAGE* work);

// True when the record's view holds at least all its pixel rows, so that
// pixel work over the whole image stays inside the view.
bool QdIm_ViewHoldsImage(const QD_IM_IMAGE* image);
