/*
 * Reads the old big-endian record files and rebuilds them as 880-byte records behind a 64-byte
 * head, with two public translations on top. Both go through ConvertRecords, which fills a
 * Converted. TranslateDic then shortens the head to 32 bytes and appends the post dictionary of a
 * current file, while TranslateDic2 adds penalties and six tables whose offsets go into the head.
 * Errors travel as a thrown Status that Run turns into the return value, so helpers call Fail
 * instead of passing codes back. Output is written after the conversion work, because a Fail on
 * the way must leave the old output in place.
 */
#include "DicConv.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <vector>

#include "jchar/Dictionary.h"
#include "jchar/DictionaryFormat.h"
#include "platform/files.h"
#include "velko/core/TYRException.h"
#include "velko/text/TYRSjis.h"

namespace dicconv {
namespace {

constexpr uint32_t kCodeRecord = 492;  // u16 code + ten eigenvectors of 49 bytes
// 49 mean bytes, one skipped byte, big-endian words at 50 (mean weight), 52 to 71 (ten weights),
// 72 (eigen weight) and 74 (constant), then 20 selection bytes from 76: 96 in all.
constexpr uint32_t kMeshRecord = 96;
// 64 mean bytes followed by 20 selection bytes.
constexpr uint32_t kPeriRecord = 84;
constexpr uint32_t kFirstPart = 2000;  // code records in jocr1.dic
// The limit itself is still accepted; an 8000th class value ends the conversion with 512.
constexpr size_t kMaxClassValues = 7999;
constexpr size_t kMaxTableValues = 59999;

// Carries a status code from Fail up to Run, which is the one place that catches it; code that can
// Fail must therefore run inside Run.
struct Status {
  int code;
};
[[noreturn]] void Fail(int code) { throw Status{code}; }

std::string Join(const std::string& dir, const char* name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A whole file; missing: *ok false.
std::string ReadAll(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
std::string MustRead(const std::string& path) {
  bool ok;
  std::string s = ReadAll(path, &ok);
  if (!ok) Fail(512);
  return s;
}

// High byte first: the bytes 82 4F give 0x824F. The casts to uint8_t keep a negative char from
// filling the upper bits. There is no range check, so the caller must have made sure that at + 1
// lies inside b.
uint16_t Be16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) << 8 | static_cast<uint8_t>(b[at + 1]));
}

// Stores in the machine's own byte order, unlike the old record files, and overwrites in place: b
// must already be long enough.
void Put16(std::string& b, size_t at, uint32_t v) {
  const uint16_t x = static_cast<uint16_t>(v);
  std::memcpy(&b[at], &x, 2);
}
void Put32(std::string& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// The old variant codes F040-F054 to the Shift-JIS codes they stand for.
unsigned VariantCode(unsigned old) {
  // For example 0xF042 gives 0x8169 + 2 = 0x816B.
  if (old >= 0xF040 && old <= 0xF051) return 0x8169 + (old - 0xF040);
  if (old == 0xF052) return 0x815D;
  if (old == 0xF053) return 0x8160;
  if (old == 0xF054) return 0x815B;
  Fail(512);
}

// Outside code page 932 the old code is taken over as a UTF-16 value unchanged. A result of 0
// becomes U+2470, so that no record ends up with code 0.
char16_t NewCode(unsigned mapped, unsigned codePage) {
  const char16_t c = codePage == 932 ? TYRSjis::ToUnicode(mapped) : static_cast<char16_t>(mapped);
  return c == 0 ? u'\u2470' : c;
}

// Result of ConvertRecords. The first `classes` records are ordinary classes and the remaining
// ones up to `count` are vertical variants; oldCodes runs parallel to the records.
struct Converted {
  std::string head;     // 64 bytes
  std::string records;  // C x 880
  uint32_t count = 0;
  uint32_t classes = 0;
  std::vector<uint16_t> oldCodes;  // after mapping
};

// Record conversion common to both tools.
Converted ConvertRecords(const Paths& p, uint16_t version, uint16_t word4, unsigned codePage) {
  const std::string r3 = MustRead(Join(p.oldDir, "jocr3.dic"));
  if (r3.size() < 8) Fail(512);
  Converted out;
  const uint32_t c = Be16(r3, 0);
  // A mesh record holds ten weights, so a larger count must not read on into the words behind
  // them. The head below still gets the uncapped number.
  const uint32_t eigenCount = Be16(r3, 2) < 10 ? Be16(r3, 2) : 10;
  if (c == 0) Fail(512);
  // Every part must be there before anything is allocated.
  if (r3.size() < 8 + uint64_t{c} * (kMeshRecord + kPeriRecord)) Fail(512);
  // With 2500 records, 2000 come from jocr1.dic and 500 from jocr2.dic, which must then hold 500 *
  // 492 = 246000 bytes. Up to 2000 records jocr2.dic is not opened.
  const uint32_t first = c < kFirstPart ? c : kFirstPart;
  const std::string r1 = MustRead(Join(p.oldDir, "jocr1.dic"));
  if (r1.size() < uint64_t{first} * kCodeRecord) Fail(512);
  std::string r2;
  if (c > kFirstPart) {
    r2 = MustRead(Join(p.oldDir, "jocr2.dic"));
    if (r2.size() < uint64_t{c - kFirstPart} * kCodeRecord) Fail(512);
  }
  auto codeRecord = [&](uint32_t i) -> const char* {
    return i < kFirstPart ? r1.data() + uint64_t{i} * kCodeRecord : r2.data() + uint64_t{i - kFirstPart} * kCodeRecord;
  };
  out.count = c;
  out.head.assign(64, '\0');
  Put16(out.head, 0, 0x8559);
  Put16(out.head, 2, version);
  Put16(out.head, 4, word4);
  // Provisional: both translations overwrite this size once they know the full length.
  Put32(out.head, 8, c * 880);
  Put16(out.head, 12, c);
  Put16(out.head, 14, Be16(r3, 2));
  Put16(out.head, 16, Be16(r3, 4));
  Put16(out.head, 18, Be16(r3, 6));
  std::vector<uint16_t> codes(c);
  // Codes from 0xF000 up are counted as variants. lastBelow ends as the last code under that
  // bound, or 0 if there is none.
  uint32_t variants = 0, lastBelow = 0;
  for (uint32_t i = 0; i < c; ++i) {
    const std::string one(codeRecord(i), 2);
    codes[i] = Be16(one, 0);
    if (codes[i] >= 0xF000) ++variants;
    else lastBelow = codes[i];
  }
  out.classes = c - variants;
  Put16(out.head, 20, out.classes);
  Put16(out.head, 22, variants);
  Put16(out.head, 24, codes[0]);
  Put16(out.head, 26, lastBelow);
  try {
    out.records.assign(uint64_t{c} * 880, '\0');
  } catch (const std::bad_alloc&) {
    Fail(1);
  }
  out.oldCodes.resize(c);
  const char* mesh = r3.data() + 8;
  const char* peri = mesh + uint64_t{c} * kMeshRecord;
  for (uint32_t i = 0; i < c; ++i) {
    // Starts zeroed, so weights from eigenCount on stay 0.
    JOCR_MESH_DICT_t rec{};
    const char* cr = codeRecord(i);
    for (int k = 0; k < 10; ++k) std::memcpy(rec.eigen[k], cr + 2 + 49 * k, 49);
    const std::string m(mesh + uint64_t{i} * kMeshRecord, kMeshRecord);
    std::memcpy(rec.periMean, peri + uint64_t{i} * kPeriRecord, 64);
    std::memcpy(rec.periSel, peri + uint64_t{i} * kPeriRecord + 64, 20);
    std::memcpy(rec.meshMean, m.data(), 49);
    std::memcpy(rec.meshSel, m.data() + 76, 20);
    for (uint32_t k = 0; k < eigenCount; ++k) rec.weight[k] = Be16(m, 52 + 2 * k);
    rec.meanWeight = Be16(m, 50);
    rec.eigenWeight = Be16(m, 72);
    // Layouts after version 1 store half the constant, rounded down: 1002 becomes 501.
    rec.constant = version > 1 ? static_cast<uint16_t>(Be16(m, 74) >> 1) : Be16(m, 74);
    // -1 stands until the pairing loop below finds a partner; a variant without a matching class
    // keeps it.
    rec.partner = -1;
    unsigned old = codes[i];
    // Variants have to be the last records. If one stood earlier, an ordinary code would fall into
    // this tail, and VariantCode would refuse it with 512.
    if (i >= out.classes) old = VariantCode(old);
    if (codePage == 932) old = MapOldCode(old);
    out.oldCodes[i] = static_cast<uint16_t>(old);
    // The mapped old code is kept beside the new one; the pairing below and SetPenalties compare
    // the same mapped value through oldCodes.
    rec.value868 = static_cast<uint16_t>(old);
    rec.code = NewCode(old, codePage);
    std::memcpy(&out.records[uint64_t{i} * 880], &rec, 880);
  }
  // Each vertical variant names the first class of the same code.
  for (uint32_t v = out.classes; v < c; ++v)
    for (uint32_t k = 0; k < out.classes; ++k)
      if (out.oldCodes[k] == out.oldCodes[v]) {
        auto* variant = reinterpret_cast<JOCR_MESH_DICT_t*>(&out.records[uint64_t{v} * 880]);
        auto* cls = reinterpret_cast<JOCR_MESH_DICT_t*>(&out.records[uint64_t{k} * 880]);
        // The variant stores the index of its class, the class a negative number counted from -40
        // down, which cannot be mistaken for -1. With 5 classes, record 5 pairing with record 4
        // gives 4 and -40; a match for record 6 would give its class -41. If two variants share a
        // class, the later one stays in the class record.
        variant->partner = static_cast<int32_t>(k);
        cls->partner = -static_cast<int32_t>(v - out.classes) - 40;
        break;
      }
  return out;
}

// One value per line: hexadecimal class bits (stops at an empty line) or
// decimal u16 values; null when the file is missing.
bool ReadTable(const std::string& path, bool hex, std::vector<uint32_t>* values) {
  // False means a missing file and leaves the decision to the caller; an empty file gives true and
  // no values. Too many values, or a decimal one above 0xFFFF, end the whole conversion through
  // Fail.
  bool ok;
  const std::string text = ReadAll(path, &ok);
  if (!ok) return false;
  const size_t limit = hex ? kMaxClassValues : kMaxTableValues;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Without this, the blank line of a file with CRLF line ends would not count as empty and
    // would not stop the class table.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      if (hex) break;
      continue;
    }
    char* end = nullptr;
    const unsigned long v = std::strtoul(line.c_str(), &end, hex ? 16 : 10);
    // Lines that do not begin with a number, such as a heading, are skipped.
    if (end == line.c_str()) continue;
    // Decimal tables are stored as 16-bit values, so a larger one would lose its upper bits in
    // Append16.
    if (!hex && v > 0xFFFF) Fail(512);
    if (values->size() >= limit) Fail(512);
    values->push_back(static_cast<uint32_t>(v));
  }
  return true;
}

