// Japanese pages drawn with FreeType for the driver's runs with the real
// engine: the page texts (this file's own, used for nothing else), the
// page as an 8-bit grey DIB, the conversion of one page through
// TYRDoConvertCS, and the measures the tests hold the output to.
// The pages are drawn in the Noto CJK faces, which the recognition
// dictionaries were not made from.
#pragma once
#include <string>
#include <vector>

#include "engine/TYREngine.h"
#include "rendered_page.h"

namespace zqtest {

inline constexpr const char* kNotoSans = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
inline constexpr const char* kNotoSerif = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc";
// Faces of Latin type whose x-heights span those of the faces in use (45
// to 55 percent of the em), and IPA Gothic, whose glyph boxes the sizing
// reads.
inline constexpr const char* kLatinFaces[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf",
    kIpaGothic,
};

// A page to draw: its lines (columns when vertical) and a ruled grid
// when `table` (the lines are its rows, cells two characters wide and
// two full-width spaces apart).
struct PageText {
  std::vector<std::string> lines;
  bool vertical = false;
  bool table = false;
};

const PageText& HorizontalPage();
const PageText& VerticalPage();
const PageText& TablePage();

// One piece of a stacked page: lines at their own size, or (no lines) a
// photograph of the given height.
struct PagePart {
  std::vector<std::string> lines;
  double points = 11;
  int height = 0;  // pixels
};

// A page of office prose as scanned: a heading, lines of Japanese with
// Latin words, spaces and figures, lines of figures or Latin alone, and a
// photograph with its caption, each piece at its printed size.
const std::vector<PagePart>& MixedPage();
// Draws the pieces one below the other in `face` at `dpi` on a page
// `width` pixels wide; false when a piece cannot be drawn.
bool DrawStackedPage(const std::vector<PagePart>& parts, const char* face, int dpi, int width, RenderedPage* page);

// Draws the page at `points` and `dpi` in `face` on a page of the given
// size; the rules of a table page go into the grey image as well.
bool DrawPage(const PageText& text, const char* face, double points, int dpi, int width, int height,
              RenderedPage* page);

// The rendered page as a bottom-up 8-bit grey DIB with its resolution.
std::vector<uint8_t> GreyDib(const RenderedPage& page, int dpi);

// The character error rate of `read` against the page's lines in order.
double CharacterErrorRate(const PageText& text, const std::string& read);
// Spaces (ASCII or ideographic) standing between two Japanese characters.
int SpacesBetweenJapanese(const std::string& utf8);

// The page through the real engine into an open conversion job: the
// engine takes the page, TYRDoConvertCS analyses the whole page and
// converts it, the engine lets the page go. The driver's code.
int ConvertThroughEngine(int handle, TYR::TYREngine* engine, BITMAPINFOHEADER* dib, int pageIndex = 0);

}  // namespace zqtest
