// Line rules of the line recogniser: before the best path of a group is
// searched, the readings that compete over the same boxes are marked.
// Runs of Latin letters and digits, of symbols and of katakana are
// selected (flag 0x0400) together with the alternative readings of the
// same span that are none of these (whose full-pitch flag 0x0100 goes);
// readings that cross a punctuation box or a decided position go out of
// play (0x0800). Three work arrays over the group's positions record which
// positions a choice rule decided, which are settled and, inside a run of
// symbols, the symbol before.
#include <algorithm>

#include "jchar/charseg/RecogLineStr.h"
#include "velko/core/TYRException.h"

namespace {

using Rec = RecogLineStr::Rec;
constexpr int kMaxPaths = 100;
constexpr uint16_t kNoPrev = 0xFFFF;
constexpr int kLatinOrSymbol = 0x0004 | 0x0008 | 0x0010;

[[noreturn]] void Jump(const char16_t* where) { throw TYRExceptionJump(516, where, __FILE__, __LINE__); }

}  // namespace

void RecogLineStr::MakeRuleArrays(int start, int end) {
  const size_t n = end > start ? static_cast<size_t>(end - start) + 1 : 1;
  m_nRuleStart = start;
  m_nRuleEnd = end;
  ruleBlocked.assign(n, 0);
  ruleSettled.assign(n, 0);
  runPrev.assign(n, kNoPrev);
}

void RecogLineStr::EnsureRuleArrays(int start, int end) {
  if (ruleSettled.empty() || m_nRuleStart != start || m_nRuleEnd != end) MakeRuleArrays(start, end);
}

void RecogLineStr::FreeRuleArrays() {
  ruleBlocked.clear();
  ruleSettled.clear();
  runPrev.clear();
}

void RecogLineStr::RunLineRules(int start, int end) {
  MakeRuleArrays(start, end);
  try {
    ApplyLineRules(start, end);
  } catch (...) {
    FreeRuleArrays();
    throw;
  }
  FreeRuleArrays();
}

Rec* RecogLineStr::RuleChain(int p) const {
  return p >= m_nRuleStart && p < m_nRuleEnd && p < static_cast<int>(m_RecordTable.size()) ? m_RecordTable[p]
                                                                                           : nullptr;
}

bool RecogLineStr::FreeSpan(const Rec* q, int i, const std::vector<uint16_t>& a) const {
  for (int k = i + 1; k < NextIndex(q) && k < m_nRuleEnd; ++k)
    if (a[k - m_nRuleStart] != 0) return false;
  return true;
}

// The last position of a run walk that held a selected record is settled.
void RecogLineStr::SettleSelected(int sel) {
  if (sel == -1) return;
  for (Rec* x = RuleChain(sel); x != nullptr; x = Alt(x))
    if (x->inf & 0x0400) {
      ruleSettled[sel - m_nRuleStart] = 1;
      return;
    }
}

int RecogLineStr::PreviousGroupFlags() const { return m_pCursor != nullptr ? m_pCursor->lastFlags : 0; }

void RecogLineStr::ApplyLineRules(int start, int end) {
  EnsureRuleArrays(start, end);
  if (m_bHorizontal) {
    LatinRunRule(start, end);
    for (int p = start; p < end; ++p)
      if (ruleSettled[p - start] == 0) ruleSettled[p - start] = PositionRule(p, true);
    KatakanaRunRule(start, end);
  } else {
    for (int p = start; p < end; ++p)
      if (ruleSettled[p - start] == 0) ruleSettled[p - start] = PositionRule(p, false);
  }
  for (int p = start; p < end; ++p)
    if (ruleSettled[p - start] == 0)
      for (Rec* x = RuleChain(p); x != nullptr; x = Alt(x)) x->inf |= 0x0400;
  for (int p = start; p < end; ++p)
    for (Rec* x = RuleChain(p); x != nullptr; x = Alt(x))
      if (!(x->inf & 0x0400) && ((x->inf & 0x0003) == 2 || x->cand[0].value < 1200)) x->inf |= 0x0400;
}

