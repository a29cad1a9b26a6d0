// The logger's debug images and bit patterns.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include <vector>

#include "velko/debug/TYRDebug.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"
#include "velko/tools/tools.h"

namespace {
constexpr LONG kDebugPixelsPerMetre = 7874;  // 200 dots per inch
}  // namespace

// Writes a BMP file from a DIB header: first the file header, then the DIB header and colour table
// in one run, then the pixels. All size checks come before the file is opened, so refused input
// creates no file.
void TYRDebug::Save(IMem*, const char* path, const BITMAPINFOHEADER* header, const void* bits) const {
  if (path == nullptr || header == nullptr) return;
  // The lower bound makes sure that each field read below exists. Longer header variants pass,
  // since biSize and not the struct size decides where the colour table starts.
  if (header->biSize < sizeof(BITMAPINFOHEADER) || header->biSize > 1024) return;
  // A negative height marks rows stored from the top down. It is widened before the sign changes,
  // because the lowest 32-bit value has no positive counterpart.
  const int64_t height = header->biHeight < 0 ? -static_cast<int64_t>(header->biHeight) : header->biHeight;
  const uint64_t rows = static_cast<uint64_t>(platform::DibRowBytes(header->biWidth, header->biBitCount)) *
                        static_cast<uint64_t>(height);
  // For uncompressed images the computed size wins over biSizeImage; otherwise biSizeImage counts
  // unless it is 0.
  const uint64_t image = header->biCompression == BI_RGB || header->biSizeImage == 0 ? rows : header->biSizeImage;
  const uint64_t palette = uint64_t{platform::DibPaletteEntries(*header)} * sizeof(RGBQUAD) +
                           (header->biCompression == BI_BITFIELDS ? 12 : 0);
  const uint64_t offset = sizeof(BITMAPFILEHEADER) + header->biSize + palette;
  // The limit keeps both sums within the DWORD fields. A 9 x 2 image of 1 bit has offset 14 + 40 +
  // 8 = 62 and 8 pixel bytes, so bfSize becomes 70.
  if (rows == 0 || offset + image > 0x7FFFFFFF) return;
  // Without pixel bytes the DIB's own follow its colour table (a packed DIB).
  if (bits == nullptr) bits = reinterpret_cast<const unsigned char*>(header) + header->biSize + palette;

  BITMAPFILEHEADER file{};
  file.bfType = DIB_FILE_TYPE;
  file.bfSize = static_cast<DWORD>(offset + image);
  file.bfOffBits = static_cast<DWORD>(offset);
  FILE* f = OpenPrivate(path, false);
  if (f == nullptr) return;
  // A packed DIB keeps its colour table right after the header.
  std::fwrite(&file, sizeof file, 1, f);
  std::fwrite(header, 1, header->biSize + palette, f);
  std::fwrite(bits, 1, image, f);
  std::fclose(f);
}

// Builds a packed DIB in memory from the descriptor and passes it to the header-based Save, so
// file layout and size checks stay in one place.
void TYRDebug::SaveDescriptor(IMem* mem, const char* path, const TYR::tagTYR_IMAGE* image, int bitCount) const {
  if (image == nullptr || image->bits == nullptr || image->width <= 0 || image->height <= 0) return;
  // Bytes of a row that hold pixels, rounded up: 10 pixels of 1 bit need (10 + 7) / 8 = 2.
  const size_t used = (static_cast<size_t>(image->width) * bitCount + 7) / 8;
  // Source rows may be wider than the pixels need but not shorter, or the last copy would read
  // beyond the image.
  if (image->bytesPerRow <= 0 || static_cast<size_t>(image->bytesPerRow) < used) return;
  const uint32_t rowBytes = platform::DibRowBytes(image->width, bitCount);
  const uint32_t colours = bitCount == 1 ? 2 : 256;
  // This bound also keeps the 32-bit product stored in biSizeImage from overflowing.
  if (rowBytes == 0 || uint64_t{rowBytes} * static_cast<uint64_t>(image->height) > 0x7FFFFFF0) return;

  // The vector starts zeroed, so the padding at the end of each DIB row is written as zeros.
  std::vector<unsigned char> dib(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD) +
                                 static_cast<size_t>(rowBytes) * image->height);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = image->width;
  header.biHeight = image->height;  // bottom row first
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bitCount);
  header.biCompression = BI_RGB;
  header.biSizeImage = rowBytes * static_cast<uint32_t>(image->height);
  header.biXPelsPerMeter = kDebugPixelsPerMetre;
  header.biYPelsPerMeter = kDebugPixelsPerMetre;
  header.biClrUsed = colours;
  std::memcpy(dib.data(), &header, sizeof header);
  RGBQUAD* palette = reinterpret_cast<RGBQUAD*>(dib.data() + sizeof header);
  for (uint32_t i = 0; i < colours; ++i) {
    // 1-bit images: 1 = black. Gray images: the value is the brightness.
    BYTE v = bitCount == 1 ? (i == 0 ? 255 : 0) : static_cast<BYTE>(i);
    palette[i] = {v, v, v, 0};
  }
  unsigned char* rows = reinterpret_cast<unsigned char*>(palette + colours);
  // Turns the row order round: with height 3, source row 0 lands in DIB row 2. Copying only the
  // used bytes keeps source padding out of the file.
  for (int y = 0; y < image->height; ++y)
    std::memcpy(rows + static_cast<size_t>(image->height - 1 - y) * rowBytes,
                image->bits + static_cast<size_t>(y) * image->bytesPerRow, used);
  Save(mem, path, reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), rows);
}

