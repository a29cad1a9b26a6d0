// The flat functions of character restrictions, language and user
// dictionaries, with the dictionary walks the engine keeps for the caller.
#include <cstring>

#include "engine/IEngineFamily.h"
#include "engine/TYRConstIterator.h"
#include "engine/TYRFlatFrame.h"
#include "engine/TYRFlatFunctions.h"
#include "velko/geometry/ITYRRect.h"

using namespace tyrflat;

// Wraps the engine's calls for character classes, target characters, language modes and user
// dictionaries, turning engine exceptions into statuses or special answers. A null handle is
// refused before the engine is touched. Pattern and word dictionaries share one pair of walk
// functions: a Walk constant supplies the member functions and the entry size, FirstEntry starts a
// walk that the engine object keeps, and NextEntry continues it. A successful first call must
// therefore come before the next calls, and setting another dictionary ends the kept walk.
extern "C" unsigned TYRSetClass(void* handle, unsigned mask) {
  if (handle == nullptr) return 0xFFFFFFFFu;
  unsigned previous = 0;
  const int status = Guard([&] {
    TraceF("TYRSetCharClass:%d\n", static_cast<int>(mask));
    previous = Engine(handle)->SetClass(mask);
  });
  return status == 0 ? previous : 0xFFFFFFFFu;
}

extern "C" int TYRSetTargetChar(void* handle, const char16_t* chars, int count) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  return TargetStatus("TYRSetUserDefineChars\n", [&] { return Engine(handle)->SetTargetChar(chars, count); });
}

extern "C" int TYRUnsetTargetChar(void* handle, const char16_t* chars, int count) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  return TargetStatus("TYRSetUserDefineChars\n", [&] { return Engine(handle)->UnsetTargetChar(chars, count); });
}

extern "C" int TYRIsInDictionary(void* handle, const char16_t* chars, int count) {
  if (handle == nullptr) return -2;
  int answer = 0;
  const int status = Guard([&] {
    Trace("TYRIsInDictionary\n");
    answer = Base(handle)->IsInDictionary(chars, count);
  });
  // An exception code comes back negated, so code 1 answers -1; code 2 gives the same -2 as a null
  // handle.
  return status == 0 ? answer : -status;
}

extern "C" void TYRSetEngMode(void* handle, int english) {
  if (handle == nullptr) return;
  // Just the low byte of the argument counts: 1 switches on, while 0x100 reads as false. The
  // status from Guard is dropped, since there is no result to carry it.
  Guard([&] { TYRNativeEngine(Engine(handle), u"TYRSetEngMode")->SetEngMode(static_cast<bool>(english & 0xFF)); });
}

int TYRSetPostProcMode(void* handle, int mode) {
  TimeLine("TYRSetPostProcMode", 10, 0, "CompatibleEx");
  if (handle == nullptr || mode < 0 || mode > 2) return TYR_ERR_ARGUMENT;
  // Modes 1 and 2 have the same effect here; only 0 selects TYR_POST_0.
  const int status = Guard([&] { Engine(handle)->SetLangProcMode(mode == 0 ? TYR_POST_0 : TYR_POST_2); });
  if (status == 0) TimeLine("TYRSetPostProcMode", 10, 1, "CompatibleEx");
  return status;
}

// User dictionaries.

