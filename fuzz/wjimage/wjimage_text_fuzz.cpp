// Any bytes as a text file to draw. The first byte chooses the read buffer
// and fixed pitch, the next eight the tab width and line spacing (each any
// int), the tenth the lines per page; the rest is the text. It is drawn
// onto an image with TextOutDIB, which must refuse a tab width or spacing
// out of range with 2001; in range it is also cleaned, broken into lines by
// bytes and by width (the lines made from the tabs' runs must be those of
// the expanded text), drawn onto pages until the text ends, every mark on
// the page, and converted into a fax file, which is made or refused
// within the bounds of its bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../common/fuzz_file.h"
#include "../common/time_bound.h"
#include "dib_internal.h"
#include "text_layout.h"
#include "wjimage/cdib.h"

namespace {
int32_t IntAt(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  AddTimeBound(argc, argv, 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static wjimage::TextFace face;
  static bool opened = face.Open("", wjimage::TextCharHeight(12));
  if (!opened || size < 10) return 0;
  int bufferSize = data[0] % 64 - 4, tabWidth = IntAt(data + 1), spacing = IntAt(data + 5);
  int linesPerPage = data[9] % 12 - 2;
  std::string bytes(reinterpret_cast<const char*>(data) + 10, size - 10);
  int spacingPixels = 0;
  bool inRange = tabWidth <= wjimage::kMaxTabWidth && wjimage::SpacingPixels(spacing, spacingPixels);

  // Onto a small image through the member, which checks the format.
  _TEXT_FORMAT format{};
  format.spacing = spacing;
  format.linesPerPage = linesPerPage;
  format.charsPerLine = bufferSize;
  format.tabWidth = tabWidth;
  const std::string path = FuzzFolder::Get().Write("text.txt", reinterpret_cast<const uint8_t*>(bytes.data()),
                                                   bytes.size());
  CDIB dib;
  BITMAPINFOHEADER* img = AllocDIB(24, 120, 90);
  std::memset(wjimage::DibBits(img), 0xFF, wjimage::RowBytes(24, 120) * 90u);
  _RESOLUTION res{200, 200, 2};
  dib.SetDIBPointer(img, res);
  int drawn = dib.TextOutDIB(const_cast<char*>(path.c_str()), format);
  unsigned long code = dib.GetErrorInformation();
  if (!inRange && (drawn != 0 || code != 2001)) __builtin_trap();
  if (!inRange) return 0;

  // The layout itself over many pages.
  const wjimage::CleanedText text(bytes, bufferSize, tabWidth);
  for (int charsPerLine : {0, bufferSize > 0 ? bufferSize : 7}) {
    wjimage::TextPageSetup page;
    page.width = 600;
    page.height = 400;
    page.margin[0] = page.margin[2] = 20;
    page.charsPerLine = charsPerLine;
    page.linesPerPage = linesPerPage;
    page.spacing = spacingPixels;
    page.fixedPitch = data[0] & 1;
    // Lines from the runs of tab spaces are those of the spaces themselves.
    if (text.Size() <= (1u << 16)) {
      std::vector<std::string> expanded;
      wjimage::StringCompile(face, text.Text(0, text.Size()), page, expanded);
      wjimage::TextLines runs(text, face, page);
      size_t k = 0;
      for (wjimage::TextLine line; runs.Next(line); ++k) {
        const std::string made = line.formFeed ? std::string("\f") : text.Text(line.begin, line.end);
        if (k >= expanded.size() || made != expanded[k]) __builtin_trap();
      }
      if (k != expanded.size()) __builtin_trap();
    }
    wjimage::TextLines lines(text, face, page, wjimage::MaxTextLines(bytes.size()));
    int64_t work = int64_t{1} << 24;
    page.work = &work;
    size_t index = 0;
    for (int pages = 0; pages < 1000; ++pages) {
      double y = page.margin[2];
      int more = wjimage::TextImageOut(face, page, y, lines, index, [&](int x, int py) {
        if (x < 0 || py < 0 || x >= page.width || py >= page.height) __builtin_trap();
      });
      if (more != 1) break;
    }
  }

  // Into a fax file: made, or refused with 2001 for its pages or lines.
  if (bytes.size() <= 4096) {
    const std::string fax = FuzzFolder::Get().Named("text.tif");
    if (dib.TextConvTiff_f(const_cast<char*>(path.c_str()), const_cast<char*>(fax.c_str()), format) != 1 &&
        dib.GetErrorInformation() != 2001)
      __builtin_trap();
  }
  return 0;
}
