// Small members around text drawing: the layout pieces, unique temporary
// files, path parts, bitmap headers, and copying a drawn bitmap back into
// the selected image.
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include "dib_internal.h"
#include "last_error.h"
#include "pixel_ops.h"
#include "qimage_bridge.h"
#include "text_layout.h"
#include "wjimage/cdib.h"

using namespace wjimage;

namespace {
// Sets pixel x of a row of a 1-, 4- or 8-bit image to a colour index.
void SetIndex(int bits, BYTE* row, int x, uint32_t index) {
  // Pixels are packed from the high bit down, so x = 10 is mask 0x20 in byte 1. Any index other
  // than 0 sets the bit, and the other seven bits of the byte are kept.
  if (bits == 1) {
    BYTE m = static_cast<BYTE>(0x80 >> (x & 7));
    row[x >> 3] = static_cast<BYTE>(index ? (row[x >> 3] | m) : (row[x >> 3] & ~m));
  } else if (bits == 4) {
    // An even x is the high half of its byte and an odd x the low half: x = 5 changes the low four
    // bits of byte 2. The neighbour's half is masked out and put back unchanged.
    row[x >> 1] = static_cast<BYTE>((x & 1) ? ((row[x >> 1] & 0xF0) | (index & 0x0F))
                                            : ((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4)));
  } else {
    row[x] = static_cast<BYTE>(index);
  }
}
}  // namespace

// The copy lets a caller pass the same string as text and as first or rest without the split
// overwriting its own input.
int CDIB::SeparateString(std::string& text, std::string& first, std::string& rest) {
  std::string whole = text;
  return wjimage::SeparateString(whole, first, rest);
}

// The width and the characters per line are the limits set here; the rest of the page setup keeps
// its initial values. start is both input and output: a negative value begins at 0, and the
// position the split reaches is written back for the next call.
void CDIB::MaxlengthString(TextFace& face, const std::string& line, std::string& piece, int& start,
                           int charsPerLine, int available) {
  TextPageSetup page;
  page.width = available;
  page.charsPerLine = charsPerLine;
  size_t pos = start < 0 ? 0 : static_cast<size_t>(start);
  wjimage::MaxlengthString(face, line, piece, pos, page);
  start = static_cast<int>(pos);
}

int CDIB::MojiLengthSize(TextFace& face, const std::string& text) { return wjimage::MojiLengthSize(face, text); }

// mkstemps replaces the six X's, with 4 being the length of ".TMP", and creates the file, which
// reserves the name. The empty file stays on disk for the caller to use or remove. On failure name
// is left unchanged.
int CDIB::TempFileNameGet(const std::string& directory, std::string& name) {
  std::string pattern = (directory.empty() ? std::string(".") : directory) + "/XXXXXX.TMP";
  int fd = mkstemps(pattern.data(), 4);
  if (fd < 0) return 0;
  close(fd);
  name = pattern;
  return 1;
}

void CDIB::DocFNameGet(const std::string& path, std::string& name) {
  size_t slash = path.rfind('/');
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

void CDIB::DocFPathGet(const std::string& path, std::string& directory) {
  size_t slash = path.rfind('/');
  directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void CDIB::InitBitmapInfoHeader(BITMAPINFOHEADER* header, int width, int height, int colours) {
  if (!header) return;
  // colours is read as a bit depth and rounded up to a supported one: 2 to 4 give 4, 5 to 8 give
  // 8, and anything above 8 gives 24, so 256 also yields a 24-bit header.
  int bits = colours < 2 ? 1 : colours <= 4 ? 4 : colours <= 8 ? 8 : 24;
  std::memset(header, 0, sizeof *header);
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bits);
  header->biCompression = BI_RGB;
  header->biSizeImage = static_cast<DWORD>(std::labs(static_cast<long>(height))) * RowBytes(bits, width);
}

int CDIB::ImageDIBMake(HBITMAP drawn) {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!IsPlainImage(img) || !drawn || drawn->isNull()) return 0;
  const int w = static_cast<int>(img->biWidth), h = static_cast<int>(std::labs(img->biHeight));
  if (drawn->width() != w || drawn->height() != h) return 0;
  QImage rgb = drawn->convertToFormat(QImage::Format_RGB32);
  // The image as it stands is the reference: just the pixels whose colour differs from it are
  // written below. The others keep their stored bits, so a palette index or 16-bit value does not
  // shift through conversion and back.
  QImage before = DibToQImage(img).convertToFormat(QImage::Format_RGB32);
  if (rgb.isNull() || before.isNull()) {
    SetLastError(kErrNoMemory);
    return 0;
  }
  const int bits = img->biBitCount;
  std::unordered_map<QRgb, uint32_t> nearest;
  for (int y = 0; y < h; ++y) {
    const QRgb* now = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    const QRgb* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
    BYTE* row = DibRowFromTop(img, y);
    for (int x = 0; x < w; ++x) {
      QRgb c = now[x] & 0xFFFFFFu;
      if (c == (was[x] & 0xFFFFFFu)) continue;
      BYTE r = static_cast<BYTE>(qRed(c)), g = static_cast<BYTE>(qGreen(c)), b = static_cast<BYTE>(qBlue(c));
      if (bits <= 8) {
        auto found = nearest.find(c);
        uint32_t index = found != nearest.end() ? found->second : static_cast<uint32_t>(FindNearRGB(img, r, g, b));
        // The entries found are remembered as far as memory allows: the
        // image is changed whole either way.
        try {
          nearest.emplace(c, index);
        } catch (const std::bad_alloc&) {
        }
        SetIndex(bits, row, x, index);
      } else if (bits == 16) {
        // Five bits per channel with red on top, low byte first: pure red is 31 << 10 = 0x7C00,
        // stored as 00 7C.
        uint16_t v = static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        row[x * 2] = static_cast<BYTE>(v & 0xFF);
        row[x * 2 + 1] = static_cast<BYTE>(v >> 8);
      } else {
        // Blue comes first in a DIB. At 32 bits the step is 4 and the fourth byte is left as it
        // was.
        BYTE* p = row + x * (bits / 8);
        p[0] = b, p[1] = g, p[2] = r;
      }
    }
  }
  return 1;
}
