/*
 * Walks a result chain once and corrects each non-blank record from its neighbours' codes, its box
 * and its candidate list. Every record goes through ApplyRule, then SmallKanaAndCount, and its
 * corrected code becomes the left context of the next one. The walk also counts comma and
 * full-stop forms; when it is done, FinishStyles applies the prevailing forms and HalfWidthRuns
 * evens out the width flags. Rules that join pieces free records in place, so the cursor and its
 * neighbours must be refreshed after each join. Number runs are settled as a whole by
 * ReviseNumberRun, which moves the cursor to the run's end.
 */
#include "jchar/revise/ReviseByContext.h"

#include <algorithm>
#include <cstdlib>

#include "jchar/CJapanese.h"

using namespace revise;

namespace {

bool IsNumeral(char16_t c) { return IsDigit(c) || IsOneOf(c, u"一二三四五六七八九十I"); }
// 一 and っ belong here too, so a tiny piece read as either still reaches the full-stop rules.
bool IsDashLike(char16_t c) { return IsOneOf(c, u"-._¯·‐―、。っ一"); }
constexpr const char16_t* kAmountSigns = u"%％℃‰";

// State of one walk: cur_ with its non-blank neighbours prev_ and next_, and their codes in c_, p_
// and n_. A code of 0 stands for no neighbour. Any rule that changes or frees a record has to keep
// pointers and codes in step.
class ContextPass {
 public:
  ContextPass(const ReviseEnv& env, _TYRCandInf* chain) : env_(env), head_(chain) {}
  void Run();

 private:
  // The rule of C; true asks to examine cur again.
  bool ApplyRule();
  void SmallKanaAndCount();
  void FinishStyles(char16_t lastCode);
  void HalfWidthRuns();

  // Sets c_ to x without looking at what ChangeCode did; rules that depend on the change read
  // Code(cur_) again.
  void Arrow(char16_t x) {
    cur_->ChangeCode(x, env_.dic);
    c_ = x;
  }
  void Arrow(_TYRCandInf* r, char16_t x) { r->ChangeCode(x, env_.dic); }
  // Joins next_ into cur_ under the code x. The box must grow before next_ is freed, and Look must
  // follow, since next_ would otherwise point to a freed record. With no next_ only the code
  // changes.
  void Merge(char16_t x) {
    Arrow(x);
    if (next_ == nullptr) return;
    *static_cast<TYR::ITYRRect*>(cur_) += *next_;
    FreeAfterUpTo(cur_, next_);
    Look();
  }
  void Look() {
    next_ = NextNonBlank(cur_);
    n_ = Code(next_);
  }
  // Tops may differ by a tenth of cur_'s height: 4 for a record 40 high.
  bool TopAligned(const _TYRCandInf* other) const {
    return std::abs(cur_->Top() - other->Top()) <= cur_->Height() / 10;
  }
  // For a prev_ with top 0 and height 40, cur_ must start at 26 or lower and end between 36 and
  // 44. The caller must have checked prev_.
  bool SitsLow() const {
    return cur_->Top() >= prev_->Top() + prev_->Height() * 65 / 100 &&
           std::abs(cur_->Bottom() - prev_->Bottom()) <= prev_->Height() / 10;
  }
  bool DotPosition();
  bool TwoDots();
  bool SmallKanaRule();
  bool WornDay() const;
  // Whether cur follows a day written in kanji numerals after a month
  // (四月一日, 十二月二十日): the day's counter stands there.
  bool DayOfTheMonth() const {
    const _TYRCandInf* r = prev_;
    int numerals = 0;
    // Three numerals are enough for 三十一; a fourth leaves r on a numeral, so the test for 月 fails.
    // Prev does not skip blanks, so a space or line break inside the date ends the match as well.
    for (; r != nullptr && numerals < 3 && IsOneOf(Code(r), u"〇一二三四五六七八九十"); r = Prev(r)) ++numerals;
    return numerals > 0 && r != nullptr && Code(r) == u'月';
  }
  bool AmountSign();

