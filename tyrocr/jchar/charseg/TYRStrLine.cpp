// Text line statistics: the line's mean extents and edges, small
// characters, physical lines and their alignment, splitting a block at its
// line feeds, and the line's text.
#include "jchar/charseg/TYRStrLine.h"

#include <cstdlib>
#include <vector>

#include "preproc/mono/CMath.h"
#include "velko/cand/CandWidthForms.h"

TYRStrLine::TYRStrLine() : TYRLinkRectHV(0, 0, 0, 0, true) {}

// Copies the figures only and leaves the list empty, unlike the copy from a reference below, which
// hands the other line to ITYRList too.
TYRStrLine::TYRStrLine(const TYRStrLine* other) : TYRLinkRectHV(0, 0, 0, 0, true) {
  if (other != nullptr) CopyStats(*other);
}

TYRStrLine::TYRStrLine(_TYRCandInf* c) : ITYRList(c), TYRLinkRectHV(0, 0, 0, 0, true) { CalcStat(); }

TYRStrLine::TYRStrLine(const TYRStrLine& other) : ITYRList(other), TYRLinkRectHV(0, 0, 0, 0, true) {
  CopyStats(other);
}

TYRStrLine& TYRStrLine::operator=(const TYRStrLine& other) {
  if (this == &other) return *this;
  ITYRList::operator=(other);
  TYRObject::operator=(other);
  IListElm::operator=(other);
  CopyStats(other);
  return *this;
}

TYRStrLine::~TYRStrLine() { RemoveMe(); }

void TYRStrLine::CopyStats(const TYRStrLine& o) {
  ITYRRect::operator=(static_cast<const TYR::ITYRRect&>(o));
  m_bHorizontal = o.m_bHorizontal;
  m_nWidth = o.m_nWidth;
  m_nUpperLine = o.m_nUpperLine;
  m_nBaseLine = o.m_nBaseLine;
  m_nAlignPos = o.m_nAlignPos;
  m_nLineThick = o.m_nLineThick;
  m_nAlign = o.m_nAlign;
  m_nNumOfLine = o.m_nNumOfLine;
}

ITYRList* TYRStrLine::Create(IListElm* e) const {
  return new (GetMemory()) TYRStrLine(static_cast<_TYRCandInf*>(e));
}
ITYRList* TYRStrLine::Create(const ITYRList* list) const {
  return new (GetMemory()) TYRStrLine(static_cast<const TYRStrLine*>(list));
}
IListElm* TYRStrLine::CloneElm() const { return static_cast<TYRStrLine*>(CloneList()); }

// True when the character's top (left in vertical text) lies less than 65 % of the line's height
// from the base line: with lines at 100 and 200, a top of 140 gives 6000 < 6500 and passes, 135
// does not. The two lines must have been set by CalcLine or CalcLineOf.
bool TYRStrLine::IsKogaki(const ITYRCandInfBase& c) {
  const int edge = c.IsHorizontal() ? c.Top() : c.Left();
  return static_cast<int64_t>(m_nBaseLine - edge) * 100 < static_cast<int64_t>(m_nBaseLine - m_nUpperLine) * 65;
}

void TYRStrLine::CalcLine(_TYRCandInf* first, int count) {
  std::vector<const ITYRCandInfBase*> records;
  for (_TYRCandInf* c = first; c != nullptr && static_cast<int>(records.size()) < count; c = c->GetNextCand())
    records.push_back(c);
  CalcLineOf(records.data(), static_cast<int>(records.size()));
}

void TYRStrLine::CalcLineOf(const ITYRCandInfBase* const* records, int count) {
  m_nWidth = m_nUpperLine = m_nBaseLine = 0;
  if (count <= 0) return;
  std::vector<int> extent, upper, lower;
  for (int i = 0; i < count; ++i) {
    const ITYRCandInfBase* c = records[i];
    if (static_cast<int64_t>(c->Width()) * c->Height() == 0) continue;
    if (c->IsHorizontal()) {
      extent.push_back(c->Width()), upper.push_back(c->Top()), lower.push_back(c->Bottom());
    } else {
      extent.push_back(c->Height()), upper.push_back(c->Left()), lower.push_back(c->Right());
    }
  }
  const int n = static_cast<int>(extent.size());
  if (n > 0) {
    IMem* mem = GetMemory();
    m_nWidth = CMath::Average1(mem, extent.data(), n);
    m_nUpperLine = CMath::Average1(mem, upper.data(), n);
    m_nBaseLine = CMath::Average1(mem, lower.data(), n);
  }
  // Keeps the line's height at 1 or more once there were records, even if none had an area; a
  // count of 0 leaves both lines at 0.
  if (m_nBaseLine <= m_nUpperLine) m_nBaseLine = m_nUpperLine + 1;
}

namespace {
bool Normal(const TYR::ITYRRect& r) { return r.Width() != 0 && r.Height() != 0; }
}  // namespace

