// Half-width decision along a laid-out path (Latin runs decided as one,
// other characters by their own pitch between their neighbours) and the
// measures of Latin runs: the mean width and the gaps from which the word
// gap is found.
#include <algorithm>
#include <functional>
#include <vector>

#include "jchar/charseg/RecogLineStr.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "velko/core/TYRException.h"

namespace {
[[noreturn]] void Jump(int code, const char16_t* where) { throw TYRExceptionJump(code, where, __FILE__, __LINE__); }
constexpr uint16_t kHalf = TYR::tagITYRCandInf::kHankaku;
}  // namespace

// Walks the next-index links from position to collect the path, then sets or clears the half-width
// bit of its records in place; spaces are passed over. Returns the index of the last record
// reached, or position itself when that slot is empty.
int RecogLineStr::DecideCandSize(int position) {
  const uint16_t cls = m_pLine != nullptr ? (m_pLine->flags & LINE_CLASSBITS) : 0;
  const int mode = cls == 0x4000 ? 1 : cls == 0x6000 ? 2 : 0;  // plain, wide, double
  const int P = m_pLine != nullptr ? m_pLine->pitch : 0;
  // The path from the position, spaces included.
  std::vector<Rec*> path;
  int at = position, last = position;
  while (at >= 0 && at < m_nRecordCapacity && m_RecordTable[at] != nullptr) {
    Rec* r = m_RecordTable[at];
    path.push_back(r);
    last = at;
    const int next = NextIndex(r);
    // Links must lead strictly forward: a record that pointed at itself or back would keep this
    // walk from ending.
    if (next <= at) Jump(516, u"TYRJCharSeg::DecideCandSize");
    if (next >= m_nRecordCapacity) Jump(516, u"TYRJCharSeg::DecideCandSize-2");
    at = next;
  }
  auto extent = [this](const Rec* r) { return m_bHorizontal ? r->Width() : r->Height(); };
  auto gap = [this](const Rec* a, const Rec* b) {
    return std::max(0, m_bHorizontal ? b->Left() - a->Right() : b->Top() - a->Bottom());
  };
  // Without a usable pitch (negative) the character's bare extent is measured instead. A line
  // pitch of 0 gives -1, which the tests below never take as narrow.
  auto percent = [&](int pitch, const Rec* r) {
    if (P == 0) return -1;
    return (pitch >= 0 ? pitch : extent(r)) * 100 / P;
  };
  // Pitch of path[i] between the non-space neighbours next to it.
  auto pitchAt = [&](const std::vector<Rec*>& seq, size_t i) {
    const Rec* r = seq[i];
    int w0 = -1, g0 = -1, g1 = -1, w1 = -1;
    // A side without a neighbour, or with a space or null entry there, stays at -1, so no distance
    // is measured across a space.
    if (i > 0 && seq[i - 1] != nullptr && !seq[i - 1]->IsSpace()) w0 = extent(seq[i - 1]), g0 = gap(seq[i - 1], r);
    if (i + 1 < seq.size() && seq[i + 1] != nullptr && !seq[i + 1]->IsSpace())
      w1 = extent(seq[i + 1]), g1 = gap(r, seq[i + 1]);
    return PitchOf(w0, g0, extent(r), g1, w1);
  };
  for (size_t i = 0; i < path.size();) {
    Rec* r = path[i];
    if (r->IsSpace()) {
      ++i;
      continue;
    }
    if (r->inf & 0x0004) {
      // The run with its spaces (a null entry: a space, no gap across it).
      std::vector<Rec*> run;
      size_t j = i;
      while (j < path.size() && (path[j]->IsSpace() || (path[j]->inf & 0x0004))) {
        if (path[j]->IsSpace()) {
          if (!run.empty() && run.back() != nullptr) run.push_back(nullptr);
        } else {
          run.push_back(path[j]);
        }
        ++j;
      }
      while (!run.empty() && run.back() == nullptr) run.pop_back();
      if (run.size() > 1000) Jump(516, u"TYRJCharSeg::AlphaCharBoxAve");
      int members = 0;
      for (const Rec* x : run) members += x != nullptr;
      // A run of one character falls through to the single-character rule below.
      if (members > 1) {
        std::vector<int> e(run.size(), -1);
        for (size_t k = 0; k < run.size(); ++k)
          if (run[k] != nullptr) e[k] = percent(pitchAt(run, k), run[k]);
        // One narrow member marks the whole run, so its letters do not end up with mixed widths.
        // With P = 40, a pitch of 23 gives 57, below 60, and the wider members are marked too.
        if (mode == 0) {
          bool narrow = false;
          for (size_t k = 0; k < run.size(); ++k)
            if (run[k] != nullptr && e[k] >= 0 && e[k] < 60) narrow = true;
          for (Rec* x : run)
            if (x != nullptr) x->inf = static_cast<uint16_t>(narrow ? (x->inf | kHalf) : (x->inf & ~kHalf));
        } else if (mode == 1) {
          for (Rec* x : run)
            if (x != nullptr) x->inf &= static_cast<uint16_t>(~kHalf);
        } else {
          // All or nothing: the first member without a measure or above 200 percent ends the loop,
          // and the marks already set on earlier members are taken back.
          bool broken = false;
          for (size_t k = 0; k < run.size() && !broken; ++k)
            if (run[k] != nullptr) {
              if (e[k] >= 0 && e[k] <= 200) run[k]->inf |= kHalf;
              else broken = true;
            }
          if (broken)
            for (Rec* x : run)
              if (x != nullptr) x->inf &= static_cast<uint16_t>(~kHalf);
        }
        i = j;
        continue;
      }
    }
    // Records with 0x0040 keep the half-width bit they came with.
    if (!(r->inf & 0x0040)) {
      const int e = percent(pitchAt(path, i), r);
      if (mode == 0) {
        r->inf &= static_cast<uint16_t>(~kHalf);
        if (r->GetCode(0) <= 0x7A && e >= 0 && e < 60 && m_bHorizontal) r->inf |= kHalf;
      } else if (mode == 1) {
        r->inf &= static_cast<uint16_t>(~kHalf);
      } else {
        r->inf = static_cast<uint16_t>(e >= 0 && e <= 200 ? (r->inf | kHalf) : (r->inf & ~kHalf));
      }
    }
    ++i;
  }
  return last;
}

