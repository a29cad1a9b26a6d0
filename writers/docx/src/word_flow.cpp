// The flowing layout: the text of the page's own writing direction is
// gridded, sorted into lines, cut into blocks at wide gaps, the blocks
// grouped into rows, the rows into sections of text columns, and each
// column written as paragraphs with computed spacing and indents.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "word_convert.h"
#include "zqdocument/document.h"
#include "zqdocument/font.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/region.h"
#include "zqooxml/ooxml_model.h"

namespace zqword {
namespace {

struct CharRecord {
  CZqDocCharacter* ch;
  double left, top, right, bottom;
  int line = 0;
  int source = 0;  // the model line it came from, counted over the page
};

// One line of characters of one row, in a model region of its own.
struct Block {
  std::unique_ptr<CZqDocRegionCharacter> region;
  int line = 0;
  int column = -1;
  long left = 0, top = 0, right = 0, bottom = 0;
};

// A text column of the layout: its blocks and their extent along the
// page's lines (left..right on a horizontal page, top..bottom on a vertical).
struct Column {
  std::vector<Block*> blocks;
  long low = std::numeric_limits<long>::max();
  long high = std::numeric_limits<long>::min();
  bool Empty() const { return blocks.empty(); }
  void Add(Block* b, bool vertical) {
    blocks.push_back(b);
    low = std::min(low, vertical ? b->top : b->left);
    high = std::max(high, vertical ? b->bottom : b->right);
  }
};

using Section = std::vector<Column>;

bool IsPunctuation(char16_t c) {
  switch (c) {
    case 0x2C: case 0x2D: case 0x2E: case 0x3001: case 0x3002: case 0x30FC: case 0xFF0C: case 0xFF0E: case 0xFF61:
      return true;
    default:
      return false;
  }
}

bool IsStop(char16_t c) { return c != 0x2D && c != 0x30FC && IsPunctuation(c); }

// Lays the region's characters on a regular grid of the first font size.
void Regrid(PageContext& ctx, CZqDocRegionCharacter* region) {
  double z = 10.5;
  for (int l = 0; l < region->GetLineCount(); ++l) {
    CZqDocLine* line = region->GetLine(l);
    if (line != nullptr && line->GetCharacterCount() > 0) {
      if (CZqDocFont* font = FontOf(ctx.model, line->GetCharacter(0)->GetFont())) z = font->GetFontSize();
      break;
    }
  }
  z = z / 72 * ctx.yDpi;
  double left, top, right, bottom;
  region->GetRect(left, top, right, bottom);
  const double space = region->GetLineSpace();
  if (!ctx.vertical) {
    double b = top + z;
    for (int l = 0; l < region->GetLineCount(); ++l) {
      CZqDocLine* line = region->GetLine(l);
      double x = left;
      for (int c = 0; line != nullptr && c < line->GetCharacterCount(); ++c) {
        CZqDocCharacter* ch = line->GetCharacter(c);
        double w = ch->GetWidth();
        if (w == 0) w = ch->GetCode() < 0x100 ? z * 0.5 : z;
        ch->SetRect(x, b - z, x + w, b);
        x += w;
      }
      b += space + z;
    }
  } else {
    double p = right - z;
    for (int l = 0; l < region->GetLineCount(); ++l) {
      CZqDocLine* line = region->GetLine(l);
      double y = top;
      for (int c = 0; line != nullptr && c < line->GetCharacterCount(); ++c) {
        CZqDocCharacter* ch = line->GetCharacter(c);
        double h = ch->GetHeight();
        if (h == 0) h = z;
        ch->SetRect(p, y, p + z, y + h);
        y += h;
      }
      p -= space + z;
    }
  }
}

// Drops empty characters and collects the others with the adjustments of
// punctuation: its top (left) joins the line, a stop ends before the next.
void Collect(PageContext& ctx, CZqDocRegionCharacter* region, std::vector<CharRecord>* out) {
  for (int l = 0; l < region->GetLineCount(); ++l) {
    CZqDocLine* line = region->GetLine(l);
    if (line == nullptr) continue;
    for (int c = line->GetCharacterCount() - 1; c >= 0; --c) {
      double a, b, r, d;
      line->GetCharacter(c)->GetRect(a, b, r, d);
      if (a == 0 && b == 0 && r == 0 && d == 0) line->RemoveCharacter(c);
    }
    const ZqOOXMLBox box = UnionTextBox(line);
    const int count = line->GetCharacterCount();
    const int source = out->empty() ? 0 : out->back().source + 1;
    for (int c = 0; c < count; ++c) {
      CZqDocCharacter* ch = line->GetCharacter(c);
      CharRecord rec{ch, 0, 0, 0, 0, 0, source};
      ch->GetRect(rec.left, rec.top, rec.right, rec.bottom);
      const char16_t code = ch->GetCode();
      if (IsPunctuation(code)) {
        const bool first = c == 0;
        if (!ctx.vertical)
          rec.top = first ? box.top : out->back().top;
        else
          rec.left = first ? box.left : out->back().left;
      }
      if (IsStop(code) && c + 1 < count) {
        double nl, nt, nr, nb;
        line->GetCharacter(c + 1)->GetRect(nl, nt, nr, nb);
        if (!ctx.vertical)
          rec.right = nl - 1;
        else
          rec.bottom = nt - 1;
      }
      ch->SetRect(rec.left, rec.top, rec.right, rec.bottom);
      out->push_back(rec);
    }
  }
}

// One model line of re-gridded characters: its extent across the page's
// lines (top..bottom, or right..left on a vertical page, as -right..-left)
// and along them.
struct SourceLine {
  size_t first = 0, count = 0;  // its characters in the collected order
  double low = 0, high = 0;     // across
  double from = 0, to = 0;      // along
};

// A line of the page: the model lines it holds and its extent across.
struct PageLine {
  std::vector<const SourceLine*> parts;
  double low = 0, high = 0;
};

// Sorts the characters into lines and numbers them. The model lines are
// taken in page order (by top, or from the right); one joins a line of the
// page that covers enough of its height (60 %; 40 % of its width on a
// vertical page), unless it would lie over a part already there by half
// the narrower one's length: two lines of print that their re-gridding
// set one over the other stay two lines. A model line's characters stay
// together and in their order; the parts of a line go by their position
// along it.
void NumberLines(const PageContext& ctx, std::vector<CharRecord>* chars) {
  const bool v = ctx.vertical;
  std::vector<SourceLine> sources;
  for (size_t i = 0; i < chars->size(); ++i) {
    const CharRecord& rec = (*chars)[i];
    const double low = v ? -rec.right : rec.top, high = v ? -rec.left : rec.bottom;
    const double from = v ? rec.top : rec.left, to = v ? rec.bottom : rec.right;
    if (i == 0 || rec.source != (*chars)[i - 1].source) {
      sources.push_back({i, 0, low, high, from, to});
    } else {
      SourceLine& s = sources.back();
      s.low = std::min(s.low, low), s.high = std::max(s.high, high);
      s.from = std::min(s.from, from), s.to = std::max(s.to, to);
    }
    ++sources.back().count;
  }
  // Page order, equal places in reading order: by top, or from the right
  // on a vertical page.
  std::vector<const SourceLine*> order;
  for (const SourceLine& s : sources) order.push_back(&s);
  std::stable_sort(order.begin(), order.end(), [](const SourceLine* a, const SourceLine* b) { return a->low < b->low; });
  const double least = v ? 0.4 : 0.6;
  auto alongside = [](const SourceLine* a, const SourceLine* b) {
    const double overlap = std::min(a->to, b->to) - std::max(a->from, b->from);
    return overlap < 0.5 * std::min(a->to - a->from, b->to - b->from);
  };
  std::vector<PageLine> lines;
  for (const SourceLine* s : order) {
    PageLine* joined = nullptr;
    for (auto it = lines.rbegin(); it != lines.rend() && joined == nullptr; ++it) {
      const double size = s->high - s->low;
      const double covered = std::min(it->high, s->high) - std::max(it->low, s->low);
      if (!(size > 0 ? covered / size >= least : covered >= 0)) continue;
      if (std::all_of(it->parts.begin(), it->parts.end(), [&](const SourceLine* p) { return alongside(p, s); }))
        joined = &*it;
    }
    if (joined == nullptr) {
      joined = &lines.emplace_back();
      joined->low = s->low, joined->high = s->high;
    }
    joined->parts.push_back(s);
    joined->low = std::min(joined->low, s->low), joined->high = std::max(joined->high, s->high);
  }
  std::vector<CharRecord> numbered;
  numbered.reserve(chars->size());
  for (size_t l = 0; l < lines.size(); ++l) {
    std::stable_sort(lines[l].parts.begin(), lines[l].parts.end(),
                     [](const SourceLine* a, const SourceLine* b) { return a->from < b->from; });
    for (const SourceLine* part : lines[l].parts)
      for (size_t i = part->first; i < part->first + part->count; ++i) {
        numbered.push_back((*chars)[i]);
        numbered.back().line = static_cast<int>(l);
      }
  }
  chars->swap(numbered);
}

// Cuts each line into blocks at gaps wider than 5 points (9 on a vertical
// page). Every character is kept, whatever covers it.
bool MakeBlocks(const PageContext& ctx, const std::vector<CharRecord>& chars, std::vector<std::unique_ptr<Block>>* out) {
  Block* block = nullptr;
  const CharRecord* previous = nullptr;
  for (size_t i = 0; i < chars.size(); ++i) {
    const CharRecord& rec = chars[i];
    bool opens = previous == nullptr || previous->line != rec.line;
    if (!opens) {
      const double gap = !ctx.vertical ? (rec.left - previous->right) / ctx.xDpi * 72
                                       : (rec.top - previous->bottom) / ctx.yDpi * 72;
      opens = gap > (!ctx.vertical ? 5 : 9);
    }
    if (opens) {
      auto made = std::make_unique<Block>();
      made->region.reset(new (std::nothrow) CZqDocRegionCharacter);
      if (made->region == nullptr || made->region->AddLine() < 0) return false;
      if (ctx.vertical) made->region->SetDirection(0);
      made->line = rec.line;
      block = made.get();
      out->push_back(std::move(made));
    }
    CZqDocLine* line = block->region->GetLine(0);
    CZqDocCharacter* copy = line->GetCharacter(line->AddCharacter());
    if (copy == nullptr) return false;
    copy->SetCode(rec.ch->GetCode());
    copy->SetFont(rec.ch->GetFont());
    copy->SetRect(rec.left, rec.top, rec.right, rec.bottom);
    previous = &rec;
  }
  for (auto& b : *out) {
    const ZqOOXMLBox box = UnionRegionTextBox(b->region.get());
    b->left = ctx.TwipsX(box.left) - ctx.page->GetMarginLeft();
    b->top = ctx.TwipsY(box.top) - ctx.page->GetMarginTop();
    b->right = ctx.TwipsX(box.right) - ctx.page->GetMarginLeft();
    b->bottom = ctx.TwipsY(box.bottom) - ctx.page->GetMarginTop();
  }
  return true;
}

long Low(const Block* b, bool vertical) { return vertical ? b->top : b->left; }
long High(const Block* b, bool vertical) { return vertical ? b->bottom : b->right; }

void NewSection(std::vector<Section>* sections, const std::vector<Block*>& row, bool vertical) {
  Section& s = sections->emplace_back(row.size());
  for (size_t k = 0; k < row.size(); ++k) {
    row[k]->column = static_cast<int>(k);
    s[k].Add(row[k], vertical);
  }
}

// Places a row into the last section when its blocks fit the section's
// columns, else opens a new section for it.
void PlaceRow(std::vector<Section>* sections, const std::vector<Block*>& row, int columnCount, bool vertical) {
  if (sections->empty()) return NewSection(sections, row, vertical);
  Section& s = sections->back();
  bool placed = true;
  for (Block* b : row) b->column = -1;
  for (Block* b : row) {
    const long lo = Low(b, vertical), hi = High(b, vertical);
    const int n = static_cast<int>(s.size());
    int found = -1;
    for (int j = 0; j < n && found < 0; ++j) {
      const long lower = j == 0 ? s[0].low : (s[j - 1].high == std::numeric_limits<long>::min() ? s[j - 1].high : s[j - 1].high + 1);
      const long upper = j == n - 1 ? s[j].high : (s[j + 1].low == std::numeric_limits<long>::max() ? s[j + 1].low : s[j + 1].low - 1);
      if (lo >= lower && hi <= upper) found = j;
    }
    if (found < 0) {
      if (hi < s[0].low) {
        s.insert(s.begin(), Column());
        for (Block* other : row)
          if (other->column >= 0) ++other->column;
        found = 0;
      } else if (s[n - 1].high < lo) {
        s.emplace_back();
        found = n;
      } else if (n >= 2) {
        if (hi < s[1].low)
          found = 0;
        else if (lo >= s[n - 1].low && lo < s[n - 1].high)
          found = n - 1;
        else {
          placed = false;
          break;
        }
      }
    }
    b->column = found;
  }
  if (placed && static_cast<int>(s.size()) >= columnCount) {
    const int last = static_cast<int>(s.size()) - 1;
    for (size_t k = 0; k < row.size(); ++k) {
      const int column = std::min(row[k]->column >= 0 ? row[k]->column : static_cast<int>(k), last);
      s[column].Add(row[k], vertical);
    }
    return;
  }
  NewSection(sections, row, vertical);
}

// The style of a character written in the flow: its font, and the gap to
// the next character of the block as character spacing.
int FlowStyle(PageContext& ctx, CZqDocLine* line, int c) {
  CZqDocCharacter* ch = line->GetCharacter(c);
  CZqOOXMLWordCharStyle style = StyleOf(FontOf(ctx.model, ch->GetFont()));
  if ((ctx.flags & ZQCNVMNG_FLAG_2) == 0 && c + 1 < line->GetCharacterCount()) {
    double l, t, r, b, nl, nt, nr, nb;
    ch->GetRect(l, t, r, b);
    line->GetCharacter(c + 1)->GetRect(nl, nt, nr, nb);
    const double gap = (!ctx.vertical ? nl - r : nt - b) / ctx.xDpi * 72;
    style.SetSpacing(static_cast<float>(std::trunc(gap * 100) / 100));
  }
  const int found = ctx.writer->FindStyle(&style);
  return found >= 0 ? found : ctx.writer->AddStyle(&style);
}

// Writes the sections' columns as paragraphs along the flow.
void WriteSections(PageContext& ctx, std::vector<Section>& sections) {
  ctx.writer->AddStyle();
  const bool v = ctx.vertical;
  const long contentWidth = ctx.page->GetPageWidth() - ctx.page->GetMarginLeft() - ctx.page->GetMarginRight();
  const long contentHeight = ctx.page->GetPageHeight() - ctx.page->GetMarginTop() - ctx.page->GetMarginBottom();
  long start = v ? contentWidth : 0;
  constexpr long kMaxBlankLines = 1000;
  for (size_t si = 0; si < sections.size(); ++si) {
    Section& s = sections[si];
    if (si > 0 && ctx.page->AddSection() < 0) return;
    CZqOOXMLWordSection* section = ctx.page->GetSection(static_cast<int>(si));
    if (v) section->SetTextDirection(1);
    long end = start;
    const int n = static_cast<int>(s.size());
    for (int j = 0; j < n; ++j) {
      CZqOOXMLWordSectionCol* column = j == 0 ? section->GetColumn(0) : section->AddColumn();
      if (column == nullptr) return;
      auto lowOf = [&](int k) { return s[k].Empty() ? 0L : s[k].low; };
      if (n > 1) {
        const long from = j == 0 ? 0 : lowOf(j);
        const long to = j + 1 < n ? lowOf(j + 1) : (v ? contentHeight : contentWidth);
        column->SetWidth(static_cast<int>(to - from + (v ? 0 : 200)));
        column->SetSpace(0);
      }
      CZqOOXMLWordString* text = column->GetString();
      long p = start;
      const Block* previous = nullptr;
      bool rowWritten = false;
      int style = 0;
      float lastSize = 10.5f;
      for (Block* b : s[j].blocks) {
        CZqDocLine* line = b->region->GetLine(0);
        const bool sameRow = previous != nullptr && previous->line == b->line;
        if (sameRow) {
          if (!v && lastSize > 0) {
            const long spaces = std::min(ToTwips((b->left - previous->right) / 1440.0 * 72 / lastSize), kMaxBlankLines);
            for (long i = 0; i < spaces; ++i) text->AddText("\x81\x40", style);  // U+3000
          }
        } else {
          const long gap = v ? p - b->right : b->top - p;
          if (rowWritten) text->AddText("\n", 0);
          // Each blank paragraph of the gap is 12 points high; the block's
          // text goes into the paragraph after them.
          const long blank = std::min(ToTwips(gap / 1440.0 * 72 / 12), kMaxBlankLines);
          for (long i = 0; i < blank; ++i) {
            if (text->GetLineCount() == 0 && text->AddLine() < 0) return;
            text->GetLine(text->GetLineCount() - 1)->SetLineSpace(12);
            text->AddText("\n", 0);
            p += v ? -240 : 240;
          }
        }
        for (int c = 0; c < line->GetCharacterCount(); ++c) {
          style = FlowStyle(ctx, line, c);
          if (style < 0) return;
          text->AddText(AnsiOf(line->GetCharacter(c)->GetCode()), style);
          lastSize = ctx.writer->GetStyle(style)->GetFontSize();
        }
        CZqOOXMLWordLine* last = text->GetLine(text->GetLineCount() - 1);
        if (last == nullptr) return;
        last->SetLineSpace((v ? p - b->left : b->bottom - p) / 20.0);
        if (v ? b->left < p : b->bottom > p) p = v ? b->left : b->bottom;
        if (!sameRow) {
          const long base = j == 0 ? 0 : lowOf(j);
          const long indent = (v ? b->top : b->left) - base;
          if (indent > 0) last->SetIndent(static_cast<int>(indent));
        }
        previous = b;
        rowWritten = true;
      }
      end = v ? std::min(end, p) : std::max(end, p);
    }
    start = end;
  }
}

}  // namespace

void FlowPage(PageContext& ctx) {
  std::vector<CharRecord> chars;
  for (int k = 0; k < ctx.modelPage->GetRegionCount(); ++k) {
    CZqDocRegion* region = ctx.modelPage->GetRegion(k);
    if (region == nullptr || !region->IsCharacter()) continue;
    auto* text = static_cast<CZqDocRegionCharacter*>(region);
    if ((text->GetDirection() == 0) != ctx.vertical) continue;
    Regrid(ctx, text);
    Collect(ctx, text, &chars);
  }
  NumberLines(ctx, &chars);
  std::vector<std::unique_ptr<Block>> blocks;
  if (!MakeBlocks(ctx, chars, &blocks)) return;

  std::vector<Section> sections;
  for (size_t i = 0; i < blocks.size();) {
    std::vector<Block*> row;
    int columnCount = 1;
    for (size_t j = i; j < blocks.size() && blocks[j]->line == blocks[i]->line; ++j) {
      Block* b = blocks[j].get();
      if (!row.empty()) {
        const long gap = ctx.vertical ? b->top - row.back()->bottom : b->left - row.back()->right;
        if (gap > 200) ++columnCount;
      }
      row.push_back(b);
    }
    i += row.size();
    PlaceRow(&sections, row, columnCount, ctx.vertical);
  }
  WriteSections(ctx, sections);
}

}  // namespace zqword
