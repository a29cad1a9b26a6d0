// TIFF reading for the stand-in imaging control, for the files the
// library's own reader refuses (JPEG, Deflate or PackBits compression,
// other layouts): libtiff decodes a page to 24-bit colour. The bytes are in
// memory; the page size is checked against what they can hold first.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>
#include <tiffio.h>
#include "control_decoders.h"
#include "control_format_table.h"
#include "dib_internal.h"

namespace wjimage {
namespace {
struct Source {
  const uint8_t* data;
  size_t size, pos;
};
tmsize_t Read(thandle_t h, void* out, tmsize_t n) {
  auto* s = static_cast<Source*>(h);
  size_t k = std::min(static_cast<size_t>(n < 0 ? 0 : n), s->size - std::min(s->pos, s->size));
  std::memcpy(out, s->data + s->pos, k);
  s->pos += k;
  return static_cast<tmsize_t>(k);
}
tmsize_t NoWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t Seek(thandle_t h, toff_t offset, int whence) {
  auto* s = static_cast<Source*>(h);
  uint64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->size : 0;
  uint64_t at = base + offset;
  if (at > s->size) at = s->size;
  s->pos = static_cast<size_t>(at);
  return at;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<Source*>(h)->size; }
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }
}  // namespace

bool IsTIFFData(const uint8_t* data, size_t size) {
  return size >= 4 && ((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'));
}

namespace {
// The page's description and the kind of TIFF it is written as.
void ReadFacts(TIFF* tiff, bool bigEndian, TiffPageFacts* facts) {
  const char* text = nullptr;
  facts->description = TIFFGetField(tiff, TIFFTAG_IMAGEDESCRIPTION, &text) && text ? text : "";
  uint16_t compression = 1, predictor = 1, photometric = 0;
  uint32_t options = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PREDICTOR, &predictor);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  // The depth of the stored pixels (extra samples such as alpha left out);
  // CMYK inks load as colour.
  uint16_t bitsPerSample = 1, samples = 1, extra = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  const int colour = samples > extra ? samples - extra : samples;
  facts->bits = photometric == PHOTOMETRIC_SEPARATED ? 24 : bitsPerSample * colour;
  if (compression == COMPRESSION_CCITTFAX3) TIFFGetField(tiff, TIFFTAG_GROUP3OPTIONS, &options);
  facts->kind = ClassifyTiff(compression, predictor == PREDICTOR_HORIZONTAL, photometric == PHOTOMETRIC_SEPARATED,
                             bigEndian, TIFFIsTiled(tiff) != 0, (options & GROUP3OPT_2DENCODING) != 0);
}
}  // namespace

BITMAPINFOHEADER* DecodeTIFF(const uint8_t* data, size_t size, int page, int* pages, _RESOLUTION* res, int* code,
                             TiffPageFacts* facts) {
  *code = kCtlBadFormat;
  if (!IsTIFFData(data, size)) return nullptr;
  Source source{data, size, 0};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) {
    *code = kCtlNoMemory;
    return nullptr;
  }
  TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  // No single block larger than the file could justify.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(MaxExpanded(size, 1100)));
  TIFF* tiff = TIFFClientOpenExt("memory", "rm", &source, Read, NoWrite, Seek, Close, Size, nullptr, nullptr, options);
  TIFFOpenOptionsFree(options);
  *code = kCtlReadFailed;
  if (!tiff) return nullptr;
  // Pages counted along the directory chain (libtiff stops at loops).
  int count = 0;
  do ++count;
  while (count < 65535 && TIFFReadDirectory(tiff));
  *pages = count;
  BITMAPINFOHEADER* img = nullptr;
  uint32_t width = 0, height = 0;
  if (page < 1 || page > count) {
    *code = kCtlBadParameter;
  } else if (TIFFSetDirectory(tiff, static_cast<tdir_t>(page - 1)) && TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) &&
             TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)) {
    // Pixel bytes against what the compressed bytes can give (deflate's
    // bound, the largest of the coders libtiff has).
    uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || pixels * 4 > MaxExpanded(size, 1100)) {
      *code = kCtlBadSize;
    } else if ((img = AllocDIB(24, static_cast<int>(width), static_cast<int>(height))) == nullptr) {
      *code = kCtlNoMemory;
    } else {
      std::vector<uint32_t> raster(static_cast<size_t>(pixels));
      if (TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        for (uint32_t y = 0; y < height; ++y) {
          BYTE* row = DibRowFromTop(img, static_cast<long>(y));
          for (uint32_t x = 0; x < width; ++x) {
            uint32_t p = raster[static_cast<size_t>(y) * width + x];
            row[x * 3] = static_cast<BYTE>(TIFFGetB(p));
            row[x * 3 + 1] = static_cast<BYTE>(TIFFGetG(p));
            row[x * 3 + 2] = static_cast<BYTE>(TIFFGetR(p));
          }
        }
        float xr = 0, yr = 0;
        uint16_t unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
        *res = _RESOLUTION{0, 0, 1};
        if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xr) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yr) &&
            xr > 0 && yr > 0 && xr < 1e6f && yr < 1e6f) {
          float scale = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
          *res = _RESOLUTION{static_cast<int>(xr * scale + 0.5f), static_cast<int>(yr * scale + 0.5f), 2};
        }
        if (facts) ReadFacts(tiff, data[0] == 'M', facts);
        *code = kCtlOk;
      } else {
        FreeDIB(img);
        img = nullptr;
      }
    }
  }
  TIFFClose(tiff);
  return img;
}
}  // namespace wjimage
