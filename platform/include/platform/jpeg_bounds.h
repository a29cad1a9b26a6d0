// Bounds on the work of decoding a JPEG stream by what its bytes hold,
// shared by every JPEG reader. Before the page is allocated, the frame must
// fit in the entropy-coded bytes of the file's scans; while libjpeg decodes,
// the blocks each scan visits and the pixels it puts out are charged against
// the coded bytes it has actually taken as data so far, so that bytes it
// skips (after a stray restart marker, after a scan's last block) or makes
// up (the zeros it fills a scan cut short with) never pay for a page. A
// large page is judged by all the data its stream holds: the bytes libjpeg
// skips are taken off that as it skips them, and once its rows are out the
// page is settled against the data libjpeg took. Uses libjpeg's structures
// only: it adds no dependency on the library itself.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace platform {
// Passes over the frame's blocks that the scans of one stream may make in
// all: a scan for each of the 64 coefficients of every component.
inline constexpr int64_t kJpegMaxPasses = 64;
// Blocks a coded byte pays for when a scan visits them for the first time
// (a Huffman-coded block takes at least a bit; arithmetic-coded data is held
// to the same), and visits of every kind, a later pass's or the output's (a
// progressive scan may pass over thousands of blocks with a few bits).
inline constexpr int64_t kJpegBlocksPerByte = 8;
inline constexpr int64_t kJpegVisitsPerByte = 128;
// Coded bytes every stream is lent beyond its own (what libjpeg reads
// ahead, a small image's few bytes).
inline constexpr int64_t kJpegLentBytes = 512;
// Pages up to this many pixels (an A3 page at 600 dpi and room to spare)
// may be as blank as their data says; larger ones need a byte of data for
// each this many pixels over the whole page (half a bit a pixel: a smooth
// photograph's), so that a stream of the fewest bits a block cannot make a
// page of gigabytes. Where on the page the data lies does not matter (a
// sky or a margin may take next to none).
inline constexpr int64_t kJpegPlainPagePixels = 100'000'000;
inline constexpr int64_t kJpegLargePagePixelsPerByte = 16;

// The 8 x 8 blocks of all components of the frame (after jpeg_read_header).
int64_t JpegFrameBlocks(const jpeg_decompress_struct& cinfo);

// Where the first scan's data starts in a file read through libjpeg's
// stdio source, right after jpeg_read_header; -1 when it cannot be told.
int64_t JpegDataStart(const jpeg_decompress_struct& cinfo, FILE* file);

// The entropy-coded bytes of a stream from `from` (the first scan's data,
// with restart markers every restartInterval MCUs, 0 for none) to
// its end-of-image marker or the end of the file, read from the file
// descriptor without moving its position: marker segments, fill bytes,
// restart markers, what follows a restart marker in a scan that has none
// (libjpeg ends the scan there), and whatever follows the end of the image
// are not counted. -1 when the file cannot be read.
int64_t JpegCodedBytes(int fd, int64_t from, unsigned restartInterval = 0);

// The same for the stream libjpeg is reading from file, right after
// jpeg_read_header.
int64_t JpegStreamCodedBytes(const jpeg_decompress_struct& cinfo, FILE* file);

// Whether the coded bytes can hold every block of the frame at a bit each,
// and back a page of so many pixels: any page up to the plain size, a
// larger one only from dense data, counted as no more than packedBytes (0
// or more) when the stream came out of a decompressor.
inline bool JpegDataBacksFrame(int64_t blocks, int64_t pixels, int64_t codedBytes, int64_t packedBytes = -1) {
  const int64_t backing = packedBytes >= 0 ? std::min(codedBytes, packedBytes) : codedBytes;
  return codedBytes >= 0 && blocks <= kJpegBlocksPerByte * codedBytes &&
         (pixels <= kJpegPlainPagePixels || pixels <= kJpegLargePagePixelsPerByte * backing);
}

// The same for the stream libjpeg is reading from file, right after
// jpeg_read_header; the coded bytes counted go to *codedBytes when given.
// A page past the plain size that they back is judged again by the bytes
// libjpeg takes as its data, found by decoding its blocks alone (no rows
// of pixels), where the stream is one sequential scan at the start of the
// file: bytes after its last block are no data, and a stream whose
// decoding meets an error there backs no large page.
bool JpegStreamBacksFrame(const jpeg_decompress_struct& cinfo, FILE* file, int64_t* codedBytes = nullptr);

