// Image-file writers: BMP written here, GIF, JPEG, PNG and TIFF through
// giflib, libjpeg, libpng and libtiff.
#include "device/qd_im_codecs.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <csetjmp>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/bitmap.h"

namespace {

// One top-down row as 8-bit grey: 1-bit pixels become 0 or 255.
void GreyRow(const QD_IM_IMAGE& image, int32_t y, uint8_t* out) {
  const uint8_t* in = QdIm_TopRow(image, y);
  if (image.bits == 8) {
    std::memcpy(out, in, static_cast<size_t>(image.width));
  } else {
    // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 with mask 0x20.
    for (int32_t x = 0; x < image.width; ++x) out[x] = (in[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
  }
}

// One top-down 24-bit row as red, green, blue.
void RgbRow(const QD_IM_IMAGE& image, int32_t y, uint8_t* out) {
  const uint8_t* in = QdIm_TopRow(image, y);
  for (int32_t x = 0; x < image.width; ++x) {
    // The stored pixels are blue, green, red, so the outer two bytes change places.
    out[3 * x] = in[3 * x + 2];
    out[3 * x + 1] = in[3 * x + 1];
    out[3 * x + 2] = in[3 * x];
  }
}

template <typename T>
void PutLittle(std::vector<uint8_t>& out, T value) {
  // Writing byte by byte makes the layout independent of the host's byte order and of struct
  // padding: a 32-bit 40 becomes 28 00 00 00. Widening a negative value extends its sign, so its
  // low bytes stay right.
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
}

}  // namespace

// The headers and palette are built in memory, then the pixel block is written as it stands. The
// positive height declares bottom-up rows, so image.data must already hold them in that order with
// BMP's row padding.
bool QdIm_WriteBmp(FILE* file, const QD_IM_IMAGE& image) {
  int colours = image.bits == 8 ? 256 : image.bits == 1 ? 2 : 0;
  uint32_t pixels = static_cast<uint32_t>(QdIm_ImageBytes(image.width, image.height, image.bits));
  // The pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per
  // palette entry: 54 for 24-bit, 62 for 1-bit and 1078 for 8-bit.
  uint32_t offset = 14 + 40 + 4 * colours;
  std::vector<uint8_t> head;
  PutLittle<uint16_t>(head, DIB_FILE_TYPE);
  PutLittle<uint32_t>(head, offset + pixels);
  PutLittle<uint32_t>(head, 0);
  PutLittle<uint32_t>(head, offset);
  PutLittle<uint32_t>(head, 40);
  PutLittle<int32_t>(head, image.width);
  PutLittle<int32_t>(head, image.height);
  PutLittle<uint16_t>(head, 1);
  PutLittle<uint16_t>(head, static_cast<uint16_t>(image.bits));
  PutLittle<uint32_t>(head, BI_RGB);
  PutLittle<uint32_t>(head, pixels);
  PutLittle<int32_t>(head, QdIm_DotsPerMetre(image.xResolution));
  PutLittle<int32_t>(head, QdIm_DotsPerMetre(image.yResolution));
  PutLittle<uint32_t>(head, static_cast<uint32_t>(colours));
  PutLittle<uint32_t>(head, 0);
  for (int i = 0; i < colours; ++i) {
    // For 1-bit images index 0 is black and 1 is white, which agrees with GreyRow. The entries are
    // grey, so their blue, green, red order makes no difference.
    uint8_t v = colours == 2 ? static_cast<uint8_t>(i * 255) : static_cast<uint8_t>(i);
    head.insert(head.end(), {v, v, v, 0});
  }
  if (std::fwrite(head.data(), 1, head.size(), file) != head.size()) return false;
  return std::fwrite(image.data, 1, pixels, file) == pixels;
}

// Each format is first reduced to a palette and one index byte per pixel; the encoding after that
// is the same for all of them.
bool QdIm_WriteGif(FILE* file, const QD_IM_IMAGE& image) {
  const int32_t w = image.width, h = image.height;
  std::vector<GifColorType> colours;
  std::vector<uint8_t> indices(static_cast<size_t>(w) * h);
  if (image.bits == 24) {
    // Exact palette when the page has at most 256 colours, else giflib's
    // median-cut quantiser.
    std::unordered_map<uint32_t, uint8_t> seen;
    bool exact = true;
    for (int32_t y = 0; y < h && exact; ++y) {
      const uint8_t* in = QdIm_TopRow(image, y);
      for (int32_t x = 0; x < w; ++x) {
        uint32_t key = (uint32_t{in[3 * x + 2]} << 16) | (uint32_t{in[3 * x + 1]} << 8) | in[3 * x];
        auto it = seen.find(key);
        if (it == seen.end()) {
          // The 257th colour ends the search. What was gathered so far needs no clearing, since
          // the quantiser path overwrites both the indices and the colours.
          if (seen.size() == 256) {
            exact = false;
            break;
          }
          // The size is read before the insertion, so it equals the place the next line fills in
          // colours. The first colour gets 0 and the 256th gets 255, which still fits the byte.
          it = seen.emplace(key, static_cast<uint8_t>(seen.size())).first;
          colours.push_back(GifColorType{in[3 * x + 2], in[3 * x + 1], in[3 * x]});
        }
        indices[static_cast<size_t>(y) * w + x] = it->second;
      }
    }
    if (!exact) {
      size_t n = static_cast<size_t>(w) * h;
      // GifQuantizeBuffer wants red, green and blue as separate planes.
      std::vector<GifByteType> r(n), g(n), b(n);
      std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
      for (int32_t y = 0; y < h; ++y) {
        RgbRow(image, y, row.data());
        for (int32_t x = 0; x < w; ++x) {
          size_t i = static_cast<size_t>(y) * w + x;
          r[i] = row[3 * x];
          g[i] = row[3 * x + 1];
          b[i] = row[3 * x + 2];
        }
      }
      // giflib may lower count when it needs fewer entries. The palette stays at 256 regardless,
      // so the indices remain in range.
      int count = 256;
      colours.assign(256, GifColorType{0, 0, 0});
      if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &count, r.data(), g.data(),
                            b.data(), indices.data(), colours.data()) != GIF_OK)
        return false;
    }
  } else {
    int n = image.bits == 8 ? 256 : 2;
    for (int i = 0; i < n; ++i) {
      auto v = static_cast<GifByteType>(n == 2 ? i * 255 : i);
      colours.push_back(GifColorType{v, v, v});
    }
    // An 8-bit pixel is its own palette index, while 1-bit rows come back as 0 or 255 and are
    // reduced to 0 or 1.
    std::vector<uint8_t> row(static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y) {
      GreyRow(image, y, row.data());
      for (int32_t x = 0; x < w; ++x)
        indices[static_cast<size_t>(y) * w + x] = n == 2 ? static_cast<uint8_t>(row[x] ? 1 : 0) : row[x];
    }
  }
  // The colour map's size is a power of two.
  int mapSize = 2;
  while (mapSize < static_cast<int>(colours.size())) mapSize *= 2;
  // Black entries fill the gap and no pixel refers to them: 5 colours give a map of 8, and a
  // single colour a map of 2. Without them GifMakeMapObject would read past the end of colours.
  colours.resize(static_cast<size_t>(mapSize), GifColorType{0, 0, 0});

