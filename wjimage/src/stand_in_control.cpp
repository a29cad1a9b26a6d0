// The stand-in imaging control: files read whole (their length is what
// bounds every size the decoders accept), recognised by their first bytes
// (or, for the few formats without a signature, their extension) and
// decoded by the library of their format; images written beside the
// target first, flushed and renamed over the file found at the start only.
#include "stand_in_control.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#include "control_decoders.h"
#include "control_format_table.h"
#include "dib_internal.h"
#include "file_update.h"
#include "image_files.h"
#include "last_error.h"
#include "magick_codec.h"
#include "platform/files.h"
#include "platform/global_memory.h"
#include "wj_file.h"

namespace wjimage {
namespace {
// The bytes of a file, or false with the control's code.
bool ReadWhole(const char* path, std::vector<uint8_t>& bytes, int* code) {
  WjFile file;
  int cause = 0;
  if (!path || !file.Open(path, WjFile::kRead, &cause)) {
    *code = kCtlCannotOpen;
    return false;
  }
  try {
    uint64_t length = file.GetLength();
    // A file beyond what a size_t holds is not read at all.
    if (length > (static_cast<uint64_t>(1) << 40)) {
      *code = kCtlBadSize;
      return false;
    }
    bytes.resize(static_cast<size_t>(length));
    if (file.Read(bytes.data(), bytes.size()) != bytes.size()) {
      *code = kCtlReadFailed;
      return false;
    }
  } catch (const FileError&) {
    *code = kCtlReadFailed;
    return false;
  } catch (const std::bad_alloc&) {
    *code = kCtlNoMemory;
    return false;
  }
  return true;
}

// A copy of a packed image in global memory, as the decoders make theirs.
BITMAPINFOHEADER* CopyImage(const BITMAPINFOHEADER* image) {
  size_t size = DibTotalSize(image);
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, size);
  auto* copy = static_cast<BITMAPINFOHEADER*>(GlobalLock(mem));
  if (!copy) {
    GlobalFree(mem);
    return nullptr;
  }
  std::memcpy(copy, image, size);
  return copy;
}

// The identity of the file at path now; false when it cannot be had.
bool Identify(const char* path, unsigned long long id[5]) {
  struct stat st {};
  if (!path || ::stat(path, &st) != 0) return false;
  id[0] = st.st_dev, id[1] = st.st_ino, id[2] = static_cast<unsigned long long>(st.st_size);
  id[3] = static_cast<unsigned long long>(st.st_mtim.tv_sec), id[4] = static_cast<unsigned long long>(st.st_mtim.tv_nsec);
  return true;
}

const char* TiffCompressionName(int kind) {
  const ControlFormat* f = FindControlFormat(kind);
  switch (f ? f->tiff.compression : 1) {
    case 3: return "CCITT Group 3";
    case 4: return "CCITT Group 4";
    case 5: return "LZW";
    case 7: return "JPEG";
    case 8: return "Deflate";
    case 32773: return "PackBits";
    case 50000: return "Zstandard";
    default: return "None";
  }
}
const char* CompressionName(int format) {
  switch (format) {
    case 75: return "Deflate";
    case 10: return "LZW";
    case 7: case 84: return "RLE";
    case 9: case 23: return "JPEG";
    case 21: return "JPEG 2000";
    case 99: return "JBIG";
    case 50: return "CCITT Group 4";
    case 1: return "RLE";
    default: return "None";
  }
}

bool IsTiffFile(const char* path) {
  WjFile file;
  int cause = 0;
  uint8_t head[2] = {0, 0};
  if (!file.Open(path, WjFile::kRead, &cause)) return false;
  try {
    return file.Read(head, 2) == 2 && ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M'));
  } catch (const FileError&) {
    return false;
  }
}

// A page of a PCX file, or of a DCX file (its pages counted), through the
// library's own readers; the control's code on failure.
BITMAPINFOHEADER* DecodePcx(const char* path, const uint8_t* data, size_t size, int page, int* pages,
                            _RESOLUTION* res, int* code) {
  WjFile file;
  int cause = 0;
  if (!file.Open(path, WjFile::kRead, &cause)) {
    *code = kCtlCannotOpen;
    return nullptr;
  }
  const bool dcx = size >= 4 && data[0] == 0xB1 && data[1] == 0x68 && data[2] == 0xDE && data[3] == 0x3A;
  *pages = dcx ? GetDCXPageCount(&file) : 1;
  if (*pages < 1) {
    *code = kCtlReadFailed;
    return nullptr;
  }
  if (page > *pages) {
    *code = kCtlBadParameter;
    return nullptr;
  }
  PCXError() = 0;
  BITMAPINFOHEADER* img = dcx ? ReadDCXPage(&file, page, res) : ReadPCXImage(res, 0, &file, 0);
  if (!img) *code = PCXError() == kErrNoMemory ? kCtlNoMemory : kCtlReadFailed;
  return img;
}

// The depth a file holds its pages in where its header says it and the
// decoded page may be deeper: a BMP's bits a pixel, a GIF's colour table
// (2 colours 1 bit, up to 16 4 bits, else 8), 1 for the formats of black
// and white only; 0 where the decoded page tells it.
int StoredDepth(const ControlFormat& format, const uint8_t* d, size_t n) {
  if (format.oneBit) return 1;
  if (format.family == ControlFamily::kGif && n >= 13) {
    if (!(d[10] & 0x80)) return 0;  // no global colour table
    const int bits = (d[10] & 7) + 1;
    return bits == 1 ? 1 : bits <= 4 ? 4 : 8;
  }
  const std::string coder = format.coder ? format.coder : "";
  if (coder.rfind("BMP", 0) == 0 && n >= 30) {
    const uint32_t header = d[14] | d[15] << 8 | d[16] << 16 | static_cast<uint32_t>(d[17]) << 24;
    const size_t at = header == 12 ? 24 : 28;
    const int bits = d[at] | d[at + 1] << 8;
    return bits == 1 || bits == 4 || bits == 8 ? bits : bits >= 16 ? 24 : 0;
  }
  return 0;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  for (size_t done = 0; done < size;) {
    ssize_t w = ::write(fd, data + done, size - done);
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// A copy of a file's bytes into an open descriptor.
bool CopyInto(const char* path, int fd) {
  WjFile in;
  int cause = 0;
  if (!in.Open(path, WjFile::kRead, &cause)) return false;
  std::vector<uint8_t> block(size_t{1} << 20);
  try {
    for (size_t n; (n = in.Read(block.data(), block.size())) > 0;)
      if (!WriteAll(fd, block.data(), n)) return false;
  } catch (const FileError&) {
    return false;
  }
  return true;
}

}  // namespace

StandInControl::~StandInControl() { Release(); }

void StandInControl::Release() {
  FreeDIB(image_);
  image_ = nullptr;
  loaded_ = Source{};
}

BITMAPINFOHEADER* StandInControl::Decode(const char* path, int page, int* code) {
  std::vector<uint8_t> bytes;
  if (!ReadWhole(path, bytes, code)) return nullptr;
  const ControlFormat* format = DetectControlFormat(bytes.data(), bytes.size(), path);
  if (!format) {
    *code = kCtlBadFormat;
    return nullptr;
  }
  if (page < 1) {
    *code = kCtlBadParameter;
    return nullptr;
  }
  _RESOLUTION res{0, 0, 1};
  std::string comment;
  BITMAPINFOHEADER* img = nullptr;
  int number = format->number, pages = 1, depth = 0;
  switch (format->family) {
    case ControlFamily::kPng:
      if (page > 1) {
        *code = kCtlBadParameter;
        return nullptr;
      }
      img = DecodePNG(bytes.data(), bytes.size(), &res, code);
      break;
    case ControlFamily::kGif:
      // The images of a GIF file (an animation's frames) are its pages.
      img = DecodeGIF(bytes.data(), bytes.size(), page, &pages, &res, code);
      break;
    case ControlFamily::kTiff: {
      TiffPageFacts facts;
      img = DecodeTIFF(bytes.data(), bytes.size(), page, &pages, &res, code, &facts);
      number = facts.kind;
      comment = facts.description;
      depth = facts.bits;
      const ControlFormat* kind = FindControlFormat(number);
      if (img && kind && kind->tiff.cmyk) {
        // Inks turned into colour as ImageMagick turns them, the same
        // bound on the page as above.
        FreeDIB(img);
        MagickPageInfo info;
        img = MagickDecode(bytes.data(), bytes.size(), "TIFF", page, MaxExpanded(bytes.size(), 1100) / 4, &info, code);
      }
      break;
    }
    case ControlFamily::kPcx: img = DecodePcx(path, bytes.data(), bytes.size(), page, &pages, &res, code); break;
    case ControlFamily::kPnm: img = DecodePNM(bytes.data(), bytes.size(), page, &pages, &comment, code); break;
    case ControlFamily::kMagick: {
      const uint64_t most = std::min(MaxExpanded(bytes.size(), format->pixelsPerByte), kMagickMaxPixels);
      uint64_t w = 0, h = 0;
      // Where the header tells the size at a fixed place, it is judged
      // before the library sees the file (libjbig decodes a whole page
      // before ImageMagick can refuse its size, even for a ping).
      if (DeclaredSize(*format, bytes.data(), bytes.size(), &w, &h) &&
          (w == 0 || h == 0 || w > 0xFFFF || h > 0xFFFF || w * h > most)) {
        *code = kCtlBadSize;
        return nullptr;
      }
      if (format->onePage && page > 1) {
        *code = kCtlBadParameter;
        pages_ = 1;
        return nullptr;
      }
      MagickPageInfo info;
      img = MagickDecode(bytes.data(), bytes.size(), format->coder, page, most, &info, code);
      pages = format->onePage ? 1 : info.pages;
      res = info.res;
      comment = info.comment;
      break;
    }
  }
  if (!img) {
    // The page count stays known for a page past the end.
    if (*code == kCtlBadParameter) pages_ = pages;
    return nullptr;
  }
  if (!depth) depth = StoredDepth(*format, bytes.data(), bytes.size());
  format_ = number;
  compression_ = format->family == ControlFamily::kTiff ? TiffCompressionName(number) : CompressionName(number);
  pages_ = pages;
  res_ = res;
  comment_ = comment;
  // The depth the file holds the page in (TIFF pages decode to colour).
  bits_ = depth > 0 ? depth : img->biBitCount;
  width_ = static_cast<int>(img->biWidth);
  height_ = static_cast<int>(std::labs(img->biHeight));
  return img;
}

int StandInControl::LoadPage(const char* path, int page) {
  int code = kCtlOk;
  unsigned long long before[5];
  const bool known = Identify(path, before);
  BITMAPINFOHEADER* img = Decode(path, page, &code);
  if (!img) return code;
  // The decoder's block is the control's image as it is.
  Release();
  image_ = img;
  if (known) {
    loaded_.path = path;
    loaded_.page = page;
    loaded_.device = before[0], loaded_.inode = before[1], loaded_.size = before[2];
    loaded_.seconds = before[3], loaded_.nanoseconds = before[4];
  }
  return kCtlOk;
}

int StandInControl::ReadInfo(const char* path, int page) {
  // The information of the page just loaded is that of its decoding.
  unsigned long long now[5];
  if (image_ && path && !loaded_.path.empty() && loaded_.path == path && loaded_.page == page &&
      Identify(path, now) && now[0] == loaded_.device && now[1] == loaded_.inode && now[2] == loaded_.size &&
      now[3] == loaded_.seconds && now[4] == loaded_.nanoseconds)
    return kCtlOk;
  int code = kCtlOk;
  if (ReadHeaderInfo(path, &code)) return code;
  // The information comes from a decoded page (the first when the page is
  // past the end, which still answers with the page count).
  BITMAPINFOHEADER* img = Decode(path, page, &code);
  if (!img && code == kCtlBadParameter) img = Decode(path, 1, &code);
  if (!img) return code;
  FreeDIB(img);
  return kCtlOk;
}

bool StandInControl::ReadHeaderInfo(const char* path, int* code) {
  WjFile file;
  int cause = 0;
  // The chunks before the image data are small (texts and profiles are
  // passed over): the first 64 KB of the file hold them, or else the
  // whole file is read.
  std::vector<uint8_t> bytes(size_t{64} << 10);
  uint64_t length = 0;
  if (!path || !file.Open(path, WjFile::kRead, &cause)) return false;
  try {
    length = file.GetLength();
    bytes.resize(file.Read(bytes.data(), bytes.size()));
  } catch (const FileError&) {
    return false;
  }
  const ControlFormat* format = DetectControlFormat(bytes.data(), bytes.size(), path);
  if (!format || format->family != ControlFamily::kPng) return false;
  file.Close();
  // Any page asked for answers with the one page's information, as a
  // decoding does.
  PngHeader header;
  *code = ReadPNGHeader(bytes.data(), bytes.size(), length, &header);
  if (*code == kCtlReadFailed && bytes.size() < length) {
    if (!ReadWhole(path, bytes, code)) return true;
    *code = ReadPNGHeader(bytes.data(), bytes.size(), bytes.size(), &header);
  }
  if (*code != kCtlOk) return true;
  format_ = format->number;
  compression_ = CompressionName(format->number);
  pages_ = 1;
  res_ = header.res;
  comment_.clear();
  bits_ = header.bits;
  width_ = header.width;
  height_ = header.height;
  return true;
}

BITMAPINFOHEADER* StandInControl::HandOut() {
  BITMAPINFOHEADER* out = image_;
  image_ = nullptr;
  loaded_ = Source{};
  return out;
}

int StandInControl::TakeImage(const BITMAPINFOHEADER* image) {
  Release();
  if (!image) return kCtlOk;
  if (image->biSize < 40) return kCtlBadParameter;
  image_ = CopyImage(image);
  if (!image_) return kCtlNoMemory;
  res_ = _RESOLUTION{0, 0, 1};
  if (image->biXPelsPerMeter > 0 && image->biYPelsPerMeter > 0)
    res_ = _RESOLUTION{static_cast<int32_t>(image->biXPelsPerMeter * 0.0254 + 0.5),
                       static_cast<int32_t>(image->biYPelsPerMeter * 0.0254 + 0.5), 2};
  return kCtlOk;
}

int StandInControl::SavePage(const char* path, int number, int qualityFactor, bool multipage) {
  const ControlFormat* format = FindControlFormat(number);
  if (!format || !format->writes) return kCtlNoSaveFormat;
  if (!image_) return kCtlBadParameter;
  if (!path || !*path) return kCtlBadFileName;
  const unsigned bits = image_->biBitCount;
  if ((format->oneBit && !IsBlackWhitePage(image_)) || (format->runLength && bits > 8)) return kCtlBadBits;
  if (format->maxSide && (image_->biWidth > format->maxSide || std::labs(image_->biHeight) > format->maxSide))
    return kCtlBadSize;
  // Quality factor 2 (best) to 255 back to a quality of 1 to 100.
  int quality = 100 - (qualityFactor * 100 + 127) / 254;
  quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
  // A page for a multi-page kind joins the pages already in the file.
  struct stat found {};
  const bool append = multipage && format->family == ControlFamily::kTiff && ::stat(path, &found) == 0;
  if (append && !IsTiffFile(path)) return kCtlBadFormat;
  // Written beside the file (the file a link names), which it replaces at
  // the end.
  ReplacingFile out;
  unsigned long failure = 0;
  if (!out.Open(path, &failure)) return kCtlCannotOpen;
  const int fd = out.File().Descriptor();
  const std::string& temp = out.WorkPath();
  int code = kCtlOk;
  if (append && !CopyInto(path, fd)) code = kCtlWriteFailed;
  if (!code) switch (format->family) {
    case ControlFamily::kPng:
      if (!WritePNGFile(temp.c_str(), image_)) code = kCtlWriteFailed;
      break;
    case ControlFamily::kGif: code = EncodeGIF(image_, temp.c_str()); break;
    case ControlFamily::kPcx: code = kCtlNoSaveFormat; break;
    case ControlFamily::kTiff:
      code = EncodeTIFFKind(image_, format->tiff, format->oneBit, quality, res_, comment_, temp.c_str(), append);
      break;
    case ControlFamily::kMagick:
    case ControlFamily::kPnm: {
      MagickWrite how{format->coder};
      how.runLength = format->runLength;
      how.progressive = format->progressive;
      how.lossless = format->lossless;
      how.quality = quality;
      std::vector<uint8_t> bytes;
      code = MagickEncode(image_, how, res_, comment_, &bytes);
      if (!code && !WriteAll(fd, bytes.data(), bytes.size())) code = kCtlWriteFailed;
      break;
    }
  }
  // The new file gets the old one's permissions, or the usual ones; a file
  // that appeared or changed meanwhile is kept.
  if (!code && out.Publish() != 0) code = kCtlWriteFailed;
  return code;
}
}  // namespace wjimage
