// TYRPost: the language post-processor. It corrects a recognised Japanese
// candidate chain with word dictionaries: the chain is cut into windows of
// characters whose types may follow each other (BuildWindow, LimitWindow),
// the words the candidates can spell are found (PpAllCandWord, in
// TYRPostSearch.cpp), a segmentation is chosen (ChoosePath, in
// TYRPostPath.cpp), and its words' characters become the first candidates
// and are marked confirmed (ApplyPath, ConfirmPath). It also
// owns the user word dictionary the engine's word operations edit.
#pragma once
#include <cstdint>
#include <map>

#include "jchar/post/TYRLangFile.h"
#include "jchar/post/TYRNomiWord.h"
#include "velko/core/TYRObject.h"

class Dictionary;
class DictionaryMng;
class TYRPostBase;
class TYRPostDic;
class TYRSpDic;
namespace TYR {
class tagITYRCandInf;
}

class DLL_EXPORT ITYRPost : public TYRObject {
 public:
  ~ITYRPost() override = default;
  virtual void SetStrictCand(bool on) = 0;
  virtual int Do(TYR::tagITYRCandInf* chain) = 0;
  virtual TYRPostDic* GetUsrDic() = 0;
  virtual TYRPostDic* CloneUsrDic() = 0;
  virtual bool ChangeUsrDic(const char* path) = 0;
  virtual void dummy() {}
};

// One segmentation of a window: word indexes from the window's end back.
struct TYRPostPath {
  static constexpr int kMaxWords = 50;
  int32_t words[kMaxWords];
  int16_t count;
  int32_t score;    // the sum while building, then the average per word
  int32_t prio;     // sum of the words' priorities
  int32_t dicPrio;  // dictionary-priority average
};

class DLL_EXPORT TYRPost : public ITYRPost, public ITYRNomiWordLen {
 public:
  static constexpr int kWindow = 50;
  static constexpr int kGenCells = 150;
  static constexpr int kPaths = 100;
  // A first candidate farther than this is a poor reading: the strict pass
  // looks at no rival of it beyond 865.
  static constexpr unsigned kFar = 787;
  // Whether a rival read at `value` lies within the range of a first
  // candidate read at `first`: a tenth beyond it, or, where the first lies
  // farther than kFar, three twentieths, for wear leaves such a reading
  // open wider (the worn う of 扱う read ろ, the う behind at 1.11 times the
  // distance of ろ).
  static bool InRange(unsigned first, unsigned value) {
    return first > kFar ? value * 20 <= first * 23 : value * 10 <= first * 11;
  }

  // The language data is the recognition dictionary's embedded post
  // dictionary, or else lang_jp.dic of the dictionary folder (language ids
  // 0 and 1 only: TYRException 2). A mask that is not 0 loads special
  // dictionaries.
  TYRPost(const Dictionary* dic, uint32_t maskLow, uint32_t maskHigh);
  ~TYRPost() override;
  TYRPost& operator=(const TYRPost&) = delete;

  TYRObject* Clone() const override;
  void SetStrictCand(bool on) override { m_bStrict = on; }
  // TYRException 2 without a chain; 0 otherwise.
  int Do(TYR::tagITYRCandInf* chain) override;
  TYRPostDic* GetUsrDic() override { return m_pUsrDic; }
  TYRPostDic* CloneUsrDic() override;
  bool ChangeUsrDic(const char* path) override;

  int GetWordLen(int word) const override;
  // Whether the characters (in reading order) are a word of the built-in
  // lists or the user dictionary, of any class.
  bool IsWord(const char16_t* chars, int count) const;
  int GetCandCount(int pos) const override;

  // The steps of Do, open to tests.
  virtual void PrepareWork();
  virtual void ReleaseWork();
  virtual void PpPostProcessor(TYR::tagITYRCandInf* first);
  // The window from `start` (line ends before it passed); the record after
  // the window is *next. False when no record is left.
  bool BuildWindow(TYR::tagITYRCandInf* start, bool* allConfirmed, TYR::tagITYRCandInf** next);
  void LimitWindow();
  void PpAllCandWord();
  int ChoosePath(int mode);
  void ConfirmPath(int path);
  // The in-word mark on the confirmed characters of a word (2 or more).
  void MarkInWord(int word);
  void ApplyPath(int path);

