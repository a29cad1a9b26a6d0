/*
 * Walks one page's region records and turns their characters into text runs: Shift-JIS text with a
 * position, an extent and font data, in which escapes mark changes of colour and face. The walk
 * relies on what Validate checks, that chains end and sizes are bounded. FirstRegion and
 * NextRegion choose a region; BeginText, or CellTest and then BeginCell, put the cursor char_ on a
 * chain; NextRun is called until it returns false. Cursor, line number, offset and measured line
 * position stay in the object between calls. Faces and style flags go to the sink while the text
 * is built.
 */
#include "access_apl_regn.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "figure_data.h"
#include "zq/glyph_boxes.h"
#include "pdf_format.h"

namespace zqpdf {

namespace {

// Bounds on what one page may hold, so that a looped list ends.
inline constexpr int kMaxRegions = 100000;
// GetFlowRun and GetBoxRun count the characters of a call against this and drop the rest of the
// chain when it is reached; FindLine just stops measuring.
inline constexpr long kMaxSteps = 4000000;
// Sizes no page could hold: a font size above 10000 points, spacings
// beyond the largest 16-bit coordinate. Within them (and with positions
// kept in 64 bits) no layout step can overflow.
inline constexpr int32_t kMaxFontTenths = 100000;
inline constexpr int32_t kMaxSpacing = 32767;

// A layout position as a run holds it.
int Clamp(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30)); }

const char kDefaultFace[] = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック
// Looked for in the face name to choose between the Mincho and the Gothic glyph boxes.
const char kMinchoPart[] = "\x96\xbe\x92\xa9";                                 // 明朝

// A pointer with all bits set ends a list, or stands for absent data, just as null does.
template <typename T>
bool IsEnd(const T* p) {
  return p == nullptr || reinterpret_cast<uintptr_t>(p) == ~uintptr_t(0);
}

const _TYR_CandInf* Next(const _TYR_CandInf* c) { return IsEnd(c->next) ? nullptr : c->next; }
int Code(const _TYR_CandInf* c) { return c->cand[0].code; }
bool IsLineEnd(int code) { return code == 0x0A || code == 0x0D; }
bool IsSpace(int code) { return code == 0x20 || code == 0x8140; }
bool HasBox(const _TYR_CandInf* c) { return c->width != 0 && c->height != 0; }
// Tells whether the next boxed character may join this one's run. The upper range stops at 0x829A,
// so it takes in full-width signs, digits and Latin letters but not full-width kana or kanji; 0x20
// is outside.
bool IsNarrow(int code) { return code == 0 || (code >= 0x21 && code <= 0xFE) || (code >= 0x8140 && code <= 0x829A); }

// 0x82A0 is looked up as the pair 0x82 and 0xA0; a one-byte code passes -1 for the missing second
// byte.
int IndexOf(int code) { return code < 0x100 ? GlyphIndex(code, -1) : GlyphIndex(code >> 8, code & 0xFF); }

// fontSize has no lower bound here because the size getters read 0 and negative values as 1.
bool AttrsValid(const _APL_DISPATTR& a) {
  return a.direction >= 0 && a.direction <= 3 && a.attrCode1 >= 0 && a.attrCode1 <= 4 && a.attrCode2 >= 0 &&
         a.attrCode2 <= 4 && a.charSpacing >= 0 && a.lineSpacing >= 0 && a.charSpacing <= kMaxSpacing &&
         a.lineSpacing <= kMaxSpacing && a.fontSize <= kMaxFontTenths;
}

// False when the chain runs into a loop (Brent's cycle search), which
// would make the walk over its characters endless.
bool ChainEnds(const _TYR_CandInf* c) {
  if (IsEnd(c)) return true;
  const _TYR_CandInf* tortoise = c;
  const _TYR_CandInf* hare = Next(c);
  // The tortoise jumps to the hare after 1, 2, 4, 8 and so on steps. Once it stands inside a loop
  // and the stretch is as long as the loop, the hare meets it. This needs no extra memory and
  // leaves the records untouched.
  for (size_t power = 1, length = 1; hare != nullptr; hare = Next(hare), ++length) {
    if (hare == tortoise) return false;
    if (length == power) {
      tortoise = hare;
      power *= 2;
      length = 0;
    }
  }
  return true;
}

