// The layout of text drawn into images: a text cleaned as a text file is
// read back, display lines made from it one at a time, and the drawing of
// those lines onto a page until it is full. A tab is kept as a run of
// spaces without the spaces themselves, and lines are made only as far as
// they are drawn, so that the work and memory of a layout follow the text's
// bytes and the page, not what its tabs expand to.
#pragma once
#include <climits>
#include <cstdint>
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
  // When set, the work drawing may still do: each line laid out and each
  // character drawn (by the pixels of its glyph) takes from it, and the
  // drawing stops once it is spent.
  int64_t* work = nullptr;
  int Available() const { return width - margin[0] - margin[1]; }
};

// The widest tab stop a text may ask for (in columns): far wider than any
// line, and it keeps the spaces of a tab to a small multiple of its byte.
inline constexpr int kMaxTabWidth = 256;

// A text as a text file reads back, read in pieces of bufferSize bytes
// (260 when 0 or less): each tab the spaces up to its stop (none when
// tabWidth is 0 or less; tabWidth at most kMaxTabWidth), other control
// bytes but line feed, form feed and carriage return a space. Positions
// count the bytes of that expanded text; the spaces of tabs are not held.
class CleanedText {
 public:
  CleanedText() = default;
  CleanedText(const std::string& bytes, int bufferSize, int tabWidth);
  // A text already clean (no tabs or control bytes to change), as it is.
  static CleanedText Plain(const std::string& text);
  uint64_t Size() const { return size_; }
  // The byte at a position below Size().
  unsigned char At(uint64_t pos) const;
  // The spaces of a tab from pos to the end of the run pos lies in; 0 when
  // pos is not in a tab's spaces.
  uint64_t SpacesAt(uint64_t pos) const;
  // The expanded bytes from begin to end.
  std::string Text(uint64_t begin, uint64_t end) const;
  // The position of the first line feed at or after pos; Size() for none.
  uint64_t NextFeed(uint64_t pos) const;

 private:
  // A run of tab spaces: where it starts in the expanded text, its length
  // and the held bytes before it.
  struct Run {
    uint64_t at, spaces;
    size_t held;
  };
  // The run that holds pos or the last before it; runs_.size() for none.
  size_t RunFor(uint64_t pos) const;
  std::string held_;  // the cleaned bytes without the tabs' spaces
  std::vector<Run> runs_;
  uint64_t size_ = 0;
};

// Cleans the bytes of a text file into its expanded text (see CleanedText).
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

// A display line: a range of the expanded text, or a form feed alone.
struct TextLine {
  uint64_t begin = 0, end = 0;
  bool formFeed = false;
  uint64_t Bytes() const { return end - begin; }
};

// The display lines of a text, made one at a time: the text is cut at each
// line feed into logical lines, and each of those into display lines at
// form feeds and at the width (characters per line, or the width of "W"
// for each byte less one). At most maxLines are made; past them the lines
// end and Exceeded() tells so.
class TextLines {
 public:
  TextLines(const CleanedText& text, TextFace& face, const TextPageSetup& page, uint64_t maxLines = UINT64_MAX);
  // The next display line; false after the last (or the bound).
  bool Next(TextLine& line);
  // The line Next gave last is given again by the next call.
  void Back() { back_ = true; }
  bool Exceeded() const { return exceeded_; }
  uint64_t Made() const { return made_; }
  const CleanedText& Text() const { return text_; }

 private:
  const CleanedText& text_;
  TextFace& face_;
  const TextPageSetup& page_;
  uint64_t maxLines_, made_ = 0, pos_ = 0;
  uint64_t logicalEnd_ = 0;  // the line feed (or end) of the logical line at pos_
  bool lineStart_ = true, done_ = false, exceeded_ = false, back_ = false;
  TextLine last_;
};

// Lines a text may make for each of its bytes, and beyond them: a line
// takes a byte of text, or a part of a tab's spaces (a tab of 256 columns
// fills about four lines of a fax page).
inline constexpr uint64_t kLinesPerTextByte = 4, kLinesFree = 4096;
inline uint64_t MaxTextLines(uint64_t textBytes) { return kLinesPerTextByte * textBytes + kLinesFree; }

// Fax pages a text file may make for its bytes (TextConvTiff_f): a few,
// and one more for each kFaxBytesPerPage bytes (a page can take as little
// as a line and its feed); at most the 65535 that a fax file's page
// numbers count.
inline constexpr uint64_t kFaxPagesFree = 16, kFaxBytesPerPage = 2;
uint64_t MaxFaxPages(uint64_t textBytes);

// The most expanded text TextInfoGet makes for a text's bytes.
inline constexpr uint64_t kExpandedPerByte = 16, kExpandedFree = uint64_t{1} << 20;

// Breaks text into all its display lines (for short texts and tests).
void StringCompile(TextFace& face, const std::string& text, const TextPageSetup& page,
                   std::vector<std::string>& lines);

// The work TextImageOut counts for a line laid out, and for a character
// drawn besides the pixels of its glyph.
inline constexpr int64_t kTextLineWork = 32, kTextCharWork = 64;

// TextImageOut's results besides 0 (all lines drawn) and 1 (the page is
// full, or a form feed line was met; lines remain).
inline constexpr int kTextStopped = -1;  // the line bound or the work ran out

// Draws lines from the source on at the baseline position y until the
// page is full or a form feed line is met (result 1; the next line is the
// first of the next page) or all are drawn (result 0); kTextStopped when
// the source's line bound or the page's work is spent. plot(x, y) marks a
// pixel; without plot the lines are only laid out (nothing is rendered).
// index counts the lines taken.
int TextImageOut(TextFace& face, const TextPageSetup& page, double& y, TextLines& lines, size_t& index,
                 const std::function<void(int, int)>& plot);
}  // namespace wjimage