  // The character type of a code (0 ideograph, 1 hiragana, 4 katakana, 12
  // long vowel mark, 18 line end ...).
  static int CharType(char16_t code);
  // Whether type `after` may follow type `before` (table A and the long
  // vowel rules).
  bool TypesFollow(int before, int after) const;

  int WindowLength() const { return m_nWinLen; }
  TYR::tagITYRCandInf* WindowRecord(int pos) const { return m_pWin[pos]; }
  const TYRNomiWord* Words() const { return m_pWords; }
  const TYRPostPath& Path(int i) const { return m_pPaths[i]; }
  int PathCount() const { return m_nPathCount; }
  const TYRLangSections& Sections() const { return m_sec; }
  TYRSpDic* SpDic() const { return m_pSpDic; }
  // The character of word `word` at `back` places before its last one.
  char16_t WordChar(int word, int back) const;
  // The window position of a word's first character.
  int WordStart(int word) const;

 private:
  TYRPost(const TYRPost& other);
  void LoadLanguage();
  void FreeAll();
  int Considered(const TYR::tagITYRCandInf& r) const;
  // Whether the ordinary pass takes up a confirmed far record again.
  bool Reopened(const TYR::tagITYRCandInf& r) const;
  // Confirmed and not taken up again: the window holds its first candidate.
  bool Settled(const TYR::tagITYRCandInf& r) const;
  bool IsLineEnd(int pos) const;
  int PrevPos(int pos) const;
  const uint16_t* WordRecord(const TYRNomiWordEntry& w, int* headWords) const;
  void SetFirst(int pos, char16_t code);
  bool Spans(int cut) const;
  void Cut(int cut);
  // Word search steps (TYRPostSearch.cpp).
  void SearchDic(const TYRPostBase* list, const class TYRUDBase* dic, int head, int kind, int slot, int i, int j);
  void SearchAll(int i, int j, bool first);
  void Single(int j, int i);
  int NotJapanese(int kind, int j, int i);
  void OrderWords(int pos);
  // Path steps (TYRPostPath.cpp).
  bool Extend(int depth);
  void FinishPath();
  int Select(bool withoutGen);
  bool PathHas(const TYRPostPath& p, bool (TYRPost::*test)(int) const) const;
  bool IsGen(int word) const;
  bool IsOneCharDic(int word) const;
  bool IsLoweredSingle(int word) const;
  bool IsHiraWord(int word) const;
  bool CheckPath(int path) const;
  bool SameWord(int a, int b) const;

  const Dictionary* m_pDic;
  DictionaryMng* m_pLangMng = nullptr;  // held while this object uses lang_jp.dic
  TYRLangSections m_sec;
  TYRPostBase* m_pList1 = nullptr;
  TYRPostBase* m_pList2 = nullptr;
  TYRPostDic* m_pUsrDic = nullptr;
  TYRSpDic* m_pSpDic = nullptr;
  TYRNomiWord* m_pWords = nullptr;
  TYR::tagITYRCandInf* m_pWin[kWindow] = {};
  int16_t m_nCand[kWindow] = {};
  int m_nWinLen = 0;
  uint16_t* m_pGen = nullptr;
  int m_nGenMax = 0, m_nGenCount = 0;
  TYRPostPath* m_pPaths = nullptr;
  int m_nPathCount = 0;
  bool m_bStrict = false;
  bool m_bActive = false;
  bool m_bPathMode = false;
  // Path search state.
  TYRPostPath m_cur{};
  bool m_dead[TYRNomiWord::kMaxWords] = {};
  int m_nFinished = 0;
  bool m_bStopStart = false, m_bStopAll = false;
  using Test = bool (*)(const TYR::tagITYRCandInf& r, int cand);
  std::map<char16_t, Test> m_confirmTests;
  std::map<char16_t, Test> m_refuseTests;
};
