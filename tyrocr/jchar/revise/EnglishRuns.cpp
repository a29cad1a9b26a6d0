#include "jchar/revise/EnglishRuns.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>
#include <vector>

#include "jchar/charseg/JPLookAlikeStep.h"
#include "jchar/revise/JudgeLog.h"
#include "jchar/revise/NumberRuns.h"
#include "velko/core/MemoryFailure.h"
#include "velko/text/ITYRUnicode.h"

using namespace revise;

namespace {

bool IsEndPunct(char16_t c) { return IsHira(c) || c == u'ー' || c == u'、' || c == u'·' || c == u'。'; }

// A kana or kanji the classifier settled on: the Tesseract-backed form
// keeps it out of English runs whatever its distance below a weak one. The
// Latin engine has no reading for it, and beside Latin letters it only
// spoils the engine's reading of the letters.
bool IsSettledJapanese(const _TYRCandInf* r) {
  const char16_t c = Code(r);
  return r->IsFix() && r->GetValue(0) < kWeakDistance && !IsEngLikeChar(c) && (IsHira(c) || IsKata(c) || IsKanji(c));
}

// A copy of a record, unlinked.
_TYRCandInf* CopyOf(const _TYRCandInf* r) { return new _TYRCandInf(*r); }

_TYRCandInf* AppendTo(_TYRCandInf* out, _TYRCandInf* r) {
  if (out == nullptr) return r;
  out->Append(r);
  return out;
}

// One run collected from a record of the walk.
struct Run {
  _TYRCandInf* first = nullptr;
  _TYRCandInf* last = nullptr;
  _TYRCandInf* ended = nullptr;  // the record that ended it (null: the chain)
  TYR::ITYRRect rect;
  int letters = 0, count = 0;
  long sum = 0;
  bool latinOnly = true;
  bool word = false;  // a Latin word of a Japanese line (the Japanese engine's form)
  int inside = 0;  // records of such a word read as something no Latin word has
  int cells = 0;   // of them, two letters read as one full-width character (LettersInOneCell)
  // A line that reads as Latin, read whole through its spaces: the Latin
  // engine decides its word spaces.
  bool throughSpaces = false;
};

// Up to this many records read as something else may lie inside a Latin
// word of a Japanese line (a ligature or two letters read as one kanji; the
// third only between letters read surely, see InsideLatinWord).
constexpr int kMaxInsideWord = 3;
// In a line that reads as Latin, up to this many (a ligature and the
// letters and word space after it read as three kanji and signs: "office
// supply" read o価㏄隔pβy).
constexpr int kMaxInsideLatinLineWord = 4;
// The classifier's distance within which a record reads as a letter (see
// HoldsLatinWord).
constexpr int kLetterReading = 1100;

bool IsAsciiSign(char16_t c) { return c > 0x20 && c < 0x7F && !IsAlnum(c); }
// Whether c is a squared unit sign (㎜, ㎞, ㏄): Latin letters set in one
// full-width cell.
bool IsSquaredUnit(char16_t c) { return c >= 0x3371 && c <= 0x33DF; }

// Whether a record read as something no Latin word has may belong to one: a
// hiragana never does, nor a katakana the classifier settled on (Japanese
// joins Latin words with kana: MacBookとiPhone), nor a Japanese
// punctuation mark the dictionaries know (one they hardly know may be two
// digits or a mark and a digit of a number read as one: 5,5 read 』).
bool MayBeInWord(const _TYRCandInf* r) {
  const char16_t c = Code(r);
  return r->Width() > 0 && !r->IsCR() && !IsEngLikeChar(c) && !IsHira(c) && !(IsSettledJapanese(r) && IsKata(c)) &&
         !(c >= 0x3000 && c <= 0x303F && r->GetValue(0) < kWeakDistance) && c != u'・';
}

// Whether a small record sits on the baseline of the letter or digit
// before it, in its lower half: a full stop or comma, not a piece of the
// letter's top.
bool OnTheBaseline(const _TYRCandInf* r) {
  const _TYRCandInf* before = Prev(r);
  if (before == nullptr || !IsAlnum(Code(before)) || before->Height() <= 0) return false;
  return 4 * std::abs(r->Bottom() - before->Bottom()) <= before->Height() &&
         2 * r->Top() >= before->Top() + before->Bottom();
}

// Whether a letter comes before r in its token (letters, digits, ASCII
// signs and what may be read inside a word; a squared unit sign read weakly
// outside a number is letters, see LettersInOneCell, and inside one two
// bold digits: 3,000 read 3,㏄0): a number alone ends in its unit or
// counter, read weakly in a heavy face (3,280円).
bool AfterLetter(const _TYRCandInf* r) {
  for (; r != nullptr && r->Width() > 0 && (IsAlnum(Code(r)) || IsAsciiSign(Code(r)) || MayBeInWord(r)); r = Prev(r))
    if (IsLatin(Code(r)) || (IsSquaredUnit(Code(r)) && r->GetValue(0) >= kWeakDistance && !InNumber(r))) return true;
  return false;
}

// Whether x, read as a kana, kanji or sign no Latin word has, lies inside a
// Latin word: a letter or digit before it, and after it a letter, a digit or
// an ASCII sign of the word (the full stop of an address), with at most
// kMaxInsideWord such records from the one to the other (x among them).
// A record the dictionaries hardly know (read at a weak distance) right
// after a letter or digit, or after a sign of the word that follows one,
// ends a word there too ("ABC-12皿で", "example.施を"): two letters or
// digits the classifier took for one character. So does one after a sign
// that a letter or digit follows (a path's first letter: "/?ar/scan").
bool InsideLatinWord(const _TYRCandInf* x, bool latinLine = false) {
  if (!MayBeInWord(x)) return false;
  const int most = latinLine ? kMaxInsideLatinLineWord : kMaxInsideWord;
  const bool weak = x->GetValue(0) >= kWeakDistance;
  int between = 1;
  const _TYRCandInf* before = Prev(x);
  for (; before != nullptr && between < most && MayBeInWord(before); before = Prev(before)) ++between;
  const bool afterSign = before == Prev(x) && before != nullptr && IsAsciiSign(Code(before)) &&
                         Prev(before) != nullptr && IsAlnum(Code(Prev(before)));
  const bool signBefore = weak && before == Prev(x) && before != nullptr && IsAsciiSign(Code(before));
  if (before == nullptr || !(IsAlnum(Code(before)) || (weak && afterSign) || signBefore)) return false;
  const _TYRCandInf* r = Next(x);
  for (; r != nullptr && between < most && MayBeInWord(r); r = Next(r)) ++between;
  if (signBefore && !IsAlnum(Code(before)) && !afterSign) return r == Next(x) && r != nullptr && IsAlnum(Code(r));
  // After a number, a sign after the record ends the number: the record
  // is its unit or counter (12,345円 (税込)), unless the sign joins more of
  // the number (45?7-65).
  const bool numberEnds = r != nullptr && IsDigit(Code(before)) && IsAsciiSign(Code(r)) &&
                          !(Next(r) != nullptr && IsAlnum(Code(Next(r))));
  // In a Japanese line a third such record lies inside a word only between
  // letters or digits the classifier read surely (the middle of a
  // hyphenated word: "north-offi" read 曲一岨); on a specked page the
  // letters around a row of kanji are specks read poorly.
  const bool sureSides = before->GetValue(0) < kPoorDistance && r != nullptr && r->GetValue(0) < kPoorDistance;
  if (!latinLine && between > 2 && !sureSides) return false;
  if (r != nullptr && r->Width() > 0 && (IsAlnum(Code(r)) || IsAsciiSign(Code(r))) && !numberEnds) return true;
  return weak && before == Prev(x) && r == Next(x) && !(IsDigit(Code(before)) && !AfterLetter(before));
}

// Whether r may be two letters read as one character: read weakly as
// something no Latin word has, and about as wide as high at least (a comma
// or full stop read as a squared unit sign is narrow: 7，8 read 7㎝8).
bool MayBeTwoLetters(const _TYRCandInf* r) {
  return r != nullptr && MayBeInWord(r) && r->GetValue(0) >= kWeakDistance && 10 * r->Width() >= 9 * r->Height();
}

// Whether x holds two letters of a Latin word that the cut-out took for one
// character. A fixed-pitch Japanese face sets a Latin letter in half a
// cell, and at a low resolution two letters side by side are cut as one
// full cell, which the classifier reads weakly as a squared unit sign of
// their shape or as a kanji ("Windows" read W㎞血≦, "Info" ㎞茄, "Wi-Fi"
// 桁-Fi). A row of up to three such records is letters where it holds a
// squared unit sign, or where it begins a word: a letter the classifier
// read as one (within kLetterReading) follows it, across a sign of the
// word. (Kanji after a word or a number are Japanese text however weakly
// a face the dictionaries do not know is read, Tokyo本社, 2皿; between
// letters the rules of InsideLatinWord hold. A kanji that a worn page
// leaves weak before a speck read as a letter is no squared unit sign, and
// the speck reads poorly.)
constexpr int kMostCells = 3;
bool LettersInOneCell(const _TYRCandInf* x) {
  if (!MayBeTwoLetters(x)) return false;
  const _TYRCandInf* first = x;
  const _TYRCandInf* last = x;
  int n = 1;
  while (n <= kMostCells && MayBeTwoLetters(Prev(first))) first = Prev(first), ++n;
  while (n <= kMostCells && MayBeTwoLetters(Next(last))) last = Next(last), ++n;
  if (n > kMostCells) return false;
  for (const _TYRCandInf* r = first;; r = Next(r)) {
    if (IsSquaredUnit(Code(r))) return true;
    if (r == last) break;
  }
  const _TYRCandInf* after = Next(last);
  if (after != nullptr && after->Width() > 0 && IsAsciiSign(Code(after))) after = Next(after);
  // So is a row right after a capital or digit, or right before one,
  // that stands within that character's height (PDF read P冊, 16GB read
  // 拓6B): a kanji stands higher than the Latin capitals and digits of its
  // face.
  const _TYRCandInf* before = Prev(first);
  const auto capitalOrDigit = [](const _TYRCandInf* r) {
    return r != nullptr && r->Width() > 0 && (IsUpper(Code(r)) || IsDigit(Code(r)));
  };
  const _TYRCandInf* beside = capitalOrDigit(before) ? before : capitalOrDigit(after) ? after : nullptr;
  if (beside != nullptr) {
    const int tolerance = std::max(1, beside->Height() / 12);
    bool within = true;
    for (const _TYRCandInf* r = first;; r = Next(r)) {
      within = within && r->Top() >= beside->Top() - tolerance && r->Bottom() <= beside->Bottom() + tolerance &&
               r->Height() <= beside->Height();
      if (r == last) break;
    }
    if (within) return true;
  }
  return after != nullptr && after->Width() > 0 && IsLatin(Code(after)) && after->GetValue(0) <= kLetterReading;
}

// Whether a run is a letter and a digit, nothing else: a word of two
// letters, one read as a digit of its shape (in read 1n), or a number and
// its unit (5m), which the engine reads as printed.
bool LetterAndDigit(const Run& run) {
  if (run.count != 2 || run.letters != 1 || run.first == nullptr || Next(run.first) != run.last) return false;
  return IsDigit(Code(run.first)) || IsDigit(Code(run.last));
}

// word: the run of a Japanese line in the Japanese engine's form, which
// holds only what reads as Latin and what lies inside a Latin word.
// throughSpaces: a line that reads as Latin, whose spaces end no run.
void Collect(JudgeLog& log, _TYRCandInf* from, Run& run, bool tess, bool word = false, bool throughSpaces = false) {
  log << u"\nループ2,";
  run.first = from;
  run.rect = *from;
  run.word = word;
  run.throughSpaces = throughSpaces;
  _TYRCandInf* x = from;
  for (; x != nullptr; x = Next(x)) {
    const char16_t c = Code(x);
    const int v = x->GetValue(0);
    if (x->IsCR()) {
      log << u"\n,CODE_LF, ------> end by 改行";
      break;
    }
    log << u"\n,";
    log.Char(c) << u"(simVlue:" << v << u")";
    if (throughSpaces && x->Width() < 1 && x != from) {
      const _TYRCandInf* after = NonSpaceFrom(Next(x));
      if (after != nullptr && !after->IsCR() && after->Width() > 0) continue;
    }
    if (x->Width() < 1 || (tess && c == u'日')) {
      log << u", ------> end by スペース";
      break;
    }
    if ((x->inf & kSpellCheckFlag) != 0) {
      log << u", ------> end by スペルチェックで確定";
      break;
    }
    // In a line that reads as Latin, a kanji between letters is letters
    // the classifier read as one character (a ligature: ffi read 価).
    const _TYRCandInf* after = Next(x);
    // So is one that begins or ends a word (a letter on one side, a word
    // space or the line's end on the other: "fi" read 旨, "ill" read Ⅲ).
    const bool wordEdge =
        x != from && MayBeInWord(x) &&
        ((Prev(x)->Width() < 1 && after != nullptr && after->Width() > 0 && IsLatin(Code(after))) ||
         (IsLatin(Code(Prev(x))) && (after == nullptr || after->Width() < 1)));
    // So is a dot that the classifier read as a middle dot at the line's end
    // after ink, in the lower half of the run: a full stop ("Tokyo." read
    // Tokyo·); no word ends in a middle dot.
    const bool stopAsDot = (c == u'·' || c == u'・') && x != from && Prev(x)->Width() > 0 &&
                           (after == nullptr || after->IsCR()) && 2 * x->Top() >= run.rect.Top() + run.rect.Bottom();
    const bool insideLatinLine = throughSpaces && !IsEngLikeChar(c) &&
                                 (InsideLatinWord(x, true) || wordEdge || stopAsDot);
    if (word && !IsEngLikeChar(c)) {
      // A piece of a number (a hyphen, or a hyphen and a digit, read as a
      // kana, kanji or sign) joins it whatever it was read as.
      const bool cell = !InNumber(x) && LettersInOneCell(x);
      if (!InNumber(x)) {
        if (!InsideLatinWord(x) && !cell) break;
        // Inside a number only what the classifier hardly read joins it, or
        // read poorly and as wide as two of its digits and no higher (a
        // hyphen or comma and a digit read as one kanji); a counter or kanji
        // numeral it read between digits is the number's unit (2026年4月), a
        // kanji higher than the digits its own word (1冊500円).
        if (!AfterLetter(Prev(x)) &&
            ((v < kWeakDistance && !(v >= kPoorDistance && TwoDigitsWide(x) && !TallerThanItsDigits(x))) ||
             lookalike::IsCounter(c) || lookalike::IsKanjiNumeral(c)))
          break;
      }
      ++run.inside;
      if (cell) {
        ++run.cells;
        run.letters += 2;
      }
    } else if (tess && IsSettledJapanese(x) && !insideLatinLine) {
      break;
    }
    const int cls = ITYRUnicode::GetAsciiCharClass(c);
    // A sign of a line that reads as Latin (an @, a colon, a bracket) is no
    // kana or kanji: the engine reads the line whole and decides its word
    // spaces, also where the classifier saw none (Mail info@example.jp).
    if (cls == 0 && !(throughSpaces && IsAsciiSign(c))) run.latinOnly = false;
    if (cls == 1) ++run.letters;
    // Inside a Latin word (the only place the word form lets one in) a
    // kanji or sign is read again however surely the classifier read it.
    if (!IsEngLikeChar(c) && !word && !insideLatinLine) {
      const int avg = run.count > 0 ? static_cast<int>(run.sum / run.count) : 0;
      if (x->IsFix() && v <= 850) {
        if (IsEndPunct(c)) {
          log << u", ------> end by 確定文字である && 識別距離が850以下 (識別距離：" << v << u") && ひらがな、句読点、中黒の文字";
          break;
        }
        if (!(avg < v)) {
          log << u", ------> end by 確定文字である && 識別距離が850以下 && ABBYY認識対象文字マージ途中までの平均識別距離以下 (識別距離："
              << v << u")";
          break;
        }
      }
      if (v < 820) {
        if (IsEndPunct(c)) {
          log << u", ------> end by 識別距離が820以下である(識別距離：" << v << u") && ひらがな、句読点、中黒の文字";
          break;
        }
        if (v <= avg) {
          log << u", ------> end by 識別距離が820以下である && ABBYY認識対象文字マージ途中までの平均識別距離以下 (識別距離：" << v
              << u")";
          break;
        }
      }
      if (v < 790) {
        log << u", ------> end by 識別距離が790以下である(識別距離：" << v << u")";
        break;
      }
    }
    ++run.count;
    run.sum += v;
    if (run.last != nullptr) run.rect += *x;
    run.last = x;
  }
  run.ended = x;
}

// The records of a chain or of a run that stand for a character (a space
// or line end has no width).
std::vector<_TYRCandInf*> Characters(_TYRCandInf* first, const _TYRCandInf* last) {
  std::vector<_TYRCandInf*> v;
  for (_TYRCandInf* r = first; r != nullptr; r = Next(r)) {
    if (r->Width() > 0) v.push_back(r);
    if (r == last) break;
  }
  return v;
}

// Matches each English record to the Japanese record under its centre;
// null where none is. The Tesseract-backed form pairs them in order when
// both readings have as many characters and agree best so: that engine's
// character boxes are placed from its network's steps and often lie half a
// letter off, so a full stop fell under the letter before it.
std::vector<_TYRCandInf*> Match(JudgeLog& log, _TYRCandInf* reading, const Run& run, bool tess) {
  std::vector<_TYRCandInf*> matched;
  if (tess) {
    const std::vector<_TYRCandInf*> english = Characters(reading, nullptr), japanese = Characters(run.first, run.last);
    // (unless the readings agree clearly better one character apart, over
    // half their characters: a character one reading lost and another it
    // added cancel out in the count)
    const auto agree = [&](size_t shiftE, size_t shiftJ) {
      size_t n = 0;
      for (size_t k = 0; k + shiftE < english.size() && k + shiftJ < japanese.size(); ++k)
        n += Code(english[k + shiftE]) == Code(japanese[k + shiftJ]) ? 1 : 0;
      return n;
    };
    const size_t apart = std::max(agree(1, 0), agree(0, 1));
    const bool inStep = english.size() == japanese.size() && (apart <= agree(0, 0) + 2 || 2 * apart <= english.size());
    if (!english.empty() && inStep) {
      size_t k = 0;
      for (_TYRCandInf* e = reading; e != nullptr; e = Next(e)) matched.push_back(e->Width() > 0 ? japanese[k++] : nullptr);
      return matched;
    }
  }
  for (_TYRCandInf* e = reading; e != nullptr; e = Next(e)) {
    const int cx = e->Left() + e->Width() / 2;
    log << u",TargetENG:";
    log.Char(Code(e)) << u" (文字中心x座標:" << cx << u")\n";
    _TYRCandInf* found = nullptr;
    for (_TYRCandInf* j = run.first; j != nullptr; j = Next(j)) {
      // A space of the run (one read through its spaces) stands over no ink;
      // a piece of ink the classifier read as a space is matched as any.
      if (j->IsSpace() && j->Width() <= 0 && j != run.last) continue;
      log << u",             -> HikakuJPN: ";
      log.Char(Code(j)) << u" (x座標:" << j->Left() << u")";
      const _TYRCandInf* k = run.throughSpaces ? NonSpaceFrom(Next(j)) : Next(j);
      // (the chain's last record, with no record after it, is matched by
      // its own box: it was lost from the run)
      const bool under = k != nullptr ? cx < k->Left() || (k->Width() == 0 && cx < j->Right()) : cx < j->Right();
      if (j->Left() <= cx && under) {
        log << u",☆比較対象となる文字がみつかった☆\n";
        found = j;
        break;
      }
      if (j == run.last) {
        log << u",★比較対象となる文字が見つからなかった★\n";
        break;
      }
      log << u",\n";
    }
    matched.push_back(found);
  }
  return matched;
}

bool IsSentenceMark(char16_t c) { return c != 0 && IsOneOf(c, u".,:;"); }

// Whether two readings differ only in what a reader sees of the line around
// a character: the case of a letter whose capital is its small letter
// enlarged, or a mark's tail below the baseline.
bool SamePlaceReading(char16_t english, char16_t japanese) {
  if (english == japanese) return false;
  if (IsLatin(english) && IsLatin(japanese))
    return (english | 0x20) == (japanese | 0x20) && IsOneOf(static_cast<char16_t>(english | 0x20), u"cosuvwxz");
  const auto pair = [&](char16_t a, char16_t b) {
    return (english == a && japanese == b) || (english == b && japanese == a);
  };
  return pair(u'.', u',') || pair(u':', u';');
}

// Whether the classifier read a capital letter surely where the Latin
// engine reads another capital that the classifier's list holds only far
// behind it: the engine guesses capitals from the run's words (a round D
// read O), the classifier compared the shape with every capital.
constexpr int kSureLetter = 850;
bool SureCapital(const _TYRCandInf* j, char16_t english) {
  const char16_t c = Code(j);
  if (!IsUpper(c) || !IsUpper(english) || english == c || !j->IsFix() || j->GetValue(0) >= kSureLetter) return false;
  const int at = j->IsNominated(english);
  return at < 0 || 2 * j->GetValue(at) >= 3 * j->GetValue(0);
}

// The group decision of the Tesseract-backed form. inWord: the Latin
// reading has a letter beside the group and no digit.
bool TessGroup(ILatinReader* reader, const _TYRCandInf* first, const _TYRCandInf* j, int nonZero, bool fix,
               bool fixAndSpell, int m, int avg, bool inWord) {
  if (nonZero >= 4) return false;
  if (fix) {
    if (fixAndSpell && m + 20 >= avg) return true;
    const char16_t jc = Code(j);
    const bool passOn = IsRunMark(jc) && Code(first) != jc && first->GetCode(1) == jc;
    if (!passOn && m + 10 >= avg) return true;
  }
  const char16_t jc = Code(j);
  if (IsLatin(jc)) return true;
  // A digit the Latin engine reads as a letter inside a word is a look-alike
  // of that letter (l and 1, o and 0, g and 9).
  if (IsDigit(jc))
    return (inWord && IsLatin(Code(first))) || !reader->IsInCharList(Code(first)) || first->GetValue(0) <= m;
  return false;
}

// Sets the boxes of the English records of a word side by side: each ends
// where the next begins. The engine's boxes are placed from its network's
// steps and a full stop's box may cover the word after it, and at a fixed
// pitch a narrow mark stands in white as wide as a word space; the text
// layer sets each character in its box, and a reader of it finds the word
// whole. Boxes on either side of a space keep their ends.
void SetWordBoxesSideBySide(_TYRCandInf* reading) {
  _TYRCandInf* before = nullptr;
  for (_TYRCandInf* e = reading; e != nullptr; e = Next(e)) {
    if (e->Width() <= 0) {
      if (e->IsSpace()) before = nullptr;
      continue;
    }
    if (before != nullptr && before->Left() < e->Left() && before->Right() != e->Left())
      before->Set2(before->Left(), before->Top(), e->Left(), before->Bottom());
    before = e;
  }
}

// The run's records at its start (front) or end that the reading does not
// reach: none of its records is matched to them and they lie wholly before
// its first inked record, or after its last; two characters at least. The engine may read only part
// of the picture it is given (a Japanese line read whole as Latin gives up
// after an address: "資料はdocs." and no more); what it did not read keeps
// the classifier's reading.
std::vector<_TYRCandInf*> Unreached(_TYRCandInf* reading, const std::vector<_TYRCandInf*>& matched, const Run& run,
                                    bool front) {
  int inkLeft = 0, inkRight = 0;
  bool ink = false;
  for (const _TYRCandInf* e = reading; e != nullptr; e = Next(e))
    if (e->Width() > 0) {
      inkLeft = ink ? std::min(inkLeft, e->Left()) : e->Left();
      inkRight = ink ? std::max(inkRight, e->Right()) : e->Right();
      ink = true;
    }
  std::vector<_TYRCandInf*> v;
  if (!ink) return v;
  const auto reached = [&](const _TYRCandInf* j) {
    if (std::find(matched.begin(), matched.end(), j) != matched.end()) return true;
    return j->Width() > 0 && (front ? j->Right() > inkLeft : j->Left() < inkRight);
  };
  for (_TYRCandInf* j = front ? run.first : run.last; j != nullptr && !reached(j); j = front ? Next(j) : Prev(j)) {
    v.push_back(j);
    if (j == (front ? run.last : run.first)) break;
  }
  if (!front) std::reverse(v.begin(), v.end());
  // (a space that no record of the classifier follows or precedes there is
  // the reading's to set)
  while (!v.empty() && v.back()->Width() <= 0 && front) v.pop_back();
  while (!v.empty() && v.front()->Width() <= 0 && !front) v.erase(v.begin());
  // (one record there is the engine's to drop: a speck, or a character the
  // classifier read twice)
  if (std::count_if(v.begin(), v.end(), [](const _TYRCandInf* j) { return j->Width() > 0; }) < 2) v.clear();
  return v;
}

// Builds the output of a run from the groups of the reading.
_TYRCandInf* Merge(JudgeLog& log, ILatinReader* reader, _TYRCandInf* reading, const std::vector<_TYRCandInf*>& matched,
                   const Run& run, bool tess) {
  _TYRCandInf* out = nullptr;
  bool adopted = false;
  std::vector<_TYRCandInf*> records;
  for (_TYRCandInf* e = reading; e != nullptr; e = Next(e)) records.push_back(e);
  for (_TYRCandInf* j : Unreached(reading, matched, run, true)) out = AppendTo(out, CopyOf(j));
  // Marks the Latin engine reads beyond those the classifier found: a
  // full stop or comma is ink of its own, and the engine's network adds one
  // after a word that ends where its picture's white margin begins.
  int extraMarks = 0;
  if (tess) {
    for (const _TYRCandInf* e : records) extraMarks += IsSentenceMark(Code(e)) ? 1 : 0;
    // A kanji or sign inside a Latin word may be a mark and the letter
    // beside it read as one character ("www.t" read "www比"): the engine's
    // mark there is no extra one.
    for (const _TYRCandInf* r : Characters(run.first, run.last))
      extraMarks -= IsSentenceMark(Code(r)) || (run.word && !IsEngLikeChar(Code(r))) ? 1 : 0;
  }
  // The reading's last record with ink: in a line read whole, the end of
  // the engine's picture.
  size_t lastInk = records.size();
  for (size_t g = 0; g < records.size(); ++g)
    if (records[g]->Width() > 0) lastInk = g;
  for (size_t i = 0; i < records.size();) {
    _TYRCandInf* j = matched[i];
    if (j == nullptr) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < records.size() && (matched[end] == j || records[end]->Width() == 0)) ++end;
    log << u",JPN: ";
    log.Char(Code(j)) << u" (simValue:" << j->GetValue(0) << u") ENG: ";
    long sum = 0;
    int nonZero = 0;
    bool fix = false, fixAndSpell = false;
    for (size_t g = i; g < end; ++g) {
      const _TYRCandInf* e = records[g];
      // A space after the group is no letter of it: the Tesseract-backed
      // form leaves it out of the group's count and mean.
      if (tess && e->Width() == 0) continue;
      const bool spell = (e->inf & kSpellCheckFlag) != 0;
      log.Char(Code(e)) << u" (simValue:" << e->GetValue(0) << u" 確定フラグ:" << (e->IsFix() ? u"TRUE" : u"FALSE")
                        << u" スペルチェックフラグ:" << (spell ? u"TRUE" : u"FALSE") << u")";
      sum += e->GetValue(0);
      nonZero += e->GetValue(0) != 0 ? 1 : 0;
      fix = fix || e->IsFix();
      fixAndSpell = fixAndSpell || spell;
    }
    const int avg = sum != 0 && nonZero != 0 ? static_cast<int>(sum / nonZero) : static_cast<int>(sum);
    log << u" (AveSimValue:" << avg << u"),";
    const int m = j->GetValue(0);
    bool adopt;
    if (!tess) {
      if (fix && (m + 10 >= avg || (fixAndSpell && m + 20 >= avg))) adopt = true;
      else adopt = IsAlnum(Code(j));
    } else {
      // The group's spaces end its word: what follows them is no part of
      // it (the l of "April 3" is no digit for the 3 after the space).
      size_t ink = i + 1;
      while (ink < end && records[ink]->Width() > 0) ++ink;
      const char16_t before = i > 0 ? Code(records[i - 1]) : 0, after = ink < records.size() ? Code(records[ink]) : 0;
      const bool inWord = (IsLatin(before) || IsLatin(after)) && !IsDigit(before) && !IsDigit(after);
      adopt = TessGroup(reader, records[i], j, nonZero, fix, fixAndSpell, m, avg, inWord);
      // Inside a Latin word a kanji or sign is letters the classifier took
      // for one character: the engine's letters replace it.
      // Such a character may hold four letters (a ligature and the letters
      // run into it: "firs" read 旨, "offi" read 岨).
      if ((run.word || run.throughSpaces) && nonZero <= 4) {
        bool letters = !IsEngLikeChar(Code(j));
        for (size_t g = i; g < end; ++g) letters = letters && (records[g]->Width() == 0 || IsAlnum(Code(records[g])));
        adopt = adopt || letters;
      }
      // A piece of a number takes the engine's digits and signs; a kana,
      // kanji or sign there keeps its reading where the engine reads
      // anything else. (A squared unit sign read weakly where the engine
      // reads letters is those letters, beside a number or not: "Hall 7 on"
      // read Ha117㎝.)
      // So is a record read weakly as wide as two digits and no higher than
      // them where the engine reads two letters or more: two letters after
      // the number, cut as one cell (16GB read 16冊); a counter of the
      // number stands higher than its digits.
      bool lettersOnly = j->GetValue(0) >= kWeakDistance &&
                         (IsSquaredUnit(Code(j)) || (nonZero >= 2 && TwoDigitsWide(j) && !TallerThanItsDigits(j)));
      for (size_t g = i; g < end; ++g)
        lettersOnly = lettersOnly && (records[g]->Width() == 0 || IsLatin(Code(records[g])));
      // A kanji read better than weakly and higher than the digits beside
      // it is the number's counter, whatever the engine reads there (a
      // letter read for a digit took 年 and 月 of a date into a word:
      // 2025年3月 read 2025463).
      if (run.word && IsKanji(Code(j)) && j->GetValue(0) < kWeakDistance && TallerThanItsDigits(j)) adopt = false;
      if (run.word && InNumber(j) && !lettersOnly) {
        const bool number = nonZero < 4 && ReadsAsNumberPart(records.data() + i, records.data() + end);
        adopt = IsAlnum(Code(j)) || Code(j) == 0 ? adopt || number : number;
      }
    }
    // A digit the classifier read surely stays where the engine reads
    // another digit, and inside a number where it reads a letter of the
    // digit's shape or a sign no number has (06-6543 read Q6-6543, 0570
    // read @570): the classifier compared the shape with every digit, the
    // engine guesses from the run cut from its line. (A letter that ends
    // the engine's word before a comma or full stop is no digit's: officer,
    // read office1,)
    const char16_t first = Code(records[i]);
    const bool notOfNumber = IsLatin(first) || (IsAsciiSign(first) && !IsOneOf(first, u",.-/"));
    const bool endsWord = i > 0 && IsLatin(Code(records[i - 1])) && IsLatin(first);
    if (adopt && end == i + 1 && IsDigit(Code(j)) && j->IsFix() && j->GetValue(0) < kSureLetter &&
        (IsDigit(first) || (notOfNumber && i + 1 < records.size() &&
                            (IsDigit(Code(records[i + 1])) ||
                             (IsOneOf(Code(records[i + 1]), u",.-") && !endsWord)))))
      adopt = false;
    // A letter the Latin engine reads in the other case than the classifier
    // keeps the classifier's case where both cases have one shape, and a
    // full stop or comma (colon or semicolon) read as the other keeps the
    // classifier's mark: the engine sees the run cut from its line and
    // cannot tell a small o, s or w from a capital, nor a dot on the
    // baseline from one with a tail below it, while the classifier placed
    // the letter or mark against the whole line.
    // So does a capital I that begins a word where the engine reads a small
    // i or l: the engine's words favour the small letter, the classifier
    // measured the stem against the line's capitals and ascenders.
    const bool firstI = Code(j) == u'I' && IsOneOf(Code(records[i]), u"il") && (i == 0 || !IsLatin(Code(records[i - 1])));
    // So does a small letter the engine reads as its capital between two
    // small letters (exampLe): the engine's words favour the capital of a
    // tall stem with a foot, the classifier measured it against the line.
    const char16_t ec = Code(records[i]);
    const bool smallInWord = IsUpper(ec) && Code(j) == (ec | 0x20) && i > 0 && IsLower(Code(records[i - 1])) &&
                             i + 1 < records.size() && IsLower(Code(records[i + 1]));
    // But a mark the engine reads as a full stop between two letters, with
    // no space after it, is one (www.example, not www,example): no comma
    // stands there, and the classifier takes a square dot that reaches below
    // the baseline for one.
    const auto letter = [&](size_t g) {
      return g < records.size() && (IsLower(Code(records[g])) || IsUpper(Code(records[g])));
    };
    const bool stopInWord = ec == u'.' && Code(j) == u',' && i > 0 && letter(i - 1) && letter(i + 1);
    if (adopt && end == i + 1 &&
        ((SamePlaceReading(ec, Code(j)) && !stopInWord) || firstI || smallInWord || SureCapital(j, ec)))
      records[i]->ChangeCode(Code(j), nullptr);
    if (adopt) {
      log << u"☆採用文字☆\n";
      // Such a mark shares the group of a letter or digit with it (a space
      // after the group is none of its records). In a line read whole the
      // picture's margin begins only at its end: a mark inside it is ink.
      bool withLetter = false;
      for (size_t g = i; g < end; ++g)
        withLetter = withLetter || (records[g]->Width() > 0 && !IsSentenceMark(Code(records[g])));
      for (size_t g = i; g < end; ++g) {
        // (only where a word ends: a mark the engine reads between letters,
        // as in www.example, is ink the classifier merged with a letter)
        const bool endsWord = g + 1 >= records.size() || records[g + 1]->Width() == 0;
        if (extraMarks > 0 && withLetter && IsAlnum(Code(j)) && IsSentenceMark(Code(records[g])) && endsWord &&
            (!run.throughSpaces || g == lastInk)) {
          --extraMarks;
          continue;
        }
        out = AppendTo(out, CopyOf(records[g]));
      }
      adopted = true;
    } else {
      log << u"★不採用文字★\n";
      out = AppendTo(out, CopyOf(j));
      // A line read through its spaces takes its word spaces from the
      // engine whichever reading the character keeps.
      if (run.throughSpaces)
        for (size_t g = i; g < end; ++g)
          if (records[g]->IsSpace()) out = AppendTo(out, CopyOf(records[g]));
    }
    i = end;
  }
  for (_TYRCandInf* j : Unreached(reading, matched, run, false)) out = AppendTo(out, CopyOf(j));
  if (!adopted) {
    if (out != nullptr) ITYRCandInfBase::Destroy(out);
    out = nullptr;
    for (_TYRCandInf* r = run.first;; r = Next(r)) {
      out = AppendTo(out, CopyOf(r));
      if (r == run.last) break;
    }
  }
  log << u"最終採用結果,";
  for (const _TYRCandInf* r = out; r != nullptr; r = Next(r)) log.Char(Code(r));
  log << u"\n";
  return out;
}

}  // namespace

