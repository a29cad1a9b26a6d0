// ImageMagick behind the stand-in imaging control (see magick_codec.h).
// Reads go through PingBlob first, so that a declared size is judged
// before the coder allocates its pixels; the coder is always named, never
// guessed by ImageMagick from the bytes or a file name.
#include "magick_codec.h"
#include <Magick++.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <magick/policy.h>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include "control_decoders.h"
#include "dib_internal.h"
#include "platform/folders.h"
#include "platform/stale_files.h"

namespace wjimage {
namespace {
using namespace MagickCore;

// The coders the control may run, including those the named ones call for
// data they embed (icons hold PNG images, CALS files group 4 data).
constexpr const char kPolicy[] =
    "<policymap>"
    "<policy domain=\"delegate\" rights=\"none\" pattern=\"*\"/>"
    "<policy domain=\"coder\" rights=\"none\" pattern=\"*\"/>"
    "<policy domain=\"coder\" rights=\"read|write\" pattern=\"{TGA,JPEG,JP2,J2K,BMP,BMP2,BMP3,ICO,ICON,CUR,PSD,SUN,"
    "SGI,PNM,PBM,PGM,PPM,JBIG,CALS,GROUP4,MAC,XBM,WBMP,XWD,PCD,PNG,TIFF}\"/>"
    "<policy domain=\"path\" rights=\"none\" pattern=\"@*\"/>"
    "</policymap>";

// Pixel cache limits, one thread: in memory up to 256 MiB, beyond that in
// files of the process's own folder of the user's private temporary folder
// (a page of the largest size the control takes, 2^26 pixels, needs 512
// MiB of cache, 640 MiB with a palette's indexes, and some coders hold a
// second image). Cache files are read and written, never mapped: a file
// system without room for a mapped file's pages kills the process on the
// first write into them, where a write fails as an error of the load. The
// system's policy may set lower limits.
constexpr MagickSizeType kMemoryLimit = MagickSizeType{256} << 20;
constexpr MagickSizeType kDiskLimit = MagickSizeType{2} << 30;
constexpr MagickSizeType kAreaLimit = MagickSizeType{1} << 28;
constexpr MagickSizeType kSideLimit = 65535;
constexpr MagickSizeType kListLimit = 4096;

bool SetUp() {
  static bool ready = [] {
    Magick::InitializeMagick(nullptr);
    ExceptionInfo* e = AcquireExceptionInfo();
    bool ok = SetMagickSecurityPolicy(kPolicy, e) != MagickFalse;
    DestroyExceptionInfo(e);
    SetMagickResourceLimit(ThreadResource, 1);
    SetMagickResourceLimit(MemoryResource, kMemoryLimit);
    SetMagickResourceLimit(MapResource, 0);
    SetMagickResourceLimit(AreaResource, kAreaLimit);
    SetMagickResourceLimit(WidthResource, kSideLimit);
    SetMagickResourceLimit(HeightResource, kSideLimit);
    SetMagickResourceLimit(ListLengthResource, kListLimit);
    // Without its policy the library would run every coder it has: it is
    // then not used at all.
    return ok;
  }();
  if (!ready) return false;
  // Cache files only in the calling process's own folder, where nobody
  // else can read them; without that folder, none. (A child made by fork
  // gets a folder of its own.) The folder is named to ImageMagick through
  // a descriptor held open on it: were it removed under a running load,
  // ImageMagick would put its cache into the current folder under a
  // relative name, where through the descriptor it finds no place to make
  // one and the load fails. A folder found gone is made again for the
  // next load.
  static std::mutex lock;
  static pid_t folderOf = 0;
  static int pinned = -1;
  static std::string pinnedFolder;
  std::lock_guard<std::mutex> hold(lock);
  if (folderOf != getpid()) {
    // Cache files that earlier versions left in the private temporary
    // folder itself, once a day old.
    platform::RemoveDayOldUntagged(platform::GetPrivateTempFolder(), "magick-");
    if (pinned >= 0) close(pinned);  // the parent's, inherited
    pinned = -1;
  }
  const std::string folder = platform::ProcessTempFolder(kMagickCachePrefix);
  struct stat st;
  const bool gone = pinned < 0 || fstat(pinned, &st) != 0 || st.st_nlink == 0;
  if (folderOf != getpid() || folder != pinnedFolder || gone) {
    // A descriptor replaced stays open: a load on another thread may still
    // name it, whose number must not come to name another file.
    folderOf = getpid();
    pinned = folder.empty() ? -1 : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    pinnedFolder = pinned >= 0 ? folder : std::string();
    const std::string path = pinned >= 0 ? "/proc/self/fd/" + std::to_string(pinned) : std::string();
    ExceptionInfo* e = AcquireExceptionInfo();
    const bool files = pinned >= 0 && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                       SetImageRegistry(StringRegistryType, "temporary-path", path.c_str(), e) != MagickFalse;
    if (!files) DeleteImageRegistry("temporary-path");
    DestroyExceptionInfo(e);
    SetMagickResourceLimit(DiskResource, files ? kDiskLimit : 0);
  }
  return true;
}

struct Exception {
  ExceptionInfo* e = AcquireExceptionInfo();
  ~Exception() { DestroyExceptionInfo(e); }
};
struct Info {
  ImageInfo* i = AcquireImageInfo();
  ~Info() { DestroyImageInfo(i); }
};
struct Images {
  Image* list = nullptr;
  ~Images() {
    if (list) DestroyImageList(list);
  }
};

// The control's code for what ImageMagick reported.
int CodeOf(const ExceptionInfo* e, int otherwise) {
  const char* reason = e->reason ? e->reason : "";
  if (e->severity == ResourceLimitError || e->severity == ResourceLimitFatalError)
    return std::strstr(reason, "WidthOrHeight") ? kCtlBadSize : kCtlNoMemory;
  // The cache's files could not be written (a full temporary folder).
  if (e->severity == CacheError || e->severity == CacheFatalError) return kCtlNoMemory;
  if (e->severity == MissingDelegateError || e->severity == PolicyError) return kCtlBadFormat;
  return otherwise;
}

void Name(ImageInfo* info, const char* coder) {
  CopyMagickString(info->magick, coder, MaxTextExtent);
  FormatLocaleString(info->filename, MaxTextExtent, "%s:", coder);
  info->affirm = MagickTrue;
}

BYTE Char(Quantum q) { return ScaleQuantumToChar(q); }
// 8-bit samples into the 16-bit quantum of Debian's build.
static_assert(MAGICKCORE_QUANTUM_DEPTH == 16, "the samples are scaled for 16-bit quanta");
Quantum ScaleCharToQuantum(BYTE v) { return static_cast<Quantum>(static_cast<unsigned>(v) * 257u); }

bool IsBlackAndWhite(const Image* im) {
  if (im->storage_class != PseudoClass || im->colors == 0 || im->colors > 2) return false;
  for (size_t k = 0; k < im->colors; ++k) {
    const PixelPacket& c = im->colormap[k];
    bool black = c.red == 0 && c.green == 0 && c.blue == 0;
    bool white = c.red == QuantumRange && c.green == QuantumRange && c.blue == QuantumRange;
    if (!black && !white) return false;
  }
  return true;
}

// The decoded image as a packed DIB.
BITMAPINFOHEADER* ToDib(Image* im, ExceptionInfo* e, int* code) {
  if (im->matte != MagickFalse) {
    // Transparent parts over white paper.
    QueryColorDatabase("white", &im->background_color, e);
    if (SetImageAlphaChannel(im, RemoveAlphaChannel) == MagickFalse) {
      *code = kCtlReadFailed;
      return nullptr;
    }
  }
  // Inks and other colour spaces as sRGB colour.
  if (im->colorspace != sRGBColorspace && im->colorspace != RGBColorspace && im->colorspace != GRAYColorspace &&
      TransformImageColorspace(im, sRGBColorspace) == MagickFalse) {
    *code = kCtlReadFailed;
    return nullptr;
  }
  const int width = static_cast<int>(im->columns), height = static_cast<int>(im->rows);
  const bool twoTone = IsBlackAndWhite(im);
  const bool palette = !twoTone && im->storage_class == PseudoClass && im->colors > 0 && im->colors <= 256;
  const bool grey = !twoTone && !palette && (im->colorspace == GRAYColorspace || im->colorspace == Rec601LumaColorspace ||
                                             im->colorspace == Rec709LumaColorspace);
  const int bits = twoTone ? 1 : (palette || grey) ? 8 : 24;
  BITMAPINFOHEADER* dib = AllocDIB(bits, width, height);
  if (!dib) {
    *code = kCtlNoMemory;
    return nullptr;
  }
  RGBQUAD* colours = DibColors(dib);
  if (palette) {
    for (size_t k = 0; k < im->colors; ++k)
      colours[k] = RGBQUAD{Char(im->colormap[k].blue), Char(im->colormap[k].green), Char(im->colormap[k].red), 0};
    dib->biClrUsed = static_cast<DWORD>(im->colors);
  } else if (grey) {
    for (int k = 0; k < 256; ++k) colours[k] = RGBQUAD{BYTE(k), BYTE(k), BYTE(k), 0};
  } else if (twoTone) {
    colours[0] = RGBQUAD{255, 255, 255, 0};
    colours[1] = RGBQUAD{0, 0, 0, 0};
  }
  for (int y = 0; y < height; ++y) {
    BYTE* row = DibRowFromTop(dib, y);
    const PixelPacket* px = GetVirtualPixels(im, 0, y, im->columns, 1, e);
    const IndexPacket* idx = GetVirtualIndexQueue(im);
    if (!px || ((twoTone || palette) && !idx)) {
      FreeDIB(dib);
      *code = kCtlReadFailed;
      return nullptr;
    }
    for (int x = 0; x < width; ++x) {
      if (bits == 24) {
        row[3 * x] = Char(px[x].blue), row[3 * x + 1] = Char(px[x].green), row[3 * x + 2] = Char(px[x].red);
      } else if (grey) {
        row[x] = Char(px[x].red);
      } else if (palette) {
        row[x] = static_cast<BYTE>(idx[x]);
      } else if (px[x].red == 0) {  // black: colour 1
        row[x >> 3] = static_cast<BYTE>(row[x >> 3] | (0x80 >> (x & 7)));
      }
    }
  }
  return dib;
}

_RESOLUTION ResolutionOf(const Image* im) {
  double x = im->x_resolution, y = im->y_resolution;
  if (im->units == PixelsPerCentimeterResolution) x *= 2.54, y *= 2.54;
  else if (im->units != PixelsPerInchResolution) return _RESOLUTION{0, 0, 1};
  if (!(x > 0 && x < 1e6 && y > 0 && y < 1e6)) return _RESOLUTION{0, 0, 1};
  return _RESOLUTION{static_cast<int32_t>(x + 0.5), static_cast<int32_t>(y + 0.5), 2};
}
}  // namespace

BITMAPINFOHEADER* MagickDecode(const uint8_t* data, size_t size, const char* coder, int page, uint64_t maxPixels,
                               MagickPageInfo* info, int* code) {
  if (!SetUp()) {
    *code = kCtlBadFormat;
    return nullptr;
  }
  if (!data || size == 0 || page < 1) {
    *code = size == 0 ? kCtlReadFailed : kCtlBadParameter;
    return nullptr;
  }
  Exception ex;
  Info read;
  Name(read.i, coder);
  // Every page's declared size first, from the headers alone.
  {
    Images pinged;
    pinged.list = PingBlob(read.i, data, size, ex.e);
    if (!pinged.list) {
      *code = CodeOf(ex.e, kCtlReadFailed);
      return nullptr;
    }
    info->pages = static_cast<int>(GetImageListLength(pinged.list));
    if (page > info->pages) {
      *code = kCtlBadParameter;
      return nullptr;
    }
    const Image* wanted = GetImageFromList(pinged.list, page - 1);
    uint64_t pixels = static_cast<uint64_t>(wanted->columns) * wanted->rows;
    if (wanted->columns == 0 || wanted->rows == 0 || wanted->columns > kSideLimit || wanted->rows > kSideLimit ||
        pixels > maxPixels) {
      *code = kCtlBadSize;
      return nullptr;
    }
  }
  ClearMagickException(ex.e);
  read.i->scene = static_cast<size_t>(page - 1);
  read.i->number_scenes = 1;
  Name(read.i, coder);
  Images decoded;
  decoded.list = BlobToImage(read.i, data, size, ex.e);
  // Damage is an error even where the coder still made a picture.
  if (!decoded.list || ex.e->severity >= ErrorException) {
    *code = CodeOf(ex.e, kCtlReadFailed);
    return nullptr;
  }
  Image* im = decoded.list;
  if (im->columns == 0 || im->rows == 0 || static_cast<uint64_t>(im->columns) * im->rows > maxPixels) {
    *code = kCtlBadSize;
    return nullptr;
  }
  info->res = ResolutionOf(im);
  const char* comment = GetImageProperty(im, "comment");
  info->comment = comment ? comment : "";
  return ToDib(im, ex.e, code);
}

namespace {
// A new image of the DIB's pixels: palette images keep their colour table.
Image* FromDib(const BITMAPINFOHEADER* dib, ExceptionInfo* e) {
  const unsigned bits = dib->biBitCount;
  const long width = dib->biWidth, height = std::labs(dib->biHeight);
  auto* image = const_cast<BITMAPINFOHEADER*>(dib);
  Info info;
  Image* im = AcquireImage(info.i);
  if (!im) return nullptr;
  // 8-bit samples, as the page has them: a new image has the library's
  // 16-bit quantum depth, which several coders would write as 16-bit
  // samples (and the SGI coder then writes wrong pixels).
  im->depth = 8;
  if (SetImageExtent(im, static_cast<size_t>(width), static_cast<size_t>(height)) == MagickFalse) {
    DestroyImage(im);
    return nullptr;
  }
  const RGBQUAD* colours = DibColors(image);
  const unsigned count = bits <= 8 ? PaletteCount(image) : 0;
  if (bits <= 8 && AcquireImageColormap(im, count ? count : 1) == MagickFalse) {
    DestroyImage(im);
    return nullptr;
  }
  for (unsigned k = 0; k < count; ++k) {
    im->colormap[k].red = ScaleCharToQuantum(colours[k].rgbRed);
    im->colormap[k].green = ScaleCharToQuantum(colours[k].rgbGreen);
    im->colormap[k].blue = ScaleCharToQuantum(colours[k].rgbBlue);
    im->colormap[k].opacity = OpaqueOpacity;
  }
  for (long y = 0; y < height; ++y) {
    const BYTE* row = DibRowFromTop(image, y);
    PixelPacket* px = QueueAuthenticPixels(im, 0, y, static_cast<size_t>(width), 1, e);
    IndexPacket* idx = bits <= 8 ? GetAuthenticIndexQueue(im) : nullptr;
    if (!px || (bits <= 8 && !idx)) {
      DestroyImage(im);
      return nullptr;
    }
    for (long x = 0; x < width; ++x) {
      if (bits == 24) {
        px[x].blue = ScaleCharToQuantum(row[3 * x]);
        px[x].green = ScaleCharToQuantum(row[3 * x + 1]);
        px[x].red = ScaleCharToQuantum(row[3 * x + 2]);
        px[x].opacity = OpaqueOpacity;
        continue;
      }
      unsigned v = PaletteIndexAt(row, bits, x);
      if (v >= count) v = 0;
      idx[x] = static_cast<IndexPacket>(v);
      px[x] = im->colormap[v];
    }
    if (SyncAuthenticPixels(im, e) == MagickFalse) {
      DestroyImage(im);
      return nullptr;
    }
  }
  return im;
}
}  // namespace

int MagickEncode(const BITMAPINFOHEADER* image, const MagickWrite& how, const _RESOLUTION& res,
                 const std::string& comment, std::vector<uint8_t>* out) {
  if (!SetUp()) return kCtlNoSaveFormat;
  const unsigned bits = image->biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return kCtlBadBits;
  if (image->biWidth <= 0 || image->biHeight == 0 || image->biWidth > 65535 || std::labs(image->biHeight) > 65535)
    return kCtlBadSize;
  Exception ex;
  Images made;
  made.list = FromDib(image, ex.e);
  if (!made.list) return CodeOf(ex.e, kCtlNoMemory);
  Image* im = made.list;
  // The Photoshop coder writes a colour palette as an indexed file that
  // ImageMagick itself cannot read back: such pages go over as colour.
  // Grey and black-and-white palettes it writes as grey.
  if (std::strcmp(how.coder, "PSD") == 0 && im->storage_class == PseudoClass && IsGrayImage(im, ex.e) == MagickFalse &&
      SetImageStorageClass(im, DirectClass) == MagickFalse)
    return CodeOf(ex.e, kCtlNoMemory);
  if (!comment.empty()) SetImageProperty(im, "comment", comment.c_str());
  _RESOLUTION r = res;
  if (r.unit == 3) r.x = static_cast<int32_t>(r.x * 2.54 + 0.5), r.y = static_cast<int32_t>(r.y * 2.54 + 0.5);
  if (r.x > 0 && r.y > 0) {
    im->units = PixelsPerInchResolution;
    im->x_resolution = r.x;
    im->y_resolution = r.y;
  }
  Info write;
  Name(write.i, how.coder);
  write.i->adjoin = MagickFalse;
  // The BMP coder run-length codes 8-bit palette pages unless told not
  // to: the plain kind stays plain.
  if (how.runLength) write.i->compression = im->compression = RLECompression;
  else if (std::strncmp(how.coder, "BMP", 3) == 0) write.i->compression = im->compression = NoCompression;
  if (how.progressive) write.i->interlace = PlaneInterlace;
  if (how.quality > 0) write.i->quality = im->quality = static_cast<size_t>(how.quality);
  if (how.lossless) write.i->quality = im->quality = 100;
  CopyMagickString(im->magick, how.coder, MaxTextExtent);
  size_t length = 0;
  void* blob = ImageToBlob(write.i, im, &length, ex.e);
  if (!blob || ex.e->severity >= ErrorException) {
    if (blob) RelinquishMagickMemory(blob);
    return CodeOf(ex.e, kCtlWriteFailed);
  }
  try {
    out->assign(static_cast<uint8_t*>(blob), static_cast<uint8_t*>(blob) + length);
  } catch (const std::bad_alloc&) {
    RelinquishMagickMemory(blob);
    return kCtlNoMemory;
  }
  RelinquishMagickMemory(blob);
  // The library writes cursors as icons: the file's type becomes 2, and
  // each entry's hot spot the top left corner.
  if (std::strcmp(how.coder, "CUR") == 0 && out->size() >= 6) {
    (*out)[2] = 2;
    for (size_t k = 0, n = (*out)[4] | (*out)[5] << 8; k < n && 6 + 16 * k + 16 <= out->size(); ++k)
      std::memset(out->data() + 6 + 16 * k + 4, 0, 4);
  }
  return kCtlOk;
}
}  // namespace wjimage