  // EGifCloseFile closes the descriptor it was given, so giflib gets a duplicate and the caller's
  // FILE stays open.
  int fd = ::dup(fileno(file));
  if (fd < 0) return false;
  int error = 0;
  GifFileType* gif = EGifOpenFileHandle(fd, &error);
  if (gif == nullptr) {
    ::close(fd);
    return false;
  }
  ColorMapObject* map = GifMakeMapObject(mapSize, colours.data());
  bool ok = map != nullptr && EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
  for (int32_t y = 0; ok && y < h; ++y)
    ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * w, w) == GIF_OK;
  // giflib keeps its own copy of the screen's colour map, so this one must be freed here, also
  // after a failure.
  if (map != nullptr) GifFreeMapObject(map);
  // Closing also runs after an earlier error, to release gif. It writes the end of the file, so
  // its failure means the image is incomplete.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  return ok;
}

namespace {

// A resolution as JPEG's 16-bit density.
UINT16 Density(float dpi) {
  // Written as a negated test so that NaN also gives 0 and does not reach the integer conversion.
  if (!(dpi > 0)) return 0;
  return dpi >= 65535 ? 65535 : static_cast<UINT16>(dpi);
}

// The manager must stay the first member. libjpeg only knows the jpeg_error_mgr pointer, and
// JpegFail casts it back to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg's own error_exit ends the process, and a replacement must not return, so control jumps
// back into QdIm_WriteJpeg.
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

}  // namespace

