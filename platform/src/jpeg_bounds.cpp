// JPEG work bounds: the coded bytes of a stream, and the charge of
// libjpeg's work against the coded bytes it takes as data.
#include "platform/jpeg_bounds.h"

#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <jerror.h>

namespace platform {
int64_t JpegFrameBlocks(const jpeg_decompress_struct& cinfo) {
  int64_t blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c)
    blocks += int64_t{cinfo.comp_info[c].width_in_blocks} * cinfo.comp_info[c].height_in_blocks;
  return blocks;
}

int64_t JpegDataStart(const jpeg_decompress_struct& cinfo, FILE* file) {
  const long at = std::ftell(file);
  if (at < 0 || !cinfo.src) return -1;
  return static_cast<int64_t>(at) - static_cast<int64_t>(cinfo.src->bytes_in_buffer);
}

void JpegByteCounter::Feed(const unsigned char* bytes, size_t n) {
  size_t i = 0;
  while (i < n && !ended_) {
    if (skip_ > 0) {
      // A segment's payload: passed over, but for a restart interval's value.
      if (driBytes_ > 0) {
        driValue_ = driValue_ << 8 | bytes[i++];
        --skip_;
        if (--driBytes_ == 0) restart_ = driValue_;
      } else {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(skip_, n - i));
        i += take;
        skip_ -= take;
      }
      // A scan's header leads into its data; any other segment out of it.
      if (skip_ == 0) inData_ = marker_ == 0xDA;
      continue;
    }
    const unsigned char b = bytes[i++];
    if (lengthBytes_ > 0) {
      length_ = length_ << 8 | b;
      if (--lengthBytes_ > 0) continue;
      if (length_ < 2) {  // libjpeg ends there too
        ended_ = true;
        break;
      }
      skip_ = length_ - 2;
      driBytes_ = marker_ == 0xDD ? static_cast<int>(std::min<uint64_t>(skip_, 2)) : 0;
      driValue_ = 0;
      if (skip_ == 0) inData_ = marker_ == 0xDA;
      continue;
    }
    if (afterFF_) {
      afterFF_ = false;
      if (b == 0xFF) {
        afterFF_ = true;  // fill byte
      } else if (b == 0x00) {
        if (inData_) coded_ += 2;  // a stuffed data byte
      } else if (b == 0xD9) {
        ended_ = true;  // end of image
      } else if (b >= 0xD0 && b <= 0xD7) {
        // A restart marker: expected in a scan with an interval; in one
        // without, libjpeg's decoder stops at it and skips what follows
        // up to the next marker.
        if (restart_ == 0) inData_ = false;
      } else if (b != 0x01 && b != 0xD8) {
        marker_ = b;
        length_ = 0;
        lengthBytes_ = 2;
        inData_ = false;
      }
      continue;
    }
    if (b == 0xFF) {
      afterFF_ = true;
    } else if (inData_) {
      // The run of data up to the next 0xFF at once.
      const void* ff = std::memchr(bytes + i, 0xFF, n - i);
      const size_t end = ff ? static_cast<size_t>(static_cast<const unsigned char*>(ff) - bytes) : n;
      coded_ += 1 + static_cast<int64_t>(end - i);
      i = end;
    }
  }
}

int64_t JpegCodedBytes(int fd, int64_t from, unsigned restartInterval) {
  if (from < 0) return -1;
  JpegByteCounter counter(true, restartInterval);
  unsigned char buffer[1 << 16];
  for (int64_t pos = from; !counter.Ended();) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, pos);
    if (got < 0) return -1;
    if (got == 0) break;
    counter.Feed(buffer, static_cast<size_t>(got));
    pos += got;
  }
  return counter.Coded();
}

int64_t JpegStreamCodedBytes(const jpeg_decompress_struct& cinfo, FILE* file) {
  return JpegCodedBytes(fileno(file), JpegDataStart(cinfo, file), cinfo.restart_interval);
}

namespace {
// A source reading a file from its start, and an error manager that
// returns to the caller, for a decompressor of the caller's own.
struct FileSource {
  jpeg_source_mgr pub{};
  int fd = -1;
  int64_t at = 0;
  JOCTET buffer[1 << 16];
};
boolean FillFromFile(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<FileSource*>(cinfo->src);
  ssize_t got = pread(src->fd, src->buffer, sizeof src->buffer, src->at);
  if (got <= 0) {
    // The end: an end of image, as libjpeg's own sources give.
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    got = 2;
  } else {
    src->at += got;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = static_cast<size_t>(got);
  return TRUE;
}
void SkipInFile(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    src->fill_input_buffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}
void Nothing(j_decompress_ptr) {}
struct ReturningError {
  jpeg_error_mgr pub{};
  std::jmp_buf back;
};
void ReturnOnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ReturningError*>(cinfo->err)->back, 1); }
void Silent(j_common_ptr) {}

// What ScanDataBytes answers besides a count: a stream it does not decode
// (one of several scans, which would need every block's coefficients
// kept), and one whose decoding libjpeg ended with an error.
constexpr int64_t kNotDecoded = -1, kDecodeFailed = -2;

