// Text layout for images: cleaning, line breaking and page filling.
#include "text_layout.h"
#include <algorithm>
#include <climits>
#include <cstdint>
#include "platform/codepage.h"

namespace wjimage {
namespace {
bool IsLead(unsigned char b) { return platform::IsCp932LeadByte(b); }

// The bytes of a string as a text to break into lines (no tab spaces).
struct PlainSource {
  const std::string& s;
  uint64_t Size() const { return s.size(); }
  unsigned char At(uint64_t pos) const { return static_cast<unsigned char>(s[pos]); }
  uint64_t SpacesAt(uint64_t) const { return 0; }
};

// Tab spaces a display line takes from a run of n, by the width rule
// (each adds d to the count, which may not pass the available width once
// the line holds something) or the characters-per-line rule.
uint64_t TakeSpaces(const TextPageSetup& page, int64_t d, uint64_t n, uint64_t lineBytes, int64_t& count) {
  if (page.charsPerLine > 0) {
    const uint64_t limit = static_cast<uint64_t>(page.charsPerLine);
    return lineBytes < limit ? std::min(n, limit - lineBytes) : 0;
  }
  const int64_t available = page.Available();
  uint64_t taken = 0;
  if (lineBytes == 0 && count + d > available) {  // a line takes at least one character
    count += d;
    taken = 1;
    --n;
  }
  if (n == 0 || count + d > available) return taken;
  // d at most 0: the count never grows past its first step.
  const uint64_t more = d <= 0 ? n : std::min<uint64_t>(n, static_cast<uint64_t>((available - count) / d));
  count += d * static_cast<int64_t>(more);
  return taken + more;
}

// One display line of src from pos, inside the logical line that ends at
// end (a line feed or the end of the text): its end, and where the next
// line starts (past a form feed that ended it). A form feed at pos is the
// line alone.
template <typename Source>
TextLine BreakLine(const Source& src, uint64_t pos, uint64_t end, int widthOfW, const TextPageSetup& page,
                   uint64_t* next) {
  TextLine line;
  line.begin = pos;
  const int64_t available = page.Available(), w = widthOfW;
  int64_t count = 0;
  uint64_t bytes = 0;
  while (pos < end) {
    if (uint64_t run = std::min(src.SpacesAt(pos), end - pos)) {
      const uint64_t taken = TakeSpaces(page, w - 1, run, bytes, count);
      pos += taken;
      bytes += taken;
      if (taken < run) break;
      continue;
    }
    const unsigned char b = src.At(pos);
    const uint64_t n = IsLead(b) && pos + 1 < end ? 2 : 1;
    if (n == 1 && b == '\f') {
      // Alone it is the line; inside a line it ends it and is dropped.
      line.formFeed = bytes == 0;
      ++pos;
      break;
    }
    if (page.charsPerLine > 0) {
      if (bytes + n > static_cast<uint64_t>(page.charsPerLine) && bytes > 0) break;
    } else {
      count += static_cast<int64_t>(n) * w - 1;
      if (count > available && bytes > 0) break;
    }
    bytes += n;
    pos += n;
  }
  line.end = line.formFeed ? line.begin + 1 : line.begin + bytes;
  *next = pos;
  return line;
}

}  // namespace

CleanedText::CleanedText(const std::string& bytes, int bufferSize, int tabWidth) {
  size_t piece = bufferSize <= 0 ? 259 : static_cast<size_t>(bufferSize) - 1;
  if (piece == 0) piece = 1;
  tabWidth = std::min(tabWidth, kMaxTabWidth);
  held_.reserve(bytes.size());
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
        if (tabWidth > 0) {
          const uint64_t spaces = static_cast<uint64_t>(tabWidth - column % tabWidth);
          // Tabs that follow each other make one run.
          if (!runs_.empty() && runs_.back().at + runs_.back().spaces == size_) runs_.back().spaces += spaces;
          else runs_.push_back(Run{size_, spaces, held_.size()});
          size_ += spaces;
        }
        column = 0;
        continue;
      }
      bool kept = b >= 0x80 || b == '\n' || b == '\f' || b == '\r' || (b >= 0x20 && b <= 0x7F);
      held_ += kept ? static_cast<char>(b) : ' ';
      ++size_;
      ++column;
    }
    pos = end;
  }
}

CleanedText CleanedText::Plain(const std::string& text) {
  CleanedText t;
  t.held_ = text;
  t.size_ = text.size();
  return t;
}

size_t CleanedText::RunFor(uint64_t pos) const {
  auto it = std::upper_bound(runs_.begin(), runs_.end(), pos, [](uint64_t p, const Run& r) { return p < r.at; });
  return it == runs_.begin() ? runs_.size() : static_cast<size_t>(it - runs_.begin()) - 1;
}