namespace {
// Wider than the run test in DecideCandSize, which takes 0x0004 alone besides spaces.
bool InLatinRun(const ITYRCandInfBase* r, bool modeFlag) {
  const char16_t c = r->GetCode(0);
  return (r->inf & (0x0004 | 0x0008)) != 0 || c == u'$' || (modeFlag && c == 0x25CB);
}
}  // namespace

// Mean extent along the line, rounded to nearest: 20, 21 and 21 give 206 tenths, then 21. The
// result is 40 if the first record is not in a run.
int RecogLineStr::AlphaCharBoxAve(int position) {
  int64_t sum = 0;
  int count = 0;
  for (int at = position; at >= 0 && at < m_nRecordCapacity && m_RecordTable[at] != nullptr;) {
    const Rec* r = m_RecordTable[at];
    if (!InLatinRun(r, m_nModeFlag != 0)) break;
    if (++count > 1000) Jump(516, u"TYRJCharSeg::AlphaCharBoxAve");
    sum += m_bHorizontal ? r->Width() : r->Height();
    if (NextIndex(r) <= at) break;
    at = NextIndex(r);
  }
  return count == 0 ? 40 : static_cast<int>((sum * 10 / count + 5) / 10);
}

// Fills gaps with one value, at least 1, for each neighbouring pair of the run, and returns their
// number.
int RecogLineStr::AlphaGaps(int position, int a, std::vector<int>* gaps) {
  gaps->clear();
  const Rec* p = nullptr;
  for (int at = position; at >= 0 && at < m_nRecordCapacity && m_RecordTable[at] != nullptr;) {
    const Rec* q = m_RecordTable[at];
    if (!InLatinRun(q, m_nModeFlag != 0)) break;
    if (p != nullptr) {
      const int pw = m_bHorizontal ? p->Width() : p->Height(), qw = m_bHorizontal ? q->Width() : q->Height();
      const int pl = m_bHorizontal ? p->Left() : p->Top(), ql = m_bHorizontal ? q->Left() : q->Top();
      // Characters narrower than a are treated as centred in a cell of width a, so thin letters do
      // not look widely spaced. With a = 20, two boxes 10 wide at 100 and 130 give cell edges 115
      // and 125, a gap of 10. Overlapping cells fall back to the distance between the boxes.
      const int expected = pl + std::max((a + pw) / 2, pw);
      int qs = ql - std::max(0, (a - qw) / 2);
      int g = qs - expected;
      if (qs < expected) g = ql - (m_bHorizontal ? p->Right() : p->Bottom());
      const char16_t pc = p->GetCode(0), qc = q->GetCode(0);
      if ((pc == u'1' || pc == u'l') && ((qc >= u'0' && qc <= u'9') || qc == u'O' || qc == u'l' || qc == u'o'))
        g = g * 6 / 10;
      gaps->push_back(std::max(1, g));
      // The gap before the mark is kept, the one after it is not measured.
      if (qc == u',' || qc == u'.' || qc == 0x3001) break;
    }
    p = q;
    if (NextIndex(q) <= at) break;
    at = NextIndex(q);
  }
  return static_cast<int>(gaps->size());
}

// Returns the number of gaps, one less than the records they join, which is why MoveCand adds 1
// for its run counter. wordGap stays -1 when no gap stands out.
int RecogLineStr::GetRunWordGap(int position, int* wordGap) {
  *wordGap = -1;
  int a = AlphaCharBoxAve(position);
  std::vector<int> gaps;
  int n = AlphaGaps(position, a, &gaps);
  // The smaller mean narrows the assumed cells, which widens the gaps measured beside thin
  // letters. The walk does not depend on a, so n stays the same.
  if (n > 9) {
    a = a * 8 / 10;
    n = AlphaGaps(position, a, &gaps);
  }
  if (n <= 2) {
    if (n == 2) {
      // Two gaps have no useful median; the larger must be over twice the smaller and also exceed
      // the mean width.
      const int big = std::max(gaps[0], gaps[1]), small = std::min(gaps[0], gaps[1]);
      if (big > 2 * small && big > a) *wordGap = big;
    }
    return n;
  }
  std::sort(gaps.begin(), gaps.end(), std::greater<int>());
  const int t = std::max((30 * a + 50) / 100, n >= 10 ? 5 : 8);
  const int median = gaps[n / 2];
  const int step = std::max(2, (10 * a + 50) / 100);
  // Goes from the smallest gap upwards and stops at the first clear jump, so wordGap is the
  // smallest of the wide gaps. With a = 20 and gaps 18, 17, 4, 3, 3, the step is 2, t is 8 and the
  // median 4: 17 is chosen.
  for (int i = n - 2; i >= 0; --i) {
    const int d = gaps[i];
    if (d - gaps[i + 1] > step && d - median >= t && d >= t) {
      *wordGap = d;
      break;
    }
  }
  return n;
}
