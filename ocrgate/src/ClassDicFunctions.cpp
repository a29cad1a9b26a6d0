// Character classes, user-defined characters, the dictionary test and the
// user pattern and word dictionaries.
#include <cstring>

#include "CharClass.h"
#include "Conversions.h"
#include "DicStatus.h"
#include "EngineCalls.h"
#include "Exports.h"
#include "Guard.h"
#include "State.h"
#include "velko/core/TYRException.h"
#include "velko/text/TYRSjis.h"
#include "velko/geometry/ITYRRect.h"

using namespace ocrgate;

namespace {
// The end of an iteration reaches both Iterate callers as this engine status. It is compared with
// the raw engine code, before any renumbering, and given to the caller as -1.
constexpr int kDicEnd = 522;
constexpr int kDicUnopened = 526;

// The engine's word entry and the caller's: the word, its length, the
// second code string, its length and three fields.
struct WordEntry {
  // Twenty units leave room for 19 characters and a closing unit, which is the bound WordIteration
  // keeps to when it converts the codes.
  uint16_t word[20];
  int32_t length;
  uint16_t second[10];
  int32_t secondLength;
  int32_t fields[3];
};
// 40 + 4 + 20 + 4 + 12 bytes without padding. The caller's untyped buffer is cast to this struct,
// so a changed field changes what callers must supply.
static_assert(sizeof(WordEntry) == 80);

// The plain and the dated iteration of one dictionary.
using First = int (*)(void*, void*, bool);
using Next = int (*)(void*, void*);
// The caller's position selects the step: 0 fetches the first entry and turns the position into
// -1, -1 fetches the following one, and a positive n fetches the n-th entry from the start and
// leaves the position as it was.
int Iterate(int* position, void* entry, bool withDate, First first, Next next) {
  State& s = Globals();
  if (*position == -1) {
    // The next call takes no date flag, so the form chosen at the start is remembered in the
    // shared state. Going on with the other form is refused, since the entry would not be of the
    // kind the caller expects.
    if (s.iterationWithDate != withDate) return kBadArgument;
    return next(g_pEngine, entry);
  }
  const int n = *position;
  s.iterationWithDate = withDate;
  int status = first(g_pEngine, entry, withDate);
  // The position moves to -1 even when the first call failed, so a caller looks at the status
  // before it goes on.
  if (n == 0) {
    *position = -1;
    return status;
  }
  // Position 3 means one first call and two next calls. The loop stops at the first nonzero
  // status, so a position past the last entry answers the end status.
  for (int i = 1; i < n && status == 0; ++i) status = next(g_pEngine, entry);
  return status;
}

int PatternIteration(int line, int* position, void* entry, bool withDate) {
  return Guarded(kInterface, line, kCaught, [&] {
    if (g_pEngine == nullptr) return kNoEngine;
    if (position == nullptr || entry == nullptr) return kBadArgument;
    const int engine = Iterate(position, entry, withDate, flat::TYRGetFirstPtnDic, flat::TYRGetNextPtnDic);
    // The end test looks at the engine's own code, and PatternStatus only supplies the answer for
    // the other cases.
    return WithEnd(PatternStatus(engine), engine, kDicEnd);
  });
}

int WordIteration(int line, int* position, WordEntry* entry, bool withDate) {
  return Guarded(kInterface, line, kCaught, [&] {
    if (g_pEngine == nullptr) return kNoEngine;
    if (position == nullptr || entry == nullptr || *position < -1) return kBadArgument;
    // The engine fills a local entry, so the caller's record changes only on success. The position
    // may still have moved to -1.
    WordEntry found{};
    const int engine = Iterate(position, &found, withDate, flat::TYRGetFirstWordDic, flat::TYRGetNextWordDic);
    if (engine == 0) {
      // The word's codes to Shift-JIS; the rest is copied unchanged.
      *entry = found;
      // The loop below includes index n, so the unit after the word is converted too: length 5
      // converts units 0 to 5. The cap of 19 keeps the last index inside word[20], and a negative
      // length counts as 0.
      const int n = found.length < 0 ? 0 : (found.length > 19 ? 19 : found.length);
      for (int i = 0; i <= n; ++i) entry->word[i] = static_cast<uint16_t>(TYRSjis::ToSjis(found.word[i]));
    }
    return WithEnd(WordStatus(engine), engine, kDicEnd);
  });
}

using TargetCall = int (*)(void*, const char16_t*, int);
int SetTargets(int line, uint16_t* chars, int count, TargetCall call) {
  return Guarded(kInterface, line, kCaught, [&] {
    if (g_pEngine == nullptr) return kNoEngine;
    if (count > 0 && chars == nullptr) return kBadArgument;
    // Without the 0x4000 flag from TYRSetCharClass the list is ignored and the call still
    // succeeds. The argument checks come first, so a null list with a positive count is refused
    // either way.
    if (!Globals().keepUserChars) return 0;
    CodeBuffer codes = CharListToUnicode(chars, count);
    return call(g_pEngine, codes.get(), count > 0 ? count : 0);
  });
}
}  // namespace