// Pairs of neighbouring Latin letters, digits or symbols are selected; a
// run of symbols is selected along its paths, and a run that ends also
// selects the other readings of its span.
void RecogLineStr::LatinRunRule(int start, int end) {
  int a = -1, sel = -1;
  for (int i = start; i < end; ++i) {
    if (ruleBlocked[i - start] != 0) continue;
    for (Rec* q = RuleChain(i); q != nullptr; q = Alt(q)) {
      bool latin = false;
      if (q->inf & 0x0400) {
        latin = true;
        sel = i;
      } else {
        if (!(q->inf & kLatinOrSymbol) || !FreeSpan(q, i, ruleSettled) || (q->inf & 0x0800)) continue;
        latin = (q->inf & 0x0004) != 0;
      }
      const int e = NextIndex(q);
      bool found = false;
      if (e > i && e < end && ruleBlocked[e - start] == 0)
        for (Rec* r = RuleChain(e); r != nullptr; r = Alt(r)) {
          if (!(r->inf & kLatinOrSymbol) || !FreeSpan(r, e, ruleSettled) || (r->inf & 0x0800)) continue;
          if (latin || (r->inf & 0x0004)) {
            r->inf |= 0x0400;
            found = true;
          } else if (runPrev[e - start] == kNoPrev) {
            runPrev[e - start] = static_cast<uint16_t>(i);
          }
        }
      if (found) {
        q->inf |= 0x0400;
        ruleSettled[i - start] = 1;
        if (runPrev[i - start] != kNoPrev) {
          int f = i;
          while (runPrev[f - start] != kNoPrev && runPrev[f - start] < f && runPrev[f - start] >= start)
            f = runPrev[f - start];
          SelectSymbol(RuleChain(f), i);
          for (int k = i; k != f && runPrev[k - start] != kNoPrev && runPrev[k - start] < k;
               k = runPrev[k - start])
            ruleSettled[runPrev[k - start] - start] = 1;
        } else if (a == -1) {
          a = i;
        }
        continue;
      }
      if (a != -1) {
        if (!(a == start && (PreviousGroupFlags() & kLatinOrSymbol))) SelectOutOfAlpha(RuleChain(a), i);
        a = -1;
      }
    }
  }
  SettleSelected(sel);
}

// The same walk over katakana and the marks that read like it.
void RecogLineStr::KatakanaRunRule(int start, int end) {
  const std::vector<uint16_t> w = ruleSettled;
  int a = -1, sel = -1;
  for (int i = start; i < end; ++i) {
    if (ruleBlocked[i - start] != 0) continue;
    for (Rec* q = RuleChain(i); q != nullptr; q = Alt(q)) {
      const bool selectedKana = (q->inf & 0x0400) && (q->inf & 0x0020);
      if (w[i - start] != 0 || (q->inf & 0x0400)) {
        if (!selectedKana) continue;
        sel = i;
      } else if (!(q->inf & 0x0020) || !FreeSpan(q, i, ruleSettled) || (q->inf & 0x0800)) {
        continue;
      }
      const int e = NextIndex(q);
      bool found = false;
      if (e > i && e < end)
        for (Rec* r = RuleChain(e); r != nullptr; r = Alt(r)) {
          const bool kana = (r->inf & 0x0020) && FreeSpan(r, e, ruleSettled) && !(r->inf & 0x0800) &&
                            ruleBlocked[e - start] == 0;
          if (kana || (selectedKana && w[e - start] != 0)) {
            r->inf |= 0x0400;
            found = true;
          }
        }
      if (found) {
        q->inf |= 0x0400;
        ruleSettled[i - start] = 1;
        if (a == -1) a = i;
        continue;
      }
      if (a != -1) {
        if (!(a == start && (PreviousGroupFlags() & 0x0020))) SelectOutOfKatakana(RuleChain(a), i);
        a = -1;
      }
    }
  }
  SettleSelected(sel);
}

// A reading that crosses a decided position or a punctuation box it does
// not end with goes out of play; one that starts or ends with a
// punctuation box is kept.
int RecogLineStr::PositionRule(int p, bool horizontal) {
  const int start = m_nRuleStart;
  int result = ruleSettled[p - start];
  bool selected = false, outOfPlay = false;
  for (Rec* q = RuleChain(p); q != nullptr; q = Alt(q)) {
    if (q->inf & 0x0400) continue;
    bool clean = true;
    for (int k = p + 1; k < NextIndex(q) && k < m_nRuleEnd && clean; ++k) {
      if (ruleBlocked[k - start] != 0) clean = false;
      for (Rec* x = RuleChain(k); x != nullptr && clean; x = Alt(x)) {
        if ((x->inf & 0x0080) && !(q->inf & 0x0080)) clean = false;
        if (!horizontal && (x->inf & 0x0040) && !(q->inf & 0x0040)) clean = false;
      }
    }
    if (!clean || (q->inf & 0x0800)) {
      q->inf |= 0x0800;
      outOfPlay = true;
    } else if (q->inf & (0x0040 | 0x0080)) {
      q->inf |= 0x0400;
      selected = true;
      result = 1;
    }
  }
  if (!selected && outOfPlay)
    for (Rec* q = RuleChain(p); q != nullptr; q = Alt(q))
      if (!(q->inf & 0x0800)) {
        q->inf |= 0x0400;
        result = 1;
      }
  return result;
}