bool RectValid(const _APL_RECT16& r) { return r.x >= 0 && r.y >= 0 && r.width >= 0 && r.height >= 0; }
bool BoxValid(const _TYR_CandInf* c) { return IsEnd(c) || (c->x >= 0 && c->y >= 0 && c->width >= 0 && c->height >= 0); }

// Enter passes over text without a chain and tables without a block; pictures and figures count as
// content without a look at their data.
bool HasContent(const _APL_REGN* r) {
  int kind = r->attr.kind;
  if (kind == 0 || kind == 1 || kind == 5) return !IsEnd(static_cast<const _TYR_CandInf*>(r->recogPr));
  if (kind == 2) return !IsEnd(r->extInf.tablePr);
  return true;
}

// The full-width form of a half-width kana with a voiced or semi-voiced mark.
int FullWidthVoiced(int code) {
  static const uint16_t kVoiced[][2] = {
      {0xB6DE, 0x834B}, {0xB7DE, 0x834D}, {0xB8DE, 0x834F}, {0xB9DE, 0x8351}, {0xBADE, 0x8353}, {0xBBDE, 0x8355},
      {0xBCDE, 0x8357}, {0xBDDE, 0x8359}, {0xBEDE, 0x835B}, {0xBFDE, 0x835D}, {0xC0DE, 0x835F}, {0xC1DE, 0x8361},
      {0xC2DE, 0x8364}, {0xC3DE, 0x8366}, {0xC4DE, 0x8368}, {0xCADE, 0x836F}, {0xCBDE, 0x8372}, {0xCCDE, 0x8375},
      {0xCDDE, 0x8378}, {0xCEDE, 0x837B}, {0xCADF, 0x8370}, {0xCBDF, 0x8373}, {0xCCDF, 0x8376}, {0xCDDF, 0x8379},
      {0xCEDF, 0x837C}, {0xB3DE, 0x8394}};
  for (const auto& v : kVoiced)
    if (v[0] == code) return v[1];
  return code;
}

}  // namespace

CAccessAPL_REGN::CAccessAPL_REGN(ITextSink* sink) : sink_(sink) {}

// Returns 0 when the list can be walked and -1 at the first record that cannot. Parts the walk
// skips, such as a text region without a chain, are let through.
int CAccessAPL_REGN::Validate(const _APL_REGN* first) {
  int count = 0;
  for (const _APL_REGN* r = first; !IsEnd(r); r = r->next) {
    // Counting ahead of the other tests gives a list that loops back on itself an end, with -1.
    if (++count > kMaxRegions) return -1;
    int kind = r->attr.kind;
    if (kind < 0 || kind > 5) return -1;
    if (kind == 0 || kind == 1 || kind == 5) {
      const auto* chain = static_cast<const _TYR_CandInf*>(r->recogPr);
      if (!IsEnd(chain) && !(RectValid(r->rect) && AttrsValid(r->dispAttr) && BoxValid(chain) && ChainEnds(chain)))
        return -1;
    } else if (kind == 2) {
      const _APL_TABLE* t = r->extInf.tablePr;
      if (IsEnd(t)) continue;
      if (!RectValid(t->rect) || t->rows <= 0 || t->columns <= 0 || IsEnd(t->cellPr)) return -1;
      // The product fits an int: two 16-bit factors give at most 32767 x 32767, which is below 2
      // to the 31st.
      for (int i = 0; i < t->rows * t->columns; ++i) {
        const _APL_CELL& c = t->cellPr[i];
        // A cell merged away. CellTest refuses it as well, so its other fields need not hold.
        if (c.rect.width == 0 && c.rect.height == 0) continue;
        if (!RectValid(c.rect) || !AttrsValid(c.dispAttr) || !BoxValid(c.recogPr) || !ChainEnds(c.recogPr)) return -1;
      }
    } else if (kind == 4) {
      if (!FigureValid(r->extInf.figurePr)) return -1;
    }
  }
  return 0;
}

