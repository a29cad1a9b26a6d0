// Text files drawn onto the selected image (TextOutDIB) or into a fax
// TIFF file of 1728 x 2338-pixel pages at 200 dots per inch
// (TextConvTiff_f). A text file that cannot be read fails with its file
// code, a tab width above kMaxTabWidth or a spacing whose pixels do not
// fit an int with 2001; nothing is drawn or written then.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "dib_internal.h"
#include "last_error.h"
#include "platform/files.h"
#include "qimage_bridge.h"
#include "text_layout.h"
#include "wj_file.h"
#include "wjimage/cdib.h"

using namespace wjimage;

namespace {
constexpr int kFaxWidth = 1728, kFaxHeight = 2338;

// The face, page setup and display lines of a text in a format on a page
// of the given size, with the fixed pitch given; false (2001 set) when no
// face can be had or the spacing is out of range.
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
  // A spacing beyond what the page position can take is refused.
  if (!SpacingPixels(format.spacing, page.spacing)) {
    SetLastError(kErrFormat);
    return false;
  }
  page.fixedPitch = fixedPitch;
  StringCompile(face, text, page, lines);
  return true;
}

// Sets a pixel of a 1-bit sheet to black (1).
void PutInk(BITMAPINFOHEADER* sheet, int x, int y) {
  BYTE* row = DibRowFromTop(sheet, y);
  row[x >> 3] = static_cast<BYTE>(row[x >> 3] | (0x80 >> (x & 7)));
}
}  // namespace

int CDIB::TextInfoGet(char* path, int bufferSize, int tabWidth, std::string& text) {
  if (tabWidth > kMaxTabWidth) {
    SetLastError(kErrFormat);
    return 0;
  }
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
  // The text is drawn black into a copy of the image, which comes back in
  // the image's own format (palette images: the entry nearest to black).
  QImage drawn = DibToQImage(img).convertToFormat(QImage::Format_RGB32);
  if (drawn.isNull()) {
    SetLastError(kErrNoMemory);
    return 0;
  }
  double y = page.margin[2];
  size_t index = 0;
  TextImageOut(face, page, y, lines, index, [&](int x, int py) { drawn.setPixel(x, py, qRgb(0, 0, 0)); });
  return ImageDIBMake(&drawn);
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
    more = TextImageOut(face, page, y, lines, index, [&](int x, int py) { PutInk(sheet, x, py); });
    if (!ImageFileMake(sheet, y, page.margin[3], temp)) {
      std::remove(temp.c_str());
      return 0;
    }
  }
  if (platform::RenameReplace(temp, faxPath) != 0) {
    std::remove(temp.c_str());
    SetLastError(1000ul + 5);
    return 0;
  }
  return 1;
}

int CDIB::ImageFileMake(BITMAPINFOHEADER* sheet, double y, int bottomMargin, const std::string& faxPath) {
  // The page is cut to its text and the bottom margin.
  int height = kFaxHeight;
  if (y > 0) height = static_cast<int>(std::clamp(std::trunc(y) + bottomMargin, 1.0, double{kFaxHeight}));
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
