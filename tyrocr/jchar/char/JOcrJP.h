// JOcrJP: the Japanese printed-character classifier. The search of JOcr
// with Japanese variants (a look-alike pair table that widens the fine
// queue, kana-aware candidate limits, a stop rule that lets second-level
// kanji go on to the next pass, penalties and boosts of single codes) and,
// after every search that is not sure, the single-character shape rules:
// bars, dots, circles, squares, brackets and voiced marks.
#pragma once
#include <initializer_list>

#include "jchar/char/JOcr.h"

class ChainDicRecog;

// One look-alike pair: when the first record joins the fine queue the
// second must too. A table ends with first == -1.
struct JOcrPair {
  int16_t first;
  uint16_t second;
};

class DLL_EXPORT JOcrJP : public JOcr {
 public:
  // The program's pair table belongs with the recognition dictionary for
  // which it was made (same class count and class codes); any other
  // dictionary gets none. Its indexes are checked against the dictionary's
  // record count (TYRException 512 when they do not fit).
  JOcrJP(TYRDic* dic, int maxImageExtent, uint8_t flags, int maxCharSize);
  ~JOcrJP() override;

  bool Recog(ITYRCandInfBase* cand, const tagTYR_IMAGE* image, int refSize, int rawPosition) override;
  void SetCharSize(const tagTYR_IMAGE* image, int refSize, int rawPosition) override;
  void BoostResult() override;
  void PenalizeResult() override;
  int AddRelatedCands(int* queue, int length, int32_t* cache) override;
  bool StopSearch(int pass) override;
  int LimitCands(char16_t bestMesh, char16_t bestPeri, int sure, int n) override;
  // Re-reads the record with the chain-dictionary recognizer and chooses
  // among punctuation and small-kana look-alikes; a is the line band's
  // thickness, b the distance from the character's upper (left) edge to the
  // band's lower (right) edge.
  virtual int RecogByChainDic(ITYRCandInfBase* cand, const tagTYR_IMAGE* image, int a, int b);

 protected:
  // Replaces the pair table (checked like the program's).
  void SetPairTable(const JOcrPair* pairs);
  // The single-character rules after a search that was not sure.
  void ApplyRules(int refSize);

  // Rule helpers (JOcrJPRules.cpp).
  bool Black(int x, int y) const;
  bool EnclosesWhite() const;
  int RowRuns(int y, int from, int to) const;
  int ColumnRuns(int x, int from, int to) const;
  int FirstRunFromLeft(int y) const;
  int FirstRunFromRight(int y) const;
  int FirstRunFromTop(int x) const;
  int FirstRunFromBottom(int x) const;
  int MeshSum(std::initializer_list<int> cells) const;
  int MeshRange(int from, int to) const;
  int FlatBarTest() const;
  int TallBarHorizontal(char16_t c0) const;
  int TallBarVertical(char16_t c0) const;
  int TwoPartTest() const;
  int StrokeShapeClass() const;
  int ColumnDoubleStroke() const;
  int RowDoubleStroke() const;
  int SquareClass() const;
  int StrokeWidthClass() const;
  bool DoubleRing() const;
  int VTest() const;
  bool HighPosition() const;
  void Bars(char16_t c0);
  void Dots(char16_t c0);
  bool VerticalMark(char16_t c0);
  bool VerticalBracket();
  void Circles();
  void Squares();
  void Slash();
  void LessThan(char16_t c0);
  void GreaterThan();
  void OpeningCorner(char16_t c0);
  void ClosingCorner();
  void ClosingSquare(char16_t c0);
  void VShape(char16_t mark, char16_t letter, char16_t vertical);
  void ChooseRanked(char16_t code);
  void VoicedTable(char16_t c0);
  void VoicedPairs(char16_t c0);
  // The voiced-mark test: 7 no mark, 8 dakuten, 9 handakuten, 0xFFFF
  // undecided.
  int VoicedMarkTest(char16_t c0, bool a, bool b, int type, bool c);
  int RegionRecog(char16_t c0, int x0, int w, int h);
  int ContourAnalysis(bool a, bool b, int type, bool c);
  void Rank(char16_t code) { m_pCand->SetRank(code, m_pDic); }
  // Punctuation and small-kana look-alikes after the chain-dictionary
  // reading (JOcrJPPunct.cpp).
  void ChoosePunctuation(ITYRCandInfBase* cand, int a, int b);
  void Lower();

  const tagTYR_IMAGE* m_pImage = nullptr;
  int32_t* m_pProfiles = nullptr;  // two arrays of the size limit
  ChainDicRecog* m_pChain = nullptr;
  const JOcrPair* m_pPairs;
};