  const ReviseEnv& env_;
  _TYRCandInf* head_;
  _TYRCandInf* cur_ = nullptr;
  _TYRCandInf* prev_ = nullptr;
  _TYRCandInf* next_ = nullptr;
  char16_t c_ = 0, p_ = 0, n_ = 0;
  // Balances of the two styles: the Japanese mark adds one, the Western mark takes one away.
  // FinishStyles reads the sign.
  int commas_ = 0, stops_ = 0;
  // Only the latest opening bracket is remembered, so in nested pairs the outer one is not
  // checked.
  _TYRCandInf* open_ = nullptr;
  int openDistance_ = 0;
};

void ContextPass::Run() {
  cur_ = NonBlankFrom(head_);
  while (cur_ != nullptr) {
    c_ = Code(cur_);
    Look();
    // A rule that returns true has changed the record and wants it judged under its new code.
    // Eight rounds at most keep rules that feed each other from looping for ever.
    for (int round = 0; round < 8 && ApplyRule(); ++round) c_ = Code(cur_);
    SmallKanaAndCount();
    p_ = c_;
    prev_ = cur_;
    cur_ = NextNonBlank(cur_);
  }
  // Both need the finished walk: the counts are complete only now, and FinishStyles clears the
  // half-width flag of wide records before HalfWidthRuns takes its vote.
  FinishStyles(p_);
  HalfWidthRuns();
}

// A short mark beside prev: a middle dot at mid height, a full stop low.
bool ContextPass::DotPosition() {
  if (c_ == u'·' || c_ == u'。' || c_ == u'.' || ToLSBC(env_, c_) != u'-') return false;
  // d is the size of a full character here, averaged with the next record unless that is a small
  // mark itself. The mark must be under a fifth of d and less than d / 3 away from prev_.
  int d = std::max(prev_->Width(), prev_->Height());
  if (next_ != nullptr && !IsOneOf(ToLSBC(env_, n_), u"\"'-."))
    d = (d + std::max(next_->Width(), next_->Height())) / 2;
  if (d <= 0 || std::max(cur_->Width(), cur_->Height()) * 5 >= d) return false;
  int g;
  if (env_.horizontal) {
    if (cur_->Left() - prev_->Right() >= d / 3) return false;
    // g is the mark's offset within a d-sized cell centred on prev_. With prev_ 40 by 40 and d =
    // 40, an offset of 14 to 25 gives a middle dot and 26 to 39 a full stop, the latter only if
    // the candidates hold one; anything else is left alone.
    g = cur_->Top() - prev_->Top() - (prev_->Height() - d) / 2;
  } else {
    if (cur_->Top() - prev_->Bottom() >= d / 3) return false;
    g = cur_->Left() - prev_->Left() - (prev_->Width() - d) / 2;
  }
  if (g >= d || g <= d / 3) return false;
  char16_t chosen = 0;
  if (g < 2 * d / 3) {
    chosen = u'·';
  } else if (cur_->IsNominated(u'。') >= 0) {
    chosen = u'。';
  } else if (cur_->IsNominated(u'.') >= 0) {
    chosen = u'.';
  }
  if (chosen == 0) return false;
  Arrow(chosen);
  // True only if the new code really stands in the record. The next round then cannot come back
  // here, because the first test refuses all three marks.
  return Code(cur_) == chosen;
}

// A full stop cut in two: cur and the record right after it, both tiny, low
// right of prev.
bool ContextPass::TwoDots() {
  _TYRCandInf* f = Next(cur_);
  if (f == nullptr || prev_ == nullptr || !IsOneOf(Code(f), u",-._¯·‐―、。っー一")) return false;
  // m is prev_'s larger side, and bx, by the corner of an m-sized square centred on it. For a 30
  // by 30 prev_ at 0, 0 in horizontal text, the two pieces may be 10 wide together, and cur_ must
  // start between 30 and 45 across and between 16 and 35 down.
  const int m = std::max(prev_->Width(), prev_->Height()), t = m / 3, h = m / 2;
  const int bx = prev_->Left() + prev_->Width() / 2 - h, by = prev_->Top() + prev_->Height() / 2 - h;
  bool ok;
  if (env_.horizontal) {
    ok = f->Width() + cur_->Width() <= t && cur_->Height() <= t && f->Height() <= t && f->Left() - cur_->Left() >= 1 &&
         f->Left() - cur_->Left() < t && std::abs(f->Top() - cur_->Top()) < t && cur_->Left() >= prev_->Right() &&
         cur_->Left() - bx - m <= h && by + m - cur_->Top() < h && cur_->Top() - by - m <= m / 6;
  } else {
    ok = f->Height() + cur_->Height() < t && cur_->Width() <= t && f->Width() <= t && f->Top() - cur_->Top() >= 1 &&
         f->Top() - cur_->Top() < t && std::abs(f->Left() - cur_->Left()) < t && cur_->Top() >= prev_->Bottom() &&
         cur_->Top() - by - m <= h && bx + m - cur_->Left() < h && cur_->Left() - bx - m <= m / 6;
  }
  if (!ok) return false;
  Arrow(u'。');
  *static_cast<TYR::ITYRRect*>(cur_) += *f;
  FreeAfterUpTo(cur_, f);
  Look();
  return true;
}

// A large kana that the context and its size make the small form, and the
// two-piece 化.
bool ContextPass::SmallKanaRule() {
  if (prev_ == nullptr) return false;
  // A katakana ユ at most half as wide and high as the hiragana before it is taken for a full stop.
  // If the change does not take, the rules below still get their turn.
  if (c_ == u'ユ' && IsHiraLike(p_) && cur_->Width() <= prev_->Width() / 2 && cur_->Height() <= prev_->Height() / 2) {
    Arrow(u'。');
    if (Code(cur_) == u'。') return true;
  }
  if (next_ == nullptr) return false;
  if (c_ == u'イ' && (n_ == u'ヒ' || n_ == u'匕') && env_.horizontal && cur_->Width() * 10 < next_->Width() * 8 &&
      IsTarget(env_, u'化')) {
    Merge(u'化');
    return false;
  }
  const bool kata = IsKataLike(p_) && IsKataLike(c_) && IsKataLike(n_);
  const bool hira = IsHiraLike(p_) && IsHiraLike(c_) && IsHiraLike(n_);
  if (!kata && !hira) return false;
  // In Unicode the small form stands directly before the large one, as っ before つ and ゃ before や,
  // so one less gives the candidate, which must also be a valid combination with both neighbours.
  const char16_t small = static_cast<char16_t>(c_ - 1);
  if (!CJapanese::IsValidYouon(p_, small, n_) && !CJapanese::IsValidSokuon(p_, small, n_)) return false;
  int bigM = std::max(prev_->Width(), prev_->Height());
  // A following small っ says nothing about full size, so prev_ is counted twice instead; bigM is
  // the sum of two full-size characters either way.
  if (CJapanese::IsSokuon(n_)) bigM *= 2;
  else bigM += std::max(next_->Width(), next_->Height());
  const int m = c_ == u'つ' ? cur_->Height() : std::max(cur_->Width(), cur_->Height());
  // Allowed size in fortieths of bigM. Between two neighbours of 40, bigM is 80, so most kana turn
  // small up to 32, い up to 28 and つ, measured by its height alone, up to 24.
  const int k = c_ == u'つ' ? 12 : c_ == u'い' ? 14 : 16;
  bool toSmall = false;
  if (2 * m < bigM) {
    toSmall = m * 40 <= k * bigM;
  } else if (m * 40 < (k + 2) * bigM) {
    if (!env_.horizontal)
      toSmall = cur_->Left() < prev_->Left() + prev_->Width() / 2 && (cur_->Left() - prev_->Left()) * 200 >= 16 * bigM;
    else
      toSmall = cur_->Width() * 20 <= 9 * bigM && cur_->Top() < prev_->Top() + prev_->Height() / 2 &&
                (cur_->Top() - prev_->Top()) * 200 >= 16 * bigM;
  }
  if (toSmall) Arrow(small);
  return false;
}

// A worn 日 first read as H, E or Ⅱ: 日 a close candidate, and the record
// set in Japanese text, before a kanji or hiragana and after no Latin letter
// or digit (a letter before katakana stays: Tシャツ, Eメール). The numeral Ⅱ
// also stands before kanji (Ⅱ型, 第Ⅱ期): it is 日 only between a kanji or
// kana and a hiragana (明日は, 本日の).
bool ContextPass::WornDay() const {
  // Lower values are better readings: 日 may be worse than the first candidate by 80 at most.
  const int k = cur_->IsNominated(u'日');
  if (k < 0 || cur_->GetValue(k) > cur_->GetValue(0) + 80) return false;
  auto ideograph = [](char16_t x) { return x >= 0x4E00 && x <= 0x9FFF; };
  if (c_ == u'Ⅱ') return IsHira(n_) && (ideograph(p_) || IsHira(p_) || IsKata(p_));
  return (IsHira(n_) || ideograph(n_)) && !IsAlnum(p_);
}

// After a digit, a character whose list holds a sign that follows amounts
// (per cent, degrees) read no worse than the character itself is that
// sign: beside digits the dictionaries' kanji that resemble it ("72先")
// are no reading.
bool ContextPass::AmountSign() {
  if (!IsDigit(p_) || IsAlnum(c_) || IsOneOf(c_, kAmountSigns)) return false;
  // A candidate code of 0 ends the list. The sign must have a value no higher than the first
  // reading's, so a tie goes to the sign.
  for (int i = 1; i < TYR::tagITYRCandInf::kCands && cur_->GetCode(i) != 0; ++i)
    if (IsOneOf(cur_->GetCode(i), kAmountSigns) && cur_->GetValue(i) <= cur_->GetValue(0)) {
      Arrow(cur_->GetCode(i));
      return true;
    }
  return false;
}

// Chooses the rule by the code at entry. Returning false ends the work on this record even if its
// code was changed; only the rules that return true have it examined again.
bool ContextPass::ApplyRule() {
  if (AmountSign()) return false;
  const char16_t c = c_;
  if (c == u',') {
    // The joined mark is examined again as 。, so a third piece beside it can still be taken in by
    // TwoDots.
    if (n_ == u',' || n_ == u'ュ') {
      Merge(u'。');
      return true;
    }
    if (TwoDots()) return true;
    if (!env_.horizontal && cur_->IsNominated(u'。') >= 0) Arrow(u'。');
    return false;
  }
  if (IsDashLike(c) || c == u'ー') {
    if (prev_ != nullptr && DotPosition()) return true;
    if (c == u'ー') {
      // In vertical text a ー that follows no katakana and does not stand between digits is an
      // upright stroke, so it becomes I.
      if (!env_.horizontal && !IsKataLike(p_) && !(IsDigit(p_) && IsDigit(n_))) {
        Arrow(u'I');
        return false;
      }
      if (TwoDots()) return true;
      if (IsKataLike(p_) || IsHiraLike(p_)) {
        if (IsKataLike(p_) && n_ == u'ー' && next_ != nullptr && prev_ != nullptr) {
          // Two long-vowel marks are one broken bar if they are in line, less than a stroke's
          // thickness apart and together under one and a half times prev_'s size. After a katakana
          // 40 high, widths of 25 and 25 join (100 < 120), but 32 and 32 do not (128).
          bool bar;
          if (env_.horizontal)
            bar = std::abs((cur_->Top() + cur_->Height() / 2) - (next_->Top() + next_->Height() / 2)) < cur_->Height() &&
                  std::abs(cur_->Right() - next_->Left()) < cur_->Height() &&
                  (cur_->Width() + next_->Width()) * 2 < prev_->Height() * 3;
          else
            bar = std::abs((cur_->Left() + cur_->Width() / 2) - (next_->Left() + next_->Width() / 2)) < cur_->Width() &&
                  std::abs(cur_->Bottom() - next_->Top()) < cur_->Width() &&
                  (cur_->Height() + next_->Height()) * 2 < prev_->Width() * 3;
          if (bar) Merge(u'ー');
        }
      } else {
        Arrow(u'-');
      }
      return false;
    }
    if (TwoDots()) return true;
    // A long-vowel mark after katakana that read as the raised macron.
    if (c == u'¯' && IsKata(p_) && !IsAlnum(n_)) {
      Arrow(u'ー');
      return false;
    }
    if (c == u'―' || c == u'-') {
      if ((IsKata(p_) || IsHira(p_)) && !IsAlnum(n_)) {
        Arrow(u'ー');
      } else if (IsDigit(p_) || IsDigit(n_)) {
        Arrow(u'-');
      }
    }
    return false;
  }
  if (IsDigit(c) || c == u'O' || c == u'l' || c == u'o') {
    if ((c == u'O' || c == u'o') && !IsLatin(p_) && !IsLatin(n_)) {
      // A digit beside the O makes it 0 only if their tops align; otherwise a low ring with 。 as
      // second candidate becomes the full stop.
      if ((IsDigit(p_) && prev_ != nullptr && TopAligned(prev_)) || (IsDigit(n_) && next_ != nullptr && TopAligned(next_))) {
        Arrow(u'0');
      } else if (prev_ != nullptr && cur_->GetCode(1) == u'。' && SitsLow()) {
        Arrow(u'。');
      }
    }
    _TYRCandInf* last = ReviseNumberRun(cur_);
    if (last != cur_) {
      // Jumps to the end of the settled run, so its inner records are not examined one by one.
      // next_ still belongs to the old position and must be looked up again.
      cur_ = last;
      c_ = Code(cur_);
      Look();
    }
    return false;
  }
  if (c == u'I' || c == u't') {
    if (c == u'I' && !IsLatin(p_) && (IsOneOf(n_, u"年月日") || (n_ == u'つ' && !IsDigit(p_)))) {
      // A flat stroke before 年, 月, 日 or つ is the kanji 一, an upright one the digit 1.
      Arrow(cur_->Height() < cur_->Width() ? u'一' : u'1');
      return false;
    }
    // Prev and Next are used here because they keep line breaks visible: a stroke at the start or
    // end of a line has no real neighbour on that side.
    const _TYRCandInf* before = Prev(cur_);
    const _TYRCandInf* after = Next(cur_);
    if (cur_->GetCode(1) == u'1' && cur_->GetValue(1) - cur_->GetValue(0) <= 19 &&
        (!IsLatin(p_) || before == nullptr || before->IsCR()) &&
        (IsDigit(n_) || after == nullptr || after->IsCR() || n_ == u',' ||
         ((n_ == u'O' || n_ == u'o') && next_ != nullptr && TopAligned(next_))))
      Arrow(u'1');
    return false;
  }
  if (c == u':' || c == u';') {
    if (!env_.horizontal) {
      if (ToLSBC(env_, n_) == u'.') Merge(u'…');
    } else if (prev_ != nullptr && next_ != nullptr && (ToLSBC(env_, n_) == u'|' || n_ == u'l') && IsKataLike(p_)) {
      const int m = std::max(prev_->Width(), prev_->Height());
      // The two pieces must fit into one small character: beside a katakana of size 40, under 32
      // wide together, each under 28 high and less than 8 apart.
      if ((next_->Right() - cur_->Left()) * 10 < 8 * m && next_->Height() * 10 < 7 * m && cur_->Height() * 10 < 7 * m &&
          std::abs(next_->Left() - cur_->Right()) * 10 < 2 * m)
        Merge(u'ォ');
    }
    return false;
  }
  if (c == u'|') {
    if (!env_.horizontal) return false;
    const char16_t afterNext = Code(Next(next_));
    if (n_ == u'ヽ' && (IsKataLike(afterNext) || IsKataLike(p_))) {
      Merge(u'ト');
    } else if ((n_ == u'す' || n_ == u'ず') && (IsHira(afterNext) || IsHira(p_))) {
      // け and げ stand eight codes before す and ず, so one subtraction covers both pairs.
      Merge(static_cast<char16_t>(n_ - 8));
    }
    return false;
  }
  if (c == u'ノ') {
    if (env_.horizontal && (IsKataLike(p_) || IsKataLike(n_)) && prev_ != nullptr && next_ != nullptr &&
        (next_->Right() - cur_->Left()) * 10 < 12 * prev_->Width()) {
      if (n_ == u'レ' || n_ == u'し') Merge(u'ル');
      else if (n_ == u'ヽ') Merge(u'ハ');
    }
    return false;
  }
  if (c == u'j') {
    if ((env_.horizontal && n_ == u'ニ') || n_ == u'こ') Merge(u'に');
    else if (!env_.horizontal && !IsLatin(p_) && !IsLatin(n_) && (IsHira(p_) || IsKata(p_) || p_ == u'ー')) Arrow(u'ー');
    return false;
  }
  if (IsOneOf(c, u"あいうえおつやゆよアイウエオツヤユヨ")) return SmallKanaRule();
  switch (c) {
    case u'S':
    case u's':
      if (!env_.horizontal && cur_->Width() * 2 < cur_->Height()) Arrow(u'~');
      return false;
    case u'U':
    case u'∪':
      if (IsKataLike(p_) && IsKataLike(n_)) Arrow(u'リ');
      return false;
    case u'`':
      if (n_ == u'`') Merge(u'゛');
      [[fallthrough]];
    case u'゛':
    case u'゜': {
      if (prev_ == nullptr) return false;
      // k is the distance from p_ to its marked form, and 0 where there is none: ゜ after は needs 2
      // to reach ぱ.
      const unsigned k = c_ == u'゜' ? CJapanese::Handakutenable(p_) : CJapanese::Dakutenable(p_);
      if (k == 0) return false;
      const int m = std::max(prev_->Width(), prev_->Height());
      const int dy = cur_->Top() - prev_->Top();
      // The mark must sit at prev_'s upper edge: for m = 40, less than 8 to its right, with its
      // top less than 4 above or 12 below prev_'s top.
      if ((cur_->Left() - prev_->Right()) * 10 < 2 * m && -m < dy * 10 && dy * 10 < 3 * m) {
        const char16_t x = static_cast<char16_t>(p_ + k);
        *static_cast<TYR::ITYRRect*>(prev_) += *cur_;
        _TYRCandInf* gone = cur_;
        // Here the later record is the one to go, so cur_ steps back to prev_ before the mark is
        // destroyed. prev_, p_ and next_ are then found anew around the joined character, because
        // SmallKanaAndCount reads them next.
        cur_ = prev_;
        gone->RemoveMe();
        ITYRCandInfBase::DestroyOne(gone);
        prev_ = PrevNonBlank(cur_);
        p_ = Code(prev_);
        c_ = Code(cur_);
        Arrow(x);
        Look();
      }
      return false;
    }
    case u'p':
      if (IsKataLike(p_) && IsKataLike(n_)) Arrow(u'ロ');
      return false;
    case u'‘':
      if (n_ == u'‘') Merge(u'“');
      return false;
    case u'’':
      if (n_ == u'’') Merge(u'”');
      return false;
    case u'Ⅰ':
      if (n_ == u'%') Merge(u'1');
      return false;
    case u'ゲ':
      if (p_ == u'ン') Arrow(u'グ');
      return false;
    case u'ソ':
      if (n_ == u'グ') Arrow(u'ン');
      return false;
    case u'ヘ':
      // The two forms look alike, so the neighbours decide: without katakana on either side it is
      // hiragana. A record alone in the result gives no evidence and stays.
      if (!IsKataLike(p_) && !IsKataLike(n_) && !(p_ == 0 && n_ == 0) && IsTarget(env_, u'へ')) Arrow(u'へ');
      return false;
    case u'二':
      if (cur_->Width() * 3 < cur_->Height()) Arrow(u':');
      return false;
    case u'ニ':
      if (cur_->Height() > 3 * cur_->Width()) {
        Arrow(u':');
      } else if (prev_ != nullptr && IsKataLike(p_) &&
                 (cur_->Height() * 100 < 50 * prev_->Height() ||
                  (cur_->Height() * 100 < 55 * prev_->Height() && cur_->Width() < prev_->Width()))) {
        for (int i = 1; i < TYR::tagITYRCandInf::kCands && cur_->GetCode(i) != 0; ++i) {
          if (cur_->GetCode(i) == u'エ' || cur_->GetCode(i) == u'ユ') {
            Arrow(cur_->GetCode(i) == u'エ' ? u'ェ' : u'ュ');
            break;
          }
        }
      }
      return false;
    case u'井':
      if (IsAlnum(n_)) Arrow(u'#');
      return false;
    case u'人':
      // 入 takes endings such as る and れ, so after hiragana these decide between 入 and 人; the case
      // below is the reverse of this one.
      if (IsHiraLike(p_) && IsOneOf(n_, u"らりるれろっ")) Arrow(u'入');
      return false;
    case u'入':
      if (IsHiraLike(p_) && IsHiraLike(n_) && !IsOneOf(n_, u"らりるれろっ")) Arrow(u'人');
      return false;
    case u'卜':
      if (IsKataLike(p_) || IsKataLike(n_)) Arrow(u'ト');
      return false;
    case u'囗':
      if ((IsKataLike(p_) || IsKataLike(n_)) && IsTarget(env_, u'ロ')) Arrow(u'ロ');
      return false;
    case u'日':
      if (IsUpper(p_) && IsUpper(n_)) Arrow(u'B');
      return false;
    case u'}':
    case u'→':
    case u'←':
      // The long-vowel mark of a vertical line after katakana, set upright or
      // (by a face without vertical forms) flat: a long thin stroke.
      if (!env_.horizontal && IsKataLike(p_) && !IsAlnum(n_) &&
          std::max(cur_->Width(), cur_->Height()) >= 2 * std::min(cur_->Width(), cur_->Height()))
        Arrow(u'ー');
      return false;
    case u'H':
    case u'E':
    case u'Ⅱ':
      if (WornDay()) Arrow(u'日');
      return false;
    case u'止':
      if (n_ == u'し' && cur_->GetCode(1) == u'正' && cur_->GetValue(1) < cur_->GetValue(0) + 30) Arrow(u'正');
      return false;
    case u'牛':
      if (IsKataLike(p_) && IsKataLike(n_)) Arrow(u'キ');
      return false;
    case u'目':
      if (IsDigit(p_) || DayOfTheMonth()) Arrow(u'日');
      return false;
    case u'ぺ':
      // No word holds ぺ without kana beside it: standing alone (after a
      // number, a noun or a space, before a kanji, a mark or the line's end)
      // it is the particle へ, whose end the classifier took for a ring.
      if (!IsHiraLike(p_) && !IsKataLike(p_) && !IsHiraLike(n_) && !IsKataLike(n_)) Arrow(u'へ');
      return false;
    case u'統':
      if (IsOneOf(n_, u"いかきくけこ") && cur_->GetCode(1) == u'続' && cur_->GetValue(1) < cur_->GetValue(0) + 30)
        Arrow(u'続');
      return false;
    case u'カ':
    case u'力':
    case u'刀':
      if (!IsNumeral(p_)) {
        // Not after a numeral, the katakana is chosen only if each side is katakana, a dash or
        // nothing; next to kanji or hiragana the reading stays.
        if ((p_ == 0 || ToLSBC(env_, p_) == u'-' || IsKataLike(p_)) && (n_ == 0 || ToLSBC(env_, n_) == u'-' || IsKataLike(n_)))
          Arrow(u'カ');
      } else if (n_ == u'月' || n_ == u'年') {
        if (p_ == u'I' && prev_ != nullptr) {
          Arrow(prev_, u'1');
          p_ = u'1';
        }
        Arrow(u'ヵ');
      }
      return false;
    case u'ケ':
      if (IsNumeral(p_) && IsOneOf(n_, u"月年の")) {
        if (p_ == u'I' && prev_ != nullptr) {
          Arrow(prev_, u'1');
          p_ = u'1';
        }
        Arrow(u'ヶ');
      }
      return false;
    case u'〃': {
      bool mark;
      if (!env_.horizontal)
        mark = prev_ == nullptr || std::abs((cur_->Left() + cur_->Width() / 2) - (prev_->Left() + prev_->Width() / 2)) * 9 >
                                       prev_->Width() + prev_->Height();
      else
        mark = prev_ == nullptr || std::abs((cur_->Top() + cur_->Height() / 2) - (prev_->Top() + prev_->Height() / 2)) * 9 >
                                       cur_->Width() + cur_->Height();
      if (mark) Arrow(u'”');
      return false;
    }
    case u'[':
    case u'〔': {
      const _TYRCandInf* after = Next(next_);
      if ((IsLatin(p_) || IsLatin(Code(after))) && IsOneOf(n_, u")〕]〉")) Merge(u'D');
      return false;
    }
    default:
      return false;
  }
}

// Undoes small kana that their neighbours do not allow, the large form being the next code. Then
// it keeps the counts and the bracket state, so it must run once the record's code is settled.
void ContextPass::SmallKanaAndCount() {
  if (CJapanese::IsYouon(c_) && !CJapanese::IsValidYouon(p_, c_, n_)) {
    Arrow(static_cast<char16_t>(c_ + 1));
    return;
  }
  if (CJapanese::IsSokuon(c_) && !CJapanese::IsValidSokuon(p_, c_, n_)) {
    Arrow(static_cast<char16_t>(c_ + 1));
    return;
  }
  switch (c_) {
    case u'、': ++commas_; return;
    case u',': --commas_; return;
    case u'。': ++stops_; return;
    case u'.':
      // A point after a letter or digit, as in 3.14, or before a Latin letter says nothing about
      // the sentence style and is not counted.
      if (!IsAlnum(p_) && !IsLatin(n_)) --stops_;
      return;
    default: break;
  }
  // Bracket pairs: an opener is forgotten once it was passed by more than 40
  // records of this check.
  if (open_ != nullptr && openDistance_++ > 40) open_ = nullptr;
  const char16_t k = ToLSBC(env_, c_);
  if (k == u'(' || k == u'[' || k == u'{') {
    open_ = cur_;
    openDistance_ = 0;
  } else if ((k == u')' || k == u']' || k == u'}') && open_ != nullptr) {
    const char16_t o = Code(open_);
    // In ASCII, ) directly follows (, but ] and } stand two codes after their openers.
    const char16_t expected = static_cast<char16_t>(o == u'[' || o == u'{' ? o + 2 : o + 1);
    if (c_ != expected) {
      if (open_->GetValue(0) <= cur_->GetValue(0)) {
        Arrow(open_, static_cast<char16_t>(c_ == u']' || c_ == u'}' ? c_ - 2 : c_ - 1));
      } else {
        Arrow(expected);
      }
    }
    open_ = nullptr;
  }
}

void ContextPass::FinishStyles(char16_t lastCode) {
  // A tie goes to the Japanese forms, and vertical text gets 、 whatever the count.
  const char16_t comma = (!env_.horizontal || commas_ >= 0) ? u'、' : u',';
  const char16_t stop = stops_ < 0 ? u'.' : u'。';
  char16_t p = lastCode;
  long sum = 0;
  int count = 0, maxStart = 0, minStart = 1000000;
  bool afterFeed = false, firstLine = true;
  for (_TYRCandInf* r = NonBlankFrom(head_); r != nullptr; r = Next(r)) {
    const char16_t c = Code(r);
    if (c == 10) {
      afterFeed = true;
      continue;
    }
    if (c == 32) continue;
    if (afterFeed) {
      afterFeed = false;
      // The first line is left out of the start positions, so the average rests on the lines that
      // follow a break.
      if (!firstLine) {
        const int pos = env_.horizontal ? r->Left() : r->Top();
        sum += pos;
        ++count;
        maxStart = std::max(maxStart, pos);
        minStart = std::min(minStart, pos);
      }
    }
    firstLine = false;
    if ((c == u'、' || c == u',') && !IsAlnum(p) && c != comma) {
      r->ChangeCode(comma, env_.dic);
    } else if ((c == u'。' || c == u'.') && !IsAlnum(p) && c != stop) {
      const int at = r->IsNominated(stop);
      const int v = at >= 0 ? r->GetValue(at) : -1;
      // A stop is changed with more care than a comma: not at the chain's start, after a digit or
      // before a Latin letter, where it may be a decimal or abbreviation point.
      const _TYRCandInf* before = Prev(r);
      const _TYRCandInf* after = NextNonBlank(r);
      if (std::abs(v - r->GetValue(0)) < 50 && before != nullptr && !IsDigit(Code(before)) &&
          (after == nullptr || !IsLatin(Code(after))))
        r->ChangeCode(stop, env_.dic);
    }
    // A record 40 high counts as full width from 30 wide; ト and ド are narrow by nature, so 24 is
    // enough for them. Very low records are not judged.
    if (r->IsHankaku() && r->Height() > 10 &&
        r->Width() * 100 >= r->Height() * ((c == u'ト' || c == u'ド') ? 60 : 75))
      r->SetHankaku(false);
    p = Code(r);
  }
  if (count <= 1) return;
  const int avg = static_cast<int>(sum / count);
  // Goes on only if a few lines start far beyond the rest; the first test also prevents a division
  // by zero. Nine lines at 100 and one at 140 give an average of 104, so 36 / 4 = 9 passes, and
  // the limit becomes 104 + 12 = 116.
  if (avg == minStart || (maxStart - avg) / (avg - minStart) <= 2) return;
  const int limit = avg + (maxStart - avg) / 3;
  afterFeed = false;
  firstLine = true;
  for (_TYRCandInf* r = NonBlankFrom(head_); r != nullptr; r = Next(r)) {
    if (r->IsCR()) {
      afterFeed = true;
      continue;
    }
    if (r->IsSpace()) continue;
    if (afterFeed && !firstLine && (env_.horizontal ? r->Left() : r->Top()) > limit) {
      // A line starting past the limit is taken as an indented paragraph, so a point-like mark
      // that ends the text before it is a full stop.
      _TYRCandInf* last = PrevNonBlank(r);
      if (last != nullptr && ToLSBC(env_, Code(last)) == u'.') last->ChangeCode(stop, env_.dic);
    }
    afterFeed = false;
    firstLine = false;
  }
}

// Splits the chain into runs of letters and digits (1), of katakana and dashes (3) and of the rest
// (0), and gives each run of the first two kinds one common width. Blanks do not break a run.
void ContextPass::HalfWidthRuns() {
  auto classOf = [](char16_t c) {
    if (IsAlnum(c)) return 1;
    if (IsKataLike(c) || IsOneOf(c, u"―‐-一")) return 3;
    return 0;
  };
  _TYRCandInf* runStart = nullptr;
  int runClass = -1, count = 0;
  auto settle = [&](_TYRCandInf* end) {
    if (runStart == nullptr || (runClass != 1 && runClass != 3)) return;
    // count is full-width minus half-width records, and a tie goes to half width: three half and
    // two full give -1, so all five become half width.
    for (_TYRCandInf* r = runStart; r != end; r = Next(r))
      if (!IsBlank(r)) r->SetHankaku(count < 1);
  };
  for (_TYRCandInf* r = NonBlankFrom(head_); r != nullptr; r = NextNonBlank(r)) {
    const int k = classOf(Code(r));
    if (k != runClass) {
      settle(r);
      runStart = r;
      runClass = k;
      count = 0;
    }
    count += r->IsHankaku() ? -1 : 1;
  }
  // No change of class follows the last run, so it has to be settled here.
  settle(nullptr);
}

}  // namespace