// Fills up with zeros; a length that already fits, 0 included, stays as it is.
void Pad(std::vector<uint32_t>& v, size_t multiple) {
  while (v.size() % multiple != 0) v.push_back(0);
}

void Append16(std::string& out, const std::vector<uint32_t>& v) {
  for (uint32_t x : v) {
    const uint16_t h = static_cast<uint16_t>(x);
    out.append(reinterpret_cast<const char*>(&h), 2);
  }
}

// jpost.dic with the codes of its two code areas converted to UTF-16 and a
// version block before each of its word lists.
std::string ConvertPost(const std::string& path) {
  std::string b = MustRead(path);
  if (b.size() < 60) Fail(512);
  // The first 15 words hold sizes: 0 to 4 add up to the part before the first word list, 5 and 6
  // to the first list, and 12 and 14 count the 16-bit units of the two code areas. They are read
  // in the machine's byte order. Negative ones are refused before the unsigned sums.
  int32_t w[15];
  std::memcpy(w, b.data(), sizeof w);
  uint64_t head = 0;
  for (int i = 0; i < 5; ++i) {
    if (w[i] < 0) Fail(512);
    head += static_cast<uint64_t>(w[i]);
  }
  if (w[5] < 0 || w[6] < 0 || w[12] < 0 || w[14] < 0) Fail(512);
  const uint64_t section = static_cast<uint64_t>(w[5]) + static_cast<uint64_t>(w[6]);
  if (head + section > b.size()) Fail(512);
  // Walks the entries of one code area: headWords words, then n codes, where the high byte of the
  // first word holds n + 1. With two head words and a length byte of 2, one code follows and the
  // next entry starts 3 units on. A length byte of 0 or an entry running past the area gives 512.
  auto convert = [&](uint64_t at, uint64_t units, int headWords) {
    if (at + units * 2 > b.size()) Fail(512);
    uint64_t u = 0;
    while (u < units) {
      const uint8_t l = static_cast<uint8_t>(b[at + 2 * u + 1]);  // n + 1
      if (l == 0 || u + headWords + (l - 1) > units) Fail(512);
      for (uint64_t k = 0; k + 1 < l; ++k) {
        const uint64_t p = at + 2 * (u + headWords + k);
        uint16_t code;
        std::memcpy(&code, &b[p], 2);
        code = TYRSjis::ToUnicode(code);
        // A code takes two bytes before and after, so the conversion moves nothing and the sizes
        // in the header still fit the lists.
        std::memcpy(&b[p], &code, 2);
      }
      u += headWords + (l - 1);
    }
  };
  convert(head, static_cast<uint64_t>(w[12]), 3);
  convert(head + section, static_cast<uint64_t>(w[14]), 2);
  std::string version(8, '\0');
  Put32(version, 0, 0x85588558u);
  Put16(version, 4, 0);
  Put16(version, 6, 1);
  // The two inserted blocks make the file 16 bytes longer; the size words at its start are not
  // adjusted for them.
  return b.substr(0, head) + version + b.substr(head, section) + version + b.substr(head + section);
}