void TYRDebug::Save(IMem* mem, const char* path, const TYR::tagTYR_IMAGE* image) const {
  SaveDescriptor(mem, path, image, 1);
}

void TYRDebug::SaveGray(IMem* mem, const char* path, const TYR::tagTYR_IMAGE* image) const {
  SaveDescriptor(mem, path, image, 8);
}

// The path buffer must have room for the full temporary name; the callers here pass 260 bytes.
void TYRDebug::NextImagePath(char* path, const char* name) {
  // The low 13 bits give 0 to 8191, so the number fits four digits and then starts again at 0.
  int number = m_nImageCount & 0x1FFF;
  // The counter runs on past 2^31 - 1 to 0 (its low 13 bits run on alike).
  m_nImageCount = static_cast<int>((static_cast<unsigned>(m_nImageCount) + 1u) & 0x7FFFFFFFu);
  char numbered[260];
  std::snprintf(numbered, sizeof numbered, "VRNQ-%04d-%s", number, name != nullptr ? name : "");
  tools::GetTmpFileName(path, numbered, m_szTrailer);
}

// The number is used up before Save checks its input, so an image that is refused still leaves a
// gap in the numbering.
void TYRDebug::Save2(IMem* mem, const char* name, const BITMAPINFOHEADER* header, const void* bits) {
  char path[260];
  NextImagePath(path, name);
  Save(mem, path, header, bits);
}

void TYRDebug::Save2(IMem* mem, const char* name, const TYR::tagTYR_IMAGE* image) {
  char path[260];
  NextImagePath(path, name);
  Save(mem, path, image);
}

void TYRDebug::DispPattern(const char* path, const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* rect) {
  if (image == nullptr || rect == nullptr) return;
  DispPattern(path, image->bits, image->bytesPerRow, image->height, rect->Left(), rect->Top(), rect->Right(),
              rect->Bottom());
}

void TYRDebug::DispPattern(const char* path, const unsigned char* bits, int bytesPerRow, int height, int left,
                           int top, int right, int bottom) {
  if (bits == nullptr || bytesPerRow <= 0 || height <= 0) return;
  // Only the part of the rectangle inside the image is drawn.
  left = std::max(left, 0);
  top = std::max(top, 0);
  // The row width in bits is computed in 64 bits: 0x20000000 bytes are 2^32 bits, too many for an
  // int.
  right = static_cast<int>(std::min<int64_t>(right, int64_t{bytesPerRow} * 8));
  bottom = std::min(bottom, height);
  FILE* f = OpenPrivate(path, false);
  if (f == nullptr) return;
  std::string line;
  // An empty rectangle draws no rows, but the closing newline is still written.
  for (int y = top; y < bottom && left < right; ++y) {
    line.clear();
    const unsigned char* row = bits + static_cast<size_t>(y) * bytesPerRow;
    // Whole bytes are walked, so columns start at a byte border: left 3 and right 12 cover bytes 0
    // and 1, which makes 16 characters.
    for (int byte = left / 8; byte <= (right - 1) / 8; ++byte)
      for (int bit = 0; bit < 8; ++bit) {
        int x = byte * 8 + bit;
        // The top bit of a byte is its leftmost pixel. Bits outside the rectangle are drawn as
        // blanks.
        bool set = x >= left && x < right && (row[byte] & (0x80 >> bit)) != 0;
        line.push_back(set ? 'X' : ' ');
      }
    line.push_back('\n');
    std::fputs(line.c_str(), f);
  }
  std::fputc('\n', f);
  std::fclose(f);
}
