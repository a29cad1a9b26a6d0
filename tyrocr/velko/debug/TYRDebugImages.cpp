// The logger's debug images and bit patterns.
#include <algorithm>
#include <cstring>
#include <string>

#include "velko/debug/TYRDebug.h"
#include "velko/tools/tools.h"

void TYRDebug::Save(IMem*, const char* path, const BITMAPINFOHEADER* header, const void* bits) const {
  if (path == nullptr || header == nullptr || bits == nullptr) return;
  if (header->biSize < sizeof(BITMAPINFOHEADER) || header->biSize > 1024) return;
  const int64_t height = header->biHeight < 0 ? -static_cast<int64_t>(header->biHeight) : header->biHeight;
  const uint64_t rows = static_cast<uint64_t>(platform::DibRowBytes(header->biWidth, header->biBitCount)) *
                        static_cast<uint64_t>(height);
  const uint64_t image = header->biCompression == BI_RGB || header->biSizeImage == 0 ? rows : header->biSizeImage;
  const uint64_t palette = uint64_t{platform::DibPaletteEntries(*header)} * sizeof(RGBQUAD) +
                           (header->biCompression == BI_BITFIELDS ? 12 : 0);
  const uint64_t offset = sizeof(BITMAPFILEHEADER) + header->biSize + palette;
  if (rows == 0 || offset + image > 0x7FFFFFFF) return;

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

void TYRDebug::Save2(IMem* mem, const char* name, const BITMAPINFOHEADER* header, const void* bits) {
  int number = m_nImageCount++ & 0x1FFF;
  char numbered[260];
  std::snprintf(numbered, sizeof numbered, "VRNQ-%04d-%s", number, name != nullptr ? name : "");
  char path[260];
  tools::GetTmpFileName(path, numbered, m_szTrailer);
  Save(mem, path, header, bits);
}

void TYRDebug::DispPattern(const char* path, const unsigned char* bits, int bytesPerRow, int height, int left,
                           int top, int right, int bottom) {
  if (bits == nullptr || bytesPerRow <= 0 || height <= 0) return;
  // Only the part of the rectangle inside the image is drawn.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, bytesPerRow * 8);
  bottom = std::min(bottom, height);
  FILE* f = OpenPrivate(path, false);
  if (f == nullptr) return;
  std::string line;
  for (int y = top; y < bottom && left < right; ++y) {
    line.clear();
    const unsigned char* row = bits + static_cast<size_t>(y) * bytesPerRow;
    for (int byte = left / 8; byte <= (right - 1) / 8; ++byte)
      for (int bit = 0; bit < 8; ++bit) {
        int x = byte * 8 + bit;
        bool set = x >= left && x < right && (row[byte] & (0x80 >> bit)) != 0;
        line.push_back(set ? 'X' : ' ');
      }
    line.push_back('\n');
    std::fputs(line.c_str(), f);
  }
  std::fputc('\n', f);
  std::fclose(f);
}
