// The correction sequence of a recognised Japanese area: the steps run in a
// fixed order after the lines became the result chain. The segmentation
// controller implements ResultServices over its members and calls
// CorrectResult with the converted chain; the steps that need the page
// image, the classifier's features or the segmenter's own marking are its
// services, the rules and re-reading decisions are here.
#pragma once
#include "jchar/revise/EnglishRuns.h"
#include "jchar/revise/ItalicRuns.h"
#include "jchar/revise/LongVowelWords.h"
#include "jchar/revise/NoiseLines.h"
#include "jchar/revise/ReReadByClass.h"
#include "jchar/revise/TYRPrePost.h"
#include "jchar/revise/VerticalDigits.h"
#include "jchar/revise/VerticalLatin.h"

class ResultServices {
 public:
  virtual ~ResultServices() = default;
  virtual ReviseEnv Env() = 0;
  virtual bool SpeedMode() = 0;
  virtual bool ZulDicMode() = 0;
  virtual bool IsEnglishMode() = 0;
  virtual int MinCharSize() = 0;
  // The classes all of whose characters may be recognised.
  virtual uint32_t FullTargetClasses() = 0;
  // The word post-processor, null when the language mode is 0.
  virtual IRevisePost* Post() = 0;
  // The controller's italic flag (the italic re-reading clears it).
  virtual bool& ItalicFlag() = 0;
  virtual bool SaveModes() = 0;
  virtual void RestoreModes() = 0;
  // Steps of the segmenter and the classifier.
  virtual void MarkHalfWidth(_TYRCandInf* chain) = 0;
  virtual void ClearCandMarks(_TYRCandInf* chain) = 0;
  virtual void RecogSquareKanji(_TYRCandInf* chain) = 0;
  virtual void ReviseKanjiByLookAlike(_TYRCandInf* chain) = 0;
  virtual void DeleteNotSpecifiedClass(_TYRCandInf* chain) = 0;
  // Whether the English runs are judged in the Tesseract-backed form.
  virtual bool TessEnglishRuns() { return false; }
  // Readers; null where the controller has none.
  virtual IItalicReader* ItalicReader() = 0;
  virtual IDigitReader* DigitReader() = 0;
  virtual ITurnedRunReader* TurnedRunReader() = 0;
  virtual IClassReader* ClassReader() = 0;
  virtual ILatinReader* LatinReader() = 0;
  // The reader of the lines that read as Latin where the controller has no
  // English runs of its own (LatinReader null).
  virtual ILatinReader* LatinLineReader() { return nullptr; }
  // The word lists of the word post-processor; null where the controller
  // has none (no post-processing).
  virtual IWordLexicon* Words() { return nullptr; }
  // The page around the lines; null where the controller has no page.
  virtual IPageInk* PageInk() { return nullptr; }
};

// Runs the corrections on the chain and returns it (a new head when a
// re-reading replaced its first record); null for an empty chain. An engine
// exception ends the sequence and the chain stays as the last finished step
// left it: the area's text is never dropped.
_TYRCandInf* CorrectResult(ResultServices& s, _TYRCandInf* chain, bool correct);
