// Bounds on the work of decoding a JPEG stream by what its bytes hold,
// shared by every JPEG reader: the entropy-coded bytes of its scans (what
// the frame's blocks must fit in), and a progress monitor that refuses a
// stream whose scans would visit more blocks than a number of passes over
// the frame (a progressive file may repeat a scan of a few bytes that
// visits every block, thousands of times). Uses libjpeg's structures only:
// it adds no dependency on the library itself.
#pragma once
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace platform {
// Passes over the frame's blocks that the scans of one stream may make in
// all: a scan for each of the 64 coefficients of every component.
inline constexpr int64_t kJpegMaxPasses = 64;

// The 8 x 8 blocks of all components of the frame (after jpeg_read_header).
int64_t JpegFrameBlocks(const jpeg_decompress_struct& cinfo);

// Where the first scan's data starts in a file read through libjpeg's
// stdio source, right after jpeg_read_header; -1 when it cannot be told.
int64_t JpegDataStart(const jpeg_decompress_struct& cinfo, FILE* file);

// The entropy-coded bytes of a stream from `from` (the first scan's data)
// to its end-of-image marker or the end of the file, read from the file
// descriptor without moving its position: the marker segments between the
// scans, fill bytes, restart markers and whatever follows the end of the
// image are not counted. -1 when the file cannot be read.
int64_t JpegCodedBytes(int fd, int64_t from);

// Whether the coded bytes can hold every block of the frame at a bit each
// (a Huffman-coded block takes at least that).
inline bool JpegDataFillsBlocks(int64_t blocks, int64_t codedBytes) {
  return codedBytes >= 0 && blocks <= 8 * codedBytes;
}

// Counts the blocks each scan visits as its header is read, before its
// data is decoded, and ends the decoding through the error manager
// (JERR_BAD_SCAN_SCRIPT) once they would pass the bound. Lives as long as
// the decompressor it is installed on.
class JpegScanBound {
 public:
  // Installs the monitor after jpeg_read_header; maxVisits is the most
  // blocks all scans together may visit.
  void Install(jpeg_decompress_struct* cinfo, int64_t maxVisits);
  int64_t Visits() const { return visits_; }
  bool Exceeded() const { return exceeded_; }

 private:
  static void Monitor(j_common_ptr cinfo);
  jpeg_progress_mgr progress_{};  // first: the monitor finds the bound from it
  int64_t maxVisits_ = 0, visits_ = 0;
  int scan_ = 0;
  bool exceeded_ = false;
};
}  // namespace platform
