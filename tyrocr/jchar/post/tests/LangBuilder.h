// Test support: small language files (the post-processor's word file) made
// field by field, in either byte order, and candidate chains.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "velko/cand/ITYRCandInfBase.h"

namespace posttest {

struct Word {
  std::u16string text;
  int classId;
  int conn;      // connection and priority byte
  int third = 0;  // third header word (first list only)
};

struct LangFile {
  std::vector<Word> list1;  // function words (3 header words)
  std::vector<Word> list2;  // content words
  // Pairs of character types that may follow each other.
  std::vector<std::pair<int, int>> types = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 4}, {4, 0}, {4, 1},
                                            {1, 4}, {4, 4}, {2, 2}, {3, 3}, {8, 8}, {0, 9}, {1, 9}};
  std::vector<int> class0;                    // classes listed for class 0
  std::vector<std::pair<int, int>> connects;  // '1' cells of D: (class id, column)
  bool otherOrder = false;
  uint32_t headerBytes = 64;
};

inline void Put(std::vector<uint8_t>& b, uint32_t v, int bytes, bool other) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * (other ? bytes - 1 - i : i))));
}

// A word list section: version block, records, index (words, entries).
inline std::vector<uint8_t> ListSection(const std::vector<Word>& words, int head, bool other, uint32_t* recWords,
                                        uint32_t* entries) {
  std::map<char16_t, std::vector<const Word*>> byKey;
  for (const Word& w : words) byKey[w.text.back()].push_back(&w);
  std::vector<uint16_t> rec;
  std::vector<uint8_t> index;
  for (auto& [key, list] : byKey) {
    std::stable_sort(list.begin(), list.end(), [](const Word* a, const Word* b) { return a->text.size() > b->text.size(); });
    Put(index, key, 2, other);
    Put(index, static_cast<uint32_t>(list.size()), 2, other);
    Put(index, static_cast<uint32_t>(rec.size()), 4, other);
    for (const Word* w : list) {
      rec.push_back(static_cast<uint16_t>(w->text.size() << 8 | 0x10));
      rec.push_back(static_cast<uint16_t>(w->classId << 8 | w->conn));
      if (head == 3) rec.push_back(static_cast<uint16_t>(w->third));
      for (size_t k = w->text.size() - 1; k-- > 0;) rec.push_back(w->text[k]);
    }
  }
  if (rec.size() % 2) rec.push_back(0);
  Put(index, 0xFFF0, 2, other);
  Put(index, 0, 2, other);
  Put(index, static_cast<uint32_t>(rec.size()), 4, other);
  std::vector<uint8_t> b;
  Put(b, 0x85588558u, 4, other);
  Put(b, 1, 2, other);
  Put(b, 1, 2, other);
  for (uint16_t w : rec) Put(b, w, 2, other);
  b.insert(b.end(), index.begin(), index.end());
  *recWords = static_cast<uint32_t>(rec.size());
  *entries = static_cast<uint32_t>(index.size() / 8);
  return b;
}

inline std::vector<uint8_t> Build(const LangFile& f) {
  const bool o = f.otherOrder;
  std::vector<uint8_t> a(144, '0');
  for (auto [x, y] : f.types) a[x * 12 + y] = '1';
  std::vector<uint8_t> b, c;
  for (int id = 0; id < 231; ++id) {
    Put(b, id == 0 ? static_cast<uint32_t>(f.class0.size()) : 0, 4, o);
    Put(b, 0, 4, o);
  }
  for (int id : f.class0) {
    Put(c, id, 2, o);
    Put(c, 0, 2, o);
  }
  std::vector<uint8_t> d(232 * 181, '0');
  for (auto [row, col] : f.connects) d[row * 181 + col] = '1';
  uint32_t w1, e1, w2, e2;
  std::vector<uint8_t> l1 = ListSection(f.list1, 3, o, &w1, &e1);
  std::vector<uint8_t> l2 = ListSection(f.list2, 2, o, &w2, &e2);
  const uint32_t h[16] = {f.headerBytes, 144, static_cast<uint32_t>(b.size()), static_cast<uint32_t>(c.size()),
                          static_cast<uint32_t>(d.size()), w1 * 2, e1 * 8, w2 * 2, 0, 0, 0, 0, w1, e1, w2, e2};
  std::vector<uint8_t> out;
  for (uint32_t v : h) Put(out, v, 4, o);
  for (auto* part : {&a, &b, &c, &d, &l1, &l2}) out.insert(out.end(), part->begin(), part->end());
  return out;
}

// One character: candidates (code, value), confirmed or not, a box.
struct Char {
  std::vector<std::pair<char16_t, uint16_t>> cands;
  bool fix = false;
  int width = 20, height = 20;
};

// Records linked through next; the vector owns them.
struct Chain {
  std::vector<ITYRCandInfBase> recs;
  explicit Chain(const std::vector<Char>& chars) : recs(chars.size()) {
    int x = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
      ITYRCandInfBase& r = recs[i];
      for (int k = 0; k < 10; ++k) r.cand[k].Set(0, 0);
      for (size_t k = 0; k < chars[i].cands.size() && k < 10; ++k)
        r.cand[k].Set(chars[i].cands[k].first, chars[i].cands[k].second);
      r.inf = chars[i].fix ? 0x8000 : 0;
      r.Set2(x, 0, x + chars[i].width, chars[i].height);
      x += chars[i].width + 2;
      r.next = i + 1 < chars.size() ? &recs[i + 1] : nullptr;
    }
  }
  TYR::tagITYRCandInf* First() { return &recs[0]; }
  std::u16string Text() const {
    std::u16string s;
    for (const auto& r : recs) s += static_cast<char16_t>(r.cand[0].code);
    return s;
  }
};

// A character whose first candidate is `first` and whose second is `second`
// (value 10 worse); second 0 for none.
inline Char C(char16_t first, char16_t second = 0, bool fix = false) {
  Char c;
  c.cands.push_back({first, 700});
  if (second != 0) c.cands.push_back({second, 710});
  c.fix = fix;
  return c;
}

}  // namespace posttest