namespace {
// The engine's kept walk of one dictionary: its iterator slot and how a
// new walk is made.
struct Walk {
  // Member pointers let the same walk code serve both dictionaries: create makes an iterator on
  // the engine, kept and keep read and set the slot on its base part.
  TYR::TYRConstIterator* (TYR::TYREngine::*create)(bool);
  TYR::TYRConstIterator* (IEngineBase::*kept)() const;
  void (IEngineBase::*keep)(TYR::TYRConstIterator*);
  int entryBytes;
};
constexpr Walk kPatterns{&TYR::TYREngine::CreateUserPtnIt, &IEngineBase::GetPtnIterator, &IEngineBase::SetPtnIterator,
                         kTYRPtnEntryBytes};
constexpr Walk kWords{&TYR::TYREngine::CreateWordDicIt, &IEngineBase::GetWordIterator, &IEngineBase::SetWordIterator,
                      kTYRWordEntryBytes};

// Clears the kept walk before creating a new one, so after a failed start NextEntry normally finds
// no walk and answers TYR_ERR_ARGUMENT instead of continuing an old one.
int FirstEntry(const Walk& walk, void* handle, void* buffer, int flag) {
  if (handle == nullptr || buffer == nullptr) return TYR_ERR_ARGUMENT;
  IEngineBase* base = Base(handle);
  TYR::TYRConstIterator* it = nullptr;
  int result = TYR_OK;
  const int status = Guard([&] {
    (base->*walk.keep)(nullptr);
    it = (Engine(handle)->*walk.create)(static_cast<bool>(flag & 0xFF));
    if (it == nullptr) {
      result = TYR_ERR_NO_DICTIONARY;
      return;
    }
    const void* entry = it->Next();  // the first entry
    if (entry == nullptr) {
      // An empty dictionary leaves no walk behind. The pointer is cleared so that the clean-up
      // after Guard does not delete the iterator again.
      delete it;
      it = nullptr;
      result = TYR_ERR_WALK_END;
      return;
    }
    std::memcpy(buffer, entry, walk.entryBytes);
    (base->*walk.keep)(it);
  });
  if (status != 0) {
    // An exception can strike before or after the engine took the iterator, so it is deleted here
    // only if the slot does not hold it.
    if (it != nullptr && (base->*walk.kept)() != it) delete it;
    return status;
  }
  return result;
}

// Continues the walk FirstEntry left in the slot. At the end it answers TYR_ERR_WALK_END, leaves
// the buffer unchanged and keeps the iterator in the slot.
int NextEntry(const Walk& walk, void* handle, void* buffer) {
  if (handle == nullptr || buffer == nullptr) return TYR_ERR_ARGUMENT;
  TYR::TYRConstIterator* it = (Base(handle)->*walk.kept)();
  if (it == nullptr) return TYR_ERR_ARGUMENT;
  int result = TYR_OK;
  const int status = Guard([&] {
    const void* entry = it->Next();
    if (entry == nullptr) {
      result = TYR_ERR_WALK_END;
      return;
    }
    std::memcpy(buffer, entry, walk.entryBytes);
  });
  return status != 0 ? status : result;
}
}  // namespace

extern "C" int TYRSetUserPtn(void* handle, const char16_t* path) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] {
    // A kept walk belongs to the dictionary that was open before, so it is dropped once the engine
    // reports the new one as set; otherwise the walk stays.
    if (Engine(handle)->SetUserPtn(path)) Base(handle)->SetPtnIterator(nullptr);
  });
}

extern "C" int TYRAddUserPtn(void* handle, _TYR_RECT* area, char16_t code) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  const TYR::ITYRRect rect(area);
  return Guard([&] { Engine(handle)->AddUserPtn(&rect, code); });
}

extern "C" int TYRDelUserPtn(void* handle, int index) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] { Engine(handle)->DelUserPtn(index); });
}

// The buffer must hold a whole pattern entry, 576 bytes, whatever the entry contains; the word
// walk below needs 80.
extern "C" int TYRGetFirstPtnDic(void* handle, void* buffer, int flag) { return FirstEntry(kPatterns, handle, buffer, flag); }
extern "C" int TYRGetNextPtnDic(void* handle, void* buffer) { return NextEntry(kPatterns, handle, buffer); }

extern "C" int TYRSetWordDic(void* handle, const char16_t* path) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] {
    if (Engine(handle)->SetWordDic(path)) Base(handle)->SetWordIterator(nullptr);
  });
}

extern "C" int TYRAddWordDic(void* handle, const char16_t* word, int length, int wordClass) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] { Engine(handle)->AddWordDic(word, length, wordClass); });
}

extern "C" int TYRDelWordDic(void* handle, const char16_t* word, int length, int wordClass) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] { Engine(handle)->DelWordDic(word, length, wordClass); });
}

extern "C" int TYRGetFirstWordDic(void* handle, void* buffer, int flag) { return FirstEntry(kWords, handle, buffer, flag); }
extern "C" int TYRGetNextWordDic(void* handle, void* buffer) { return NextEntry(kWords, handle, buffer); }