// Starts the region with its own attributes and rectangle, which BeginCell later replaces for a
// table. char_ stays null until BeginText or BeginCell, so NextRun has nothing to give before
// that.
bool CAccessAPL_REGN::Enter(const _APL_REGN* r) {
  while (!IsEnd(r) && !HasContent(r)) r = r->next;
  ResetFigure();
  if (IsEnd(r)) {
    // With no region kept, further NextRegion calls return false too.
    region_ = nullptr;
    return false;
  }
  region_ = r;
  attrs_ = &r->dispAttr;
  cell_ = nullptr;
  char_ = nullptr;
  area_ = Rect{r->rect.x, r->rect.y, r->rect.width, r->rect.height};
  xEdges_.clear();
  yEdges_.clear();
  edgesBuilt_ = false;
  // -1 means no line measured. BeginCell tests this value, so the first cell of a table does not
  // carry on a line of the region before.
  linePos_ = -1;
  line_ = 0;
  offset_ = 0;
  keepLine_ = false;
  ResetSnapshot();
  return true;
}

bool CAccessAPL_REGN::FirstRegion(const _APL_REGN* first) {
  first_ = first;
  return Enter(first);
}

bool CAccessAPL_REGN::NextRegion() { return region_ != nullptr && Enter(region_->next); }

// Makes the next Append write colour and face and pass on the style flags even if they are
// unchanged.
void CAccessAPL_REGN::ResetSnapshot() {
  snapshotSet_ = false;
  snapColor_ = -1;
  snapFace_.clear();
  snapFlags_ = 0;
}

void CAccessAPL_REGN::BeginText() {
  const auto* chain = static_cast<const _TYR_CandInf*>(region_->recogPr);
  char_ = IsEnd(chain) ? nullptr : chain;
}

// Returns 1 when a cell starts at this place of the grid, 0 when none does, and 100 when memory
// ran out. A width or height of 0 or 1 does not make a cell.
int CAccessAPL_REGN::CellTest(int column, int row) {
  const _APL_TABLE* t = region_ ? region_->extInf.tablePr : nullptr;
  if (IsEnd(t) || column < 0 || row < 0 || column >= t->columns || row >= t->rows) return 0;
  auto usable = [](const _APL_CELL& c) {
    return c.rect.width != 0 && c.rect.width != 1 && c.rect.height != 0 && c.rect.height != 1;
  };
  // Built once per region. Cells at x 0 and 100 with widths 100 and 50 give 0, 100, 100, 150,
  // which sorts and shrinks to 0, 100, 150. After a failed allocation edgesBuilt_ stays false, and
  // values left over vanish as doubles on the next try.
  if (!edgesBuilt_) {
    try {
      for (int i = 0; i < t->rows * t->columns; ++i) {
        const _APL_CELL& c = t->cellPr[i];
        if (!usable(c)) continue;
        xEdges_.push_back(c.rect.x);
        xEdges_.push_back(c.rect.x + c.rect.width);
        yEdges_.push_back(c.rect.y);
        yEdges_.push_back(c.rect.y + c.rect.height);
      }
    } catch (const std::bad_alloc&) {
      return 100;
    }
    for (auto* edges : {&xEdges_, &yEdges_}) {
      std::sort(edges->begin(), edges->end());
      edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
    }
    edgesBuilt_ = true;
  }
  const _APL_CELL& c = t->cellPr[row * t->columns + column];
  // The column must start at its own edge, column 1 at 100 in the example above; the row may start
  // at whichever of the first rows edges matches.
  if (!usable(c) || static_cast<size_t>(column) >= xEdges_.size() || c.rect.x != xEdges_[column]) return 0;
  size_t rows = std::min(static_cast<size_t>(t->rows), yEdges_.size());
  return std::find(yEdges_.begin(), yEdges_.begin() + rows, c.rect.y) != yEdges_.begin() + rows ? 1 : 0;
}