unsigned char CleanedText::At(uint64_t pos) const {
  const size_t k = RunFor(pos);
  if (k == runs_.size()) return static_cast<unsigned char>(held_[pos]);
  const Run& r = runs_[k];
  if (pos < r.at + r.spaces) return ' ';
  // The held bytes after run k: those before it and those since its end.
  uint64_t spacesBefore = r.at - r.held;
  return static_cast<unsigned char>(held_[pos - spacesBefore - r.spaces]);
}

uint64_t CleanedText::NextFeed(uint64_t pos) const {
  // The held byte at or after pos, found in the held bytes, and its place
  // in the expanded text.
  const size_t k = RunFor(pos);
  uint64_t spacesBefore = 0;
  size_t held = static_cast<size_t>(pos);
  if (k != runs_.size()) {
    const Run& r = runs_[k];
    spacesBefore = r.at - r.held + r.spaces;
    held = pos < r.at + r.spaces ? r.held : static_cast<size_t>(pos - spacesBefore);
  }
  const size_t feed = held_.find('\n', held);
  if (feed == std::string::npos) return size_;
  // Runs between held and the line feed move it on by their spaces.
  auto after = std::upper_bound(runs_.begin(), runs_.end(), feed, [](size_t h, const Run& r) { return h < r.held; });
  if (after == runs_.begin()) return feed;
  const Run& last = *(after - 1);
  return feed + (last.at - last.held + last.spaces);
}

uint64_t CleanedText::SpacesAt(uint64_t pos) const {
  const size_t k = RunFor(pos);
  if (k == runs_.size() || pos >= runs_[k].at + runs_[k].spaces) return 0;
  return runs_[k].at + runs_[k].spaces - pos;
}

std::string CleanedText::Text(uint64_t begin, uint64_t end) const {
  std::string out;
  out.reserve(static_cast<size_t>(end - begin));
  for (uint64_t pos = begin; pos < end;) {
    if (uint64_t run = std::min(SpacesAt(pos), end - pos)) {
      out.append(static_cast<size_t>(run), ' ');
      pos += run;
    } else {
      out += static_cast<char>(At(pos++));
    }
  }
  return out;
}

std::string CleanText(const std::string& bytes, int bufferSize, int tabWidth) {
  CleanedText text(bytes, bufferSize, tabWidth);
  return text.Text(0, text.Size());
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
  uint64_t next = start;
  const TextLine l = BreakLine(PlainSource{line}, start, line.size(), face.WidthOfW(), page, &next);
  piece = l.formFeed ? std::string("\f") : line.substr(static_cast<size_t>(l.begin), static_cast<size_t>(l.Bytes()));
  start = static_cast<size_t>(next);
}

int MojiLengthSize(TextFace& face, const std::string& text) {
  int width = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t n = pos + 1 < text.size() && IsLead(static_cast<unsigned char>(text[pos])) ? 2 : 1;
    width += face.Advance(text.substr(pos, n));
    pos += n;
  }
  return width;
}

TextLines::TextLines(const CleanedText& text, TextFace& face, const TextPageSetup& page, uint64_t maxLines)
    : text_(text), face_(face), page_(page), maxLines_(maxLines) {}

bool TextLines::Next(TextLine& line) {
  if (back_) {
    back_ = false;
    line = last_;
    return true;
  }
  if (done_) return false;
  if (made_ >= maxLines_) {
    exceeded_ = done_ = true;
    return false;
  }
  // A logical line gives at least one display line, an empty one too.
  if (lineStart_) logicalEnd_ = text_.NextFeed(pos_);
  const uint64_t end = logicalEnd_;
  lineStart_ = false;
  uint64_t next = pos_;
  last_ = BreakLine(text_, pos_, end, face_.WidthOfW(), page_, &next);
  pos_ = next;
  if (pos_ >= end) {
    // The logical line is done: past its line feed, or the text ends.
    if (end >= text_.Size()) done_ = true;
    else pos_ = end + 1;
    lineStart_ = true;
  }
  ++made_;
  line = last_;
  return true;
}

void StringCompile(TextFace& face, const std::string& text, const TextPageSetup& page,
                   std::vector<std::string>& lines) {
  const CleanedText plain = CleanedText::Plain(text);
  TextLines source(plain, face, page);
  for (TextLine line; source.Next(line);)
    lines.push_back(line.formFeed ? std::string("\f") : plain.Text(line.begin, line.end));
}