// The coded bytes libjpeg takes as data of the stream at the start of the
// file, found by decoding its blocks without their pixels (each row of
// blocks skipped as decoded, at an eighth of the size), what it skips up
// to the end of the image left out.
int64_t ScanDataBytes(int fd) {
  FileSource src;
  src.fd = fd;
  src.pub.init_source = Nothing;
  src.pub.fill_input_buffer = FillFromFile;
  src.pub.skip_input_data = SkipInFile;
  src.pub.resync_to_restart = jpeg_resync_to_restart;
  src.pub.term_source = Nothing;
  ReturningError err;
  jpeg_decompress_struct cinfo{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ReturnOnError;
  err.pub.output_message = Silent;
  JpegWorkBound bound;
  jpeg_create_decompress(&cinfo);
  cinfo.src = &src.pub;
  bound.Attach(&cinfo);
  // Whatever libjpeg meets on the way (in the end too: a second scan's
  // header after junk) leaves the data untold.
  int64_t data = kDecodeFailed;
  if (setjmp(err.back) == 0) {
    jpeg_read_header(&cinfo, TRUE);
    if (!cinfo.progressive_mode && !cinfo.arith_code && cinfo.comps_in_scan == cinfo.num_components) {
      cinfo.scale_num = 1;
      cinfo.scale_denom = 8;
      cinfo.do_fancy_upsampling = FALSE;
      cinfo.dct_method = JDCT_IFAST;
      if (cinfo.jpeg_color_space == JCS_YCbCr) cinfo.out_color_space = JCS_GRAYSCALE;
      bound.Start(&cinfo);
      jpeg_start_decompress(&cinfo);
      JSAMPARRAY row = cinfo.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                               cinfo.output_width * cinfo.output_components, 1);
      if (cinfo.output_height > 1) jpeg_skip_scanlines(&cinfo, cinfo.output_height - 1);
      while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, row, 1);
      jpeg_finish_decompress(&cinfo);
      data = bound.DataBytes();
    } else {
      data = kNotDecoded;
    }
  }
  jpeg_destroy_decompress(&cinfo);
  return data;
}
}  // namespace

bool JpegStreamBacksFrame(const jpeg_decompress_struct& cinfo, FILE* file, int64_t* codedBytes) {
  const int64_t coded = JpegStreamCodedBytes(cinfo, file);
  if (codedBytes) *codedBytes = coded;
  const int64_t blocks = JpegFrameBlocks(cinfo), pixels = int64_t{cinfo.image_width} * cinfo.image_height;
  if (!JpegDataBacksFrame(blocks, pixels, coded)) return false;
  if (pixels <= kJpegPlainPagePixels) return true;
  // A large page is backed by the bytes that hold its data, not by those
  // after its last block that libjpeg takes for data only to skip them
  // once every row is out: they are told apart before its rows are made.
  // A stream that fails while they are told apart backs no large page; one
  // that is not decoded for them is settled while its rows are made.
  const int64_t data = ScanDataBytes(fileno(file));
  if (data == kNotDecoded) return true;
  return data >= 0 && JpegDataBacksFrame(blocks, pixels, data + kJpegLentBytes);
}

JpegWorkBound* JpegWorkBound::Of(j_common_ptr cinfo) {
  return reinterpret_cast<JpegWorkBound*>(cinfo->progress);
}

void JpegWorkBound::Attach(jpeg_decompress_struct* cinfo) {
  progress_.progress_monitor = &JpegWorkBound::Monitor;
  cinfo->progress = &progress_;
  fill_ = cinfo->src->fill_input_buffer;
  cinfo->src->fill_input_buffer = &JpegWorkBound::FillInput;
  buffer_ = cinfo->src->next_input_byte;
  followed_ = 0;
  emit_ = cinfo->err->emit_message;
  cinfo->err->emit_message = &JpegWorkBound::EmitMessage;
}

void JpegWorkBound::Start(jpeg_decompress_struct* cinfo, int64_t maxWork, int64_t packedBytes, int64_t codedBytes) {
  frameBlocks_ = JpegFrameBlocks(*cinfo);
  framePixels_ = int64_t{cinfo->image_width} * cinfo->image_height;
  maxWork_ = maxWork;
  packedBytes_ = packedBytes;
  codedBytes_ = codedBytes;
  for (int c = 0; c < cinfo->num_components && c < MAX_COMPONENTS; ++c)
    compBlocks_[c] = int64_t{cinfo->comp_info[c].width_in_blocks} * cinfo->comp_info[c].height_in_blocks;
  started_ = true;
}

int64_t JpegWorkBound::Work() const { return visits_ + pixelsOut_ / 64; }

void JpegWorkBound::Follow(j_decompress_ptr cinfo, int64_t upTo) {
  const jpeg_source_mgr* src = cinfo->src;
  if (!buffer_ || !src->next_input_byte || src->next_input_byte < buffer_) return;
  const size_t taken = upTo >= 0 ? static_cast<size_t>(upTo) : static_cast<size_t>(src->next_input_byte - buffer_);
  if (taken <= followed_) return;
  counter_.Feed(buffer_ + followed_, taken - followed_);
  followed_ = taken;
}

