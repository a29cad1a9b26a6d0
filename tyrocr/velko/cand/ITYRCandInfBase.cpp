/*
 * Keeps one record's ranked candidate codes, best first, packed from the front and ended by the
 * first zero code; a smaller value ranks higher. Most edits look a code up with IsNominated, then
 * open a slot with ShiftDown, so a full list loses its last entry. An optional dictionary can
 * refuse a code. A separate index, packed into bits of m_wCnt, marks one candidate as the ranked
 * character. The rest copies or resets whole records.
 */
#include "velko/cand/ITYRCandInfBase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "velko/cand/CandWidthForms.h"

namespace {
// value x 11 / 10, held at the largest score instead of wrapping round to a
// small (that is, a high-ranking) one.
uint16_t NextValue(uint16_t value) { return static_cast<uint16_t>(std::min(value * 11 / 10, 0xFFFF)); }

// A null dictionary lets every code through, here and in Targets.
bool Accepts(ITYRDicCore* dic, char16_t code) { return dic == nullptr || dic->GetIndexTgt(code) != -1; }
bool Targets(ITYRDicCore* dic, char16_t code) { return dic == nullptr || dic->IsTargetChar(code); }
}  // namespace

ITYRCandInfBase::ITYRCandInfBase(const ITYRCandInfBase& other)
    : tagITYRCandInf(other), m_bHorizontal(other.m_bHorizontal) {}

ITYRCandInfBase::~ITYRCandInfBase() = default;

int ITYRCandInfBase::Used() const {
  int n = 0;
  while (n < kCands && cand[n].code != 0) ++n;
  return n;
}

// Copies from the back so no entry is overwritten before it has moved. The entry at `to` is lost,
// and `from` keeps its old content until the caller writes it.
void ITYRCandInfBase::ShiftDown(int from, int to) {
  for (int i = to; i > from; --i) cand[i] = cand[i - 1];
}

// When the code is absent, the result is the complement of the used count, so ~result is the
// append slot. With three used it returns -4, and ~(-4) is 3. In a full list that slot is kCands,
// which callers must clamp.
int ITYRCandInfBase::IsNominated(char16_t code) const {
  const int used = Used();
  for (int i = 0; i < used; ++i)
    if (cand[i].code == code) return i;
  return ~used;
}

// Candidate rank decides, not the order of the text: candidates B, A with text "AB" give B.
char16_t ITYRCandInfBase::GetFirstNominated(const char16_t* text) const {
  if (text == nullptr) return 0;
  const int used = Used();
  for (int i = 0; i < used; ++i)
    for (const char16_t* t = text; *t != 0; ++t)
      if (*t == cand[i].code) return *t;
  return 0;
}

// Returns the slot the code was found in or that the list grew into, which after a move up or an
// insertion is not n. A code already at n or better keeps its place and value.
int ITYRCandInfBase::SetCode(int n, char16_t code, uint16_t value, ITYRDicCore* dic) {
  if (n < 0) return -1;
  int p = IsNominated(code);
  if (p >= 0) {
    if (p > n) {
      ShiftDown(n, p);
      cand[n].Set(code, value);
    }
    return p;
  }
  if (!Accepts(dic, code)) return -1;
  p = std::min(~p, kCands - 1);
  if (p <= n) {
    // Appending ignores the passed value unless the list is empty: after 800 comes 880, then 968,
    // so values keep rising with rank.
    cand[p].Set(code, p == 0 ? value : NextValue(cand[p - 1].value));
  } else {
    ShiftDown(n, p);
    cand[n].Set(code, value);
  }
  return p;
}

int ITYRCandInfBase::SetLast(char16_t code, ITYRDicCore* dic) {
  int p = IsNominated(code);
  if (p >= 0) return p;
  if (!Accepts(dic, code)) return -1;
  p = std::min(~p, kCands - 1);
  cand[p].Set(code, p == 0 ? 800 : NextValue(cand[p - 1].value));
  return p;
}

void ITYRCandInfBase::SetNth(int n, char16_t code, uint16_t value) {
  if (n < 0 || n >= kCands) return;
  int p = 0;
  while (p < kCands && cand[p].code != code) ++p;
  // A code already at n or better stays put, and its value can only fall.
  if (p <= n) {
    cand[p].value = std::min(cand[p].value, value);
    return;
  }
  p = std::min(p, kCands - 1);
  ShiftDown(n, p);
  cand[n].Set(code, value);
}

void ITYRCandInfBase::SetTo1st(char16_t code, uint16_t value) {
  int p = 0;
  while (p < kCands - 1 && cand[p].code != code) ++p;
  ShiftDown(0, p);
  cand[0].Set(code, value);
}

void ITYRCandInfBase::Change1st(char16_t code) {
  if (cand[0].code == code) return;
  if (cand[0].code != 0 && cand[0].value > 50)
    SetTo1st(code, static_cast<uint16_t>(cand[0].value - 50));
  else
    SetTo1st(code, 0);
}

