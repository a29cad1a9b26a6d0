// Text lines of the grid rebuild: characters from candidate records, the
// line's rectangle, segments and alignment, and the split, join, trim and
// padding steps.
#include "grid/str_line.h"

#include <algorithm>
#include <array>
#include <vector>

#include "grid/grid_stats.h"

namespace zqcnv::grid {
namespace {

// A spread that takes no further part in the alignment decision.
constexpr int64_t kSetAside = 1000000;
// Spaces put in front of or after one piece at most: the distance is in
// line heights, so only a degenerate height reaches it.
constexpr int kMaxPadding = 1000;

bool HasArea(const TYREChar2* c) { return c->NoSideEquals(0); }

TYREChar2* Next(const TYREChar2* c) { return c->GetNextChar(); }

// A character with one candidate code and an empty box.
TYREChar2* MakeChar(uint16_t code, uint8_t horizontal, int fontSize) {
  // The zeroed record gives an empty box, so the character counts in the text but adds nothing to
  // the rectangles of LayoutLine.
  _TYR_CandInf record{};
  record.cand[0].code = code;
  record.fontSize = fontSize;
  return TYREChar2::FromRecord(record, horizontal);
}

// A chain of n clones of `space`, or null.
TYREChar2* CloneChain(const TYREChar2& space, int n) {
  TYREChar2* first = nullptr;
  TYREChar2* last = nullptr;
  for (int i = 0; i < n; ++i) {
    TYREChar2* c = space.Clone();
    if (c == nullptr) break;
    if (last != nullptr) last->InsertChainAfter(c);
    else first = c;
    last = c;
  }
  return first;
}

}  // namespace

TYREChar2* TYREChar2::FromRecord(const _TYR_CandInf& record, uint8_t horizontal) {
  auto* c = new TYREChar2;
  if (c == nullptr) return nullptr;
  c->SetFromXYWH(record.x, record.y, record.width, record.height);
  c->SetHorizontal(horizontal);
  c->attributes = record.effects;
  const auto colour = record.color;  // COLORREF bytes red, green, blue
  // Bits 16 to 23 go first: 0x112233 is stored as 0x11, 0x22, 0x33, which Pack in grid_write.cpp
  // joins in the same order.
  c->color[0] = static_cast<uint8_t>(colour >> 16);
  c->color[1] = static_cast<uint8_t>(colour >> 8);
  c->color[2] = static_cast<uint8_t>(colour);
  c->fontSize = record.fontSize != 0 ? record.fontSize : kDefaultFontSize;
  int n = 0;
  // Copying stops at the first zero code, so candidates after a gap are dropped. The bound is
  // tested first, which keeps the index inside the record's array.
  for (; n < kCandidates && record.cand[n].code != 0; ++n) {
    c->m_candidates[n].code = record.cand[n].code;
    c->m_candidates[n].field = 0xFFFF;
    c->m_candidates[n].score = record.cand[n].value;
  }
  // A record without any code becomes a full-width space, so every character has a first
  // candidate; its field value 0xFFFE differs from the 0xFFFF of copied candidates.
  if (n == 0) {
    c->m_candidates[0].code = kFullWidthSpace;
    c->m_candidates[0].field = 0xFFFE;
    c->m_candidates[0].score = 0;
  }
  return c;
}

// Copies box, candidates and style but no list links: the copy belongs to no chain until the
// caller inserts it.
TYREChar2* TYREChar2::Clone() const {
  auto* c = new TYREChar2;
  if (c == nullptr) return nullptr;
  c->SetRect(m_left, m_top, m_right, m_bottom);
  c->SetHorizontal(m_horizontal);
  for (int i = 0; i < kCandidates; ++i) {
    c->m_candidates[i].code = m_candidates[i].code;
    c->m_candidates[i].field = m_candidates[i].field;
    c->m_candidates[i].score = m_candidates[i].score;
  }
  c->attributes = attributes;
  std::copy(std::begin(color), std::end(color), c->color);
  c->fontSize = fontSize;
  return c;
}

// The line owns its characters. Whoever moves them elsewhere must first clear m_first or cut the
// chain, or they are freed here.
TYREStrLine::~TYREStrLine() { TYREList2::DeleteChain(m_first); }

// Meant for a line that has no characters yet, since m_first is overwritten without freeing a
// chain. The characters keep the order of the records; false means that the line holds only the
// first part of them.
bool TYREStrLine::BuildFromCandidates(const _TYR_CandInf* chain, uint8_t horizontal) {
  TYREChar2* last = nullptr;
  bool complete = true;
  for (const _TYR_CandInf* r = chain; r != nullptr; r = r->next) {
    TYREChar2* c = TYREChar2::FromRecord(*r, horizontal);
    if (c == nullptr) {
      complete = false;
      break;
    }
    if (last != nullptr) last->InsertChainAfter(c);
    else m_first = c;
    last = c;
  }
  LayoutLine();
  MeasureLine();
  m_cursor = nullptr;
  return complete;
}

// Takes ownership of the chain and derives all measures from it again.
void TYREStrLine::SetChars(TYREChar2* first) {
  m_first = first;
  LayoutLine();
  MeasureLine();
  m_cursor = nullptr;
}

// Finds the rectangle of the text, then decides the alignment: of the starts, centres and ends of
// the segments, the set that scatters least wins. Must run again after any change to the chain
// that affects boxes or newlines.
void TYREStrLine::LayoutLine() {
  m_rect.SetAll(0);
  m_rect.SetHorizontal(m_first != nullptr ? m_first->IsHorizontal() : 1);
  for (TYREChar2* c = m_first; c != nullptr; c = Next(c))
    if (HasArea(c)) m_rect.Unite(*c);

  // Start, centre, end and cross extent of every segment with area.
  std::array<std::vector<int>, 3> along;
  std::vector<int> extents;
  TYRERect2 piece;
  auto close = [&] {
    // Segments without area are not counted, so blank lines do not influence the alignment.
    if (!piece.IsEmpty()) {
      along[0].push_back(piece.GetLineStart());
      along[1].push_back(piece.GetLineCenter());
      along[2].push_back(piece.GetLineEnd());
      extents.push_back(piece.GetCrossExtent());
    }
    piece.SetAll(0);
  };
  for (TYREChar2* c = m_first; c != nullptr; c = Next(c)) {
    if (HasArea(c)) piece.Unite(*c);
    if (c->IsNewline()) close();
  }
  close();
  m_segments = static_cast<int>(extents.size());
  // A single segment has nothing to line up with and counts as start-aligned.
  if (m_segments < 2) {
    m_align = kStart;
    m_alignPosition = m_rect.GetLineStart();
    m_lineHeight = m_rect.GetCrossExtent();
    return;
  }

  const int n = m_segments;
  const int h = Mean(extents.data(), n);
  // The spreads are variances, so the tolerance is the square of about a third of the height: h =
  // 20 gives 7 * 7 = 49. The minimum of 1 lets equal spreads count as close even for tiny text.
  const int64_t t = int64_t{std::max(1, (h + 1) / 3)} * std::max(1, (h + 1) / 3);
  std::array<int, 3> mean{}, count{};
  std::array<int64_t, 3> spread{};
  // The lower limit of h / 2 keeps small shifts between segments from being trimmed as outliers.
  for (int k = 0; k < 3; ++k) mean[k] = TrimmedMeanBand(along[k].data(), n, &spread[k], &count[k], h / 2);
  enum { S = 0, C = 1, E = 2 };
  // Once one edge gathers more than 3 segments, an edge with fewer than 3 is no candidate, however
  // small its spread.
  if (*std::max_element(count.begin(), count.end()) > 3) {
    for (int k = 0; k < 3; ++k)
      if (count[k] < 3) spread[k] = kSetAside;
  }
  auto close2 = [&](int a, int b) { return std::abs(spread[a] - spread[b]) < t; };
  // All three are equally good: the one with the most segments stays, ties going to start, then
  // end.
  if (close2(S, E) && close2(S, C) && close2(C, E)) {
    const int keep = count[S] >= count[C] && count[S] >= count[E] ? S : count[E] >= count[C] ? E : C;
    for (int k = 0; k < 3; ++k)
      if (k != keep) spread[k] = kSetAside;
  } else {
    // Otherwise each close pair loses the member with fewer segments; on equal counts start beats
    // end, and centre loses to both. The order matters, as a spread set aside here is what the
    // next tests read. With spreads S = 10, E = 20, C = 200, t = 49 and counts 5, 4, 5, only E is
    // set aside and start wins.
    if (close2(S, E)) spread[count[S] < count[E] ? S : E] = kSetAside;
    if (close2(S, C)) spread[count[C] <= count[S] ? C : S] = kSetAside;
    if (close2(C, E)) spread[count[C] <= count[E] ? C : E] = kSetAside;
  }
  if (spread[S] <= spread[C] && spread[S] <= spread[E]) m_align = kStart;
  else if (spread[E] <= spread[S] && spread[E] <= spread[C]) m_align = kEnd;
  else m_align = kCentre;
  m_alignPosition = mean[m_align == kStart ? S : m_align == kEnd ? E : C];
  m_lineHeight = h;
}

// Measures the characters before the first newline only, and returns that newline, or null when
// there is none.
TYREChar2* TYREStrLine::MeasureLine() {
  std::vector<int> extents, starts, ends;
  m_charCount = 0;
  m_last = nullptr;
  TYREChar2* c = m_first;
  for (; c != nullptr && !c->IsNewline(); c = Next(c)) {
    ++m_charCount;
    m_last = c;
    // Characters without area count towards m_charCount and m_last but would distort the averages.
    if (c->GetArea() == 0) continue;
    extents.push_back(c->GetLineExtent());
    starts.push_back(c->GetCrossStart());
    ends.push_back(c->GetCrossEnd());
  }
  m_charExtent = m_crossStart = m_crossEnd = 0;
  // TrimmedMeanBand throws on an empty set, hence the test.
  if (!extents.empty()) {
    const int n = static_cast<int>(extents.size());
    int64_t variance = 0;
    int count = 0;
    m_charExtent = TrimmedMeanBand(extents.data(), n, &variance, &count, 0);
    m_crossStart = TrimmedMeanBand(starts.data(), n, &variance, &count, 0);
    m_crossEnd = TrimmedMeanBand(ends.data(), n, &variance, &count, 0);
    // Keeps the cross extent at 1 or more for a line that has characters.
    if (m_crossEnd <= m_crossStart) m_crossEnd = m_crossStart + 1;
  } else if (m_charCount > 0) {
    m_crossEnd = 1;
  }
  return c;
}

// Moves the cursor behind the next newline. A newline at the very end gives null, so it starts no
// further line; the cursor then stays null until it is reset.
TYREChar2* TYREStrLine::NextLineStart() {
  TYREChar2* c = m_cursor;
  while (c != nullptr && !c->IsNewline()) c = Next(c);
  m_cursor = c != nullptr ? Next(c) : nullptr;
  return m_cursor;
}

// Cuts this line behind its first newline, puts the rest in a new line after it and goes on with
// that one. A, newline, B, newline, C becomes three lines, the first two still ending in their
// newline.
void TYREStrLine::SplitAtNewlines() {
  TYREStrLine* line = this;
  for (;;) {
    line->ResetCursor();
    TYREChar2* start = line->NextLineStart();
    if (start == nullptr) return;
    // Never null, because a line start found by NextLineStart always follows a newline.
    TYREList2* before = start->GetPrev();
    before->CutAfter();
    line->LayoutLine();
    line->MeasureLine();
    auto* next = new TYREStrLine;
    if (next == nullptr) {
      before->InsertChainAfter(start);  // the text stays whole in this line
      line->LayoutLine();
      line->MeasureLine();
      throw int{0};
    }
    next->SetChars(start);
    line->InsertChainAfter(next);
    line = next;
  }
}

void TYREStrLine::JoinAndTrim() {
  // 1. All characters of the chain in this line.
  while (TYREStrLine* other = NextLine()) {
    TYREChar2* chars = other->m_first;
    // Cleared before the delete, since the destructor would free the characters that are being
    // moved.
    other->m_first = nullptr;
    other->Unlink();
    delete other;
    if (chars == nullptr) continue;
    if (m_first != nullptr) m_first->AppendChain(chars);
    else m_first = chars;
  }
  // 2. No leading spaces or newlines.
  while (m_first != nullptr && (m_first->IsSpace() || m_first->IsNewline())) {
    TYREChar2* next = Next(m_first);
    m_first->Unlink();
    delete m_first;
    m_first = next;
  }
  // 3. No space or newline before a newline: from the end, so that a run
  // of them goes at once.
  TYREChar2* last = m_first != nullptr ? static_cast<TYREChar2*>(m_first->GetLast()) : nullptr;
  // For A, space, newline, space, newline the last newline stays and the three characters before
  // it go, leaving A and a newline. Step 2 made sure that the first character is neither space nor
  // newline, so m_first is never deleted here.
  bool newlineFollows = false;
  for (TYREChar2* c = last; c != nullptr;) {
    auto* prev = static_cast<TYREChar2*>(c->GetPrev());
    if (newlineFollows && (c->IsSpace() || c->IsNewline())) {
      c->Unlink();
      delete c;
    } else {
      newlineFollows = c->IsNewline();
    }
    c = prev;
  }
  // 4. The text ends with a newline.
  if (m_first != nullptr) {
    last = static_cast<TYREChar2*>(m_first->GetLast());
    if (!last->IsNewline()) {
      TYREChar2* newline = MakeChar(10, last->IsHorizontal(), TYREChar2::kDefaultFontSize);
      if (newline == nullptr) throw int{0};
      last->InsertChainAfter(newline);
    }
  }
  // Removed newlines change the segments, so both steps are needed again. A text of nothing but
  // spaces and newlines ends up empty, without a closing newline.
  LayoutLine();
  MeasureLine();
}

// Expresses the indentation of each piece as spaces, one per line height of distance from the
// aligned edge. At height 20, a piece starting 45 behind the edge gets 2. Needs the results of
// LayoutLine; running JoinAndTrim first makes sure that the last piece is closed by a newline too.
void TYREStrLine::PadWithSpaces() {
  // The height test also guards the division below.
  if (m_segments < 2 || m_first == nullptr || m_lineHeight <= 0) return;
  if (m_align != kStart && m_align != kEnd) return;
  TYREChar2* space = MakeChar(32, m_rect.IsHorizontal(), m_first->fontSize);
  if (space == nullptr) throw int{0};
  // The first and last character with area of every piece that a newline
  // closes.
  struct Piece {
    TYREChar2* first;
    TYREChar2* last;
  };
  std::vector<Piece> pieces;
  Piece piece{nullptr, nullptr};
  for (TYREChar2* c = m_first; c != nullptr; c = Next(c)) {
    if (HasArea(c)) {
      if (piece.first == nullptr) piece.first = c;
      piece.last = c;
    }
    if (c->IsNewline()) {
      if (piece.first != nullptr) pieces.push_back(piece);
      piece = Piece{nullptr, nullptr};
    }
  }
  const int h = m_lineHeight;
  for (const Piece& p : pieces) {
    const int distance = m_align == kStart ? p.first->GetLineStart() - m_rect.GetLineStart()
                                           : m_rect.GetLineEnd() - p.last->GetLineEnd();
    const int n = std::min(distance / h, kMaxPadding);
    if (n <= 0) continue;
    TYREChar2* spaces = CloneChain(*space, n);
    if (spaces == nullptr) continue;
    if (m_align == kEnd) {
      // Goes behind the last character with area, and so in front of the newline that closes the
      // piece.
      p.last->InsertChainAfter(spaces);
    } else if (TYREList2* prev = p.first->GetPrev()) {
      prev->InsertChainAfter(spaces);
    } else {
      // The piece opens the text, so the head of the chain changes and m_first must follow it.
      p.first->PrependChain(spaces);
      m_first = spaces;
    }
  }
  // Only the pattern for the clones; it was never part of the chain.
  delete space;
}

}  // namespace zqcnv::grid