// Collects digits and look-alikes and scores them: 2 for a digit or sign prefix, 1 for a
// look-alike or point. Below 4 nothing happens, so l0 (3) stays, while 1O5 (5) becomes 105. A
// rejected run returns cur, and the walk goes on record by record.
_TYRCandInf* ReviseNumberRun(_TYRCandInf* cur) {
  struct Item {
    _TYRCandInf* r;
    char16_t target;
  };
  // The loop stops at 64 entries; the sign prefix adds one only together with the first record.
  Item items[66];
  int n = 0, score = 0, stops = 0;
  bool change = false;
  _TYRCandInf* prefix = Prev(cur);
  while (prefix != nullptr && prefix->IsCR()) prefix = Prev(prefix);
  const char16_t pre = Code(prefix);
  bool rejected = false;
  for (_TYRCandInf* r = cur; r != nullptr && n < 64; r = Next(r)) {
    if (r->IsCR()) continue;
    const char16_t c = Code(r);
    char16_t target;
    int add;
    if (IsDigit(c)) {
      target = c;
      add = 2;
    } else if (IsOneOf(c, u"Iil|")) {
      // Straight after a Latin letter, a look-alike is part of a word and cannot start a number.
      if (n == 0 && IsLatin(pre)) break;
      target = u'1';
      add = 1;
    } else if (IsOneOf(c, u"Oo○〇")) {
      if (n == 0 && IsLatin(pre)) break;
      target = u'0';
      add = 1;
    } else if (c == u'.') {
      // A leading point or a second one rejects the whole run, which keeps forms like 1.2.3 as
      // they were read.
      if (n == 0 || ++stops > 1) {
        rejected = true;
        break;
      }
      target = c;
      add = 1;
    } else if (IsOneOf(c, u"!,·、。")) {
      rejected = true;
      break;
    } else {
      break;
    }
    if (n == 0 && prefix != nullptr) {
      char16_t pt = 0;
      // Before a number 十 is a misread plus, and 土 or 士 a misread ±. The sign is entered before
      // the first digit, so it is rewritten with the run.
      if (pre == u'+' || pre == u'十') pt = u'+';
      if (pre == u'±' || pre == u'土' || pre == u'士') pt = u'±';
      if (pt != 0) {
        items[n++] = {prefix, pt};
        score += 2;
        if (pre == u'十' || pre == u'土' || pre == u'士') change = true;
      }
    }
    items[n++] = {r, target};
    score += add;
    if (c != target) change = true;
  }
  if (rejected) return cur;
  // A point at the end closes the sentence, so it leaves the run and takes its score with it: 12.
  // counts 4 again.
  if (n > 0 && Code(items[n - 1].r) == u'.') {
    --n;
    score -= 1;
  }
  if (score < 4) return cur;
  // A run already read as digits is marked half width only from 7 points: 1234 (8) is, 12 (4) is
  // not, though both return their last record.
  if (change || score >= 7) {
    for (int i = 0; i < n; ++i) {
      _TYRCandInf* r = items[i].r;
      r->SetHankaku(true);
      if (Code(r) != items[i].target) {
        const uint16_t v = r->GetValue(0);
        // The new first reading gets a value 50 better than the old one, stopping at 0 because the
        // type is unsigned: 120 becomes 70 and 30 becomes 0.
        r->SetTo1st(items[i].target, static_cast<uint16_t>(v >= 51 ? v - 50 : 0));
      }
    }
  }
  return n > 0 ? items[n - 1].r : cur;
}

void ReviseByContext(const ReviseEnv& env, _TYRCandInf* chain) {
  if (chain == nullptr) return;
  ContextPass(env, chain).Run();
}
