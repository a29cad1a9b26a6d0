// Text files drawn onto the selected image (TextOutDIB) or into a fax
// TIFF file of 1728 x 2338-pixel pages at 200 dots per inch
// (TextConvTiff_f). A text file that cannot be read fails with its file
// code; nothing is drawn or written then.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "dib_internal.h"
#include "last_error.h"
#include "text_layout.h"
#include "wj_file.h"
#include "wjimage/cdib.h"

using namespace wjimage;

namespace {
constexpr int kFaxWidth = 1728, kFaxHeight = 2338;

// The face, page setup and display lines of a text in a format on a page
// of the given size, with the fixed pitch given; false (2001 set) when no
// face can be had.
bool Layout(const _TEXT_FORMAT& format, const int margins[4], int width, int height, int fixedPitch,
            const std::string& text, TextFace& face, TextPageSetup& page, std::vector<std::string>& lines) {
  std::string name(format.face, strnlen(format.face, sizeof format.face));
  if (!face.Open(name, TextCharHeight(format.size < 1 ? 12 : format.size))) {
    SetLastError(kErrFormat);
    return false;
  }
  page.width = width;
  page.height = height;
  for (int k = 0; k < 4; ++k) page.margin[k] = margins[k];
  page.charsPerLine = format.charsPerLine;
  page.linesPerPage = format.linesPerPage;
  page.spacing = static_cast<int>(format.spacing * 7.8);
  page.fixedPitch = fixedPitch;
  StringCompile(face, text, page, lines);
  return true;
}

// Sets the pixel (x, y from the top) of an image to value (an index, or
// blue, green, red packed as b | g << 8 | r << 16).
void PutPixel(BITMAPINFOHEADER* img, int x, int y, uint32_t value) {
  BYTE* row = DibRowFromTop(img, y);
  switch (img->biBitCount) {
    case 1: {
      BYTE m = static_cast<BYTE>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<BYTE>(value ? (row[x >> 3] | m) : (row[x >> 3] & ~m));
      break;
    }
    case 4:
      row[x >> 1] = static_cast<BYTE>((x & 1) ? ((row[x >> 1] & 0xF0) | (value & 0x0F))
                                              : ((row[x >> 1] & 0x0F) | ((value & 0x0F) << 4)));
      break;
    case 8: row[x] = static_cast<BYTE>(value); break;
    case 16: row[x * 2] = row[x * 2 + 1] = 0; break;
    case 24:
    case 32: std::memset(row + x * (img->biBitCount / 8), 0, 3); break;
    default: break;
  }
}
}  // namespace

int CDIB::TextInfoGet(char* path, int bufferSize, int tabWidth, std::string& text) {
  WjFile file;
  int cause = 0;
  if (!path || !file.Open(path, WjFile::kRead, &cause)) {
    SetLastError(1000ul + static_cast<unsigned long>(cause));
    return 0;
  }
  std::string bytes;
  try {
    char chunk[65536];
    for (size_t n; (n = file.Read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
  } catch (const FileError& e) {
    SetLastError(e.Code());
    return 0;
  } catch (const std::bad_alloc&) {
    SetLastError(kErrNoMemory);
    return 0;
  }
  text = CleanText(bytes, bufferSize, tabWidth);
  return 1;
}

int CDIB::TextOutDIB(char* textPath, _TEXT_FORMAT format) {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!img || img->biSize < 40 || img->biCompression != BI_RGB) {
    SetLastError(kErrFormat);
    return 0;
  }
  std::string text;
  if (!TextInfoGet(textPath, format.charsPerLine, format.tabWidth, text)) return 0;
  TextFace face;
  TextPageSetup page;
  std::vector<std::string> lines;
  int width = static_cast<int>(img->biWidth), height = static_cast<int>(std::labs(img->biHeight));
  // The fixed pitch of the screen copy is the one left in the object.
  if (!Layout(format, m_nMarginPixel, width, height, m_nTextFixedPitch, text, face, page, lines)) return 0;
  // Text in the colour nearest to black.
  uint32_t ink = img->biBitCount <= 8 ? static_cast<uint32_t>(FindNearRGB(img, 0, 0, 0)) : 0;
  double y = page.margin[2];
  size_t index = 0;
  TextImageOut(face, page, y, lines, index, [&](int x, int py) { PutPixel(img, x, py, ink); });
  return 1;
}

int CDIB::TextConvTiff_f(char* textPath, char* faxPath, _TEXT_FORMAT format) {
  if (!faxPath) {
    SetLastError(kErrFormat);
    return 0;
  }
  std::string text;
  if (!TextInfoGet(textPath, format.charsPerLine, format.tabWidth, text)) return 0;
  TextFace face;
  TextPageSetup page;
  std::vector<std::string> lines;
  m_nTextFixedPitch = format.fixedPitch;
  if (!Layout(format, m_nMarginPixel, kFaxWidth, kFaxHeight, format.fixedPitch, text, face, page, lines)) return 0;
  // The pages go to a file beside the target, which replaces it at the
  // end: a failure keeps what was there.
  std::string temp = std::string(faxPath) + ".part";
  std::remove(temp.c_str());
  size_t index = 0;
  for (int more = 1; more;) {
    BITMAPINFOHEADER* sheet = AllocDIB(1, kFaxWidth, kFaxHeight);
    if (!sheet) {
      std::remove(temp.c_str());
      SetLastError(kErrNoMemory);
      return 0;
    }
    double y = page.margin[2];
    more = TextImageOut(face, page, y, lines, index, [&](int x, int py) { PutPixel(sheet, x, py, 1); });
    if (!ImageFileMake(sheet, y, page.margin[3], temp)) {
      std::remove(temp.c_str());
      return 0;
    }
  }
  if (std::rename(temp.c_str(), faxPath) != 0) {
    std::remove(temp.c_str());
    SetLastError(1000ul + 5);
    return 0;
  }
  return 1;
}

int CDIB::ImageFileMake(BITMAPINFOHEADER* sheet, double y, int bottomMargin, const std::string& faxPath) {
  // The page is cut to its text and the bottom margin.
  int height = kFaxHeight;
  if (y > 0) height = std::min(kFaxHeight, static_cast<int>(y) + bottomMargin);
  BITMAPINFOHEADER* pageImage = AllocDIB(1, kFaxWidth, height);
  if (!pageImage) {
    FreeDIB(sheet);
    SetLastError(kErrNoMemory);
    return 0;
  }
  DibColors(pageImage)[0] = RGBQUAD{255, 255, 255, 0};
  DibColors(pageImage)[1] = RGBQUAD{0, 0, 0, 0};
  uint32_t row = RowBytes(1, kFaxWidth);
  for (int r = 0; r < height; ++r) std::memcpy(DibRowFromTop(pageImage, r), DibRowFromTop(sheet, r), row);
  FreeDIB(sheet);
  CDIB writer;
  _RESOLUTION res{200, 200, 2};
  writer.SetDIBPointer(pageImage, res);
  return writer.StoreTiffFFile(const_cast<char*>(faxPath.c_str()));
}
