// Test support: recognition dictionaries for the classifier tests, with the
// record models, size-class lists, kana cluster list and prototypes chosen
// by the test (host byte order). By default a record's fine distance is
// twice its constant term (no mesh or eigen term), so tests set distances
// directly; records made from images get a mesh term instead.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "jchar/DictionaryFormat.h"
#include "jchar/tests/DicBuilder.h"

namespace clsdic {

struct Record {
  char16_t code = 0;
  uint32_t bits = 0x10000;  // first-level kanji
  std::array<uint8_t, 49> mesh{};
  std::array<uint8_t, 64> peri{};
  std::array<uint8_t, 20> meshSel{};
  std::array<uint8_t, 20> periSel{};
  int8_t eigen[10][49] = {};
  uint16_t weight[10] = {};
  uint32_t penalty = 0, condition = 99;
  uint16_t constant = 30000, meanWeight = 0, eigenWeight = 0;
};

struct Dic {
  std::vector<Record> records;
  std::vector<std::vector<uint16_t>> lists = std::vector<std::vector<uint16_t>>(54);
  std::vector<uint16_t> kana;
  std::vector<std::array<uint16_t, 64>> centres;
  std::vector<std::vector<uint16_t>> members;  // one list per prototype
  // Vertical variants, then worn alternates, after the classes: the record
  // and the class it stands for.
  std::vector<std::pair<Record, int>> variants;
  std::vector<std::pair<Record, int>> alternates;

  // n records with distinct kanji codes from 0x4E00 + 0x100 on.
  explicit Dic(int n = 260) : records(n) {
    for (int i = 0; i < n; ++i) {
      records[i].code = static_cast<char16_t>(0x4F00 + i);
      for (int j = 0; j < 20; ++j) records[i].meshSel[j] = static_cast<uint8_t>(j * 2), records[i].periSel[j] = static_cast<uint8_t>(j * 3);
    }
  }
};

inline std::vector<uint8_t> Build(const Dic& d) {
  using dictest::Put16;
  using dictest::Put32;
  const uint32_t n = static_cast<uint32_t>(d.records.size());
  const uint32_t v = n + static_cast<uint32_t>(d.variants.size());
  const uint32_t all = v + static_cast<uint32_t>(d.alternates.size());
  std::vector<uint8_t> b(64 + 880 * all, 0);
  for (uint32_t i = 0; i < all; ++i) {
    const Record& r = i < n ? d.records[i] : i < v ? d.variants[i - n].first : d.alternates[i - v].first;
    const uint32_t partner = i < n   ? 0xFFFFFFFFu
                             : i < v ? static_cast<uint32_t>(d.variants[i - n].second)
                                     : static_cast<uint32_t>(dicfile::kWornAlternate | d.alternates[i - v].second);
    const size_t at = 64 + 880 * i;
    for (int k = 0; k < 10; ++k)
      for (int j = 0; j < 49; ++j) b[at + 64 * k + j] = static_cast<uint8_t>(r.eigen[k][j]);
    std::memcpy(&b[at + 640], r.peri.data(), 64);
    std::memcpy(&b[at + 704], r.mesh.data(), 49);
    std::memcpy(&b[at + 768], r.meshSel.data(), 20);
    std::memcpy(&b[at + 800], r.periSel.data(), 20);
    for (int k = 0; k < 10; ++k) Put16(b, at + 832 + 2 * k, r.weight[k], false);
    Put32(b, at + 852, partner, false);
    Put32(b, at + 856, r.penalty, false);
    Put32(b, at + 860, r.condition, false);
    Put16(b, at + 870, r.code, false);
    Put16(b, at + 872, r.constant, false);
    Put16(b, at + 874, r.meanWeight, false);
    Put16(b, at + 876, r.eigenWeight, false);
  }
  const uint32_t classBits = static_cast<uint32_t>(b.size());
  for (uint32_t i = 0; i < n; ++i) Put32(b, classBits + 4 * i, d.records[i].bits, false);
  const uint32_t centres = static_cast<uint32_t>(b.size());
  for (const auto& c : d.centres)
    for (uint16_t v : c) Put16(b, b.size(), v, false);
  const uint32_t members = static_cast<uint32_t>(b.size());
  for (const auto& m : d.members)
    for (uint16_t v : m) Put16(b, b.size(), v, false);
  const uint32_t memberPos = static_cast<uint32_t>(b.size());
  uint32_t pos = 0;
  Put16(b, b.size(), 0, false);
  for (const auto& m : d.members) Put16(b, b.size(), pos += static_cast<uint32_t>(m.size()), false);
  const uint32_t kana = static_cast<uint32_t>(b.size());
  for (uint16_t k : d.kana) Put16(b, b.size(), k, false);
  Put16(b, b.size(), 0xFFFF, false);
  const uint32_t lists = static_cast<uint32_t>(b.size());
  for (const auto& l : d.lists) {
    for (uint16_t v : l) Put16(b, b.size(), v, false);
    Put16(b, b.size(), 0xFFFF, false);
  }
  while (b.size() % 4 != 0) b.push_back(0);
  const uint32_t size = static_cast<uint32_t>(b.size());
  Put16(b, 0, 0x8559, false);
  Put16(b, 2, 5, false);
  Put32(b, 8, size, false);
  const uint32_t shorts[9] = {all, 0, 0, 64, n, v - n, 0, 0, 932};
  for (int i = 0; i < 9; ++i) Put16(b, 12 + 2 * i, shorts[i], false);
  const uint32_t offsets[7] = {classBits, centres, members, memberPos, kana, lists, 0};
  for (int i = 0; i < 7; ++i) Put32(b, 32 + 4 * i, offsets[i], false);
  return b;
}

}  // namespace clsdic
