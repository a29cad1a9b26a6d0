// Text layout for images: cleaning, line breaking and page filling.
#include "text_layout.h"
#include <algorithm>
#include <climits>
#include <cstdint>
#include "platform/codepage.h"

namespace wjimage {
namespace {
// The character (1 or 2 bytes) of text at pos.
std::string CharAt(const std::string& text, size_t pos) {
  size_t n = pos + 1 < text.size() && platform::IsCp932LeadByte(static_cast<unsigned char>(text[pos])) ? 2 : 1;
  return text.substr(pos, n);
}
}  // namespace

std::string CleanText(const std::string& bytes, int bufferSize, int tabWidth) {
  size_t piece = bufferSize <= 0 ? 259 : static_cast<size_t>(bufferSize) - 1;
  if (piece == 0) piece = 1;
  std::string out;
  size_t pos = 0;
  while (pos < bytes.size()) {
    // One piece as a line reader with the buffer gives it: up to and with
    // a line feed, at most bufferSize - 1 bytes.
    size_t end = pos;
    while (end < bytes.size() && end - pos < piece && bytes[end] != '\n') ++end;
    if (end < bytes.size() && end - pos < piece && bytes[end] == '\n') ++end;
    int column = 0;
    for (size_t k = pos; k < end; ++k) {
      unsigned char b = static_cast<unsigned char>(bytes[k]);
      if (b == '\t') {
        if (tabWidth > 0) out.append(static_cast<size_t>(tabWidth - column % tabWidth), ' ');
        column = 0;
        continue;
      }
      bool kept = b >= 0x80 || b == '\n' || b == '\f' || b == '\r' || (b >= 0x20 && b <= 0x7F);
      out += kept ? static_cast<char>(b) : ' ';
      ++column;
    }
    pos = end;
  }
  return out;
}

bool SpacingPixels(int spacing, int& pixels) {
  double v = spacing * 7.8;
  if (!(v > static_cast<double>(INT_MIN) - 1 && v < static_cast<double>(INT_MAX) + 1)) return false;
  pixels = static_cast<int>(v);
  return true;
}

int SeparateString(const std::string& text, std::string& first, std::string& rest) {
  size_t feed = text.find('\n');
  if (feed == std::string::npos) {
    first = text;
    rest.clear();
    return 0;
  }
  first = text.substr(0, feed);
  rest = text.substr(feed + 1);
  return 1;
}

void MaxlengthString(TextFace& face, const std::string& line, std::string& piece, size_t& start,
                     const TextPageSetup& page) {
  int available = page.Available(), w = face.WidthOfW();
  long count = 0;
  piece.clear();
  while (start < line.size()) {
    std::string ch = CharAt(line, start);
    if (ch == "\f") {
      // Alone it is the line; inside a line it ends it and is dropped.
      if (piece.empty()) piece = ch;
      ++start;
      return;
    }
    if (page.charsPerLine > 0) {
      if (piece.size() + ch.size() > static_cast<size_t>(page.charsPerLine) && !piece.empty()) return;
    } else {
      count += static_cast<long>(ch.size()) * w - 1;
      if (count > available && !piece.empty()) return;
    }
    piece += ch;
    start += ch.size();
  }
}

int MojiLengthSize(TextFace& face, const std::string& text) {
  int width = 0;
  for (size_t pos = 0; pos < text.size();) {
    std::string ch = CharAt(text, pos);
    width += face.Advance(ch);
    pos += ch.size();
  }
  return width;
}

void StringCompile(TextFace& face, const std::string& text, const TextPageSetup& page,
                   std::vector<std::string>& lines) {
  // Logical lines as SeparateString cuts them, taken by position so that
  // a long text is not copied for every line.
  size_t start = 0;
  for (;;) {
    size_t feed = text.find('\n', start);
    std::string logical = text.substr(start, feed == std::string::npos ? std::string::npos : feed - start);
    size_t pos = 0;
    do {
      std::string piece;
      MaxlengthString(face, logical, piece, pos, page);
      lines.push_back(piece);
    } while (pos < logical.size());
    if (feed == std::string::npos) break;
    start = feed + 1;
  }
}

int TextImageOut(TextFace& face, const TextPageSetup& page, double& y, const std::vector<std::string>& lines,
                 size_t& index, const std::function<void(int, int)>& plot) {
  int height = face.LineHeight(), w = face.WidthOfW(), available = page.Available();
  int drawn = 0;
  // Even spacing of fixed pitch: what each byte advances.
  int pitch = -1;
  if (page.fixedPitch == 1 && page.charsPerLine > 0) {
    long long step = (available - static_cast<long long>(page.charsPerLine) * w) / page.charsPerLine + w;
    if (step >= 0) pitch = static_cast<int>(std::min<long long>(step, INT_MAX));
  }
  while (index < lines.size()) {
    const std::string& line = lines[index];
    if (line == "\f") {
      ++index;
      return 1;
    }
    bool full = page.linesPerPage <= 0 ? page.height < y + height + page.margin[3] : drawn == page.linesPerPage;
    // A page takes at least one line, so that a page too small for any
    // still moves on.
    if (full && drawn > 0) return 1;
    // A line whose band lies wholly off the page (a large spacing moves
    // lines past either edge) leaves no mark.
    if (y + height > 0 && y < page.height) {
      int64_t x = page.margin[0];
      const int top = static_cast<int>(y);
      auto held = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
      const int clipRight = held(static_cast<int64_t>(line.size()) + available);
      // The pixels the line may set: its clip rectangle on the page, within
      // the visible part.
      PixelBox box{std::max(page.margin[0], page.visible[0]), std::max({top, 0, page.visible[1]}),
                   std::min({clipRight, page.width, page.visible[2]}),
                   std::min({held(int64_t{top} + height), page.height, page.visible[3]})};
      std::string text = line.empty() ? " " : line;
      // Characters reach at most a few character heights beyond their cell:
      // one farther from the box is passed over without being loaded.
      const int64_t reach = 2 * int64_t{std::max(height, w)};
      for (size_t pos = 0; box.left < box.right && box.top < box.bottom && pos < text.size();) {
        if (x - reach >= box.right) break;  // the rest lies further right
        std::string ch = CharAt(text, pos);
        if (x + reach > box.left) face.Draw(ch, static_cast<int>(x), top, box, plot);
        x += pitch >= 0 ? int64_t{pitch} * static_cast<int64_t>(ch.size()) : face.Advance(ch);
        pos += ch.size();
      }
    }
    y += static_cast<double>(height) + page.spacing;
    ++index;
    ++drawn;
  }
  return 0;
}
}  // namespace wjimage