extern "C" {
DLL_EXPORT void TYRSetCharClass(uint32_t flags) {
  GuardedVoid(kInterface, 501, [&] {
    if (g_pEngine == nullptr) return;
    const uint16_t f = ClassFlags(flags);
    // An argument of 0 becomes 0xFFFF, which contains 0x4000 and so keeps the user characters. An
    // argument of 0x2000 lacks it: the target list is emptied, and the engine gets mask 0x3, as
    // both symbol widths go together.
    Globals().keepUserChars = (f & kKeepUserChars) != 0;
    if (!Globals().keepUserChars) flat::TYRSetTargetChar(g_pEngine, nullptr, 0);
    flat::TYRSetClass(g_pEngine, EngineClassMask(f));
  });
}

DLL_EXPORT int TYRCheckUserDefineChar(uint16_t* chars, int count) {
  // Positions and statuses share the return value: 0 or more is a position, and failures are
  // negated, such as -9 without an engine. The guard's value 0x80000001 is likewise the negative
  // of kCaught.
  return Guarded(kInterface, 502, static_cast<int>(0x80000001u), [&] {
    if (g_pEngine == nullptr) return -kNoEngine;
    if (count > 0 && chars == nullptr) return -kBadArgument;
    CodeBuffer codes = CharListToUnicode(chars, count);
    int position = 0;
    // Caught here so that the engine's code is returned negated; a positive one would read as a
    // character position.
    try {
      const int status = flat::TYRIsInDictionary(g_pEngine, codes.get(), count > 0 ? count : 0, &position);
      return status == 0 ? position : -status;
    } catch (const TYR::ITYRException& e) {
      return -e.No();
    }
  });
}

DLL_EXPORT int TYRSetUserDefineChar(uint16_t* chars, int count) {
  return SetTargets(503, chars, count, flat::TYRSetTargetChar);
}

DLL_EXPORT int TYRSetUserUnDefineChar(uint16_t* chars, int count) {
  return SetTargets(504, chars, count, flat::TYRUnsetTargetChar);
}

DLL_EXPORT int TYRColorCharUserADD(_TYR_RECT* rect, uint32_t code, int flag, int) {
  return Guarded(kInterface, 505, kCaught, [&] {
    if (g_pEngine == nullptr) return kNoEngine;
    if (flag != 0 && flag != 1) return kBadArgument;
    return PatternStatus(flat::TYRAddUserPtn(g_pEngine, rect, TYRSjis::ToUnicode2(code & 0xFFFF)));
  });
}

DLL_EXPORT int TYRCharUserDEL(int entry) {
  return Guarded(kInterface, 506, kCaught, [&] {
    return g_pEngine == nullptr ? kNoEngine : PatternStatus(flat::TYRDelUserPtn(g_pEngine, entry));
  });
}

DLL_EXPORT int TYRCharUserGetRec(int* position, void* entry) { return PatternIteration(507, position, entry, false); }
DLL_EXPORT int TYRCharUserGetRecDate(int* position, void* entry) {
  return PatternIteration(508, position, entry, true);
}

DLL_EXPORT int TYRCharUserCHANGE(const char* path) {
  return Guarded(kInterface, 509, kCaught, [&] {
    if (g_pEngine == nullptr) return kNoEngine;
    char16_t wide[256];
    if (!PathToUnicode(path, wide)) return -1;  // a file that cannot be opened
    const int engine = flat::TYRSetUserPtn(g_pEngine, wide);
    return WithEnd(PatternStatus(engine), engine, kDicUnopened);
  });
}

DLL_EXPORT void TYRDeleteAllUserDict() {
  GuardedVoid(kInterface, 510, [&] {
    if (g_pEngine == nullptr) return;
    // Entry 0 is deleted again and again until the engine answers a nonzero status, so the loop's
    // end depends on that answer once nothing is left.
    while (flat::TYRDelUserPtn(g_pEngine, 0) == 0) {
    }
  });
}

DLL_EXPORT int TYRPostProcUserADD(uint16_t* word, int count, int wordClass, int flag, int) {
  return Guarded(kInterface, 511, kCaught, [&] {
    if (g_pEngine == nullptr) return kNoEngine;
    if (flag != 0 && flag != 1) return kBadArgument;
    // The word holds code values with the lead byte high, unlike the byte-order lists of the
    // character functions. A null word or a count of 0 or less gives a null buffer, and the engine
    // judges it.
    CodeBuffer codes = CodeValuesToUnicode(word, count);
    return WordStatus(flat::TYRAddWordDic(g_pEngine, codes.get(), count, wordClass));
  });
}

DLL_EXPORT int TYRPostProcUserDEL(uint16_t* word, int count, int wordClass) {
  return Guarded(kInterface, 512, kCaught, [&] {
    if (g_pEngine == nullptr) return kNoEngine;
    CodeBuffer codes = CodeValuesToUnicode(word, count);
    return WordStatus(flat::TYRDelWordDic(g_pEngine, codes.get(), count, wordClass));
  });
}

DLL_EXPORT int TYRPostProcUserGetRec(int* position, void* entry) {
  return WordIteration(513, position, static_cast<WordEntry*>(entry), false);
}
DLL_EXPORT int TYRPostProcUserGetRecDate(int* position, void* entry) {
  return WordIteration(514, position, static_cast<WordEntry*>(entry), true);
}

DLL_EXPORT int TYRPostProcUserCHANGE(const char* path) {
  return Guarded(kInterface, 515, kCaught, [&] {
    if (g_pEngine == nullptr) return kNoEngine;
    char16_t wide[256];
    if (!PathToUnicode(path, wide)) return -1;
    const int engine = flat::TYRSetWordDic(g_pEngine, wide);
    // An unopened file gives -1, the same answer as a path that could not be converted above.
    return WithEnd(WordStatus(engine), engine, kDicUnopened);
  });
}

DLL_EXPORT int TYRE_SjisToAsc(uint32_t code) {
  return Guarded(kInterface, 516, 0, [&] {
    if (g_pEngine == nullptr) return 0;
    const char16_t ch = TYRSjis::ToUnicode(code & 0xFFFF);
    // 0 stands for a character outside the first 256 as well as for no engine or a caught failure,
    // so callers cannot tell these apart.
    return ch < 256 ? static_cast<int>(ch) : 0;
  });
}
}