boolean JpegWorkBound::FillInput(j_decompress_ptr cinfo) {
  JpegWorkBound* self = Of(reinterpret_cast<j_common_ptr>(cinfo));
  // Every byte of the buffer is taken now (a skip passes over the rest).
  const jpeg_source_mgr* src = cinfo->src;
  if (self->buffer_ && src->next_input_byte >= self->buffer_)
    self->Follow(cinfo, static_cast<int64_t>(src->next_input_byte + src->bytes_in_buffer - self->buffer_));
  const boolean filled = self->fill_(cinfo);
  self->buffer_ = cinfo->src->next_input_byte;
  self->followed_ = 0;
  return filled;
}

void JpegWorkBound::EmitMessage(j_common_ptr cinfo, int level) {
  JpegWorkBound* self = Of(cinfo);
  if (level < 0 && cinfo->is_decompressor && cinfo->err->msg_code == JWRN_EXTRANEOUS_DATA) {
    // Bytes passed over before a marker (whose code was the last byte
    // taken): not data, though they lay where a scan's data goes.
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (self->buffer_ && d->src->next_input_byte > self->buffer_)
      self->Follow(d, static_cast<int64_t>(d->src->next_input_byte - self->buffer_) - 1);
    if (self->counter_.InData()) self->skipped_ += std::max(cinfo->err->msg_parm.i[0], 0);
  }
  self->emit_(cinfo, level);
}

void JpegWorkBound::Monitor(j_common_ptr common) {
  if (!common->is_decompressor) return;
  JpegWorkBound* self = Of(common);
  if (!self->started_) return;
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  self->Follow(cinfo);
  self->Charge(cinfo);
}

void JpegWorkBound::Refuse(j_decompress_ptr cinfo) {
  exceeded_ = true;
  ERREXIT1(cinfo, JERR_BAD_SCAN_SCRIPT, scan_);
}

void JpegWorkBound::Charge(j_decompress_ptr cinfo) {
  if (cinfo->input_scan_number != scan_ && cinfo->input_scan_number > 0) {
    // A new scan's header has been read, the one before it is finished;
    // its data has not been decoded yet.
    doneVisits_ += scanVisits_;
    for (int c = 0; c < MAX_COMPONENTS; ++c) compDone_[c] += scanCompBlocks_[c], scanCompBlocks_[c] = 0;
    scan_ = cinfo->input_scan_number;
    scanVisits_ = int64_t{cinfo->MCUs_per_row} * cinfo->MCU_rows_in_scan * cinfo->blocks_in_MCU;
    for (int i = 0; i < cinfo->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
      const jpeg_component_info* comp = cinfo->cur_comp_info[i];
      if (comp && comp->component_index >= 0 && comp->component_index < MAX_COMPONENTS)
        scanCompBlocks_[comp->component_index] = int64_t{comp->width_in_blocks} * comp->height_in_blocks;
    }
    if (doneVisits_ + scanVisits_ > kJpegMaxPasses * frameBlocks_) Refuse(cinfo);
  }
  // The rows of blocks the current scan has decoded.
  const int64_t rows = std::max<int64_t>(cinfo->total_iMCU_rows, 1);
  const int64_t done = std::min<int64_t>(cinfo->input_iMCU_row, rows);
  visits_ = doneVisits_ + scanVisits_ * done / rows;
  int64_t first = 0;
  for (int c = 0; c < MAX_COMPONENTS; ++c)
    first += std::min(compDone_[c] + scanCompBlocks_[c] * done / rows, compBlocks_[c]);
  pixelsOut_ = int64_t{cinfo->output_scanline} * cinfo->output_width;
  const int64_t data = DataBytes() + kJpegLentBytes;
  // A large page must stay backed by its stream's data as a whole, less
  // what libjpeg has skipped of it so far (its rows may come before their
  // data: a smooth top takes next to none).
  const bool unbacked = codedBytes_ >= 0 && !BacksLargePage(codedBytes_ - skipped_ + kJpegLentBytes);
  if (first > kJpegBlocksPerByte * data || Work() > kJpegVisitsPerByte * data ||
      (maxWork_ > 0 && Work() > maxWork_) || unbacked)
    Refuse(cinfo);
}

bool JpegWorkBound::BacksLargePage(int64_t data) const {
  if (framePixels_ <= kJpegPlainPagePixels) return true;
  const int64_t backing = packedBytes_ >= 0 ? std::min(data, packedBytes_ + kJpegLentBytes) : data;
  return framePixels_ <= kJpegLargePagePixelsPerByte * backing;
}

void JpegWorkBound::Finish(jpeg_decompress_struct* cinfo) {
  if (!started_) return;
  Follow(cinfo);
  Charge(cinfo);
  // Every row is out: a large page is settled against the data taken.
  if (!BacksLargePage(DataBytes() + kJpegLentBytes)) Refuse(cinfo);
}
}  // namespace platform
