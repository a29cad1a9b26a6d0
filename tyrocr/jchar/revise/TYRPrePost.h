// Character-type context correction: 159 look-alike codes in 71 types, each
// type with a rule that looks at the nearest non-blank neighbours and puts
// the character the context calls for first (when it may be recognised);
// a record a rule has looked at is fixed. Horizontal results also get their
// voiced and semi-voiced marks joined to the kana before them, and three
// line rules for brackets and the long-vowel bar.
#pragma once
#include "jchar/revise/ReviseChain.h"

// What ReviseByCharType runs between its two passes (the word
// post-processor); null runs nothing.
class IRevisePost {
 public:
  virtual ~IRevisePost() = default;
  virtual void SetStrictCand(bool on) = 0;
  virtual int Do(_TYRCandInf* chain) = 0;
};

class DLL_EXPORT TYRPrePost {
 public:
  TYRPrePost(bool horizontal, ITYRDicCore* targets) : horizontal_(horizontal), targets_(targets) {}

  void PrePass(_TYRCandInf* chain);
  void RunPass(_TYRCandInf* chain, bool firstPass);
  // Makes code the first candidate of r (its own value when it is a
  // candidate, else the old first value) and fixes r.
  static void PutFirst(char16_t code, _TYRCandInf* r);
  // The look-alike type of a code, -1 for none.
  static int TypeOf(char16_t code);

 private:
  bool T(char16_t c) const { return targets_ == nullptr || targets_->IsTargetChar(c); }
  void FindContext(_TYRCandInf* r);
  // The line rules of horizontal results; true when the record is done.
  bool LineRules(_TYRCandInf* r);
  void ApplyType(int type, _TYRCandInf* r);

  bool horizontal_;
  ITYRDicCore* targets_;
  _TYRCandInf* head_ = nullptr;
  _TYRCandInf *prev2_ = nullptr, *prev1_ = nullptr, *next1_ = nullptr, *next2_ = nullptr;
  _TYRCandInf* blankBefore_ = nullptr;
  char16_t prev2Code_ = 0, prev1Code_ = 0, next1Code_ = 0, next2Code_ = 0;
};

// The correction of one result: pre-pass, first pass, the post-processor
// (strict candidates as asked) and the second pass. Nothing in English mode.
void ReviseByCharType(const ReviseEnv& env, bool englishMode, IRevisePost* post, _TYRCandInf* chain, bool strict);