// Only codes move; values stay with their ranks. With A 800, B 880, C 968, promoting B gives B
// 800, A 880, C 968, while a new D gives D 800, A 880, B 968. The list does not grow unless it was
// empty.
void ITYRCandInfBase::ChangeCode(char16_t code, ITYRDicCore* dic) {
  if (!Targets(dic, code)) return;
  const int p = IsNominated(code);
  const int last = p >= 0 ? p : ~p - 1;  // the code at `last` is lost
  for (int i = last; i > 0; --i) cand[i].code = cand[i - 1].code;
  cand[0].code = code;
}

void ITYRCandInfBase::ChangeCand(char16_t code, uint16_t value, ITYRDicCore* dic) {
  if (!Targets(dic, code)) return;
  const int p = IsNominated(code);
  const int last = p >= 0 ? p : ~p - 1;
  if (last > 0) ShiftDown(0, last);
  cand[0].Set(code, value);
}

void ITYRCandInfBase::SetRank(char16_t code, ITYRDicCore* dic) {
  if (!Targets(dic, code)) return;
  int p = IsNominated(code);
  if (p < 0) {
    p = std::min(~p, kCands - 1);
    cand[p].code = code;
  }
  SetCenterCand(p);
}

char16_t ITYRCandInfBase::GetRankedChar() const {
  const int n = GetCenterCand();
  return n >= kCands ? char16_t{0xFFFF} : GetCode(n);
}

void ITYRCandInfBase::SetRankedChar(char16_t code, ITYRDicCore* dic) {
  if (!Targets(dic, code)) return;
  // SetLast applies its own dictionary check to a code not yet listed, so the ranked index changes
  // only if the code has a slot.
  const int p = SetLast(code, dic);
  if (p >= 0) SetCenterCand(p);
}

void ITYRCandInfBase::DeleteNth(int n) {
  if (n < 0 || n >= kCands) return;
  int i = n;
  for (; i + 1 < kCands && cand[i + 1].code != 0; ++i) cand[i] = cand[i + 1];
  // Clearing the vacated last slot keeps the zero code that ends the list.
  cand[i].Set(0, 0);
}

// Refuses to remove the only remaining candidate.
int ITYRCandInfBase::DeleteCand(char16_t code) {
  if (Used() <= 1) return -1;
  const int p = IsNominated(code);
  if (p < 0) return -1;
  DeleteNth(p);
  return p;
}

// The buffer needs room for two units, and both may be filled with no terminator: 0x30AC becomes
// 0xFF76, 0xFF9E. The half-width branch returns the unconverted code, the other the converted one.
char16_t ITYRCandInfBase::GetCodeHF(char16_t* buffer, int n) const {
  const char16_t code = GetCode(n);
  buffer[1] = 0;
  if (IsHankaku()) {
    CandWidthForms::ToHalf(code, buffer);
    return code;
  }
  buffer[0] = CandWidthForms::ToFull(code);
  return buffer[0];
}

// True when the side along the writing direction exceeds n percent of the other. Horizontal, n
// 150, width 40, height 20: 3000 < 4000, so true. The 64-bit products avoid overflow.
bool ITYRCandInfBase::IsHLonger(int n) const {
  if (m_bHorizontal) return static_cast<int64_t>(n) * Height() < static_cast<int64_t>(100) * Width();
  return static_cast<int64_t>(n) * Width() < static_cast<int64_t>(100) * Height();
}

void ITYRCandInfBase::SetCenterCand(int n) {
  const int index = (n >= 0 && n < kCands) ? n : 15;
  // The index sits in bits 11 to 14, and the other bits are kept: 3 is stored as 0x1800.
  m_wCnt = static_cast<uint16_t>((m_wCnt & ~0x7800) | (index << 11));
}

void ITYRCandInfBase::SetTo(const ITYRCandInfBase& r) {
  ITYRRect::Set(r);
  for (int i = 0; i < kCands; ++i) cand[i] = r.cand[i];
  inf = r.inf;
  m_wCnt = r.m_wCnt;
  m_bInWord = r.m_bInWord;
}

void ITYRCandInfBase::Copy(const ITYRCandInfBase& r) {
  SetTo(r);
  m_bHorizontal = r.m_bHorizontal;
  CopyAttributes(r);
  m_nState = 0;
}

void ITYRCandInfBase::ClearAttributesAfterSetTo() {
  ClearAttributes();
  work = 0;
  m_nState = 0;
  sub = nullptr;
}

void ITYRCandInfBase::ResetTo(const ITYRCandInfBase& r) {
  SetTo(r);
  m_bHorizontal = r.m_bHorizontal;
  ClearAttributesAfterSetTo();
}

void ITYRCandInfBase::ResetClean() {
  ITYRRect::Set2(0, 0, 0, 0);
  for (TYR::tagTYRNominee& c : cand) c.Set(0, 0);
  inf = 0;
  m_wCnt = 0;
  m_bInWord = false;
  ClearAttributesAfterSetTo();
  m_bHorizontal = true;
}

void ITYRCandInfBase::Null() {}
