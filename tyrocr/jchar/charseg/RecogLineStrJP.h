// RecogLineStrJP: the line string recogniser of Japanese text. Its rule
// operations know the Japanese repertoire (katakana and the marks that read
// like it, voiced marks standing as boxes of their own, the dashes, the thin
// strokes a kana or kanji falls apart into, the punctuation of both
// directions). It also keeps the context the look-alike correction reads.
#pragma once
#include "jchar/charseg/RecogLineStr.h"

class DLL_EXPORT RecogLineStrJP : public RecogLineStr {
 public:
  using RecogLineStr::RecogLineStr;
  // The base status; a first candidate that is katakana or a kana-like
  // mark gets flag 0x0020, and flag 0x0080 stays.
  int PopRecogQueue(Rec** r, int* box) override;
  // Whether boxes curBox..b are a body with its run of upper small marks
  // (trailing on a horizontal line, leading on a vertical one).
  bool IsPunctBox(int b) override;
  bool ArePunctBoxes(bool* first, int a, int b) override;
  // Marks a vertical path that reads badly throughout as a possible Latin
  // run laid sideways (centre-of-rect word 0x0300).
  void ReviseVerPath(Rec** path) override;
  bool NeedsRecheck(Rec* r) override;
  bool IsBetterPath(Rec** a, int nA, Rec** b, int nB) override;
  bool IsLineSymbol(Rec* r) override;
  bool IsStrictChar(Rec* r) override;
  bool IsHorPunct(Rec* r) override;
  bool IsVerPunct(Rec* r) override;

  // The value of a clean reading: the floor of every value the path
  // comparison weighs, and the zero of its costs.
  static constexpr int kCleanReading = 740;
  // Penalties of the path comparison (positive is worse).
  bool OverlapsPrev(Rec** p, int k) const;
  // Record k of the path is a small mark standing apart from the record
  // before it by a white gap: the cut before it is seen on the page, the
  // mark counts as no character of its own and a reading across the cut
  // pays kGapCost times the gap over the character size. Returns the gap
  // (0: no mark apart) and the character size it was measured by.
  int GapBeforeMark(Rec** p, int k, int* size = nullptr) const;
  static constexpr int kGapCost = 400;
  // A record of an evenly pitched line that reaches this share of a pitch
  // across a cell border into the cell beside it holds pieces of two
  // characters unless it reads well: it pays kStraddleCost times its depth
  // over the pitch.
  static constexpr double kStraddleShare = 0.15;
  static constexpr int kStraddleCost = 1000;
  static constexpr int kReadsWell = 900;
  // A box at most half the character size each way that the classifier
  // reads as nothing.
  bool IsUnreadSpeck(const Rec* x) const;
  int CharPenalty(Rec** p, int n, int k) const;
  int PairPenalty(Rec** x, int k, Rec** y, int m) const;
  // Narrow pieces X[k..] against the kanji or kana Y[m] they make up:
  // added to X's sum so that no piece counts better than the whole.
  int PiecesPenalty(Rec** x, int nX, int k, Rec** y, int m) const;
  // The highest value of a whole character that its pieces cannot beat.
  static constexpr int kWholeReadingBound = 1050;
  // The same for pieces that cannot be a Latin run (a stroke beside a mark).
  static constexpr int kMixedPiecesBound = 1150;
  // The same for a stem and the small tick touching it.
  static constexpr int kStemAndTickBound = 1400;
  bool IsStemAndTick(Rec** x, int nX, int k, const Rec* s) const;
  // Pieces X[k..] that are a body and the specks beside it against the
  // kanji Y[m] that the body offers: added to X's sum as PiecesPenalty.
  int SpeckPiecesPenalty(Rec** x, int nX, int k, Rec** y, int m) const;
  // Pieces X[k..] that are the arcs and specks of a worn full stop or
  // comma against the mark Y[m] their box reads as: added to X's sum.
  int MarkPiecesPenalty(Rec** x, int nX, int k, Rec** y, int m) const;
  // Pieces X[k..] that share one cell of the line's grid against the
  // Japanese character Y[m] their box reads as: added to X's sum.
  int CellPiecesPenalty(Rec** x, int nX, int k, Rec** y, int m);
  // The first of the speck, mark and cell rules above that holds (0: none).
  int SpeckMarkOrCellPenalty(Rec** x, int nX, int k, Rec** y, int m);
  // Pieces X[k..] that are the uprights and sides of a kanji worn down to
  // them (日 as "11" or "IF") against the reading Y[m] of their box, which
  // offers the kanji: Y[m] is made to read it, and the result is added to
  // X's sum as PiecesPenalty.
  int WornBoxPiecesPenalty(Rec** x, int nX, int k, Rec** y, int m) const;
  // The sum that keeps the pieces X[from..to) from counting better than
  // the whole Y[m].
  int NoPieceBetterThanWhole(Rec** x, int nX, int from, int to, Rec** y, int m) const;
  // How far behind its first reading the body may offer that kanji.
  static constexpr int kSpeckBodyMargin = 250;
  // How far behind its first reading a worn mark down a vertical line may
  // offer 一 (the look-alike step).
  static constexpr int kWornBarMargin = 200;

