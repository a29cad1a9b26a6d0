// Character size revision of a run of finished lines: capital and small
// Latin letters that differ only by size are told apart by the heights of
// the run's letters, after each character's neighbours have voted among
// its candidates of near-equal value by character type.
#include <algorithm>
#include <string_view>

#include "jchar/Dictionary.h"
#include "jchar/TYRDicCore.h"
#include "jchar/charseg/RecogLineStr.h"
#include "velko/tools/tools.h"

namespace {

constexpr int kListLimit = 6000;

// Types of the neighbour vote: kana and kanji vote together, as do the
// katakana sizes and the Latin letters.
int MergedType(int t) {
  switch (t) {
    case 7:
    case 8:
    case 11:
      return 5;
    case 9:
    case 10:
      return 6;
    case -1:
    case -2:
      return 16;
    default:
      return t;
  }
}

bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }

}  // namespace

RecogLineStr::Chain RecogLineStr::RunChain(int first, int end) const {
  Chain chain;
  for (int p = first; p >= 0 && p < end && p < static_cast<int>(m_RecordTable.size());) {
    Rec* head = m_RecordTable[p];
    if (head == nullptr) break;
    chain.push_back(head);
    p = std::max(p + 1, NextIndex(head));
  }
  return chain;
}

int RecogLineStr::GetCharType(char16_t c) const {
  if (IsUpper(c) || IsLower(c)) {
    const char16_t upper = IsLower(c) ? static_cast<char16_t>(c - 0x20) : c;
    if (std::u16string_view(u"COSUVWXZ").find(upper) != std::u16string_view::npos) return 16;
    return IsUpper(c) ? -1 : -2;
  }
  if (c >= u'2' && c <= u'9') return 15;
  if (c >= 0x4E00 && c != 0xFFFF) return 11;
  return 3;
}

int RecogLineStr::Revisesz(int first, int end, int* threshold, Chain* chain) {
  *threshold = -1;
  auto* dic = dynamic_cast<TYRDicCore*>(m_pDicCore);
  // Digits only: nothing depends on size.
  if (dic != nullptr && dic->IsMode(TYR_CLASS_DIGIT)) return end + 1;
  *chain = RunChain(first, end);
  const int n = static_cast<int>(chain->size());
  for (int k = 0; k < n; ++k) {
    Rec* d = (*chain)[k];
    const int f = GetCharType(d->GetCode(0));
    if (f == 3 || f == 15) continue;
    const int g = k > 0 ? MergedType(GetCharType((*chain)[k - 1]->GetCode(0))) : -1;
    const int l = k + 1 < n ? MergedType(GetCharType((*chain)[k + 1]->GetCode(0))) : -1;
    const int mf = MergedType(f);
    int best = (mf == g) + (mf == l), choice = 0;
    for (int i = 1; i < TYR::tagITYRCandInf::kCands && d->GetCode(i) != 0; ++i) {
      if (std::abs(d->GetValue(i) - d->GetValue(0)) > 16) break;
      const int t = GetCharType(d->GetCode(i));
      if (t == 3 || t == 15) break;
      const int votes = (MergedType(t) == g) + (MergedType(t) == l);
      if (votes > best) best = votes, choice = i;
    }
    if (choice == 0) continue;
    if (m_pDicCore != nullptr && m_pDicCore->GetIndexTgt(d->GetCode(choice)) == -1) return -1;
    d->SetCenterCand(choice);
  }
  ReviseLineCand(*chain, threshold);
  return end + 1;
}

// The height that separates capitals from small letters in a run; with too
// few letters (or all of one height) a share of the tallest record.
int RecogLineStr::HeightThreshold(const std::vector<int>& heights, int tallest, double share) {
  if (heights.size() > 2) {
    const int t = tools::HanbetsuThreshold(nullptr, heights.data(), static_cast<int>(heights.size()), 20);
    if (t != 0x7FFFFFFF) return t;
  }
  return static_cast<int>(tallest * share + 0.5);
}

void RecogLineStr::ReviseLineCand(Chain& chain, int* threshold) {
  *threshold = 0;
  if (chain.empty()) return;
  int tallest = 0;
  for (const Rec* r : chain) tallest = std::max(tallest, r->Height());
  Chain letters;
  std::vector<int> heights;
  for (Rec* r : chain) {
    const int t = GetCharType(r->GetRankedChar());
    if (t == 16) {
      if (static_cast<int>(letters.size()) >= kListLimit) continue;
      letters.push_back(r);
    }
    if ((t == 16 || t == -1 || t == -2) && r->GetValue(0) < 880 && static_cast<int>(heights.size()) < kListLimit)
      heights.push_back(r->Height());
  }
  *threshold = HeightThreshold(heights, tallest, 1.32 * 0.5);
  CaseBySize(*threshold, letters);
}

void RecogLineStr::CaseBySize(int threshold, const Chain& letters) {
  const double limit = static_cast<double>(threshold * 90) / 100;
  for (Rec* r : letters) {
    const char16_t n = r->GetRankedChar();
    const int h = r->Height();
    char16_t to;
    if (n == u'o') {
      if (limit > h || r->Width() == 0) continue;
      to = static_cast<double>(h) / r->Width() > 1.3 ? u'0' : u'O';
    } else if (IsLower(n)) {
      if (!(limit < h)) continue;
      to = static_cast<char16_t>(n - 0x20);
    } else if (IsUpper(n)) {
      if (!(limit > h)) continue;
      to = static_cast<char16_t>(n + 0x20);
    } else {
      continue;
    }
    r->SetRankedChar(to, m_pDicCore);
  }
}

void RecogLineStr::ReviseSize(int first, int end) {
  Chain chain;
  int threshold = -1;
  Revisesz(first, end, &threshold, &chain);
}