// Does not test column and row, so it needs a CellTest result of 1 for the same place.
void CAccessAPL_REGN::BeginCell(int column, int row) {
  const _APL_TABLE* t = region_->extInf.tablePr;
  cell_ = &t->cellPr[row * t->columns + column];
  attrs_ = &cell_->dispAttr;
  // Cell rectangles are relative to the table while runs are placed on the page, so the table's
  // origin is added.
  area_ = Rect{t->rect.x + cell_->rect.x, t->rect.y + cell_->rect.y, cell_->rect.width, cell_->rect.height};
  line_ = 0;
  offset_ = 0;
  keepLine_ = linePos_ != -1;
  ResetSnapshot();
  char_ = IsEnd(cell_->recogPr) ? nullptr : cell_->recogPr;
}

int CAccessAPL_REGN::Resolution() const {
  int res = region_ ? region_->yRes : 0;
  return res <= 0 ? 400 : res;
}

// fontSize is in tenths of a point and an inch has 72 points, hence 720: 105 at 400 dpi gives
// 42000 / 720 = 58 pixels. The product is taken in 64 bits because 32767 x 100000 exceeds an int.
int CAccessAPL_REGN::GetFontSizeY() const {
  int size = attrs_ && attrs_->fontSize > 0 ? attrs_->fontSize : 1;
  return static_cast<int>(static_cast<int64_t>(Resolution()) * size / 720);
}

// The same size before rounding down, 58.33 for 105 at 400 dpi, and at least 1.0 where
// GetFontSizeY can give 0.
double CAccessAPL_REGN::ExactFontSizeY() const {
  int size = attrs_ && attrs_->fontSize > 0 ? attrs_->fontSize : 1;
  return std::max(1.0, Resolution() * static_cast<double>(size) / 720.0);
}

int CAccessAPL_REGN::GetFontSizeX() const {
  int res = region_ && region_->xRes > 0 ? region_->xRes : 400;
  int size = attrs_ && attrs_->fontSize > 0 ? attrs_->fontSize : 1;
  return static_cast<int>(static_cast<int64_t>(res) * size / 720);
}

int32_t CAccessAPL_REGN::GetRegionColor() const {
  return attrs_ ? static_cast<int32_t>(attrs_->color & 0xFFFFFF) : -1;
}

