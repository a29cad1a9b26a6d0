// The two kanji corrections of a recognised Japanese area that look at the
// page again: squarish kanji read once more with the classifier's full
// search, and kanji whose image matches a kanji the word post-processor
// corrected elsewhere in the result (same size, near mesh and peripheral
// features) take that kanji's code.
#pragma once
#include "jchar/revise/ReReadServices.h"

// The classifier and the page as the kanji corrections use them.
class IKanjiReader {
 public:
  virtual ~IKanjiReader() = default;
  virtual bool HasMainDictionary() = 0;
  // The dictionary's class bits of a code.
  virtual uint32_t GetCharClass(char16_t code) = 0;
  // Returns the previous state.
  virtual bool SetFullSearch(bool on) = 0;
  // Fills the scratch record's candidates from its rectangle of the page;
  // refSize is the reference size and the position argument.
  virtual void Recog(ITYRCandInfBase& scratch, int refSize) = 0;
  // The 49-byte mesh and 64-byte peripheral features of a rectangle of
  // the page.
  virtual void MeshFeature(const TYR::ITYRRect& rect, unsigned char out[49]) = 0;
  virtual void PeriFeature(const TYR::ITYRRect& rect, unsigned char out[64]) = 0;
};

// Squarish unfixed kanji (height between 70 % and 120 % of the width) are
// read again; a first-group kanji keeps its reading when the new one is a
// second-group kanji tied with it. An engine exception of one reading is
// dropped; any other fault switches full search off and ends the walk.
void RecogSquareKanji(IKanjiReader& reader, _TYRCandInf* chain);
// Unfixed kanji take the code of a kanji of the same size (within 5 %)
// that carries the post-processor's mark 0x0001 when their features are
// near enough.
void ReviseKanjiByLookAlike(const ReviseEnv& env, IKanjiReader& reader, _TYRCandInf* chain);
