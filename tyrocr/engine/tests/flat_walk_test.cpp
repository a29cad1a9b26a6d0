// Whole user-dictionary walks through the flat and managed-caller
// functions, over an engine whose dictionaries hold entries the test
// gives: every entry in order, the end answered again and again, a new
// walk from the first entry, and the walk dropped when a dictionary opens.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/IEngineFamily.h"
#include "engine/TYRConstIterator.h"
#include "engine/TYREngineCreator.h"
#include "engine/TYRFlatCS.h"

namespace {

// A walk over entries the test holds.
class ListWalk : public TYR::TYRConstIterator {
 public:
  explicit ListWalk(const std::vector<std::string>* entries) : m_entries(entries) {}
  bool HasNext() const override { return m_next < m_entries->size(); }
  const void* Current() const override { return m_next > 0 ? (*m_entries)[m_next - 1].data() : nullptr; }
  const void* Next() override { return HasNext() ? (*m_entries)[m_next++].data() : nullptr; }

 private:
  const std::vector<std::string>* m_entries;
  size_t m_next = 0;
};

// A native engine whose user dictionaries are the test's lists; opening
// one always succeeds.
class DictionaryEngine : public IEngineORG {
 public:
  explicit DictionaryEngine(const tagTYRProcMode* mode) : IEngineORG(TYR_LANG_JAPANESE, mode, nullptr, nullptr) {}
  bool SetWordDic(const char16_t*) override { return true; }
  TYR::TYRConstIterator* CreateWordDicIt(bool) override { return words != nullptr ? new ListWalk(words) : nullptr; }
  bool SetUserPtn(const char16_t*) override { return true; }
  TYR::TYRConstIterator* CreateUserPtnIt(bool) override {
    return patterns != nullptr ? new ListWalk(patterns) : nullptr;
  }
  const std::vector<std::string>* words = nullptr;
  const std::vector<std::string>* patterns = nullptr;
};

void Walks(DictionaryEngine* engine) {
  void* e = static_cast<TYR::TYREngine*>(engine);
  // Three words of 80 bytes and two patterns of 576, each its own letter.
  std::vector<std::string> words, patterns;
  for (char c : {'a', 'b', 'c'}) words.push_back(std::string(kTYRWordEntryBytes - 1, c) + '#');
  for (char c : {'p', 'q'}) patterns.push_back(std::string(kTYRPtnEntryBytes - 1, c) + '#');
  char buffer[kTYRPtnEntryBytes + 1];

  // No dictionary open: 527; an empty one: 522; nothing kept either way.
  EXPECT_EQ(TYRGetFirstWordDic(e, buffer, 0), TYR_ERR_NO_DICTIONARY);
  EXPECT_EQ(TYRGetNextWordDic(e, buffer), 2);
  const std::vector<std::string> none;
  engine->words = &none;
  EXPECT_EQ(TYRGetFirstWordDic(e, buffer, 0), TYR_ERR_WALK_END);
  EXPECT_EQ(TYRGetNextWordDic(e, buffer), 2);

  struct Dictionary {
    const char* name;
    std::vector<std::string>* entries;
    int (*first)(void*, void*, int);
    int (*next)(void*, void*);
    int (*open)(void*, const char16_t*);
  } dictionaries[] = {
      {"words", &words, TYRGetFirstWordDic, TYRGetNextWordDic, TYRSetWordDic},
      {"patterns", &patterns, TYRGetFirstPtnDic, TYRGetNextPtnDic, TYRSetUserPtn},
      {"words, managed caller", &words, TYRGetFirstWordDicCS, TYRGetNextWordDicCS, TYRSetWordDicCS},
      {"patterns, managed caller", &patterns, TYRGetFirstPtnDicCS, TYRGetNextPtnDicCS, TYRSetUserPtnCS},
  };
  engine->words = &words;
  engine->patterns = &patterns;
  for (const Dictionary& d : dictionaries) {
    SCOPED_TRACE(d.name);
    const size_t bytes = d.entries->front().size();
    for (int pass = 0; pass < 2; ++pass) {  // a new first entry starts the walk again
      std::memset(buffer, 0, sizeof buffer);
      ASSERT_EQ(d.first(e, buffer, 1), 0);
      EXPECT_EQ(std::string(buffer, bytes), d.entries->front());
      EXPECT_EQ(buffer[bytes], 0) << "nothing written past the entry";
      for (size_t i = 1; i < d.entries->size(); ++i) {
        ASSERT_EQ(d.next(e, buffer), 0);
        EXPECT_EQ(std::string(buffer, bytes), (*d.entries)[i]);
      }
      buffer[0] = '!';
      EXPECT_EQ(d.next(e, buffer), TYR_ERR_WALK_END);
      EXPECT_EQ(d.next(e, buffer), TYR_ERR_WALK_END);  // the walk stays at its end
      EXPECT_EQ(buffer[0], '!');
    }
    // Opening a dictionary drops the walk kept for it.
    ASSERT_EQ(d.open(e, u"user.dic"), 0);
    EXPECT_EQ(d.next(e, buffer), 2);
  }
  // A walk still kept when the engine goes is deleted with it (the sanitizer's leak check).
  ASSERT_EQ(TYRGetFirstWordDic(e, buffer, 0), 0);
}

}  // namespace

TEST(FlatWalk, WholeUserDictionaryWalks) {
  std::thread([] {
    // The creator sets up the thread's memory manager and context.
    TYR::TYREngine* first = TYR::TYREngineCreator().GetEngine(TYR_LANG_JAPANESE, TYR_ENGINE_VERSION);
    ASSERT_NE(first, nullptr);
    tagTYRProcMode mode = TYR::TYREngineCreator::c_DefaultMode;
    auto* e = new (dynamic_cast<IEngineImp*>(first)->GetMemory()) DictionaryEngine(&mode);
    e->Initialize();
    Walks(e);
    delete e;
    EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(first), 0);
  }).join();
}