void Write(const std::string& path, const std::string& bytes) {
  if (path.empty() || !platform::WriteFileAtomic(path, bytes)) Fail(512);
}

// Penalties of code page 932 by old code: condition, penalty, codes.
struct Penalty {
  uint32_t condition;
  int32_t penalty;
  std::vector<std::pair<unsigned, unsigned>> ranges;
};
// Built on the first call and shared afterwards. Ranges include both ends and refer to codes after
// MapOldCode.
const std::vector<Penalty>& Penalties() {
  static const std::vector<Penalty> table = {
      {2, 100, {{0x8149, 0x8149}, {0x8162, 0x8162}, {0x8250, 0x8250}, {0x8268, 0x8268}, {0x8289, 0x828A}, {0x828C, 0x828C}}},
      {1, 100, {{0x816E, 0x816E}}},
      {3, 100, {{0x8292, 0x8292}}},
      {4, 100, {{0x82B5, 0x82B6}, {0x8352, 0x8353}, {0x835C, 0x835D}, {0x8364, 0x8364}, {0x836D, 0x836D},
                {0x8372, 0x8372}, {0x8375, 0x8375}, {0x93F1, 0x93F1}}},
      {0, 100, {{0x814C, 0x814C}, {0x8152, 0x8156}, {0x8159, 0x8159}, {0x8161, 0x8161}, {0x817D, 0x817D},
                {0x8187, 0x8187}, {0x818C, 0x818C}, {0x818E, 0x818E}, {0x8190, 0x8191}, {0x81B8, 0x81B9},
                {0x81CA, 0x81CA}, {0x81DF, 0x81DF}, {0x81E5, 0x81E5}, {0x81E7, 0x81E8}, {0x81F5, 0x81F6},
                {0x83A1, 0x83A1}, {0x83A6, 0x83A6}, {0x83AE, 0x83AE}, {0x83B3, 0x83B3}, {0x83B5, 0x83B6},
                {0x83BF, 0x83BF}, {0x83C1, 0x83C6}, {0x83CC, 0x83CC}, {0x83CE, 0x83D0}, {0x83D4, 0x83D6},
                {0x8755, 0x8755}, {0x8757, 0x8757}, {0x8759, 0x875C}, {0x876F, 0x8773}, {0x8775, 0x8775}}},
      {0, 200, {{0x83C7, 0x83C7}, {0x83CB, 0x83CB}, {0x83D1, 0x83D2}, {0x98A6, 0x98A6}}},
      {0, 32, {{0x81AB, 0x81AB}}},
      {0, 30, {{0x816B, 0x816C}, {0x816F, 0x8171}, {0x8183, 0x8183}, {0x8197, 0x8197}, {0x81BE, 0x81BE},
               {0x8270, 0x8270}, {0x8286, 0x8287}, {0x88E8, 0x88E8}, {0x8954, 0x8954}, {0x895B, 0x895B},
               {0x89BE, 0x89BE}, {0x8A6B, 0x8A6B}, {0x8E4E, 0x8E4E}, {0x8E60, 0x8E60}, {0x8EA3, 0x8EA3},
               {0x8EC3, 0x8EC3}, {0x8FA6, 0x8FA6}, {0x92A8, 0x92A8}, {0x9442, 0x9442}, {0x99D5, 0x99D5},
               {0x9BB3, 0x9BB3}, {0x9BC6, 0x9BC6}, {0x9C9F, 0x9C9F}, {0x9CF0, 0x9CF0}, {0xE0DB, 0xE0DB},
               {0xE46E, 0xE46E}, {0xE581, 0xE581}, {0xE885, 0xE885}, {0xE944, 0xE944}}},
      {0, -15, {{0x82B1, 0x82B1}, {0x82B7, 0x82B7}, {0x82CC, 0x82CC}, {0x82EA, 0x82EA}, {0x97BC, 0x97BC}}},
      {0, -20, {{0x8363, 0x8363}}},
  };
  return table;
}