bool QdIm_WriteJpeg(FILE* file, const QD_IM_IMAGE& image, int32_t quality) {
  const bool colour = image.bits == 24;
  // The buffer is created before setjmp, so that a jump back does not skip its construction or
  // destruction.
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * (colour ? 3 : 1));
  jpeg_compress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  // Set before jpeg_create_compress, which can already fail. The zeroed info lets
  // jpeg_destroy_compress run even when nothing has been allocated yet.
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = colour ? 3 : 1;
  info.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
  // This needs in_color_space to be set already, and it resets the density and the quality, so
  // those are set after it.
  jpeg_set_defaults(&info);
  // Unit 1 means dots per inch.
  info.density_unit = 1;
  info.X_density = Density(image.xResolution);
  info.Y_density = Density(image.yResolution);
  jpeg_set_quality(&info, quality < 0 ? 0 : quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (int32_t y = 0; y < image.height; ++y) {
    if (colour) {
      RgbRow(image, y, row.data());
    } else {
      GreyRow(image, y, row.data());
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  // libjpeg treats finishing with fewer than image_height rows as an error. The FILE is flushed
  // here but stays open for the caller.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

bool QdIm_WritePng(FILE* file, const QD_IM_IMAGE& image) {
  const bool colour = image.bits == 24;
  // Allocated before setjmp for the same reason as in QdIm_WriteJpeg, and filled only for colour
  // images.
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error in any call below returns here with a nonzero value. The destroy call accepts
  // an info that is still null.
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
               image.bits == 1 ? 1 : 8, colour ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // PNG stores pixels per metre, not per inch. The values must be set before png_write_info, which
  // writes them out.
  png_set_pHYs(png, info, static_cast<png_uint_32>(QdIm_DotsPerMetre(image.xResolution)),
               static_cast<png_uint_32>(QdIm_DotsPerMetre(image.yResolution)), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int32_t y = 0; y < image.height; ++y) {
    if (colour) {
      RgbRow(image, y, row.data());
      png_write_row(png, row.data());
    } else {
      // 8-bit grey and 1-bit (1 white) rows are stored as PNG wants them.
      png_write_row(png, const_cast<uint8_t*>(QdIm_TopRow(image, y)));
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Takes over fd on each path: the early exits close it, and after TIFFFdOpen succeeds TIFFClose
// does. The caller must not close it again, unlike the FILE given to the other writers.
bool QdIm_WriteTiff(int fd, const QD_IM_IMAGE& image, int32_t compression) {
  uint16_t scheme = 0;
  switch (compression) {
    case QDIM_TIFF_LZW: scheme = COMPRESSION_LZW; break;
    case QDIM_TIFF_NONE: scheme = COMPRESSION_NONE; break;
    case QDIM_TIFF_CCITT3: scheme = COMPRESSION_CCITTFAX3; break;
    case QDIM_TIFF_CCITT4: scheme = COMPRESSION_CCITTFAX4; break;
    case QDIM_TIFF_RLE: scheme = COMPRESSION_CCITTRLE; break;
    default: ::close(fd); return false;
  }
  // The CCITT schemes encode black-and-white rows only, so grey and colour images are refused
  // before the file is opened.
  bool fax = scheme != COMPRESSION_LZW && scheme != COMPRESSION_NONE;
  if (fax && image.bits != 1) {
    ::close(fd);
    return false;
  }
  TIFF* tiff = TIFFFdOpen(fd, "image", "w");
  if (tiff == nullptr) {
    ::close(fd);
    return false;
  }
  const bool colour = image.bits == 24;
  // The order matters at the end: TIFFDefaultStripSize works from the width, sample and
  // compression fields set before it. A field that fails stops the chain, and no rows are written.
  bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width)) &&
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height)) &&
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, image.bits == 1 ? 1 : 8) &&
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, colour ? 3 : 1) &&
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK) &&
            TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, scheme) &&
            TIFFSetField(tiff, TIFFTAG_XRESOLUTION, image.xResolution) &&
            TIFFSetField(tiff, TIFFTAG_YRESOLUTION, image.yResolution) &&
            TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  // The predictor tag belongs to the codec and is known to libtiff only once the LZW compression
  // has been set.
  if (ok && scheme == COMPRESSION_LZW && image.bits != 1) ok = TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_NONE);
  // Rows go through this copy because TIFFWriteScanline may alter the buffer it is given, and the
  // image is const.
  std::vector<uint8_t> row(static_cast<size_t>(QdIm_RowBytes(image.width, image.bits)));
  for (int32_t y = 0; ok && y < image.height; ++y) {
    if (colour) {
      RgbRow(image, y, row.data());
    } else {
      std::memcpy(row.data(), QdIm_TopRow(image, y), row.size());
    }
    ok = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  // TIFFClose returns nothing, so the flush is done first to learn whether the remaining data
  // could be written.
  if (ok) ok = TIFFFlush(tiff) == 1;
  TIFFClose(tiff);
  return ok;
}
