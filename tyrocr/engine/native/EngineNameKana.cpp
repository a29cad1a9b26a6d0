// Name-kana recognition: a field holding the reading of a name in katakana
// is read as horizontal text restricted to katakana; the line covering the
// most ink is kept. A field written in half-width katakana gets each voiced
// kana as its plain kana with the voiced form as the second candidate (a
// half-width voiced kana is two characters on paper).
#include <array>
#include <cstdint>

#include "engine/IEngineFamily.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"

namespace {
// The katakana of name fields, as the target characters.
constexpr char16_t kKana[] =
    u"ァアィイゥウヴェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトドナニヌネノハバパヒビピ"
    u"フブプヘベペホボポマミムメモャヤュユョヨラリルレロワヲン゛゜ー";
constexpr int kKanaCount = 84;
static_assert(sizeof(kKana) / sizeof(kKana[0]) == kKanaCount + 1);
constexpr unsigned kTargetClass = 0x4000;

// Voiced katakana to plain katakana (0: not voiced). Constant data, so
// engines on any thread may read it at once.
constexpr std::array<char16_t, 0x60> MakeVoicedMap() {
  std::array<char16_t, 0x60> m{};
  const char16_t pairs[][2] = {
      {u'ヴ', u'ウ'}, {u'ガ', u'カ'}, {u'ギ', u'キ'}, {u'グ', u'ク'}, {u'ゲ', u'ケ'}, {u'ゴ', u'コ'}, {u'ザ', u'サ'},
      {u'ジ', u'シ'}, {u'ズ', u'ス'}, {u'ゼ', u'セ'}, {u'ゾ', u'ソ'}, {u'ダ', u'タ'}, {u'ヂ', u'チ'}, {u'ヅ', u'ツ'},
      {u'デ', u'テ'}, {u'ド', u'ト'}, {u'バ', u'ハ'}, {u'パ', u'ハ'}, {u'ビ', u'ヒ'}, {u'ピ', u'ヒ'}, {u'ブ', u'フ'},
      {u'プ', u'フ'}, {u'ベ', u'ヘ'}, {u'ペ', u'ヘ'}, {u'ボ', u'ホ'}, {u'ポ', u'ホ'}};
  for (const auto& p : pairs) m[p[0] - 0x30A0] = p[1];
  return m;
}
constexpr std::array<char16_t, 0x60> kVoiced = MakeVoicedMap();
static_assert(kVoiced[u'パ' - 0x30A0] == u'ハ');

char16_t PlainOf(char16_t code) { return code >= 0x30A0 && code < 0x3100 ? kVoiced[code - 0x30A0] : 0; }

// Keeps the line of the chain with the largest box area and frees the
// rest; returns the kept line without its line feed (null: nothing).
_TYRCandInf* KeepHeaviestLine(_TYRCandInf* chain) {
  _TYRCandInf* best = nullptr;
  int64_t bestWeight = -1;
  for (_TYRCandInf* r = chain; r != nullptr;) {
    while (r != nullptr && r->IsCR()) r = r->GetNextCand();
    if (r == nullptr) break;
    _TYRCandInf* start = r;
    int64_t weight = 0;
    // The line runs to the next line start, its closing line feeds included.
    while (r != nullptr && !r->IsCR()) {
      weight += static_cast<int64_t>(r->Width()) * r->Height();
      r = r->GetNextCand();
    }
    while (r != nullptr && r->IsCR()) {
      weight += static_cast<int64_t>(r->Width()) * r->Height();
      r = r->GetNextCand();
    }
    if (weight > bestWeight) best = start, bestWeight = weight;
  }
  if (best == nullptr) {
    TYR2FreeCandInf(chain);
    return nullptr;
  }
  // Cut off what comes before the line and what follows its last record.
  if (best != chain) {
    best->GetPrev()->AddNext(nullptr);
    best->AddPrev(nullptr);
    TYR2FreeCandInf(chain);
  }
  _TYRCandInf* last = best;
  while (last->GetNextCand() != nullptr && !last->GetNextCand()->IsCR()) last = last->GetNextCand();
  if (_TYRCandInf* rest = last->GetNextCand()) {
    last->AddNext(nullptr);
    rest->AddPrev(nullptr);
    TYR2FreeCandInf(rest);
  }
  return best;
}
}  // namespace

TYR::tagITYRCandInf* IEngineORG::NameKanaRecog(const TYR::ITYRRect* rect, KanaType_e) {
  const unsigned previous = SetClass(kTargetClass);
  _TYRCandInf* kept = nullptr;
  try {
    SetTargetChar(kKana, kKanaCount);
    kept = KeepHeaviestLine(dynamic_cast<_TYRCandInf*>(RecogPartImage(rect, true, nullptr)));
    int half = 0, full = 0;
    for (_TYRCandInf* r = kept; r != nullptr; r = r->GetNextCand()) (r->IsHankaku() ? half : full)++;
    for (_TYRCandInf* r = kept; r != nullptr; r = r->GetNextCand()) {
      if (half >= full) {
        const char16_t code = r->GetCode(0);
        const char16_t plain = PlainOf(code);
        const bool settled = r->GetCode(2) == code && r->GetValue(1) == r->GetValue(2);
        if (plain != 0 && !settled) {
          r->cand[0].SetCode(plain);
          r->cand[1].SetCode(code);
        }
        r->SetHankaku(true);
      } else {
        r->SetHankaku(false);
      }
    }
  } catch (...) {
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("%s(%d)\n", __FILE__, __LINE__);
    TYR2FreeCandInf(kept);
    SetClass(previous);
    SetTargetChar(nullptr, 0);
    throw;
  }
  SetClass(previous);
  SetTargetChar(nullptr, 0);
  return kept;
}