// Follows a JPEG stream byte by byte and counts its entropy-coded bytes as
// JpegCodedBytes describes.
class JpegByteCounter {
 public:
  // inData: the bytes start inside a scan's data (else at a marker, as a
  // file does); restartInterval: that scan's.
  explicit JpegByteCounter(bool inData = false, unsigned restartInterval = 0)
      : inData_(inData), restart_(restartInterval) {}
  void Feed(const unsigned char* bytes, size_t n);
  int64_t Coded() const { return coded_; }
  // Whether the bytes fed last were counted (inside a scan's data).
  bool InData() const { return inData_ && !ended_; }
  bool Ended() const { return ended_; }

 private:
  bool inData_, afterFF_ = false, ended_ = false;
  unsigned restart_;
  int marker_ = 0, lengthBytes_ = 0;
  uint32_t length_ = 0;
  uint64_t skip_ = 0;  // bytes of a segment still to pass over
  int driBytes_ = 0;   // bytes of a restart interval segment's value still to come
  unsigned driValue_ = 0;
  int64_t coded_ = 0;
};

// Charges libjpeg's work on one stream against the coded bytes it takes
// as data, and ends the decoding through the error manager
// (JERR_BAD_SCAN_SCRIPT) at the first check where it passes them: checked
// as each scan's header is read (its visits must stay within passes over
// the frame), after each row of blocks a scan decodes and each group of
// rows put out, and once the last row is out (Finish). Lives as long as
// the decompressor it is attached to.
class JpegWorkBound {
 public:
  // Right after the source is set, before jpeg_read_header: follows the
  // bytes libjpeg takes from the source (its fill function is wrapped; a
  // skip goes through it, as the stdio source's does) and the bytes it
  // reports skipping (its warnings).
  void Attach(jpeg_decompress_struct* cinfo);
  // After jpeg_read_header: starts charging. maxWork (above 0) bounds the
  // work units in all besides the data (a visit is a unit, 64 pixels put
  // out are one); packedBytes (0 or more) is what the stream was packed in
  // when it came out of a decompressor, which is all it backs a large page
  // with; codedBytes (0 or more) what JpegStreamCodedBytes counted of the
  // stream, which a large page must stay backed by once the bytes libjpeg
  // skips are taken off.
  void Start(jpeg_decompress_struct* cinfo, int64_t maxWork = 0, int64_t packedBytes = -1, int64_t codedBytes = -1);
  // After the last row is read, before jpeg_finish_decompress: the last
  // charge, and a large page settled against the data libjpeg took.
  void Finish(jpeg_decompress_struct* cinfo);
  // Blocks the scans have visited, and the work units charged in all.
  int64_t Visits() const { return visits_; }
  int64_t Work() const;
  // Coded bytes libjpeg has taken as data so far.
  int64_t DataBytes() const { return counter_.Coded() - skipped_; }
  bool Exceeded() const { return exceeded_; }

 private:
  static void Monitor(j_common_ptr cinfo);
  static void EmitMessage(j_common_ptr cinfo, int level);
  static boolean FillInput(j_decompress_ptr cinfo);
  static JpegWorkBound* Of(j_common_ptr cinfo);
  // Follows the bytes libjpeg has taken from the current buffer, up to
  // `upTo` of them (all it has taken when negative).
  void Follow(j_decompress_ptr cinfo, int64_t upTo = -1);
  // The charge of the scans and rows so far, and the check.
  void Charge(j_decompress_ptr cinfo);
  // Whether a large page is backed by `data` coded bytes (the packed bytes
  // bounding them).
  bool BacksLargePage(int64_t data) const;
  void Refuse(j_decompress_ptr cinfo);

  jpeg_progress_mgr progress_{};  // first: the hooks find the bound from it
  boolean (*fill_)(j_decompress_ptr) = nullptr;
  void (*emit_)(j_common_ptr, int) = nullptr;
  const JOCTET* buffer_ = nullptr;  // the source's buffer and how far it is followed
  size_t followed_ = 0;
  JpegByteCounter counter_;
  int64_t skipped_ = 0;  // counted bytes libjpeg reported skipping
  int64_t frameBlocks_ = 0, framePixels_ = 0, maxWork_ = 0, packedBytes_ = -1, codedBytes_ = -1;
  bool started_ = false, exceeded_ = false;
  // Visits of the scans finished, and of the current one in full; first
  // visits of each component's blocks.
  int scan_ = 0;
  int64_t visits_ = 0, doneVisits_ = 0, scanVisits_ = 0;
  int64_t compDone_[MAX_COMPONENTS] = {}, compBlocks_[MAX_COMPONENTS] = {};
  int64_t scanCompBlocks_[MAX_COMPONENTS] = {};
  int64_t pixelsOut_ = 0;
};
}  // namespace platform
