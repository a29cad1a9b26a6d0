// JPEG work bounds: the coded bytes of a stream and the scan monitor.
#include "platform/jpeg_bounds.h"

#include <unistd.h>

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

int64_t JpegCodedBytes(int fd, int64_t from) {
  if (from < 0) return -1;
  // Inside a scan's data every byte counts but the markers; between the
  // scans (after a marker segment other than a scan header) nothing does
  // until the next scan header.
  bool inData = true, afterFF = false;
  int lengthBytes = 0;  // bytes of a marker's length still to come
  int marker = 0;
  uint32_t length = 0;
  int64_t coded = 0, pos = from;
  unsigned char buffer[1 << 16];
  for (;;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, pos);
    if (got < 0) return -1;
    if (got == 0) return coded;
    int64_t next = pos + got;
    for (ssize_t i = 0; i < got; ++i) {
      const unsigned char b = buffer[i];
      if (lengthBytes > 0) {
        length = length << 8 | b;
        if (--lengthBytes > 0) continue;
        if (length < 2) return coded;  // libjpeg ends there too
        // The rest of the segment is skipped; a scan header leads into data.
        next = pos + i + 1 + (length - 2);
        inData = marker == 0xDA;
        break;
      }
      if (afterFF) {
        afterFF = false;
        if (b == 0xFF) {
          afterFF = true;  // fill byte
        } else if (b == 0x00) {
          if (inData) coded += 2;  // a stuffed data byte
        } else if (b == 0xD9) {
          return coded;  // end of image
        } else if ((b >= 0xD0 && b <= 0xD7) || b == 0x01 || b == 0xD8) {
          // restart markers and markers without a length
        } else {
          marker = b;
          length = 0;
          lengthBytes = 2;
        }
      } else if (b == 0xFF) {
        afterFF = true;
      } else if (inData) {
        ++coded;
      }
    }
    pos = next;
  }
}

void JpegScanBound::Install(jpeg_decompress_struct* cinfo, int64_t maxVisits) {
  progress_.progress_monitor = &JpegScanBound::Monitor;
  maxVisits_ = maxVisits;
  visits_ = 0;
  scan_ = 0;
  exceeded_ = false;
  cinfo->progress = &progress_;
}

void JpegScanBound::Monitor(j_common_ptr common) {
  if (!common->is_decompressor) return;
  auto* self = reinterpret_cast<JpegScanBound*>(common->progress);
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  if (cinfo->input_scan_number == self->scan_) return;
  // A new scan's header has been read; its data has not been decoded yet.
  self->scan_ = cinfo->input_scan_number;
  self->visits_ += int64_t{cinfo->MCUs_per_row} * cinfo->MCU_rows_in_scan * cinfo->blocks_in_MCU;
  if (self->visits_ <= self->maxVisits_) return;
  self->exceeded_ = true;
  ERREXIT1(cinfo, JERR_BAD_SCAN_SCRIPT, self->scan_);
}
}  // namespace platform