bool IsEngLikeChar(char16_t c) {
  return IsAlnum(c) || (c != 0 && IsOneOf(c, u"#$%&()*+,-./;<=>@\\^_`{|}¨¯´‐―’‥①②③④⑤⑥⑦⑧⑨⑩■○●ゐゝノー"));
}

bool IsRunMark(char16_t c) { return c != 0 && IsOneOf(c, u"(),.[]^_`{}¨¯°´·‐―、。゛゜"); }

bool IsCorrectEng(_TYRCandInf*& reading, int threshold) {
  JudgeLog log;
  long sum = 0;
  int count = 0;
  for (_TYRCandInf* r = reading; r != nullptr;) {
    _TYRCandInf* next = Next(r);
    if (r->IsCR()) {
      if (next != nullptr) {
        log << u", ------>IsCorrectEng() ★★false★★ (２行以上ある場合は横書き英文字でないと判断)\n";
        return false;
      }
      if (r == reading) reading = nullptr;
      r->RemoveMe();
      ITYRCandInfBase::DestroyOne(r);
    } else if (!r->IsSpace()) {
      sum += r->GetValue(0);
      ++count;
    }
    r = next;
  }
  if (count == 0) return false;
  const int ave = static_cast<int>(sum / count);
  const bool ok = ave < threshold;
  log << (ok ? u", ------>IsCorrectEng() ☆☆true☆☆ (count：" : u", ------>IsCorrectEng() ★★false★★ (count：") << count
      << u"、ave：" << ave << u"、aveValue：" << threshold << u")\n";
  return ok;
}

