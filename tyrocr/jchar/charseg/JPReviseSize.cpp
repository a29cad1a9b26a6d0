// Character size revision of Japanese text: besides the Latin letters, small
// and large kana (ぁ and あ, ッ and ツ, ヵ and カ) are told apart by the
// heights of the run's hiragana and katakana.
#include <algorithm>

#include "jchar/charseg/RecogLineStrJP.h"

namespace {

constexpr int kListLimit = 6000;

struct KanaPair {
  char16_t small, large;
  int share;  // percent of the threshold a large form exceeds
};

constexpr KanaPair kKatakana[] = {{u'ァ', u'ア', 75},  {u'ィ', u'イ', 100}, {u'ゥ', u'ウ', 85}, {u'ェ', u'エ', 80},
                                  {u'ォ', u'オ', 100}, {u'ヵ', u'カ', 102}, {u'ヶ', u'ケ', 100}, {u'ッ', u'ツ', 80},
                                  {u'ャ', u'ヤ', 87},  {u'ュ', u'ユ', 72},  {u'ョ', u'ヨ', 80}, {u'ヮ', u'ワ', 80}};
constexpr KanaPair kHiragana[] = {{u'ぁ', u'あ', 78}, {u'ぃ', u'い', 63}, {u'ぅ', u'う', 80},  {u'ぇ', u'え', 95},
                                  {u'ぉ', u'お', 95}, {u'っ', u'つ', 70}, {u'ゃ', u'や', 80},  {u'ゅ', u'ゆ', 100},
                                  {u'ょ', u'よ', 82}, {u'ゎ', u'わ', 93}};

template <size_t N>
const KanaPair* FindPair(const KanaPair (&pairs)[N], char16_t c) {
  for (const KanaPair& p : pairs)
    if (p.small == c || p.large == c) return &p;
  return nullptr;
}

// The height the small-hiragana shares are taken of: the typical height of
// the run's hiragana, their median. (A threshold that splits the heights
// falls at the lower edge of the large kana, and a share of it lies below
// the small forms: っ read as つ.) With two heights or fewer, nine tenths of
// the tallest record. Katakana keep the split threshold (against their
// typical height, large ケ and ツ fell below their shares).
int KanaHeight(std::vector<int> heights, int tallest) {
  if (heights.size() <= 2) return static_cast<int>(tallest * 0.9 + 0.5);
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return heights[heights.size() / 2];
}

}  // namespace

int RecogLineStrJP::GetCharType(char16_t c) const {
  const int base = RecogLineStr::GetCharType(c);
  if (base != 3) return base;
  if (const KanaPair* p = FindPair(kHiragana, c)) return c == p->small ? 8 : 7;
  if (c >= 0x3041 && c <= 0x3093) return 5;
  if (const KanaPair* p = FindPair(kKatakana, c)) return c == p->small ? 10 : 9;
  if (c >= 0x30A1 && c <= 0x30F4) return 6;
  return 3;
}

void RecogLineStrJP::ReviseLineCand(Chain& chain, int* threshold) {
  *threshold = 0;
  if (chain.empty()) return;
  int tallest = 0;
  for (const Rec* r : chain) tallest = std::max(tallest, r->Height());
  Chain letters, hiragana, katakana;
  std::vector<int> latinHeights, hiraganaHeights, katakanaHeights;
  for (Rec* r : chain) {
    const int t = GetCharType(r->GetRankedChar());
    Chain* list = t == 16 ? &letters : (t == 7 || t == 8) ? &hiragana : (t == 9 || t == 10) ? &katakana : nullptr;
    if (list != nullptr) {
      if (static_cast<int>(list->size()) >= kListLimit) continue;
      list->push_back(r);
    }
    std::vector<int>* heights = (t == 16 || t == -1 || t == -2)  ? &latinHeights
                                : (t == 5 || t == 7 || t == 8)   ? &hiraganaHeights
                                : (t == 6 || t == 9 || t == 10) ? &katakanaHeights
                                                                 : nullptr;
    if (heights != nullptr && r->GetValue(0) < 880 && static_cast<int>(heights->size()) < kListLimit)
      heights->push_back(r->Height());
  }
  *threshold = HeightThreshold(latinHeights, tallest, 1.32 * 0.5);
  const int th = KanaHeight(hiraganaHeights, tallest);
  const int tk = HeightThreshold(katakanaHeights, tallest, 0.9);
  CaseBySize(*threshold, letters);
  KanaBySize(katakana, tk, hiragana, th);
}

void RecogLineStrJP::KanaBySize(const Chain& katakana, int tk, const Chain& hiragana, int th) {
  auto revise = [this](const Chain& list, int threshold, const auto& pairs) {
    for (Rec* r : list) {
      const KanaPair* p = FindPair(pairs, r->GetRankedChar());
      if (p == nullptr) continue;
      r->SetRankedChar(r->Height() > threshold * p->share / 100 ? p->large : p->small, m_pDicCore);
    }
  };
  revise(katakana, tk, kKatakana);
  revise(hiragana, th, kHiragana);
}

void RecogLineStrJP::ReviseSize(int first, int end) {
  Chain chain;
  int threshold = -1;
  Revisesz(first, end, &threshold, &chain);
  if (threshold >= 0) ReviseLookAlike(chain, threshold);
}
