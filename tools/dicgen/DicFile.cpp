/*
 * Serialises a class set with its models and tables into one byte vector, and splices records
 * between two such files. WriteDictionary lays down the records first, then the tables, noting
 * where each begins, and fills in the header last. The two merge functions work on finished bytes:
 * they read counts and offsets back from the header, compare the class codes record by record, and
 * then copy whole 880-byte records. The field positions are plain numbers repeated in the writer
 * and the readers, so a change of layout has to be made in all of them.
 */
#include "DicFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "jchar/DictionaryFormat.h"

namespace dicgen {
namespace {

// Writes the low 16 bits in host byte order and grows the vector when the field lies past its end.
// The same call therefore patches an existing field or extends the file; memcpy avoids any
// alignment demand.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  const uint16_t x = static_cast<uint16_t>(v);
  std::memcpy(&b[at], &x, 2);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  std::memcpy(&b[at], &v, 4);
}
void Append16(std::vector<uint8_t>& b, uint32_t v) { Put16(b, b.size(), v); }

// Get16 and Get32 do no bounds check, so callers compare the file size with the offsets first.
uint32_t Get16(const std::vector<uint8_t>& b, size_t at) {
  uint16_t x;
  std::memcpy(&x, &b[at], 2);
  return x;
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t x;
  std::memcpy(&x, &b[at], 4);
  return x;
}

// Rounds to the nearest integer and then clamps: -3.2 gives 0, 260 gives 255.
uint8_t Byte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

// models must hold at least as many entries as classes, variants and worn alternates together, in
// that order, and the set must have at least one class, as the header takes the code of the first.
std::vector<uint8_t> WriteDictionary(const ClassSet& set, const std::vector<ClassModel>& models, const Tables& t,
                                     uint16_t codePage) {
  const uint32_t m = static_cast<uint32_t>(set.classes.size());
  const uint32_t v = m + static_cast<uint32_t>(set.variants.size());
  const uint32_t n = v + static_cast<uint32_t>(set.worn.size());
  // Records start out as zeros, so the gaps between fields, such as the 15 bytes after each
  // 49-byte direction, stay zero.
  std::vector<uint8_t> b(64 + 880 * n, 0);
  for (uint32_t i = 0; i < n; ++i) {
    const ClassEntry& e = i < m ? set.classes[i] : i < v ? set.variants[i - m] : set.worn[i - v];
    const ClassModel& r = models[i];
    const size_t at = 64 + 880 * i;
    // Unit directions as signed bytes of length at most 127, so that the
    // eigen term never outgrows the squared difference it corrects.
    for (int k = 0; k < 10; ++k) {
      // Rounding can lengthen a vector beyond 127, so the scale shrinks and the length is measured
      // again, for up to four rounds. Four components of 0.5 round to 64 each, squared length
      // 16384 against 16129; the scale drops to about 125.9, the components become 63 and the sum
      // 15876 passes.
      double scale = 127;
      for (int round = 0; round < 4; ++round) {
        double sq = 0;
        for (int j = 0; j < 49; ++j) sq += std::pow(static_cast<double>(std::lround(r.vec[k][j] * scale)), 2);
        if (sq <= 127.0 * 127.0) break;
        scale *= 127 / std::sqrt(sq) * 0.999;
      }
      for (int j = 0; j < 49; ++j)
        b[at + 64 * k + j] = static_cast<uint8_t>(static_cast<int8_t>(std::clamp(std::lround(r.vec[k][j] * scale), -127L, 127L)));
    }
    for (int j = 0; j < 64; ++j) b[at + 640 + j] = Byte(r.peri[j]);
    for (int j = 0; j < 49; ++j) b[at + 704 + j] = Byte(r.mesh[j]);
    std::memcpy(&b[at + 768], r.meshSel, 20);
    std::memcpy(&b[at + 800], r.periSel, 20);
    // Maps 0 to 1 onto 0 to 65535, so 0.5 is stored as 32768. A value above 1 would wrap, as Put16
    // keeps 16 bits.
    for (int k = 0; k < 10; ++k) Put16(b, at + 832 + 2 * k, static_cast<uint32_t>(std::lround(r.beta[k] * 65535)));
    // Negative partners are stored as two's complement: -1 as 0xFFFFFFFF, -40 as 0xFFFFFFD8.
    Put32(b, at + 852, static_cast<uint32_t>(e.partner));
    Put32(b, at + 856, e.penalty);
    Put32(b, at + 860, e.condition);
    Put32(b, at + 864, 0);
    Put16(b, at + 868, e.sjis);
    Put16(b, at + 870, e.code);
    Put16(b, at + 872, r.c);
    Put16(b, at + 874, r.a);
    Put16(b, at + 876, r.b);
  }
  // Here and below, the size of the vector before a table is written is that table's offset. The
  // records end on a multiple of 16, so these 32-bit values are aligned.
  const uint32_t classBits = static_cast<uint32_t>(b.size());
  for (uint32_t i = 0; i < m; ++i) Put32(b, classBits + 4 * i, set.classes[i].bits);
  const uint32_t centres = static_cast<uint32_t>(b.size());
  for (const auto& c : t.centres)
    for (uint16_t v : c) Append16(b, v);
  const uint32_t members = static_cast<uint32_t>(b.size());
  for (const auto& list : t.members)
    for (uint16_t v : list) Append16(b, v);
  const uint32_t memberPos = static_cast<uint32_t>(b.size());
  uint32_t pos = 0;
  Append16(b, 0);
  // Running totals, one more than there are lists: member lists of 3 and 5 entries give 0, 3, 8,
  // so list i spans entries i to i+1. The totals are stored in 16 bits and must stay below 65536.
  for (const auto& list : t.members) Append16(b, pos += static_cast<uint32_t>(list.size()));
  for (int i = 0; i < 3; ++i) Append16(b, 0);
  const uint32_t kana = static_cast<uint32_t>(b.size());
  for (uint16_t k : t.kana) Append16(b, k);
  Append16(b, 0xFFFF);
  const uint32_t lists = static_cast<uint32_t>(b.size());
  // An empty list still writes its terminator, so a reader can count terminators to find a list.
  // 0xFFFF cannot serve as an entry.
  for (const auto& l : t.lists) {
    for (uint16_t v : l) Append16(b, v);
    Append16(b, 0xFFFF);
  }
  while (b.size() % 4 != 0) b.push_back(0);
  // The header waits until now because it needs the padded file size and the table offsets.
  Put16(b, 0, 0x8559);
  Put16(b, 2, 5);
  Put16(b, 4, 1);
  Put16(b, 6, 0);
  Put32(b, 8, static_cast<uint32_t>(b.size()));
  char16_t lastCode = 0;
  for (const ClassEntry& e : set.classes) lastCode = e.code;
  // These go to bytes 12 to 29. The functions below rely on three of them: the record count at 12,
  // the class count at 20 and the variant count at 22.
  const uint32_t shorts[9] = {n, 10, 49, 64, m, static_cast<uint32_t>(set.variants.size()), set.classes[0].code,
                              lastCode, codePage};
  for (int i = 0; i < 9; ++i) Put16(b, 12 + 2 * i, shorts[i]);
  const uint32_t offsets[7] = {classBits, centres, members, memberPos, kana, lists, 0};
  for (int i = 0; i < 7; ++i) Put32(b, 32 + 4 * i, offsets[i]);
  return b;
}

// The alternates go between the last shipped record and the first shipped table, so the existing
// records keep their positions and only the tables move.
std::vector<uint8_t> AddAlternatesOnto(const std::vector<uint8_t>& shipped, const std::vector<uint8_t>& fresh) {
  if (shipped.size() < 64 || fresh.size() < 64) throw std::runtime_error("not a dictionary");
  const uint32_t records = Get16(shipped, 12), all = Get16(fresh, 12);
  const size_t end = 64 + size_t{880} * records, freshEnd = 64 + size_t{880} * all;
  // fresh must have more records than shipped, or there would be nothing to add.
  if (Get16(shipped, 20) != Get16(fresh, 20) || Get16(shipped, 22) != Get16(fresh, 22) || all <= records ||
      shipped.size() < end || fresh.size() < freshEnd)
    throw std::runtime_error("the dictionaries do not hold the same classes");
  for (uint32_t i = 0; i < records; ++i)
    if (Get16(shipped, 64 + 880 * i + 870) != Get16(fresh, 64 + 880 * i + 870))
      throw std::runtime_error("the dictionaries do not hold the same classes");
  for (uint32_t i = records; i < all; ++i)
    if ((Get32(fresh, 64 + 880 * i + 852) & static_cast<uint32_t>(dicfile::kWornAlternate)) == 0) throw std::runtime_error("a record past the variants is no worn alternate");
  std::vector<uint8_t> b(shipped.begin(), shipped.begin() + static_cast<std::ptrdiff_t>(end));
  b.insert(b.end(), fresh.begin() + static_cast<std::ptrdiff_t>(end), fresh.begin() + static_cast<std::ptrdiff_t>(freshEnd));
  b.insert(b.end(), shipped.begin() + static_cast<std::ptrdiff_t>(end), shipped.end());
  // Three added alternates move the tables by 2640 bytes. Table offsets of 0 mean no table and
  // stay 0.
  const uint32_t shift = 880 * (all - records);
  Put16(b, 12, all);
  Put32(b, 8, static_cast<uint32_t>(b.size()));
  for (int i = 0; i < 7; ++i)
    if (const uint32_t at = Get32(b, 32 + 4 * i); at != 0) Put32(b, 32 + 4 * i, at + shift);
  return b;
}

// The total record counts may differ, since only the class records at the front are compared and
// copied.
std::vector<uint8_t> KanjiOnto(const std::vector<uint8_t>& shipped, const std::vector<uint8_t>& fresh) {
  if (shipped.size() < 64 || fresh.size() < 64) throw std::runtime_error("not a dictionary");
  // The position of the class bits depends on the number of records, so it is read from the header
  // of fresh and not computed.
  const uint32_t classes = Get16(fresh, 20), bits = Get32(fresh, 32);
  if (Get16(shipped, 20) != classes || Get16(shipped, 22) != Get16(fresh, 22) || Get16(shipped, 12) < classes ||
      Get16(fresh, 12) < classes || shipped.size() < 64 + size_t{880} * classes ||
      fresh.size() < 64 + size_t{880} * classes || fresh.size() < bits + size_t{4} * classes)
    throw std::runtime_error("the dictionaries do not hold the same classes");
  for (uint32_t i = 0; i < classes; ++i)
    if (Get16(shipped, 64 + 880 * i + 870) != Get16(fresh, 64 + 880 * i + 870))
      throw std::runtime_error("the dictionaries do not hold the same classes");
  std::vector<uint8_t> b = shipped;
  for (uint32_t i = 0; i < classes; ++i) {
    // The bits of fresh decide what counts as kanji. The copy takes the whole record, including
    // partner, penalty and codes, not just the model.
    if ((Get32(fresh, bits + 4 * i) & kKanjiBits) == 0) continue;
    const size_t at = 64 + size_t{880} * i;
    std::copy(fresh.begin() + static_cast<std::ptrdiff_t>(at), fresh.begin() + static_cast<std::ptrdiff_t>(at + 880),
              b.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return b;
}

// Reads the field written from the model's a, for classes alone; variants and alternates do not
// count. With an even number of classes it returns the upper of the two middle values: the third
// smallest of four.
double TypicalScale(const std::vector<uint8_t>& dic) {
  if (dic.size() < 64) throw std::runtime_error("not a dictionary");
  const uint32_t classes = Get16(dic, 20);
  if (classes == 0 || dic.size() < 64 + size_t{880} * classes) throw std::runtime_error("not a dictionary");
  std::vector<uint32_t> a(classes);
  for (uint32_t i = 0; i < classes; ++i) a[i] = Get16(dic, 64 + 880 * i + 874);
  std::nth_element(a.begin(), a.begin() + classes / 2, a.end());
  return a[classes / 2];
}

}  // namespace dicgen
