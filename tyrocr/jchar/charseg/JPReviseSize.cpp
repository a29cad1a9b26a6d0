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

// The common small kana told from their large forms by height plus width
// against the run's typical hiragana (median height plus median width):
// the large form when the sum exceeds the share. A small kana is drawn
// smaller both ways; by height alone っ and the flat つ lie within a few
// points of each other against any height of the run, by both they lie ten
// apart (measured on the dictionary's training faces, where these shares
// lie between the small and the large forms). The katakana are measured
// against the hiragana too: the run's katakana heights mix flat and tall
// letters (ス ン モ against ト ク ジ), so a single ッ or ュ among them
// falls on the large side of their height threshold.
constexpr KanaPair kKanaBySum[] = {{u'っ', u'つ', 82}, {u'ゃ', u'や', 97}, {u'ゅ', u'ゆ', 95}, {u'ょ', u'よ', 89},
                                   {u'ッ', u'ツ', 86}, {u'ャ', u'ヤ', 93}, {u'ュ', u'ユ', 80}, {u'ォ', u'オ', 95}};

int Median(std::vector<int> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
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
  std::vector<int> latinHeights, hiraganaHeights, katakanaHeights, hiraganaWidths;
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
    if (heights != nullptr && r->GetValue(0) < 880 && static_cast<int>(heights->size()) < kListLimit) {
      heights->push_back(r->Height());
      if (heights == &hiraganaHeights) hiraganaWidths.push_back(r->Width());
    }
  }
  *threshold = HeightThreshold(latinHeights, tallest, 1.32 * 0.5);
  const int th = HeightThreshold(hiraganaHeights, tallest, 0.9);
  const int tk = HeightThreshold(katakanaHeights, tallest, 0.9);
  CaseBySize(*threshold, letters);
  const int typical = hiraganaHeights.size() > 2 ? Median(hiraganaHeights) + Median(hiraganaWidths) : 0;
  KanaBySize(katakana, tk, hiragana, th, typical);
}

void RecogLineStrJP::KanaBySize(const Chain& katakana, int tk, const Chain& hiragana, int th, int typicalHiragana) {
  auto revise = [this, typicalHiragana](const Chain& list, int threshold, const auto& pairs) {
    for (Rec* r : list) {
      const KanaPair* p = FindPair(pairs, r->GetRankedChar());
      if (p == nullptr) continue;
      bool large = r->Height() > threshold * p->share / 100;
      if (const KanaPair* q = FindPair(kKanaBySum, r->GetRankedChar()); q != nullptr && typicalHiragana > 0)
        large = (r->Height() + r->Width()) * 100 > typicalHiragana * q->share;
      r->SetRankedChar(large ? p->large : p->small, m_pDicCore);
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
