/*
 * Makes full-size kana small where their boxes match those of small kana, and scores a chain
 * against a known text. The correction walks the chain twice, first gathering the smallest area
 * per small kana, then comparing the full-size forms with it, so a small kana later in the chain
 * counts too.
 */
#include "jchar/revise/SmallKana.h"

#include <cstdint>

#include "jchar/CodePageBase.h"

using namespace revise;

namespace {
const char16_t kSmallKana[20] = {u'ぁ', u'ぃ', u'ぅ', u'ぇ', u'ぉ', u'っ', u'ゃ', u'ゅ', u'ょ', u'ゎ',
                                 u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ッ', u'ャ', u'ュ', u'ョ', u'ヮ'};
int SmallIndex(char16_t c) {
  for (int i = 0; i < 20; ++i)
    if (kSmallKana[i] == c) return i;
  return -1;
}
}  // namespace

void ReviseSmallKanaBySize(const ReviseEnv& env, _TYRCandInf* chain) {
  int16_t smallest[20] = {};
  for (_TYRCandInf* r = chain; r != nullptr; r = Next(r)) {
    const int i = SmallIndex(Code(r));
    if (i < 0) continue;
    const int16_t area = static_cast<int16_t>(r->Width() * r->Height());
    if (smallest[i] == 0 || area < smallest[i]) smallest[i] = area;
  }
  for (_TYRCandInf* r = chain; r != nullptr; r = Next(r)) {
    const char16_t c = Code(r);
    // A small kana's code is one below that of its full-size form: つ is 0x3064, っ is 0x3063.
    const int i = SmallIndex(static_cast<char16_t>(c - 1));
    if (c == 0 || i < 0 || smallest[i] == 0) continue;
    const int e = smallest[i], f = r->Width() * r->Height();
    // With e = 100 the areas 83 to 119 pass.
    if (e * 100 / 120 <= f && f < e * 120 / 100) {
      r->ChangeCode(static_cast<char16_t>(c - 1), env.dic);
      r->SetFix(false);
    }
  }
}

int getAveSimValue2(const CodePageBase* page, const _TYRCandInf* first, const wchar_t* reference, int count) {
  if (count <= 0 || reference == nullptr) return 0;
  long long sum = 0;
  int divisor = count;
  const _TYRCandInf* r = first;
  for (int i = 0; i < count; ++i, r = r != nullptr ? Next(r) : nullptr) {
    if (r == nullptr) {
      sum += 1000000;
      continue;
    }
    int value = -1;
    for (int k = 0; k < TYR::tagITYRCandInf::kCands && r->GetCode(k) != 0; ++k) {
      char16_t c = page != nullptr ? page->toLSBC(r->GetCode(k)) : r->GetCode(k);
      // These capitals are compared in lower case, so the reference must hold them that way.
      if (IsOneOf(c, u"COSVWXZ")) c = static_cast<char16_t>(c + 32);
      if (static_cast<wchar_t>(c) == reference[i]) {
        value = r->GetValue(k);
        break;
      }
    }
    // Values 200, 0 and one miss give (200 + 1000) / 2 = 600.
    if (value < 0) sum += 1000;
    else if (value == 0) --divisor;
    else sum += value;
  }
  return divisor != 0 ? static_cast<int>(sum / divisor) : 0;
}
