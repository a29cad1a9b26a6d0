// Text files drawn onto the selected image (TextOutDIB) or into a fax
// TIFF file of 1728 x 2338-pixel pages at 200 dots per inch
// (TextConvTiff_f). A text file that cannot be read fails with its file
// code, a tab width above kMaxTabWidth or a spacing whose pixels do not
// fit an int with 2001; nothing is drawn or written then. The text's
// bytes bound the work: a text that would make more display lines than
// MaxTextLines, or more fax pages than MaxFaxPages, for its bytes, or
// whose drawing would pass its work bound, is refused with 2001 before
// anything is written, and the selected image is left as it was.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>
#include "dib_internal.h"
#include "fax_pages.h"
#include "geometry_internal.h"
#include "last_error.h"
#include "platform/files.h"
#include "qimage_bridge.h"
#include "text_layout.h"
#include "wj_file.h"
#include "wjimage/cdib.h"

using namespace wjimage;

namespace {
constexpr int kFaxWidth = 1728, kFaxHeight = 2338;

// The work one page's drawing may take: its pixels eight times over, and
// a little for its lines.
int64_t PageWork(int width, int height) { return 8 * int64_t{width} * height + (int64_t{1} << 20); }

// The face and page setup of a format on a page of the given size, with
// the fixed pitch given; false (2001 set) when no face can be had or the
// spacing is out of range.
bool Layout(const _TEXT_FORMAT& format, const int margins[4], int width, int height, int fixedPitch, TextFace& face,
            TextPageSetup& page) {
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
  return true;
}

// The bytes of a text file; false with its file code set.
bool ReadTextFile(const char* path, std::string& bytes) {
  WjFile file;
  int cause = 0;
  if (!path || !file.Open(path, WjFile::kRead, &cause)) {
    SetLastError(1000ul + static_cast<unsigned long>(cause));
    return false;
  }
  try {
    char chunk[65536];
    for (size_t n; (n = file.Read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
  } catch (const FileError& e) {
    SetLastError(e.Code());
    return false;
  }
  return true;
}

// The pages a text lays out into, without drawing them; 0 (2001 set)
// when it would make more lines or pages than its bytes allow.
uint64_t CountPages(const CleanedText& text, uint64_t textBytes, TextFace& face, const TextPageSetup& page) {
  TextLines lines(text, face, page, MaxTextLines(textBytes));
  size_t index = 0;
  uint64_t pages = 0;
  for (int more = 1; more == 1;) {
    if (++pages > MaxFaxPages(textBytes)) break;
    double y = page.margin[2];
    more = TextImageOut(face, page, y, lines, index, nullptr);
    if (more == kTextStopped) break;
    if (more == 0) return pages;
  }
  SetLastError(kErrFormat);
  return 0;
}

// The page of a sheet: its rows down to the text's end and the bottom
// margin, white 0 and black 1; null (the memory code set) when it cannot
// be made.
BITMAPINFOHEADER* CutPage(BITMAPINFOHEADER* sheet, double y, int bottomMargin) {
  int height = kFaxHeight;
  if (y > 0) height = static_cast<int>(std::clamp(std::trunc(y) + bottomMargin, 1.0, double{kFaxHeight}));
  BITMAPINFOHEADER* pageImage = AllocDIB(1, kFaxWidth, height);
  if (!pageImage) {
    SetLastError(kErrNoMemory);
    return nullptr;
  }
  DibColors(pageImage)[0] = RGBQUAD{255, 255, 255, 0};
  DibColors(pageImage)[1] = RGBQUAD{0, 0, 0, 0};
  uint32_t row = RowBytes(1, kFaxWidth);
  for (int r = 0; r < height; ++r) std::memcpy(DibRowFromTop(pageImage, r), DibRowFromTop(sheet, r), row);
  return pageImage;
}

// Appends the page of a sheet to the fax file being written, linked after
// the one before; the sheet stays the caller's.
bool AppendTextPage(WjFile& file, TiffLink& link, uint32_t total, BITMAPINFOHEADER* sheet, double y,
                    int bottomMargin) {
  BITMAPINFOHEADER* pageImage = CutPage(sheet, y, bottomMargin);
  if (!pageImage) return false;
  _RESOLUTION res{200, 200, 2};
  static const TextValue software = MakeTextValue(kDefaultSoftware, sizeof kDefaultSoftware);
  const int done = AppendFaxPage(file, pageImage, res, nullptr, &software, link, total);
  FreeDIB(pageImage);
  return done == 1;
}

// Sets a pixel of a 1-bit sheet to black (1).
void PutInk(BITMAPINFOHEADER* sheet, int x, int y) {
  BYTE* row = DibRowFromTop(sheet, y);
  row[x >> 3] = static_cast<BYTE>(row[x >> 3] | (0x80 >> (x & 7)));
}
}  // namespace

namespace wjimage {
uint64_t MaxFaxPages(uint64_t textBytes) { return std::min<uint64_t>(kFaxPagesFree + textBytes / kFaxBytesPerPage, 0xFFFF); }
}  // namespace wjimage

int CDIB::TextInfoGet(char* path, int bufferSize, int tabWidth, std::string& text) {
  if (tabWidth > kMaxTabWidth) {
    SetLastError(kErrFormat);
    return 0;
  }
  std::string bytes;
  if (!ReadTextFile(path, bytes)) return 0;
  try {
    CleanedText cleaned(bytes, bufferSize, tabWidth);
    // The expanded text is made only as far as its bytes justify.
    if (cleaned.Size() > kExpandedPerByte * bytes.size() + kExpandedFree) {
      SetLastError(kErrFormat);
      return 0;
    }
    text = cleaned.Text(0, cleaned.Size());
  } catch (const std::bad_alloc&) {
    SetLastError(kErrNoMemory);
    return 0;
  }
  return 1;
}

int CDIB::TextOutDIB(char* textPath, _TEXT_FORMAT format) {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!img || img->biSize < 40 || img->biCompression != BI_RGB) {
    SetLastError(kErrFormat);
    return 0;
  }
  if (format.tabWidth > kMaxTabWidth) {
    SetLastError(kErrFormat);
    return 0;
  }
  std::string bytes;
  if (!ReadTextFile(textPath, bytes)) return 0;
  try {
    const CleanedText text(bytes, format.charsPerLine, format.tabWidth);
    TextFace face;
    TextPageSetup page;
    int width = static_cast<int>(img->biWidth), height = static_cast<int>(std::labs(img->biHeight));
    // The fixed pitch of the screen copy is the one left in the object.
    if (!Layout(format, m_nMarginPixel, width, height, m_nTextFixedPitch, face, page)) return 0;
    // The text is drawn black into a copy of the image, which comes back in
    // the image's own format (palette images: the entry nearest to black).
    QImage drawn = DibToQImage(img).convertToFormat(QImage::Format_RGB32);
    if (drawn.isNull()) {
      SetLastError(kErrNoMemory);
      return 0;
    }
    int64_t work = PageWork(width, height);
    page.work = &work;
    double y = page.margin[2];
    size_t index = 0;
    TextLines lines(text, face, page, MaxTextLines(bytes.size()));
    // One page: lines that do not fit are not drawn.
    if (TextImageOut(face, page, y, lines, index, [&](int x, int py) { drawn.setPixel(x, py, qRgb(0, 0, 0)); }) ==
        kTextStopped) {
      SetLastError(kErrFormat);
      return 0;
    }
    return ImageDIBMake(&drawn);
  } catch (const std::bad_alloc&) {
    SetLastError(kErrNoMemory);
    return 0;
  }
}

int CDIB::TextConvTiff_f(char* textPath, char* faxPath, _TEXT_FORMAT format) {
  if (!faxPath || format.tabWidth > kMaxTabWidth) {
    SetLastError(kErrFormat);
    return 0;
  }
  std::string bytes;
  if (!ReadTextFile(textPath, bytes)) return 0;
  // The pages go to a file beside the target, which replaces it at the
  // end: a failure keeps what was there.
  std::string temp = std::string(faxPath) + ".part";
  try {
    const CleanedText text(bytes, format.charsPerLine, format.tabWidth);
    TextFace face;
    TextPageSetup page;
    m_nTextFixedPitch = format.fixedPitch;
    if (!Layout(format, m_nMarginPixel, kFaxWidth, kFaxHeight, format.fixedPitch, face, page)) return 0;
    const uint64_t pages = CountPages(text, bytes.size(), face, page);
    if (pages == 0) return 0;
    std::remove(temp.c_str());
    WjFile file;
    int cause = 0;
    TiffLink link;
    if (!file.Open(temp, WjFile::kCreate, &cause)) {
      SetLastError(1000ul + static_cast<unsigned long>(cause));
      return 0;
    }
    link.newFile = true;
    TextLines lines(text, face, page, MaxTextLines(bytes.size()));
    size_t index = 0;
    int64_t work = 0;
    page.work = &work;
    // One sheet serves every page: the rows a page inked are cleared after it.
    const DibHolder sheet(AllocDIB(1, kFaxWidth, kFaxHeight));
    bool written = sheet != nullptr;
    if (!sheet) SetLastError(kErrNoMemory);
    int inkTop = kFaxHeight, inkBottom = -1;
    for (int more = 1; written && more == 1;) {
      if (inkBottom >= inkTop)
        for (int r = inkTop; r <= inkBottom; ++r)
          std::memset(DibRowFromTop(sheet.get(), r), 0, RowBytes(1, kFaxWidth));
      inkTop = kFaxHeight;
      inkBottom = -1;
      double y = page.margin[2];
      work = PageWork(kFaxWidth, kFaxHeight);
      more = TextImageOut(face, page, y, lines, index, [&](int x, int py) {
        PutInk(sheet.get(), x, py);
        inkTop = std::min(inkTop, py);
        inkBottom = std::max(inkBottom, py);
      });
      if (more == kTextStopped) SetLastError(kErrFormat);
      written = more != kTextStopped &&
                AppendTextPage(file, link, static_cast<uint32_t>(pages), sheet.get(), y, page.margin[3]);
    }
    file.Close();
    if (!written) {
      std::remove(temp.c_str());
      return 0;
    }
  } catch (const std::bad_alloc&) {
    std::remove(temp.c_str());
    SetLastError(kErrNoMemory);
    return 0;
  }
  if (platform::RenameReplace(temp, faxPath) != 0) {
    std::remove(temp.c_str());
    SetLastError(1000ul + 5);
    return 0;
  }
  return 1;
}

int CDIB::ImageFileMake(BITMAPINFOHEADER* sheet, double y, int bottomMargin, const std::string& faxPath) {
  BITMAPINFOHEADER* pageImage = CutPage(sheet, y, bottomMargin);
  FreeDIB(sheet);
  if (!pageImage) return 0;
  CDIB writer;
  _RESOLUTION res{200, 200, 2};
  writer.SetDIBPointer(pageImage, res);
  return writer.StoreTiffFFile(const_cast<char*>(faxPath.c_str()));
}