// Grows paths from the records of the first position along the records
// that qualify until each reaches its target or cannot go on; the records
// of the complete paths are marked. Returns false when a path grew longer
// than the box limit and the selection gave up without marks.
bool RecogLineStr::SelectPaths(Rec* first, int e, const PathRule& rule) {
  std::vector<std::vector<Rec*>> paths;
  for (Rec* x = first; x != nullptr; x = Alt(x)) {
    if (!rule.qualifies(x, true)) continue;
    if (static_cast<int>(paths.size()) >= kMaxPaths) Jump(rule.tooMany);
    paths.push_back({x});
  }
  const int limit = std::min(m_nBoxLimit, kPathLength);
  std::vector<bool> complete(paths.size(), false), dropped(paths.size(), false);
  for (bool open = true; open;) {
    open = false;
    const size_t count = paths.size();
    for (size_t k = 0; k < count; ++k) {
      if (complete[k] || dropped[k]) continue;
      Rec* last = paths[k].back();
      if (rule.complete(last, e)) {
        complete[k] = true;
        continue;
      }
      const int n = NextIndex(last);
      std::vector<Rec*> next;
      for (Rec* x = RuleChain(n); x != nullptr; x = Alt(x))
        if (rule.qualifies(x, false) && NextIndex(x) > n) next.push_back(x);
      if (next.empty()) {
        dropped[k] = true;
        continue;
      }
      if (static_cast<int>(paths[k].size()) >= limit) {
        if (rule.tooLong == nullptr) return false;
        Jump(rule.tooLong);
      }
      for (size_t j = 1; j < next.size() && static_cast<int>(paths.size()) < kMaxPaths; ++j) {
        paths.push_back(paths[k]);
        paths.back().push_back(next[j]);
        complete.push_back(false);
        dropped.push_back(false);
      }
      paths[k].push_back(next[0]);
      open = true;
    }
    if (paths.size() > count) open = true;
  }
  for (size_t k = 0; k < paths.size(); ++k)
    if (complete[k])
      for (Rec* x : paths[k]) rule.mark(x);
  return true;
}

void RecogLineStr::SelectSymbol(Rec* first, int e) {
  PathRule rule;
  rule.qualifies = [e](const Rec* x, bool initial) {
    return (x->inf & (0x0008 | 0x0010)) && (initial || NextIndex(x) <= e);
  };
  rule.complete = [](const Rec* x, int target) { return NextIndex(x) == target; };
  rule.mark = [](Rec* x) { x->inf |= 0x0400; };
  rule.tooMany = u"RecogLineStr::SelectSymbol";
  rule.tooLong = u"RecogLineStr::SelectSymbol-2";
  SelectPaths(first, e, rule);
}

void RecogLineStr::SelectOutOfAlpha(Rec* first, int e) {
  PathRule rule;
  rule.qualifies = [](const Rec* x, bool) { return !(x->inf & (0x0800 | kLatinOrSymbol)); };
  rule.complete = [](const Rec* x, int target) { return NextIndex(x) > target; };
  rule.mark = [](Rec* x) { x->inf = static_cast<uint16_t>((x->inf | 0x0400) & ~0x0100); };
  rule.tooMany = u"RecogLineStr::SelectOutOfAlpha";
  rule.tooLong = u"RecogLineStr::SelectOutOfAlpha-2";
  SelectPaths(first, e, rule);
}

void RecogLineStr::SelectOutOfKatakana(Rec* first, int e) {
  PathRule rule;
  rule.qualifies = [](const Rec* x, bool) { return !(x->inf & (0x0800 | 0x0020)); };
  rule.complete = [](const Rec* x, int target) { return NextIndex(x) > target; };
  rule.mark = [](Rec* x) { x->inf = static_cast<uint16_t>((x->inf | 0x0400) & ~0x0100); };
  rule.tooMany = u"RecogLineStr::SelectOutOfKatakana";
  rule.tooLong = nullptr;
  SelectPaths(first, e, rule);
}
