// The layout of text drawn into images: display lines of a cleaned text
// and the drawing of those lines onto a page until it is full.
#pragma once
#include <climits>
#include <functional>
#include <string>
#include <vector>
#include "text_face.h"

namespace wjimage {
// Where the lines of a page go: the page size and the margins in pixels
// (left, right, top, bottom), the format's integer fields.
struct TextPageSetup {
  int width = 0, height = 0;
  int margin[4] = {0, 0, 0, 0};
  int charsPerLine = 0, linesPerPage = 0, spacing = 0, fixedPitch = 0;
  // The part of the page whose pixels are wanted (left, top, right,
  // bottom): characters that cannot reach it are passed over undrawn.
  int visible[4] = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  int Available() const { return width - margin[0] - margin[1]; }
};

// The widest tab stop a text may ask for (in columns): far wider than any
// line, and it keeps the spaces of a tab to a small multiple of its byte.
inline constexpr int kMaxTabWidth = 256;

// Cleans the bytes of a text file read in pieces of bufferSize bytes
// (260 when 0 or less): tabs to spaces (none when tabWidth is 0 or less;
// tabWidth at most kMaxTabWidth), other control bytes but line feed, form
// feed and carriage return to spaces.
std::string CleanText(const std::string& bytes, int bufferSize, int tabWidth);

// The pixels of a format's line spacing (7.8 pixels a unit, truncated);
// false when they do not fit an int.
bool SpacingPixels(int spacing, int& pixels);

// Splits text at its first line feed (dropped): 1 when there was one;
// otherwise first is the whole text and rest empty.
int SeparateString(const std::string& text, std::string& first, std::string& rest);

// The longest piece of line from start that fits on a display line (by
// characters per line, or by the width of "W" for each byte less one
// against the available width); start moves past it, and past a form feed
// that ends it. A form feed at start is a piece of its own.
void MaxlengthString(TextFace& face, const std::string& line, std::string& piece, size_t& start,
                     const TextPageSetup& page);

// Width of a string: the advances of its characters, each measured alone.
int MojiLengthSize(TextFace& face, const std::string& text);

// Breaks text into display lines at line feeds, form feeds and the width
// (characters per line, or the width of "W" for each byte less one).
void StringCompile(TextFace& face, const std::string& text, const TextPageSetup& page,
                   std::vector<std::string>& lines);

// Draws lines from index on at the baseline position y until the page is
// full or a form feed line is met (result 1, index on the next line to
// draw) or all are drawn (result 0). plot(x, y) marks a pixel.
int TextImageOut(TextFace& face, const TextPageSetup& page, double& y, const std::vector<std::string>& lines,
                 size_t& index, const std::function<void(int, int)>& plot);
}  // namespace wjimage