int TextImageOut(TextFace& face, const TextPageSetup& page, double& y, TextLines& lines, size_t& index,
                 const std::function<void(int, int)>& plot) {
  const CleanedText& text = lines.Text();
  int height = face.LineHeight(), w = face.WidthOfW(), available = page.Available();
  int drawn = 0;
  auto spend = [&](int64_t units) {
    if (!page.work) return true;
    *page.work -= units;
    return *page.work >= 0;
  };
  // Even spacing of fixed pitch: what each byte advances.
  int pitch = -1;
  if (page.fixedPitch == 1 && page.charsPerLine > 0) {
    long long step = (available - static_cast<long long>(page.charsPerLine) * w) / page.charsPerLine + w;
    if (step >= 0) pitch = static_cast<int>(std::min<long long>(step, INT_MAX));
  }
  const int64_t spaceStep = pitch >= 0 ? pitch : face.Advance(" ");
  const TextFace::Rule underline = face.UnderlineRule(), strikeOut = face.StrikeOutRule();
  for (TextLine line; lines.Next(line);) {
    if (line.formFeed) {
      ++index;
      return 1;
    }
    bool full = page.linesPerPage <= 0 ? page.height < y + height + page.margin[3] : drawn == page.linesPerPage;
    // A page takes at least one line, so that a page too small for any
    // still moves on.
    if (full && drawn > 0) {
      lines.Back();
      return 1;
    }
    if (!spend(kTextLineWork)) return kTextStopped;
    // A line whose band lies wholly off the page (a large spacing moves
    // lines past either edge) leaves no mark.
    if (plot && y + height > 0 && y < page.height) {
      int64_t x = page.margin[0];
      const int top = static_cast<int>(y);
      auto held = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
      const int clipRight = held(static_cast<int64_t>(std::min<uint64_t>(line.Bytes(), INT_MAX)) + available);
      // The pixels the line may set: its clip rectangle on the page, within
      // the visible part.
      PixelBox box{std::max(page.margin[0], page.visible[0]), std::max({top, 0, page.visible[1]}),
                   std::min({clipRight, page.width, page.visible[2]}),
                   std::min({held(int64_t{top} + height), page.height, page.visible[3]})};
      // Characters reach at most a few character heights beyond their cell:
      // one farther from the box is passed over without being loaded.
      const int64_t reach = 2 * int64_t{std::max(height, w)};
      uint64_t pos = line.begin;
      for (; box.left < box.right && box.top < box.bottom && pos < line.end;) {
        if (x - reach >= box.right) break;  // the rest lies further right
        if (uint64_t run = std::min(text.SpacesAt(pos), line.end - pos)) {
          // A tab's spaces leave no mark: passed over at once.
          x += spaceStep * static_cast<int64_t>(run);
          pos += run;
          continue;
        }
        const unsigned char b = text.At(pos);
        const uint64_t n = IsLead(b) && pos + 1 < line.end ? 2 : 1;
        std::string ch(1, static_cast<char>(b));
        if (n == 2) ch += static_cast<char>(text.At(pos + 1));
        if (x + reach > box.left && !spend(kTextCharWork + face.Draw(ch, static_cast<int>(x), top, box, plot)))
          return kTextStopped;
        x += pitch >= 0 ? int64_t{pitch} * static_cast<int64_t>(n) : face.Advance(ch);
        pos += n;
      }
      // Underline and strikeout: rows under and through the line's text,
      // from its start to its end (the line's clip cuts them as the text).
      // The characters passed over on the right reach past the box.
      const int64_t end = pos < line.end ? int64_t{box.right} : x;
      for (const TextFace::Rule* rule :
           {face.Underline() ? &underline : nullptr, face.StrikeOut() ? &strikeOut : nullptr}) {
        if (!rule) continue;
        const int64_t r0 = std::max<int64_t>(int64_t{top} + rule->top, box.top);
        const int64_t r1 = std::min<int64_t>(int64_t{top} + rule->top + rule->rows, box.bottom);
        const int64_t c0 = std::max<int64_t>(page.margin[0], box.left), c1 = std::min<int64_t>(end, box.right);
        if (r1 <= r0 || c1 <= c0) continue;
        if (!spend(kTextCharWork + (r1 - r0) * (c1 - c0))) return kTextStopped;
        for (int64_t r = r0; r < r1; ++r)
          for (int64_t c = c0; c < c1; ++c) plot(static_cast<int>(c), static_cast<int>(r));
      }
    }
    y += static_cast<double>(height) + page.spacing;
    ++index;
    ++drawn;
  }
  return lines.Exceeded() ? kTextStopped : 0;
}
}  // namespace wjimage