// Looks up the mapped code, so an old 0x86A1 is found as 0x8775 and gets 100. The first matching
// entry wins, and records without one keep zeros. Negative penalties are stored as two's
// complement: -20 becomes 0xFFFFFFEC.
void SetPenalties(Converted& c) {
  for (uint32_t i = 0; i < c.count; ++i) {
    const unsigned old = c.oldCodes[i];
    for (const Penalty& p : Penalties()) {
      bool hit = false;
      for (auto [lo, hi] : p.ranges) hit |= old >= lo && old <= hi;
      if (!hit) continue;
      auto* rec = reinterpret_cast<JOCR_MESH_DICT_t*>(&c.records[uint64_t{i} * 880]);
      rec->condition = p.condition;
      rec->penalty = static_cast<uint32_t>(p.penalty);
      break;
    }
  }
}

// Other exceptions pass through, which is how ClassesError reaches the caller.
int Run(const std::function<void()>& body) {
  try {
    body();
  } catch (const Status& s) {
    return s.code;
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

}  // namespace

// Apply it once per code: the results from 0x8740 on lie inside the input range themselves, so a
// second pass would turn 0x8775 into 0x8750.
unsigned MapOldCode(unsigned code) {
  if (code < 0x859F || code > 0x8845) return code;
  if (code <= 0x85A8) return 0x8740 + (code - 0x859F);
  switch (code) {
    case 0x866B: return 0x878A;
    case 0x866D: return 0x878B;
    case 0x8679: return 0x878C;
    case 0x86A0: case 0x86A1: return 0x8775;
    case 0x86A7: case 0x86A8: return 0x876F;
    case 0x86A9: return 0x8770;
    case 0x86AB: return 0x8771;
    case 0x86B4: return 0x8772;
    case 0x86B5: return 0x8773;
    case 0x87A0: return 0x8755;
    case 0x87A1: return 0x8756;
    case 0x87A2: return 0x8757;
    case 0x87A4: case 0x87A5: case 0x87A6: case 0x87A7: return 0x8759 + (code - 0x87A4);
    case 0x8845: return 0x8784;
    default: return 0x8750;
  }
}

int TranslateDic(const Paths& p) {
  return Run([&] {
    Converted c = ConvertRecords(p, 1, 0, 932);
    bool ok;
    std::string current = ReadAll(p.current, &ok);
    if (!ok || current.size() < 64) Fail(512);
    std::string tail;
    try {
      Dictionary dic(current.data(), static_cast<uint32_t>(current.size()));
      // The post dictionary runs from its offset to the size noted in the head. An offset of 0 or
      // one outside the file gives an empty tail, and the translation still succeeds.
      const JOCR_DICT_FILEHEAD_t& h = dic.GetDictHeader()->head;
      if (h.postDicOffset != 0 && h.postDicOffset < h.size && h.size <= current.size())
        tail = current.substr(h.postDicOffset, h.size - h.postDicOffset);
    } catch (const TYR::ITYRException&) {
      Fail(512);
    }
    // This layout keeps the first 32 bytes of the head, so the size counts 32 and not 64.
    Put32(c.head, 8, static_cast<uint32_t>(32 + c.records.size() + tail.size()));
    Write(p.out, c.head.substr(0, 32) + c.records + tail);
  });
}

int TranslateDic2(const Paths& p, unsigned codePage) {
  std::string lang;
  return Run([&] {
    Converted c = ConvertRecords(p, 5, 1, codePage);
    if (codePage == 932) SetPenalties(c);
    Put16(c.head, 28, codePage);
    std::vector<uint32_t> classes, centres, members, kana, sizes;
    // A missing class table is tolerated: it is reported, and the table stays empty.
    if (!ReadTable(Join(p.oldDir, "Classes.csv"), true, &classes)) std::fputs("Can not find Class file.\n", stderr);
    if (!classes.empty()) {
      Pad(classes, 4);
      // Both lengths are compared after rounding up to 4: for 9 classes, 10 values become 12 and
      // pass, while 13 become 16 and throw.
      if (classes.size() != (c.classes + 3) / 4 * 4) throw ClassesError{"Classes file is not correct."};
    }
    // The decimal tables are required here (the old tool left them open).
    if (!ReadTable(Join(p.oldDir, "FPeri.csv"), false, &centres) ||
        !ReadTable(Join(p.oldDir, "TPeri.csv"), false, &members) ||
        !ReadTable(Join(p.oldDir, "KanaCluster.csv"), false, &kana) ||
        !ReadTable(Join(p.oldDir, "externs.csv"), false, &sizes))
      Fail(512);
    // Padding to 8 words, like the 4 double words of the class table, makes each table a multiple
    // of 16 bytes. It has to come before the search for starts, because a padding zero after a
    // larger member counts as a start.
    Pad(centres, 8);
    Pad(members, 8);
    Pad(kana, 8);
    Pad(sizes, 8);
    // Prototype starts: every value below its predecessor, the first too.
    std::vector<uint32_t> starts;
    for (size_t i = 0; i < members.size(); ++i)
      if (i == 0 || members[i] < members[i - 1]) starts.push_back(static_cast<uint32_t>(i));
    // 100 starts need the end of the list as a closing entry. With 101, the last one, normally the
    // first padding zero, already closes the 100th list.
    if (starts.size() == 100) starts.push_back(static_cast<uint32_t>(members.size()));
    else if (starts.size() != 101) Fail(100);
    // Brings the 101 entries to 104, a multiple of 8 like the other tables.
    for (int k = 0; k < 3; ++k) starts.push_back(0);
    std::string body = c.records;
    uint32_t size = static_cast<uint32_t>(64 + body.size());
    // Notes the current end of the file as the table's offset, then appends the table, so the
    // order of the calls is the order in the file. With 6 records the first offset is 64 + 6 * 880
    // = 5344. An empty table shares its offset with the next one.
    auto table = [&](size_t at, const std::vector<uint32_t>& v, bool wide) {
      Put32(c.head, at, size);
      if (wide) {
        for (uint32_t x : v) body.append(reinterpret_cast<const char*>(&x), 4);
      } else {
        Append16(body, v);
      }
      size = static_cast<uint32_t>(64 + body.size());
    };
    table(32, classes, true);
    table(36, centres, false);
    table(40, members, false);
    table(44, starts, false);
    table(48, kana, false);
    table(52, sizes, false);
    Put32(c.head, 56, 0);
    Put32(c.head, 8, size);
    // Converted before the first Write, so that a broken jpost.dic leaves the dictionary unwritten
    // too.
    if (codePage == 932) lang = ConvertPost(Join(p.oldDir, "jpost.dic"));
    Write(p.out, c.head + body);
    if (codePage == 932) Write(p.outLang, lang);
    for (uint32_t i = 0; i < c.count; ++i) std::printf("0x%04x\n", c.oldCodes[i]);
  });
}

}  // namespace dicconv
