// Any bytes as a text file to draw: the first two bytes choose the read
// buffer and tab width, the rest is cleaned, broken into lines by bytes
// and by width, and drawn onto fax-sized pages until the text ends; every
// mark must fall on the page.
#include <cstdint>
#include <string>
#include <vector>

#include "text_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static wjimage::TextFace face;
  static bool opened = face.Open("", wjimage::TextCharHeight(12));
  if (!opened || size < 2) return 0;
  int bufferSize = data[0] % 64 - 4, tabWidth = data[1] % 12 - 2;
  std::string text = wjimage::CleanText(std::string(reinterpret_cast<const char*>(data) + 2, size - 2), bufferSize,
                                        tabWidth);
  for (int charsPerLine : {0, bufferSize > 0 ? bufferSize : 7}) {
    wjimage::TextPageSetup page;
    page.width = 600;
    page.height = 400;
    page.margin[0] = page.margin[2] = 20;
    page.charsPerLine = charsPerLine;
    page.linesPerPage = tabWidth;
    page.fixedPitch = data[0] & 1;
    std::vector<std::string> lines;
    wjimage::StringCompile(face, text, page, lines);
    size_t index = 0;
    for (int pages = 0; pages < 1000; ++pages) {
      double y = page.margin[2];
      int more = wjimage::TextImageOut(face, page, y, lines, index, [&](int x, int py) {
        if (x < 0 || py < 0 || x >= page.width || py >= page.height) __builtin_trap();
      });
      if (!more) break;
    }
  }
  return 0;
}