int32_t CAccessAPL_REGN::GetCharColor() const {
  if (char_ == nullptr) return GetRegionColor();
  uint32_t c = char_->color;  // COLORREF: red in the low byte
  // Swaps red and blue: 0x000000FF, a red COLORREF, becomes 0xFF0000, the order region colours
  // have.
  return static_cast<int32_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

uint32_t CAccessAPL_REGN::GetCharFlags() const { return char_ ? char_->effects : 0; }

int CAccessAPL_REGN::RunFlag() const { return cell_ ? cell_->attr.runFlag : (region_ ? region_->attr.runFlag : 0); }

// An override goes before the record's face, and the default replaces an empty name. strnlen stops
// at 32 bytes should the name fill its field. The @ prefix is the Windows form of a vertical face
// name.
std::string CAccessAPL_REGN::Face() const {
  std::string face = overrideFace_;
  if (face.empty() && attrs_ != nullptr) face.assign(attrs_->faceName, strnlen(attrs_->faceName, sizeof attrs_->faceName));
  if (face.empty()) face = kDefaultFace;
  return Vertical() ? "@" + face : face;
}

// Differs from Face when an override is set without a face name: the default is used then, not the
// region's own face.
std::string CAccessAPL_REGN::RegionFace() const {
  if (!hasOverride_) return Face();
  std::string face = overrideFace_.empty() ? std::string(kDefaultFace) : overrideFace_;
  return Vertical() ? "@" + face : face;
}

bool CAccessAPL_REGN::Append(const _TYR_CandInf* c) {
  try {
    // The two getters read char_, so the cursor is lent to c for them and put back.
    const _TYR_CandInf* saved = char_;
    char_ = c;
    int64_t color = GetCharColor();
    uint32_t flags = GetCharFlags();
    char_ = saved;
    std::string face = Face();
    if (!snapshotSet_ || color != snapColor_) {
      text_ += kEscape;
      text_ += 'C';
      text_ += Fmt("0x%06lX", static_cast<unsigned long>(color & 0xFFFFFF));
    }
    if (!snapshotSet_ || face != snapFace_) {
      int index = sink_->RegisterFace(face);
      text_ += kEscape;
      text_ += 'F';
      // The remainder keeps the number to four digits, so the escape has a fixed length.
      text_ += Fmt("%04ld", static_cast<long>(index % 10000));
    }
    // Style bits go to the sink instead of into the text; a mask of -1 lets them all through.
    if (!snapshotSet_ || flags != snapFlags_) sink_->SetStyleFlags(flags & static_cast<uint32_t>(attrMask_));
    snapshotSet_ = true;
    snapColor_ = color;
    snapFace_ = face;
    snapFlags_ = flags;
    int code = c ? Code(c) : 0;
    if (code >= 0x100 && Vertical()) code = FullWidthVoiced(code);
    const size_t before = text_.size();
    if (code >= 0x100) {
      if ((code >> 8) != 0xFF) text_ += static_cast<char>(code >> 8);
      if ((code & 0xFF) != 0xFF) text_ += static_cast<char>(code & 0xFF);
    } else if (code != 0 && code != 0xFF) {
      text_ += static_cast<char>(code);
    }
    // Counts the character's own bytes without the escapes, for the RunChar that AppendBoxed adds.
    codeBytes_ = static_cast<int>(text_.size() - before);
    return true;
  } catch (const std::bad_alloc&) {
    appendFailed_ = true;
    return false;
  }
}

// Notes where the character lies along the writing direction, by y in vertical text and by x
// otherwise. One without a box keeps the initial begin and end of RunChar.
void CAccessAPL_REGN::AppendBoxed(const _TYR_CandInf* c, TextRun* run) {
  if (!Append(c)) return;
  RunChar rc;
  rc.bytes = codeBytes_;
  if (HasBox(c)) {
    rc.begin = Vertical() ? c->y : c->x;
    rc.end = rc.begin + (Vertical() ? c->height : c->width);
  }
  try {
    run->chars.push_back(rc);
  } catch (const std::bad_alloc&) {
    appendFailed_ = true;
  }
}

// False with *error 0 means the text is at its end, false with 100 that memory ran out. The
// snapshot is reset for each run, so a run carries its own colour and face.
bool CAccessAPL_REGN::NextRun(TextRun* run, int* error) {
  *error = 0;
  appendFailed_ = false;
  text_.clear();
  ResetSnapshot();
  // Flow layout needs page mode 0 and a mask with none of the four style bits; a mask of -1 has
  // them set and leads to the boxes.
  bool ok = (pageMode_ == 0 && (attrMask_ & 0xF) == 0) ? GetFlowRun(run) : GetBoxRun(run);
  if (appendFailed_) {
    *error = 100;
    // clear would keep the buffer; the swap gives its memory back.
    std::string().swap(text_);
    return false;
  }
  if (!ok) return false;
  run->text = text_;
  run->charSpacing = attrs_->charSpacing;
  run->lineSpacing = attrs_->lineSpacing;
  run->pitch = ExactFontSizeY();
  return true;
}

// Places text by font size and spacing alone, without the characters' boxes, one line per run. A
// line stops at a line end or before an advance that would pass the edge of the area.
bool CAccessAPL_REGN::GetFlowRun(TextRun* run) {
  int s = GetFontSizeY(), cs = attrs_->charSpacing, ls = attrs_->lineSpacing;
  bool vertical = Vertical();
  long steps = 0;
  while (char_ != nullptr) {
    *run = TextRun();
    run->fontSize = s;
    if (vertical) {
      run->x = Clamp(int64_t{area_.x} + area_.w - int64_t{ls + s} * line_ - s);
      run->y = Clamp(area_.y + offset_);
    } else {
      run->x = Clamp(area_.x + offset_);
      run->y = Clamp(area_.y + int64_t{ls + s} * line_);
    }
    int64_t extent = 0;
    bool first = true;
    while (char_ != nullptr && ++steps < kMaxSteps) {
      const _TYR_CandInf* c = char_;
      int code = Code(c);
      if (IsLineEnd(code)) {
        offset_ = 0;
        ++line_;
        char_ = Next(c);
        break;
      }
      int advance = cs + s;
      // With s 40 and cs 2 a one-byte character takes 22 in horizontal text, against 42 for a full
      // em.
      if (!vertical && code < 0x100) advance = cs + s / 2;
      if (!vertical && code >= 0x100 && ((code & 0xFF) == 0xDE || (code & 0xFF) == 0xDF)) advance = 2 * cs + s;
      int limit = vertical ? area_.h : area_.w;
      if (offset_ + advance > limit) {
        // A character too wide for the area gets a line to itself. Without this it would wrap
        // again and again and not be consumed.
        if (first) {
          Append(c);
          extent += advance;
          char_ = Next(c);
        }
        offset_ = 0;
        ++line_;
        break;
      }
      Append(c);
      offset_ += advance;
      extent += advance;
      first = false;
      char_ = Next(c);
    }
    if (steps >= kMaxSteps) char_ = nullptr;
    if (text_.empty()) continue;  // an empty line gives no run
    if (vertical) {
      run->width = s;
      run->height = Clamp(extent + s / 3);
    } else {
      run->width = Clamp(extent + s / 3);
      run->height = s;
    }
    return true;
  }
  return false;
}

// Measures the line that starts at char_: the mean place goes to linePos_ and the first character
// that leaves the line to breakChar_. Leading spaces are consumed and reach no run.
void CAccessAPL_REGN::FindLine(int s) {
  while (char_ != nullptr && IsSpace(Code(char_))) char_ = Next(char_);
  emptyBoxes_ = false;
  breakChar_ = nullptr;
  long steps = 0;
  for (const _TYR_CandInf* c = char_; c != nullptr && !IsLineEnd(Code(c)) && ++steps < kMaxSteps; c = Next(c))
    if (!IsSpace(Code(c)) && !HasBox(c)) emptyBoxes_ = true;
  bool vertical = Vertical();
  bool mincho = Face().find(kMinchoPart) != std::string::npos;
  int64_t sum = 0;
  int count = 0, last = 0;
  bool haveLast = false;
  steps = 0;
  for (const _TYR_CandInf* c = char_; c != nullptr && !IsLineEnd(Code(c)) && ++steps < kMaxSteps; c = Next(c)) {
    if (!HasBox(c)) continue;
    int v;
    // This box is not read as a place: the character counts as lying where the last measured one
    // did.
    if (c->x == 0 && c->y == 0 && c->width == 5 && c->height == 5) {
      if (!haveLast) continue;
      v = last;
    } else if (vertical) {
      GlyphBox g = VerticalBox(IndexOf(Code(c)), mincho);
      if (IsNarrowMark(g)) continue;  // its ink tells little about where the column lies
      // Goes from the right edge of the ink to the left edge of the em: with s 40 and ink ending
      // at 90 percent, a box that ends at 136 gives 136 - 36 = 100.
      v = static_cast<int>(c->x + c->width - (g.left + g.width) * s / 100.0);
    } else {
      GlyphBox g = HorizontalBox(IndexOf(Code(c)), mincho);
      v = static_cast<int>(c->y - g.top * s / 100.0);
    }
    last = v;
    haveLast = true;
    if (count > 0) {
      int64_t average = sum / count;
      // More than a font size off the mean so far ends the line: with mean 100 and s 40, 140 still
      // belongs and 141 does not.
      if (v > average + s || v < average - s) {
        breakChar_ = c;
        break;
      }
    }
    sum += v;
    ++count;
  }
  // With -1, GetBoxRun places the line by its first character's box or, without one, by the area.
  linePos_ = count > 0 ? static_cast<int>(sum / count) : -1;
}

// A mark whose ink takes less than half the width of a vertical column
// (、 。 ， and the like) sits where the face puts it: at the top right in
// vertical forms, at the bottom left in horizontal forms set upright. Its
// box therefore never places the column; the characters around it do.
bool CAccessAPL_REGN::IsNarrowMark(const GlyphBox& g) { return g.width < 50; }

// Places a run by the boxes of its characters. The first one fixes where the run starts; the loop
// then decides whether the next ones join, and a character that does not is left at char_ for the
// following call.
bool CAccessAPL_REGN::GetBoxRun(TextRun* run) {
  if (char_ == nullptr) return false;
  int s = GetFontSizeY(), cs = attrs_->charSpacing, ls = attrs_->lineSpacing;
  bool vertical = Vertical();
  if (keepLine_) {
    // The line goes on from the previous cell: not measured again, so it
    // keeps its position and its empty-boxes mark.
    keepLine_ = false;
    breakChar_ = nullptr;
  } else if (linePos_ == -1) {
    FindLine(s);
  }
  // Empty lines (a line end where a line starts) give no run.
  for (long skipped = 0; char_ != nullptr && IsLineEnd(Code(char_)) && skipped < kMaxSteps; ++skipped) {
    char_ = Next(char_);
    linePos_ = -1;
    ++line_;
    offset_ = 0;
    prevCode_ = 0;
    FindLine(s);
  }
  if (char_ == nullptr) return false;
  *run = TextRun();
  run->fontSize = s;
  bool mincho = Face().find(kMinchoPart) != std::string::npos;
  const _TYR_CandInf* first = char_;
  int64_t runEnd;
  if (HasBox(first)) {
    int left, top;
    if (vertical) {
      GlyphBox g = VerticalBox(IndexOf(Code(first)), mincho);
      // Steps back from the ink to the corner of the em, held at 0 or above.
      left = std::max(0, static_cast<int>(first->x + first->width - (g.left + g.width) * s / 100.0));
      top = std::max(0, static_cast<int>(first->y - g.top * s / 100.0));
      // With s 40, cs 0 and the last run ending at 500, a mark with its top at 490 or lower on the
      // page and its bottom at 550 or higher up is set at 500.
      const bool mark = IsNarrowMark(g);
      // A mark whose ink lies in the em after the column's last run takes
      // that em, wherever the face put the ink inside it.
      if (mark && linePos_ != -1 && columnEnd_ >= 0 && first->y >= columnEnd_ - s / 4 &&
          int64_t{first->y} + first->height <= columnEnd_ + s + cs + s / 4)
        top = static_cast<int>(columnEnd_);
      // The line keeps the place measured over its characters: a turned
      // page's drift, a speck or an upright digit placed by the table would
      // set the rest of it elsewhere, and a reader takes the parts for lines
      // of their own. (A character a font size off breaks the line.)
      if (linePos_ == -1) linePos_ = left;
      *run = TextRun{{}, linePos_, top, s, s + cs, 0, 0, s, false};
      runEnd = top + s + cs;
    } else {
      GlyphBox g = HorizontalBox(IndexOf(Code(first)), mincho);
      left = std::max(0, static_cast<int>(first->x - g.left * s / 100.0));
      top = std::max(0, static_cast<int>(first->y - g.top * s / 100.0));
      if (linePos_ == -1) linePos_ = top;  // (as in a column)
      *run = TextRun{{}, left, linePos_, s + cs, s, 0, 0, s, false};
      runEnd = left + s + cs;
    }
  } else if (vertical) {
    // Without a box the place comes from line_ and offset_, as in GetFlowRun, and offset_ moves on
    // so that the next such character follows.
    if (linePos_ == -1) linePos_ = Clamp(int64_t{area_.x} + area_.w - int64_t{s + ls} * line_ - s);
    *run = TextRun{{}, linePos_, Clamp(area_.y + offset_), s, s + cs, 0, 0, s, false};
    runEnd = int64_t{run->y} + s + cs;
    offset_ += s + cs;
  } else {
    if (linePos_ == -1) linePos_ = Clamp(area_.y + int64_t{s + ls} * line_);
    *run = TextRun{{}, Clamp(area_.x + offset_), linePos_, s + cs, s, 0, 0, s, false};
    runEnd = int64_t{run->x} + s + cs;
    offset_ += s + cs;
  }
  AppendBoxed(first, run);
  prevCode_ = Code(first);
  char_ = Next(first);
  bool masked = attrMask_ != 0 && attrMask_ != -1;
  long steps = 0;
  while (char_ != nullptr && ++steps < kMaxSteps) {
    const _TYR_CandInf* c = char_;
    int code = Code(c);
    if (IsLineEnd(code)) {
      linePos_ = -1;
      ++line_;
      offset_ = 0;
      prevCode_ = 0;
      char_ = Next(c);
      break;
    }
    // Left unconsumed: the next run starts with it and, as linePos_ is -1, measures its line anew.
    if (c == breakChar_) {
      linePos_ = -1;
      breakChar_ = nullptr;
      break;
    }
    bool take = false, endAfter = false;
    if (!HasBox(c)) {
      take = true;
      offset_ += s + cs;
      runEnd += s + cs;
    } else {
      bool maskZeroRule = !masked;
      if (masked) {
        const _TYR_CandInf* next = Next(c);
        // Changes are watched for a mask of a single style bit. For a combination bit is 0, and
        // change is true just at the end of the chain.
        uint32_t bit = (attrMask_ == 1 || attrMask_ == 2 || attrMask_ == 4 || attrMask_ == 8) ? attrMask_ : 0;
        bool change = next == nullptr || (bit != 0 && (c->effects & bit) != (next->effects & bit));
        // With run flag 1 or no second candidate the character joins at once. Otherwise it joins
        // here if the style changes after it, and falls to the rule below if not.
        if (RunFlag() == 1 || c->cand[1].code == 0) {
          take = true;
          endAfter = change || next == nullptr || Code(next) == 0x0A;
        } else if (change) {
          take = endAfter = true;
        } else {
          maskZeroRule = true;
        }
      }
      if (maskZeroRule) {
        if (emptyBoxes_) {
          take = true;
        } else if (IsNarrow(prevCode_)) {
          // Letters and signs gather into one run, while after a kanji such as 0x8ABF the next
          // boxed character starts a new run. linePos_ is kept, so both lie on the same line.
          take = true;
          run->condensed = true;
        } else {
          break;
        }
      }
      // The end can grow but not shrink: from 140, a box ending at 152 moves it there and one
      // ending at 130 leaves it.
      if (take) runEnd = std::max<int64_t>(runEnd, vertical ? c->y + c->height : c->x + c->width);
    }
    AppendBoxed(c, run);
    prevCode_ = code;
    char_ = Next(c);
    if (endAfter) break;
  }
  if (steps >= kMaxSteps) char_ = nullptr;
  if (vertical)
    run->height = Clamp(runEnd - run->y);
  else
    run->width = Clamp(runEnd - run->x);
  // Kept for a mark that opens the next run of this column. Horizontal text or a finished column
  // leaves -1, which turns that placement off.
  columnEnd_ = vertical && linePos_ != -1 ? runEnd : -1;
  return true;
}

}  // namespace zqpdf
