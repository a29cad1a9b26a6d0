// TYRNomiWord: the words found over one window of candidate records by the
// all-candidate word search, filed by the position of their last character.
// ITYRNomiWordLen is what the post-processor tells the search about a word
// and a position.
#pragma once
#include <cstdint>
#include "velko/core/TYRObject.h"

class DLL_EXPORT ITYRNomiWordLen {
 public:
  virtual ~ITYRNomiWordLen() = default;
  // Characters of word `word`.
  virtual int GetWordLen(int word) const = 0;
  // Candidates considered at window position `pos`.
  virtual int GetCandCount(int pos) const = 0;
};

// Word kinds.
enum : int32_t {
  TYR_WORD_LIST1 = 0,  // first built-in list
  TYR_WORD_LIST2 = 1,  // second built-in list
  TYR_WORD_GEN = 2,    // generated (single characters and script runs)
  TYR_WORD_USER = 3,   // user dictionary
  TYR_WORD_SPECIAL = 4,
};

struct TYRNomiWordEntry {
  int32_t kind;
  int16_t end;     // window position of the last character
  int16_t cand;    // candidate used at the end position
  int32_t offset;  // record position in its list, or cell in the generated buffer
  int32_t score;
  int32_t slot;  // special dictionary slot, -1 otherwise
  char16_t code;  // the character at the end position
  bool worn = false;  // spelt through worn ties only, at least one of them open
};

class DLL_EXPORT TYRNomiWord : public TYRObject {
 public:
  static constexpr int kMaxWords = 1000;
  static constexpr int kMaxPos = 1000;

  explicit TYRNomiWord(ITYRNomiWordLen* len) : m_pLen(len) { Clear(); }
  // No words; every position empty.
  void Clear();
  // The next entry, filed under position `end` (words of a position are
  // added together); TYRWarning 1280 for the 1001st word.
  TYRNomiWordEntry* AddWord(int end);

  int Count() const { return m_nCount; }
  TYRNomiWordEntry& At(int i) { return m_words[i]; }
  const TYRNomiWordEntry& At(int i) const { return m_words[i]; }
  // First and last word index at a position, -1 when none.
  int First(int pos) const { return pos >= 0 && pos < kMaxPos ? m_range[pos][0] : -1; }
  int Last(int pos) const { return pos >= 0 && pos < kMaxPos ? m_range[pos][1] : -1; }
  int Len(int word) const { return m_pLen->GetWordLen(word); }

 private:
  ITYRNomiWordLen* m_pLen;
  int m_nCount = 0;
  TYRNomiWordEntry m_words[kMaxWords];
  int16_t m_range[kMaxPos][2];
};
