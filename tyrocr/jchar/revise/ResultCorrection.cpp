/*
 * Runs the corrections on a chain of recognised records in a fixed order: width and character-type
 * rules first, then re-readings of italic or vertical runs, noise removal, the context rules and
 * last the English runs. The local chain pointer carries the result from step to step, because
 * re-readings and noise removal may return a different head. The re-readings that need other modes
 * sit between SaveModes and RestoreModes, on the exception path too.
 */
#include "jchar/revise/ResultCorrection.h"

#include <new>

#include "jchar/revise/KanaWidth.h"
#include "jchar/revise/LatinWords.h"
#include "jchar/revise/MiddleDots.h"
#include "jchar/revise/NoiseLines.h"
#include "jchar/revise/ReviseByContext.h"
#include "jchar/revise/SmallKana.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/MemoryFailure.h"
#include "velko/core/TYRException.h"

namespace {
constexpr uint32_t kLatinClasses = kClassSymbol1 | kClassSymbol2 | kClassDigit | kClassLatin1 | kClassLatin2;

// An engine exception costs only this step: what TYRRethrowMemoryFailure does not throw again is
// swallowed here, and the sequence goes on with the chain as it stands.
void CharTypeStep(ResultServices& s, const ReviseEnv& env, _TYRCandInf* chain, bool strict) {
  try {
    ReviseByCharType(env, s.IsEnglishMode(), s.Post(), chain, strict);
  } catch (const TYR::ITYRException&) {
    TYRRethrowMemoryFailure();
  }
}
}  // namespace

_TYRCandInf* CorrectResult(ResultServices& s, _TYRCandInf* chain, bool correct) {
  if (chain == nullptr) return nullptr;
  try {
    const ReviseEnv env = s.Env();
    if (env.horizontal) {
      s.MarkHalfWidth(chain);
      ReviseKanaWidth(chain);
    }
    s.ClearCandMarks(chain);
    CharTypeStep(s, env, chain, true);
    ReviseLatinWords(env, chain);
    ReviseEngCase(chain, env.dic);
    ReviseSmallKanaBySize(env, chain);
    s.RecogSquareKanji(chain);
    if (s.ZulDicMode()) {
      if (IClassReader* byClass = s.ClassReader()) OfferClassCandidates(env, *byClass, chain);
    }
    CharTypeStep(s, env, chain, false);
    s.ReviseKanjiByLookAlike(chain);
    // SaveModes is tested last, so it runs only when nothing else bars the block; if it returns
    // false, the re-readings are skipped and nothing is restored.
    if (!s.SpeedMode() && s.SaveModes()) {
      try {
        // A re-reading that ran out of memory ends with the chain as it
        // stands (its head may be new), and the reading fails.
        bool outOfMemory = false;
        if (env.horizontal) {
          if (IItalicReader* italic = s.ItalicReader())
            chain = ReadItalicRuns(s.ItalicFlag(), s.MinCharSize(), *italic, chain, &outOfMemory);
        } else {
          s.ItalicFlag() = false;
          if (IDigitReader* digits = s.DigitReader())
            chain = RecogVerticalDigits(false, s.FullTargetClasses(), s.MinCharSize(), *digits, chain, &outOfMemory);
          if (ITurnedRunReader* turned = s.TurnedRunReader(); turned != nullptr && !outOfMemory)
            chain = RecogVerticalLatinRuns(false, s.FullTargetClasses(), s.LatinReader(), *turned, chain, &outOfMemory);
        }
        if (outOfMemory) throw TYRException(1, u"CorrectResult", __FILE__, __LINE__);
      } catch (...) {
        s.RestoreModes();
        throw;
      }
      s.RestoreModes();
    }
    if (s.ZulDicMode()) {
      if (IClassReader* byClass = s.ClassReader()) RecogAgainByClass(env, *byClass, chain);
    }
    // (after the re-readings: a slanted line reads as noise until it is
    // read upright)
    chain = DropNoiseLines(chain, s.PageInk());
    if (chain != nullptr) chain = DropSignRuns(chain);
    if (chain != nullptr) chain = DropSpeckCharacters(chain, env.horizontal);
    if (chain == nullptr) return nullptr;
    if (correct) {
      chain = SplitMarkAndOne(env, chain);
      ReviseByContext(env, chain);
      ReviseByContext(env, chain);
      if (IWordLexicon* words = s.Words()) ReviseLongVowelByWords(env, *words, chain);
    }
    ILatinReader* latin = s.LatinReader();
    // Without a LatinReader the line reader takes its place, and latinLines then selects the
    // Japanese form of the run reading below.
    const bool latinLines = latin == nullptr;
    if (latinLines) latin = s.LatinLineReader();
    if (!s.SpeedMode() && latin != nullptr && latin->IsEnable() &&
        (s.FullTargetClasses() & kLatinClasses) == kLatinClasses && env.horizontal && s.SaveModes()) {
      try {
        if (latinLines) RecogEnglishRunsJapanese(latin, chain);
        else if (s.TessEnglishRuns()) RecogEnglishRunsTess(latin, chain);
        else RecogEnglishRuns(latin, chain);
      } catch (...) {
        s.RestoreModes();
        throw;
      }
      s.RestoreModes();
    }
    s.DeleteNotSpecifiedClass(chain);
    WriteKatakanaMiddleDots(chain);
  } catch (const TYR::ITYRException& e) {
    // The chain as the last finished step left it; for want of memory
    // there is no result.
    if (e.No() == 1) {
      // Frees from the current head, which may differ from the one passed in, so after an
      // exception the caller must not use its own pointer.
      TYR2FreeCandInf(chain);
      throw;
    }
  } catch (const std::bad_alloc&) {
    TYR2FreeCandInf(chain);
    throw TYRException(1);
  }
  return chain;
}