// Gathers start, centre and end of the physical lines and takes as alignment the one with the
// smallest V from CMath::Average1, with U settling near ties. The upper and base lines are not
// touched here.
void TYRStrLine::CalcStat() {
  auto* first = static_cast<_TYRCandInf*>(GetFirstElm());
  if (first != nullptr) m_bHorizontal = first->IsHorizontal();
  const bool hor = m_bHorizontal;
  m_nNumOfLine = 0;
  ITYRRect::operator=(0);
  TYR::ITYRRect R;
  R = 0;
  // One row per physical line: start, centre, end, thickness.
  std::vector<int> start, centre, end, thick;
  auto store = [&]() {
    if (hor) {
      start.push_back(R.Left()), centre.push_back((R.Left() + R.Right()) / 2), end.push_back(R.Right());
      thick.push_back(R.Height());
    } else {
      start.push_back(R.Top()), centre.push_back((R.Top() + R.Bottom()) / 2), end.push_back(R.Bottom());
      thick.push_back(R.Width());
    }
    R = 0;
    ++m_nNumOfLine;
  };
  for (_TYRCandInf* c = first; c != nullptr; c = c->GetNextCand()) {
    const TYR::ITYRRect& r = *c;
    if (Normal(r)) {
      ITYRRect::operator+=(r);
      R += r;
    }
    // A row is stored only when boxes were gathered, so consecutive line feeds add no empty row;
    // the check after the loop takes a last line without a feed.
    if (c->IsCR() && Normal(R)) store();
  }
  if (Normal(R)) store();
  if (m_nNumOfLine <= 1) {
    m_nAlign = TYR_HALIGN_LEFT;
    m_nLineThick = hor ? ITYRRect::Height() : ITYRRect::Width();
    m_nAlignPos = hor ? Left() : Top();
    return;
  }
  const int k = m_nNumOfLine;
  IMem* mem = GetMemory();
  m_nLineThick = CMath::Average0(mem, thick.data(), k);
  // Two V values count as close within the square of about a third of the thickness: 40 gives t =
  // 13 and E = 169.
  const int t = std::max(1, (m_nLineThick + 1) / 3);
  const int E = t * t;
  int S[3], V[3], U[3];
  const std::vector<int>* rows[3] = {&start, &centre, &end};
  for (int j = 0; j < 3; ++j) S[j] = CMath::Average1(mem, rows[j]->data(), k, &V[j], &U[j], m_nLineThick / 2);
  constexpr int kOut = 1000000;
  // Once one of the three has U above 3, those with U below 3 are ruled out by a V of kOut; a U of
  // exactly 3 stays in.
  if (U[0] > 3 || U[1] > 3 || U[2] > 3)
    for (int j = 0; j < 3; ++j)
      if (U[j] < 3) V[j] = kOut;
  auto close = [&](int a, int b) { return std::abs(V[a] - V[b]) < E; };
  if (close(0, 1) && close(1, 2) && close(0, 2)) {
    // With all three close the largest U wins; on a tie the start goes before the end, and the
    // centre wins only outright.
    if (U[0] >= U[1] && U[0] >= U[2])
      V[1] = V[2] = kOut;
    else if (U[2] >= U[1] && U[2] >= U[0])
      V[0] = V[1] = kOut;
    else
      V[0] = V[2] = kOut;
  } else {
    // Each test sees what the one before has changed. With V of 100, 500 and 150, E = 169, and U
    // of 5 for the start and 6 for the end, V[0] goes out and the end wins.
    if (close(0, 2)) (U[0] < U[2] ? V[0] : V[2]) = kOut;
    if (close(0, 1)) (U[0] >= U[1] ? V[1] : V[0]) = kOut;
    if (close(1, 2)) (U[2] >= U[1] ? V[1] : V[2]) = kOut;
  }
  if (V[0] <= V[1] && V[0] <= V[2]) {
    m_nAlign = TYR_HALIGN_LEFT, m_nAlignPos = S[0];
  } else if (V[2] <= V[1]) {
    m_nAlign = TYR_HALIGN_RIGHT, m_nAlignPos = S[2];
  } else {
    m_nAlign = TYR_HALIGN_CENTER, m_nAlignPos = S[1];
  }
}

void TYRStrLine::SplitToLine() {
  IListElm* line = GetLastElm();
  while (line != nullptr) {
    auto* l = static_cast<TYRStrLine*>(line);
    // Read before any cut, so the parts added on the way are not visited in their turn.
    IListElm* prevLine = line->GetPrev();
    for (IListElm* e = l->GetLastElm(); e != nullptr;) {
      IListElm* before = e->GetPrev();
      if (static_cast<_TYRCandInf*>(e)->IsCR() && e != l->GetFirstElm()) {
        ITYRList* part = l->DivideList(e);
        Add(l, static_cast<TYRStrLine*>(part));
      }
      e = before;
    }
    line = prevLine;
  }
}

// A null buffer only counts, and a size of 0 means no limit; otherwise size includes the
// terminator. The result is the length of the whole text even when the buffer was too short, so a
// first call can measure.
int TYRStrLine::ToStr(char16_t* buffer, int size) {
  int room = buffer == nullptr ? 0 : (size == 0 ? 2147483647 : size - 1);
  int written = 0, total = 0;
  for (IListElm* e = GetFirstElm(); e != nullptr; e = e->GetNext()) {
    auto* c = static_cast<_TYRCandInf*>(e);
    char16_t units[2] = {0, 0};
    int n = 1;
    const char16_t code = c->GetCode(0);
    if (c->IsHankaku()) {
      n = CandWidthForms::ToHalf(code, units);
    } else {
      units[0] = CandWidthForms::ToFull(code);
    }
    if (units[0] == 0) units[0] = u'\u221E', n = 1;
    total += n;
    if (room <= 0) continue;
    --room;
    buffer[written++] = units[0];
    if (n == 2) {
      // With size 2 and one character of two units, room drops to -1 and written rises to 2; the
      // step back after the loop puts the terminator at index 1.
      --room;
      if (room >= 0) buffer[written++] = units[1];
      else ++written;  // the terminator takes the second unit's place
    }
  }
  if (buffer != nullptr) {
    if (room < 0) --written;
    buffer[written] = 0;
  }
  return total;
}