bool ReadsAsLatinLine(const _TYRCandInf* first) {
  int letters = 0, japanese = 0;
  for (const _TYRCandInf* r = first; r != nullptr && !r->IsCR(); r = Next(r)) {
    if (r->Width() < 1) continue;
    const char16_t c = Code(r);
    if (IsLatin(c)) ++letters;
    else if (!IsEngLikeChar(c) && (IsHira(c) || IsKata(c) || IsKanji(c))) ++japanese;
  }
  return letters >= 4 && 4 * japanese <= letters;
}

namespace {
// A space the Latin engine reads between two characters of a run is a word
// space where the print has one: the white between the two is wider than
// the run's letter spacing by an eighth of the run's height (a word space
// is a quarter of the type size or more; the margins of a full stop and the
// letter after it are about as wide as the letter spacing). Between two
// digits a full stop or comma is inside a number and a space beside it is
// dropped ("1, 980"), as one is where the print has none ("www. example",
// "suppor t"): the characters join one token.
bool IsTokenMark(const _TYRCandInf* r) { return r != nullptr && (Code(r) == u'.' || Code(r) == u','); }
bool IsTokenChar(const _TYRCandInf* r) { return r != nullptr && IsAlnum(Code(r)); }
// The marks that join the parts of an address or a file name
// (www.example.com, info@example.jp, scan-01, /home/user, report_1.pdf).
bool IsAddressMark(const _TYRCandInf* r) { return r != nullptr && Code(r) != 0 && IsOneOf(Code(r), u".@-/_"); }

// The letter spacing of a run in print: the median gap between neighbouring
// letters and digits of the classifier's records, and the run's height.
// fixed: the run's Latin letters are set at a fixed pitch, as Japanese
// Gothic faces set them: the middles of neighbours where a narrow letter or
// mark (i, l, a full stop) stands are as far apart as those of wide letters
// (in a proportional face they are much nearer); pitch is then the distance
// between the middles of neighbouring wide letters.
struct Spacing {
  int letterGap = 0, height = 0, pitch = 0;
  bool known = false, fixed = false;
};
int Median(std::vector<int>& v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}
int Middle(const _TYRCandInf* r) { return r->Left() + r->Width() / 2; }
bool IsPitchChar(const _TYRCandInf* r) { return IsTokenChar(r) || IsAddressMark(r); }
Spacing RunSpacing(const Run& run) {
  std::vector<int> gaps, widths;
  std::vector<std::pair<const _TYRCandInf*, const _TYRCandInf*>> pairs;
  Spacing s;
  const _TYRCandInf* before = nullptr;
  for (const _TYRCandInf* r = run.first; r != nullptr; r = Next(r)) {
    if (r->Width() > 0) {
      s.height = std::max(s.height, r->Height());
      if (IsTokenChar(r)) widths.push_back(r->Width());
      if (before != nullptr && Prev(r) == before && IsTokenChar(before) && IsTokenChar(r))
        gaps.push_back(std::max(0, r->Left() - before->Right()));
      if (before != nullptr && Prev(r) == before && IsPitchChar(before) && IsPitchChar(r)) pairs.emplace_back(before, r);
      before = r;
    }
    if (r == run.last) break;
  }
  if (gaps.empty() || s.height <= 0) return s;
  s.letterGap = Median(gaps);
  s.known = true;
  const int width = Median(widths);
  std::vector<int> narrow, wide;
  for (const auto& [a, b] : pairs) {
    const bool thin = 3 * a->Width() < 2 * width || 3 * b->Width() < 2 * width;
    (thin ? narrow : wide).push_back(Middle(b) - Middle(a));
  }
  if (narrow.size() >= 2 && wide.size() >= 2) {
    s.pitch = Median(wide);
    s.fixed = 100 * Median(narrow) >= 85 * s.pitch;
  }
  return s;
}

// Whether the classifier set a space between the English records a and b.
bool ClassifierSpaceBetween(const _TYRCandInf* a, const _TYRCandInf* b, const Run& run) {
  const int from = Middle(a), to = Middle(b);
  const _TYRCandInf* before = nullptr;
  for (const _TYRCandInf* r = run.first; r != nullptr; r = Next(r)) {
    if (r->Width() > 0) {
      if (before != nullptr && before->Right() < to && r->Left() > from && Prev(r) != before) return true;
      before = r;
    }
    if (r == run.last) break;
  }
  return false;
}

// Whether the print has a word space between the English records a and b
// (neighbours in the reading): the widest stretch of white columns of the
// page between their middles (the engine's boxes may lie half a letter
// off), against the run's letter spacing. Without a page to look at: the
// widest gap between neighbouring characters of the classifier's run there,
// or a space the classifier set there; where one of the classifier's
// records lies over both middles, the gap between the engine's boxes.
// Beside a mark that joins the parts of an address in a run set at a fixed
// pitch, the pitch decides: the middles of the classifier's records there
// (ja, jb; the engine's own where it has none) stand a cell apart without
// a space and two with one, while the white around a full stop alone in
// its cell is as wide as a word space of a proportional face.
bool PrintSpaceBetween(ILatinReader* reader, const _TYRCandInf* a, const _TYRCandInf* b, const Run& run,
                       const Spacing& spacing, const _TYRCandInf* ja = nullptr, const _TYRCandInf* jb = nullptr) {
  if (!spacing.known || a == nullptr || b == nullptr) return false;
  const int from = Middle(a), to = Middle(b);
  if (spacing.fixed && (IsAddressMark(a) || IsAddressMark(b) || IsAddressMark(ja) || IsAddressMark(jb))) {
    // The middles of the cells at the near edges: a record of the
    // classifier may hold two letters.
    const _TYRCandInf *left = ja != nullptr ? ja : a, *right = jb != nullptr ? jb : b;
    const int near = left->Right() - std::min(left->Width(), spacing.pitch) / 2;
    const int far = right->Left() + std::min(right->Width(), spacing.pitch) / 2;
    return 2 * (far - near) >= 3 * spacing.pitch;
  }
  int widest = reader->WhiteColumns(run.rect, from, to);
  if (widest < 0) {
    const _TYRCandInf* before = nullptr;
    for (const _TYRCandInf* r = run.first; r != nullptr; r = Next(r)) {
      if (r->Width() > 0) {
        if (before != nullptr && before->Right() < to && r->Left() > from) {
          if (Prev(r) != before) return true;  // the classifier's space
          widest = std::max(widest, r->Left() - before->Right());
        }
        before = r;
      }
      if (r == run.last) break;
    }
    if (widest < 0) widest = b->Left() - a->Right();
  }
  return 8 * (widest - spacing.letterGap) >= spacing.height;
}

// Drops those spaces of the reading that join a token, and their entries of
// matched (the classifier's record under each English record). A space
// between two letters or digits where the classifier set one too is a word
// space of the print and stays.
void DropUnprintedSpaces(ILatinReader* reader, _TYRCandInf* reading, std::vector<_TYRCandInf*>& matched, const Run& run) {
  const Spacing spacing = RunSpacing(run);
  const bool page = reader->WhiteColumns(run.rect, 0, 0) >= 0;
  size_t i = 0;
  for (_TYRCandInf* r = reading; r != nullptr; ++i) {
    _TYRCandInf* next = Next(r);
    const _TYRCandInf* before = Prev(r);
    const bool afterMark = IsTokenMark(before) && IsTokenChar(Prev(before)) && IsTokenChar(next);
    const bool beforeMark = IsTokenChar(before) && IsTokenMark(next) && IsTokenChar(Next(next));
    // Without a page to look at, only a space beside such a mark is judged.
    const bool inside = before != nullptr && before->Width() > 0 && next != nullptr && next->Width() > 0 &&
                        (page || afterMark || beforeMark);
    if (r != reading && r->IsSpace() && inside) {
      // So is one beside a hyphen or slash between digits in a run that
      // holds no space of the classifier (2023 /11, 3021 -5569): the white
      // beside a narrow 1 at a fixed pitch is as wide as a word space.
      const auto joins = [](const _TYRCandInf* m) { return m != nullptr && (Code(m) == u'-' || Code(m) == u'/'); };
      const bool joined = !run.throughSpaces &&
                          ((joins(before) && IsDigit(Code(Prev(before))) && IsDigit(Code(next))) ||
                           (IsDigit(Code(before)) && joins(next) && IsDigit(Code(Next(next)))));
      const bool number = joined || (afterMark && IsDigit(Code(Prev(before))) && IsDigit(Code(next))) ||
                          (beforeMark && IsDigit(Code(before)) && IsDigit(Code(Next(next))));
      const bool wordGap = IsTokenChar(before) && IsTokenChar(next) && ClassifierSpaceBetween(before, next, run);
      const _TYRCandInf* ja = i > 0 && i - 1 < matched.size() ? matched[i - 1] : nullptr;
      const _TYRCandInf* jb = i + 1 < matched.size() ? matched[i + 1] : nullptr;
      if (number || (!wordGap && !PrintSpaceBetween(reader, before, next, run, spacing, ja, jb))) {
        r->RemoveMe();
        ITYRCandInfBase::DestroyOne(r);
        if (i < matched.size()) matched.erase(matched.begin() + static_cast<std::ptrdiff_t>(i));
        --i;
      }
    }
    r = next;
  }
}

// The common height of the characters from first on up to the line feed
// (line) or the end of the chain: the median height of their records.
int CommonHeight(const _TYRCandInf* first, bool line) {
  std::vector<int> heights;
  for (const _TYRCandInf* r = first; r != nullptr && !(line && r->IsCR()); r = Next(r))
    if (r->Width() > 0) heights.push_back(r->Height());
  if (heights.empty()) return 0;
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return heights[heights.size() / 2];
}

// The height of a letter of a word in a run's line: two fifths of the
// common height of the line's and the area's characters, and 0.9 mm.
bool OfWordHeight(const _TYRCandInf* r, int common, int dpi) {
  return 5 * r->Height() >= 2 * common && r->Height() >= dpi * 9 / 254;
}
// Whether r has the shape of a letter or digit of its line: no more than a
// third higher than the line's characters commonly are, and a digit no
// wider than four fifths of that height. On a worn or specked page a
// bracket or a stroke that reaches above and below the line reads as a
// digit or letter (） read 3, a worn kanji's stroke b), and a kana as wide
// as high as a digit (し read 6); the letters and digits of any face are
// no higher than its kanji, its digits narrower than high.
bool ShapedAsLetter(const _TYRCandInf* r, int common) {
  if (3 * r->Height() > 4 * common) return false;
  return !IsDigit(Code(r)) || 5 * r->Width() <= 4 * common;
}
int LineCommonHeight(const Run& run, int areaHeight) {
  _TYRCandInf* start = run.first;
  while (Prev(start) != nullptr && !Prev(start)->IsCR()) start = Prev(start);
  return std::max(CommonHeight(start, true), areaHeight);
}
// Whether a run holds a Latin word: at least three letters in a row, each
// at least two fifths as high as the characters of its line and of the
// whole area commonly are, and, where the page's resolution is known, at
// least 0.9 mm high (the small letters of 6-point type). Specks of a worn
// page read as letters are dots and strokes here and there, seldom three
// letters of a word's height side by side, and a line or an area the
// specks make by themselves is no higher than they are. A letter must also
// read as one: within kLetterReading of the classifier's distance, which
// printed letters of faces it does not know reach (740-940) and the
// pieces of a worn kana or kanji taken for letters do not (1100 and more).
// The Japanese engine's form loads its Latin engine only for such a run,
// whose letters also have a letter's shape (shaped).
constexpr int kWordLetters = 3;
bool HoldsLatinWord(const Run& run, int areaHeight, int dpi, bool shaped = false) {
  const int common = LineCommonHeight(run, areaHeight);
  int inRow = 0;
  for (const _TYRCandInf* r = run.first; r != nullptr; r = Next(r)) {
    const bool letter = IsLatin(Code(r)) && OfWordHeight(r, common, dpi) && r->GetValue(0) <= kLetterReading &&
                        (!shaped || ShapedAsLetter(r, common));
    inRow = letter ? inRow + 1 : 0;
    if (inRow >= kWordLetters) return true;
    if (r == run.last) break;
  }
  return false;
}

// Whether a run of the Japanese engine's form is a word, number, address or
// file name with something read inside it that no Latin word has (two
// digits or a mark and a digit read as one kanji or sign, or a letter after
// a mark left unread), as high as a letter of the line (as for
// HoldsLatinWord; a piece of a character is no such thing), and at least
// three letters and digits of that height around it. Such a run is read again
// whatever its mean distance, a number too. The Latin engine is loaded for
// it where (shaped) its characters also have the shape of letters and
// digits; a record higher than the line, or read as a digit and as wide as
// a kana, counts for nothing, and the pieces of a number only beside a
// letter or digit that counts: on a worn or specked Japanese page a bracket
// read as a digit takes the kana and kanji beside it for pieces of its
// number (） read 3: 3、水の). For loading, beside a single letter or
// digit a piece counts only with a digit's shape (ShapedAsPieceOf): a worn
// kanji read as a letter or digit of its shape takes the kana and kanji
// around it, as wide as the line's characters, for pieces of its number
// (書 read l or 1: 報告l, 図1館), where the pieces of a broken number are
// digits read as signs (5,500 read 乳5(Ω); and a single letter or digit
// of one stroke among kana and kanji (StrokeAmongJapanese) makes no token
// to load it, whatever lies around it: a worn kanji as wide as high read
// as 1 takes the kana beside it, as high as itself, for pieces.
constexpr int kTokenCharacters = 3;
// At least three quarters as high as the digit beside it, and no wider
// than a digit of the line can be (four fifths of its common height).
bool ShapedAsPieceOf(const _TYRCandInf* piece, const _TYRCandInf* digit, int common) {
  return 4 * piece->Height() >= 3 * digit->Height() && 5 * piece->Width() <= 4 * common;
}
// Whether x is ink read as something of a Latin word: a letter, a digit,
// an ASCII sign or a squared unit sign.
bool ReadAsLatin(const _TYRCandInf* x) {
  const char16_t c = Code(x);
  return x->Width() > 0 && !x->IsCR() && (IsAlnum(c) || IsAsciiSign(c) || IsSquaredUnit(c));
}
// Whether r, read as a letter or digit of one upright stroke (1 l I i),
// comes right after a kana or kanji with no Latin after it either (a kana
// or kanji, a Japanese mark, a space or the line's end): a stroke of a
// worn kanji or kana, or the whole of one, reads so (図書館 read 図1館,
// 書類の read ま1の), and a letter or digit of a word or number has its
// other letters, digits or signs beside it.
bool StrokeAmongJapanese(const _TYRCandInf* r) {
  const auto japanese = [](const _TYRCandInf* x) {
    const char16_t c = Code(x);
    return x->Width() > 0 && (IsHira(c) || IsKata(c) || c == u'々' || (IsKanji(c) && c <= 0x9FFF));
  };
  const _TYRCandInf* before = Prev(r);
  const _TYRCandInf* after = Next(r);
  return IsOneOf(Code(r), u"1lIi") && before != nullptr && japanese(before) && (after == nullptr || !ReadAsLatin(after));
}
bool HoldsBrokenToken(const Run& run, int areaHeight, int dpi, bool shaped = false) {
  if (!run.word) return false;
  const int common = LineCommonHeight(run, areaHeight);
  int characters = 0, alnum = 0;
  const _TYRCandInf* letter = nullptr;
  std::vector<const _TYRCandInf*> pieces;
  bool brokenCharacter = false;
  for (const _TYRCandInf* r = run.first; r != nullptr; r = Next(r)) {
    // (a digit as wide as two beside the number's digits is a hyphen and a
    // digit read as one, no kana: the token's break itself)
    const bool wideInNumber = IsDigit(Code(r)) && (TwoDigitsWide(r) || WiderThanItsDigits(r));
    if (shaped && (3 * r->Height() > 4 * common || (IsAlnum(Code(r)) && !ShapedAsLetter(r, common) && !wideInNumber))) {
      // (no character of a token)
    } else if (OfWordHeight(r, common, dpi)) {
      // A piece of a number counts as its digits do (6,540 read 6,5梱), and
      // so does the percent sign after it (2.5% read 2』%).
      if (IsAlnum(Code(r)) || InNumber(r) || Code(r) == u'%') ++characters;
      if (IsAlnum(Code(r))) {
        ++alnum;
        letter = r;
      } else if (InNumber(r) && Code(r) != u'%') {
        pieces.push_back(r);
      }
      if (!IsAlnum(Code(r))) brokenCharacter = brokenCharacter || !IsEngLikeChar(Code(r));
      // A digit read poorly as wide as two, or wider than the number's
      // digits: a hyphen and a digit (-6 read 4, -1 read 4).
      if (IsDigit(Code(r)) && r->GetValue(0) >= kWeakDistance && (TwoDigitsWide(r) || WiderThanItsDigits(r)))
        brokenCharacter = true;
      // A piece of a number read as a letter (-1 read d).
      if (IsLatin(Code(r)) && InNumber(r)) brokenCharacter = true;
    } else if (StandsAsHyphen(r) && Code(r) != u'-') {
      brokenCharacter = true;  // a hyphen read as a sign (¯, ー, 一)
    } else if (!IsEngLikeChar(Code(r)) && OnTheBaseline(r)) {
      brokenCharacter = true;  // a full stop or comma read as a sign (12.5 read 12』5)
    }
    if (r == run.last) break;
  }
  if (shaped && alnum == 1 && StrokeAmongJapanese(letter)) return false;
  if (shaped && alnum == 1)
    for (const _TYRCandInf* p : pieces)
      if (!ShapedAsPieceOf(p, letter, common)) --characters;
  return characters >= kTokenCharacters && brokenCharacter && (!shaped || alnum > 0);
}

// The common height of the kanji of a run's line (the median height of the
// records read as kanji, in the run too), or 0 where the line holds fewer
// than kLineKanji of them.
constexpr int kLineKanji = 3;
int KanjiHeight(const Run& run) {
  const _TYRCandInf* start = run.first;
  while (Prev(start) != nullptr && !Prev(start)->IsCR()) start = Prev(start);
  std::vector<int> heights;
  for (const _TYRCandInf* r = start; r != nullptr && !r->IsCR(); r = Next(r))
    if (r->Width() > 0 && IsKanji(Code(r)) && Code(r) <= 0x9FFF) heights.push_back(r->Height());
  if (static_cast<int>(heights.size()) < kLineKanji) return 0;
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return heights[heights.size() / 2];
}
// Whether the records from first to last, each read as a letter or digit,
// fill a kanji's box together: each at least eleven twelfths as high as
// the kanji of the line commonly are (kanji; a worn kanji loses a little of
// its height), together no more than a quarter higher, at least three
// fifths as wide as high and no more than a quarter wider than that height.
// The letters and digits of a face stand lower than its kanji (the tallest,
// b, d, k or l, about nine tenths of their height and narrower than three
// fifths of it; a wide capital stands lower still), but for J, j and Q,
// which may reach below the baseline as well; a kanji of a worn heavy face
// that the classifier took for a letter keeps its box (土 read t or L, 日
// read H). A row of two or three is the strokes of a kanji cut apart, each
// read as a letter or digit of one stroke (日 read 11).
bool FillsKanjiBox(const _TYRCandInf* first, const _TYRCandInf* last, int kanji) {
  TYR::ITYRRect box = *first;
  for (const _TYRCandInf* r = first;; r = Next(r)) {
    const char16_t c = Code(r);
    if (r->Width() <= 0 || !IsAlnum(c) || IsOneOf(c, u"JjQ") || 12 * r->Height() < 11 * kanji) return false;
    if (first != last && !IsOneOf(c, u"1lIi")) return false;
    box += *r;
    if (r == last) break;
  }
  return 4 * box.Height() <= 5 * kanji && 5 * box.Width() >= 3 * box.Height() && 4 * box.Width() <= 5 * kanji;
}
// Whether a run of a Japanese line is letters and digits the reading took
// from kanji: a letter or digit (or a row of strokes) fills a kanji's box,
// at most two other letters and digits lie in the run, and nothing read as
// Latin lies right before or after it (土曜日 read Lie, 書留 read t留,
// 明日 read 明EI, 修理と read 修lt, 本日の read 本11の). A word,
// abbreviation, unit or code of the print has no letter of a kanji's size,
// and beside one (a kanji after a word, worn) three letters or more still
// load the engine. The Japanese engine's form does not load its Latin
// engine for such a run.
constexpr int kMostCellPieces = 3;
constexpr int kMostOtherLetters = 2;
bool TakenFromKanji(const Run& run) {
  if (!run.word || run.first == nullptr || run.last == nullptr) return false;
  const int kanji = KanjiHeight(run);
  if (kanji <= 0) return false;
  int cells = 0, others = 0;
  for (const _TYRCandInf* r = run.first;; r = Next(r)) {
    if (IsAlnum(Code(r))) {
      // The longest row of pieces from r on that fills a box.
      const _TYRCandInf* end = nullptr;
      const _TYRCandInf* to = r;
      for (int n = 1; n <= kMostCellPieces && to != nullptr; ++n, to = to == run.last ? nullptr : Next(to))
        if (FillsKanjiBox(r, to, kanji)) end = to;
      if (end != nullptr) {
        ++cells;
        r = end;
      } else {
        ++others;
      }
    }
    if (r == run.last) break;
  }
  if (cells == 0 || others > kMostOtherLetters) return false;
  const _TYRCandInf* before = Prev(run.first);
  const _TYRCandInf* after = Next(run.last);
  return !(before != nullptr && ReadAsLatin(before)) && !(after != nullptr && ReadAsLatin(after));
}
// japaneseId: the form of the Japanese engine, which reads its lines
// that read as Latin as the Tesseract-backed form does and the other lines'
// Latin words only (runs of at least two letters, no kana or sign around them).
void EnglishRunsForm(ILatinReader* reader, _TYRCandInf*& chain, bool tess, bool japaneseId = false) {
  if (reader == nullptr || !reader->IsEnable()) return;
  JudgeLog log(!tess);
  log << u"\n\n";
  for (const _TYRCandInf* r = chain; r != nullptr; r = Next(r)) log.Char(Code(r));
  log << u"〓〓〓〓〓〓〓〓〓〓〓〓〓〓〓〓〓〓〓〓〓〓〓〓〓\n";
  // Reads a run again and puts what it keeps in its place.
  const auto readRun = [&](const Run& run) {
    _TYRCandInf* reading = reader->RecogLine(run.rect);
    if (reading != nullptr) {
      log << u"再認識結果を採用するかの判定,";
      bool valid = tess, feed = false;
      for (_TYRCandInf* e = reading; e != nullptr; e = Next(e)) {
        if (e->IsCR()) {
          feed = true;
          valid = Next(e) == nullptr;
          break;
        }
        log.Char(Code(e));
      }
      if (feed && !valid) log << u", ------>★★妥当性がない★★ (２行以上ある場合は横書き英文字でないと判断)\n";
      if (valid) DropTrailingLineFeed(reading);
      if (!valid || reading == nullptr) {
        if (reading != nullptr) ITYRCandInfBase::Destroy(reading);
      } else {
        log << u", ------>☆☆妥当性がある☆☆\n" << u"比較対象となる日本語を探す\n";
        try {
          std::vector<_TYRCandInf*> matched = Match(log, reading, run, tess);
          if (tess) {
            DropUnprintedSpaces(reader, reading, matched, run);
            SetWordBoxesSideBySide(reading);
          }
          _TYRCandInf* out = Merge(log, reader, reading, matched, run, tess);
          chain = ReplaceRun(chain, run.first, run.last, out);
        } catch (...) {
          ITYRCandInfBase::Destroy(reading);
          throw;
        }
        ITYRCandInfBase::Destroy(reading);
      }
    }
  };
  // Runs left unread only because the engine was not loaded yet: read once
  // a later run of the page loads it (a page's first Latin words may hold
  // letters read as one character, W㎞血≦, or as digits, Ha11, and never
  // three letters in a row). Where no run loads it they stay as read.
  std::vector<Run> passedOver;
  reader->BeginPage();
  try {
    int aveValue = 1000;
    _TYRCandInf* prev = nullptr;
    bool wordsOnly = false, latinLine = false;
    const int areaHeight = japaneseId ? CommonHeight(chain, false) : 0;
    for (_TYRCandInf* r = chain; r != nullptr;) {
      if (tess && (r == chain || Prev(r)->IsCR())) {
        latinLine = ReadsAsLatinLine(r);
        wordsOnly = japaneseId && !latinLine;
      }
      const char16_t c = Code(r);
      const int v = r->GetValue(0);
      if (r->IsCR()) {
        log << u"ループ1,CODE_LF";
      } else {
        log << u"ループ1,";
        log.Char(c);
      }
      _TYRCandInf* after = Next(r);
      if ((r->inf & kSpellCheckFlag) != 0) {
        log << u", -------> スペルチェックで確定済み\n";
      } else if (r->IsFix() && ((!IsEngLikeChar(c) && v < 820) || (c == u'ー' && IsKataLike(Code(prev))) ||
                                (tess && IsSettledJapanese(r)))) {
        log << u", -------> 英数字または類似記号ではない && 確定文字である && 識別距離が820以下 '";
        log.Char(c) << u"'(" << v << u")\n";
      } else if ((c == u'、' || c == u'。') && after != nullptr && after->Width() < 1) {
        log << u", -------> 句読点+スペース(識別距離：" << v << u")\n";
      } else if (c == u'“' || c == u'”') {
        log << u", -------> ダブルクウォーター(識別距離：" << v << u")\n";
      } else if (c == u'「' || c == u'」') {
        log << u", -------> 括弧(識別距離：" << v << u")\n";
      } else if (wordsOnly && !IsEngLikeChar(c) && !r->IsCR() && !InNumber(r) && !LettersInOneCell(r)) {
      } else {
        Run run;
        Collect(log, r, run, tess, wordsOnly, latinLine);
        _TYRCandInf* resume = run.ended != nullptr ? Next(run.ended) : nullptr;
        prev = run.ended;
        if (run.last != nullptr) {
          run.rect.Set2(run.rect.Left() > 0 ? run.rect.Left() - 1 : run.rect.Left(),
                        run.rect.Top() > 0 ? run.rect.Top() - 1 : run.rect.Top(),
                        run.rect.Right() < reader->PageWidth() - 1 ? run.rect.Right() + 1 : run.rect.Right(),
                        run.rect.Bottom() < reader->PageHeight() - 1 ? run.rect.Bottom() + 1 : run.rect.Bottom());
        }
        log << u"\n実際に再認識を行うかの判定,abbyyExistNum：" << run.letters << u"、rectCnt：" << run.count
            << u"、abbyyFlag：" << (run.latinOnly ? 1 : 0) << u"、aveValue：" << aveValue << u", ------->";
        if (run.letters < 2) run.latinOnly = false;
        const bool broken = HoldsBrokenToken(run, areaHeight, reader->Dpi());
        if (wordsOnly && run.letters < 2 && !broken && !LetterAndDigit(run)) run.count = 0;
        if (run.count > 0) aveValue = static_cast<int>(run.sum / run.count);
        bool read = false;
        // (one record holding two letters is a word of its own: ID read ㎜)
        if (run.count < 2 && run.cells == 0) {
          log << u"NG (英語エンジンでの再認識を行うための最小文字数(2文字)に達していない\n";
        } else if (broken) {
          read = true;
        } else if (run.latinOnly) {
          aveValue = 1000;
          log << u"OK (abbyyFlagはtrue && 2文字以上により)\n";
          read = true;
        } else if (aveValue > 775) {
          log << u"OK (最小文字数(2文字)以上 && 識別距離が大きい(775以上)により\n";
          read = true;
        } else {
          log << u"NG (識別距離が低い(775以下)ので再認識しない\n";
        }
        if (read && japaneseId && !reader->Loaded() &&
            ((!HoldsLatinWord(run, areaHeight, reader->Dpi(), true) &&
              !HoldsBrokenToken(run, areaHeight, reader->Dpi(), true)) ||
             TakenFromKanji(run))) {
          log << u"NG (英語エンジン未ロード && 英単語なし)\n";
          read = false;
          passedOver.push_back(run);
        }
        if (read) readRun(run);
        r = resume;
        continue;
      }
      prev = r;
      r = after;
    }
    if (reader->Loaded())
      for (const Run& run : passedOver) readRun(run);
  } catch (...) {
    // The chain keeps the runs replaced so far; a lack of memory fails the
    // reading all the same.
    reader->EndPage();
    TYRRethrowMemoryFailure();
    return;
  }
  reader->EndPage();
}
}  // namespace

void RecogEnglishRuns(ILatinReader* reader, _TYRCandInf*& chain) { EnglishRunsForm(reader, chain, false); }
void RecogEnglishRunsTess(ILatinReader* reader, _TYRCandInf*& chain) { EnglishRunsForm(reader, chain, true); }
void RecogEnglishRunsJapanese(ILatinReader* reader, _TYRCandInf*& chain) {
  EnglishRunsForm(reader, chain, true, true);
}