  // The kana and kanji choice rules between a wide reading and its split
  // pieces, then the base rules.
  void ApplyLineRules(int start, int end) override;

  // Size revision, then the look-alike correction with the Latin
  // threshold it found.
  void ReviseSize(int first, int end) override;
  int GetCharType(char16_t code) const override;
  void ReviseLineCand(Chain& chain, int* threshold) override;
  // Large or small kana by height against the katakana and hiragana
  // thresholds; っ ゃ ゅ ょ by height and width against the typical
  // hiragana (typicalHiragana: median height plus median width of the
  // run's hiragana, 0 when unknown: by height as the others).
  void KanaBySize(const Chain& katakana, int tk, const Chain& hiragana, int th, int typicalHiragana = 0);
  // Settles look-alike characters of the run from their neighbours.
  void ReviseLookAlike(Chain& chain, int threshold);

  static bool IsStrokeCode(char16_t c);
  static bool IsStrokeRecord(const Rec* r);

  uint16_t lookPrev = 0, lookPrev2 = 0, lookNext = 0, lookNext2 = 0;

 private:
  void ApplyChoiceRule(Rec* o, int p, int start);
  struct LookAlikeStep;
  void DigitOneRule(LookAlikeStep& s);
  static bool IsNarrowOne(const LookAlikeStep& s);
  // A stem that begins a Latin word before a consonant no l begins with.
  static bool CapitalIBeginsWord(const LookAlikeStep& s);
  // A worn 一 read as a small flat mark down a vertical line.
  static bool WornBarDown(const LookAlikeStep& s);
  // Where a mark of a vertical line stands in its cell: the white above
  // and below it up to the characters beside it (-1: none) and twice the
  // column's middle across (-1: unknown).
  struct CellPlace {
    int above = -1, below = -1, middle2 = -1;
  };
  static const Rec* CharAlongLine(const Chain& chain, int k, int step, int size);
  static CellPlace PlaceInCell(const Chain& chain, int k, int size);
  // The comma or full stop of the vertical forms, by its size and shape
  // (or, without the page, its place in its cell), read as another small
  // mark or a kana (0 when none).
  char16_t StopByPlaceDown(const LookAlikeStep& s) const;
  enum class MarkShape { kUnknown, kRing, kDot, kHook };
  MarkShape ShapeOfMark(const Rec* c) const;
  bool HalfInked(const Rec* c) const;
  bool SlantsAsComma(const Rec* c) const;
  // The middle dot by its size, shape and place in its cell, across the
  // line or down a column (0 when none).
  char16_t MiddleDotByPlace(const LookAlikeStep& s) const;
  // The round bracket of the vertical forms that a flat mark stands for by
  // its place in its cell (0 when none), and the worn one read as a bar or
  // a dot that pairs with another bracket of the text.
  static char16_t FlatBracketByPlace(const Chain& chain, int k, int size);
  char16_t WornBracketDown(const LookAlikeStep& s) const;
  // A long-vowel mark down a vertical line (or set upright across it) read
  // as a Latin stem, a bracket or a bar.
  bool LongVowelStemDown(const LookAlikeStep& s) const;
  // A corner bracket down a vertical line, set upright or in its vertical
  // form, that its shape and place in the cell tell (0 when none).
  char16_t CornerBracketDown(const LookAlikeStep& s) const;
  void DashRule(LookAlikeStep& s);
  void ZeroRule(LookAlikeStep& s, int threshold);
  bool DotShapeRule(LookAlikeStep& s);
  // A small mark low in a horizontal line after Japanese text.
  bool SmallLowMark(const LookAlikeStep& s) const;
  // An iteration mark that follows no character of its own script, read
  // where a comma stands.
  bool IterationMarkOutOfPlace(const LookAlikeStep& s) const;
  // The upper and base lines a mark across a horizontal line is placed
  // by: the line's mean ones, widened by the Japanese characters beside the
  // mark (kana sit higher than kanji). Returns the height between them.
  static int MarkSpan(const LookAlikeStep& s, int* upper, int* base);
  // The Japanese mark that a worn piece across a horizontal line stands
  // for by its place and size (0 when none): a full stop read as a colon,
  // a corner bracket's arm read as a bar, a parenthesis read as a set sign,
  // a long-vowel mark read as an arrow.
  static char16_t WornMarkAcross(const LookAlikeStep& s);
  static bool BrokenFullStop(const LookAlikeStep& s);
  static char16_t LoneStopSpeck(const LookAlikeStep& s);
  static char16_t CornerBracketArm(const LookAlikeStep& s);
  static char16_t ParenthesisForSetSign(const LookAlikeStep& s);
  // How a narrow box's reading may stand for a worn corner bracket: as
  // the look-alike of its arm and stem, as a reading the classifier is
  // unsure of (0: neither).
  static constexpr int kBracketLookAlike = 1, kBracketUnsure = 2;
  static int BracketReading(const LookAlikeStep& s);
  static int GapBeside(const LookAlikeStep& s, bool before);
  static bool ClosingBracketOpen(const LookAlikeStep& s);
  // How far back a closing corner bracket looks for its opening one.
  static constexpr int kBracketReach = 40;
  static bool LongVowelAcross(const LookAlikeStep& s);
  // A speck of a worn full stop's ring standing apart after it.
  static bool FullStopSpeck(const LookAlikeStep& s);
  // The second half of a worn long-vowel mark broken into two bars.
  static bool LongVowelHalves(const LookAlikeStep& s);
  // Record k joins the record before it and leaves the line's path.
  Rec* JoinIntoPrev(Chain& chain, int k, int value);
  // The letter that a stem read as an arrow inside a Latin word stands
  // for (0 when none).
  static char16_t StemInLatinWord(const LookAlikeStep& s);
  // The letter that a stem of a run of stems read as digits or bars inside
  // a Latin word stands for (0 when none).
  static char16_t StemRunInLatinWord(const LookAlikeStep& s);
  // Whether a stem read first as l that ranks as the digit one begins a
  // Latin word.
  static bool LStartsLatinWord(const LookAlikeStep& s);
  // The corner bracket that a narrow box read as a square bracket or a
  // frame stands for by its place in the line (0 when none).
  static char16_t CornerBracketByPlace(const LookAlikeStep& s);
  // A long-vowel mark set flat down a vertical line, read as an arrow.
  static bool LongVowelDown(const LookAlikeStep& s);
  // A stem read as an arrow before a number is the serifed digit one.
  static bool OneBeforeDigits(const LookAlikeStep& s);
  // The rows of Latin, Greek and symbol look-alikes, and of kana and kanji
  // ones; false when the first code has no row.
  bool SignRule(LookAlikeStep& s);
  bool KanaRule(LookAlikeStep& s);
  void RoRule(LookAlikeStep& s);
  void ERule(LookAlikeStep& s);
  void NiRule(LookAlikeStep& s);
  bool NextIsMark(int b) const;
  bool TrailingMarks(int b) const;
  bool LeadingMarks(int b) const;
};
