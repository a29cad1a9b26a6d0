// Sheet images and the raw line stream of a sheet.
#include "sim/sim_sheet.h"

#include <png.h>
#include <sys/stat.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "device/qd_dv_shade_rule.h"
#include "platform/png_limits.h"

namespace {

// Turns PNG files into pixel buffers and sheets into raw scanner lines. A libpng error jumps back
// into ReadPng and comes out as a null image with a message. The stream's constructor does the
// costly work once: for each face sent it builds a map from device pixel to image column and a
// table from wanted level to raw byte. AppendLine then only looks these up and changes nothing in
// the stream, so lines may be asked for in any order.
constexpr double kFrontTopMm = 6.0;   // where the sheet's edge starts in the front sensor's lines
constexpr double kBackTopMm = 25.7;   // and in the back sensor's (it sits further along the path)
constexpr double kTrailMm = 6.0;      // lines sent after the back sensor saw the sheet's end

int DpiOfCode(int code) {
  static const int kDpi[] = {600, 300, 200, 150, 100, 400};
  return code >= 0 && code <= 5 ? kDpi[code] : 200;
}
int WidthOfCode(int code) {
  static const int kWidths[] = {7488, 3744, 2496, 1872, 1248};
  return code >= 0 && code <= 4 ? kWidths[code] : 2496;
}
int Px(double mm, double dpi) { return static_cast<int>(std::lround(mm / 25.4 * dpi)); }

// libpng requires that an error handler does not return. The message is copied first, into the
// string that SimLoadImage owns; the jump then lands at the setjmp in ReadPng.
void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error) *error = message;
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// Lives in the caller's frame, outside ReadPng, so a jump out of libpng skips no cleanup and an
// early return still frees everything.
struct PngFile {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngFile() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

// Reads the image; pixels are sized only after the header's size passed the
// limits. Called inside setjmp: it keeps no object with a destructor.
bool ReadPng(PngFile* f, SimImage* image, std::string* error) {
  if (setjmp(png_jmpbuf(f->png))) return false;
  png_init_io(f->png, f->file);
  png_set_user_limits(f->png, kSimImageMaxSide, kSimImageMaxSide);
  platform::LimitPngChunks(f->png);
  png_read_info(f->png, f->info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, type = 0;
  png_get_IHDR(f->png, f->info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
  if (w == 0 || h == 0 || w > static_cast<png_uint_32>(kSimImageMaxSide) ||
      h > static_cast<png_uint_32>(kSimImageMaxSide) || int64_t(w) * h > kSimImageMaxPixels) {
    *error = "the image is larger than a sheet can be";
    return false;
  }
  // Deflate gives at most 1032 bytes for one: rows the file's bytes cannot
  // hold are refused before the pixels are allocated.
  struct stat st {};
  // A grey 8-bit image of 12000 x 12000 needs 144 million bytes, while a file of 1000 bytes allows
  // 1097536. The constant leaves slack for small files.
  if (fstat(fileno(f->file), &st) != 0 ||
      double(png_get_rowbytes(f->png, f->info)) * h > 1032.0 * double(st.st_size) + 65536) {
    *error = "the image is larger than its data can hold";
    return false;
  }
  // Palette and low-depth pixels grow to whole bytes; transparency becomes an alpha channel, which
  // png_set_strip_alpha then removes.
  png_set_expand(f->png);
  png_set_strip_16(f->png);
  png_set_strip_alpha(f->png);
  // Gives 7 passes for an interlaced file, else 1, and must come before png_read_update_info.
  // Later passes complete rows that earlier ones began, so the whole image stays in memory.
  const int passes = png_set_interlace_handling(f->png);
  png_read_update_info(f->png, f->info);
  const int channels = png_get_channels(f->png, f->info);
  if ((channels != 1 && channels != 3) || png_get_rowbytes(f->png, f->info) != size_t(w) * channels) {
    *error = "unsupported pixel layout";
    return false;
  }
  png_uint_32 xppm = 0, yppm = 0;
  int unit = 0;
  image->dpi = 200;
  // 7874 pixels per metre give 199.9996, rounded to 200.0. The horizontal value serves both
  // directions; one outside 50 to 1200 dpi leaves the default.
  if (png_get_pHYs(f->png, f->info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER && xppm > 0) {
    const double dpi = xppm * 0.0254;
    if (dpi >= 50 && dpi <= 1200) image->dpi = std::round(dpi * 10) / 10;
  }
  image->width = static_cast<int32_t>(w);
  image->height = static_cast<int32_t>(h);
  image->channels = channels;
  image->pixels.assign(size_t(w) * h * channels, 0);
  // Row by row: a libpng error jumps out of this function, past no object
  // that owns memory.
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(f->png, image->pixels.data() + size_t(y) * w * channels, nullptr);
  return true;
}

}  // namespace

std::shared_ptr<const SimImage> SimLoadImage(const std::string& path, std::string* error) {
  // Declared before f so that it outlives the PNG structs, which hold a pointer to it.
  std::string message;
  PngFile f;
  f.file = std::fopen(path.c_str(), "rb");
  if (!f.file) {
    *error = path + ": cannot open";
    return nullptr;
  }
  unsigned char signature[8] = {};
  if (std::fread(signature, 1, 8, f.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    *error = path + ": not a PNG file";
    return nullptr;
  }
  std::rewind(f.file);
  f.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, OnPngError, OnPngWarning);
  if (f.png) f.info = png_create_info_struct(f.png);
  if (!f.png || !f.info) {
    *error = path + ": out of memory";
    return nullptr;
  }
  auto image = std::make_shared<SimImage>();
  if (!ReadPng(&f, image.get(), &message)) {
    *error = path + ": " + (message.empty() ? "bad PNG file" : message);
    return nullptr;
  }
  return image;
}

bool SimMakeSheet(const std::string& front, const std::string& back, SimSheet* sheet, std::string* error) {
  *sheet = SimSheet{};
  sheet->front = SimLoadImage(front, error);
  if (!sheet->front) return false;
  if (!back.empty()) {
    sheet->back = SimLoadImage(back, error);
    if (!sheet->back) return false;
  }
  return true;
}

SimSheetStream::SimSheetStream(const SimSheet& sheet, const SimStreamSetup& setup) {
  width_ = WidthOfCode(setup.resolutionX);
  const double dpiX = DpiOfCode(setup.resolutionX);
  dpiY_ = DpiOfCode(setup.resolutionY);
  background_ = setup.background;
  const int firstFace = setup.side == 2 ? 1 : 0;
  light_ = setup.light[firstFace];
  planes_ = light_ == 0 ? 3 : 1;
  double lengthMm = sheet.lengthMm;
  double widthMm = sheet.widthMm;
  if (sheet.front) {
    widthMm = sheet.front->width / sheet.front->dpi * 25.4;
    lengthMm = sheet.front->height / sheet.front->dpi * 25.4;
  }
  // The back sensor sees the sheet last, so its offset sets the length even when only the front is
  // sent: a 297 mm sheet takes 328.7 mm, or 2588 lines at 200 dpi.
  lines_ = Px(lengthMm + kBackTopMm + kTrailMm, dpiY_);
  const int centre = static_cast<int>(0.5 + 0.5 * (width_ - 1));
  const QdDvShadeSource source = QdDv_ShadeSource(setup.resolutionX);
  for (int face = 0; face < 2; ++face) {
    if ((face == 0 && setup.side == 2) || (face == 1 && setup.side == 1)) continue;
    Face f;
    f.image = face == 0 ? sheet.front : sheet.back;
    f.top = Px(face == 0 ? kFrontTopMm : kBackTopMm, dpiY_);
    // The back of an image sheet without a back image is white paper of the front's size.
    const int sheetWidth = Px(widthMm, dpiX);
    const int left = centre - sheetWidth / 2;
    f.column.assign(width_, -1);
    for (int p = 0; p < width_; ++p) {
      // At 200 dpi a 210 mm sheet is 1654 pixels wide and left is 421, so p = 2074 holds its left
      // edge and p = 421 its right.
      const int x = width_ - 1 - p - left;  // the device sends each line mirrored
      if (x < 0 || x >= sheetWidth) continue;
      if (!f.image) {
        f.column[p] = -2;
        continue;
      }
      int col = static_cast<int>(std::floor(x * f.image->dpi / dpiX));
      // The sheet's size comes from the front, so a narrower back image repeats its last column;
      // Level does the same with the last row.
      f.column[p] = col < f.image->width ? col : f.image->width - 1;
    }
    // Raw byte per plane, pixel and wanted level: the byte whose shaded
    // value on the host comes nearest to the level.
    int kinds[3];
    QdDv_ShadeKinds(setup.light[face], kinds);
    f.encode.assign(static_cast<size_t>(planes_) * width_ * 256, 0);
    for (int p = 0; p < width_; ++p) {
      const size_t sp = static_cast<size_t>(p) * source.step;
      int white[3] = {255, 255, 255};
      int black = 0;
      if (setup.shading) {
        const auto& ref = setup.shading[source.resolution][face];
        if (sp < ref[4].size()) {
          for (int ch = 0; ch < 3; ++ch) white[ch] = ref[kinds[ch]][sp];
          black = ref[4][sp];
        }
      }
      int16_t gain[3];
      uint8_t offset = 0;
      QdDv_ShadePixel(white, black, gain, &offset);
      for (int plane = 0; plane < planes_; ++plane) {
        uint8_t* out = &f.encode[(static_cast<size_t>(plane) * width_ + p) * 256];
        int raw = 0;
        // raw is kept from level to level, which needs shaded values that do not fall as raw
        // rises. It stops at the last byte shaded to v or less; the next byte wins only if
        // strictly nearer. If 100 shades to 120 and 101 to 123, level 121 gets 100 and level 122
        // gets 101.
        for (int v = 0; v < 256; ++v) {
          while (raw < 255 && QdDv_ShadeValue(raw + 1, offset, gain[plane]) <= v) ++raw;
          int best = raw;
          if (raw < 255 && std::abs(QdDv_ShadeValue(raw + 1, offset, gain[plane]) - v) <
                               std::abs(QdDv_ShadeValue(raw, offset, gain[plane]) - v))
            best = raw + 1;
          out[v] = static_cast<uint8_t>(best);
        }
      }
    }
    faces_.push_back(std::move(f));
  }
  sheetLines_ = Px(lengthMm, dpiY_);
}

int SimSheetStream::Level(const Face& face, int line, int p, int plane) const {
  const int row = line - face.top;
  const int col = face.column[p];
  if (row < 0 || row >= sheetLines_ || col == -1) return background_;
  if (col == -2) return 255;
  const SimImage& img = *face.image;
  int y = static_cast<int>(std::floor(row * img.dpi / dpiY_));
  if (y >= img.height) y = img.height - 1;
  const uint8_t* px = &img.pixels[(static_cast<size_t>(y) * img.width + col) * img.channels];
  if (img.channels == 1) return px[0];
  switch (light_) {
    case 0: return px[plane];
    // The weights sum to 1000 and the 500 rounds: white stays 255, pure red gives 76.
    case 1: return (299 * px[0] + 587 * px[1] + 114 * px[2] + 500) / 1000;
    default: return px[light_ >= 2 && light_ <= 4 ? light_ - 2 : 0];
  }
}

void SimSheetStream::AppendLine(int line, std::string* out) const {
  const size_t start = out->size();
  out->resize(start + LineBytes());
  char* dst = out->data() + start;
  for (int plane = 0; plane < planes_; ++plane) {
    for (const Face& face : faces_) {
      const uint8_t* enc = &face.encode[static_cast<size_t>(plane) * width_ * 256];
      // The level indexes 256 entries, so the background must lie in 0 to 255 too.
      for (int p = 0; p < width_; ++p) *dst++ = static_cast<char>(enc[static_cast<size_t>(p) * 256 + Level(face, line, p, plane)]);
    }
  }
}
