// Test support: small recognition and statistical dictionary files made in
// the tests, in either byte order, with the fields written one by one (not
// through the engine's structures) so that a conversion fault shows.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "jchar/TYRUDBase.h"

namespace dictest {

// One class or variant record.
struct Rec {
  char16_t code;
  uint32_t bits = 0;    // class bits (classes only)
  // -1 stands for no partner and is written as 32 one bits.
  int32_t partner = -1;  // a vertical variant names its class
};

struct RecognitionDic {
  std::vector<Rec> classes;
  std::vector<Rec> variants;  // records M to N-1
  // Written to the header as given; Build does not compare it with the number of variants.
  uint16_t variantCapacity = 4;
  uint16_t codePage = 932;
  uint16_t version = 5;
  uint16_t centreLength = 4;
  // Must not be 0, since Build divides by it to share out the classes.
  int prototypes = 2;
  // Build adds the end mark 0xFFFF itself.
  std::vector<uint16_t> kana = {0, 1};
  std::vector<uint8_t> post;  // embedded post dictionary bytes
  bool otherOrder = false;    // written in the byte order of the other machine
};

// Writes the low 16 bits of v at a byte offset, growing the buffer with zeros if needed, so
// writing at b.size() appends. 0x8559 becomes 59 85, or 85 59 when other is set, whatever machine
// runs the test.
inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v, bool other) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at + (other ? 1 : 0)] = static_cast<uint8_t>(v);
  b[at + (other ? 0 : 1)] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v, bool other) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + (other ? 3 - i : i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The header offsets of the tables, filled by Build.
struct Layout {
  // Byte offsets from the start of the file. post is 0 when there is no post dictionary, and size
  // is the length of the whole file.
  uint32_t classBits, centres, members, memberPos, kana, sizeLists, post, size;
};

// Lays out 64 header bytes, then N records of 880 bytes, then the tables, noting each table's
// offset just before appending it. The header is filled last because it holds those offsets. The
// order of the appends is thus the file layout; with 3 records the first table starts at 64 + 2640
// = 2704.
inline std::vector<uint8_t> Build(const RecognitionDic& d, Layout* layout = nullptr) {
  const bool o = d.otherOrder;
  const uint32_t m = static_cast<uint32_t>(d.classes.size());
  const uint32_t n = m + static_cast<uint32_t>(d.variants.size());
  std::vector<uint8_t> b(64 + 880 * n, 0);
  for (uint32_t i = 0; i < n; ++i) {
    const Rec& r = i < m ? d.classes[i] : d.variants[i - m];
    const size_t at = 64 + 880 * i;
    for (int j = 0; j < 640; ++j) b[at + j] = static_cast<uint8_t>(i * 7 + j);       // eigenvectors
    for (int j = 0; j < 64; ++j) b[at + 640 + j] = static_cast<uint8_t>(200 - j - i);  // peripheral mean
    for (int j = 0; j < 64; ++j) b[at + 704 + j] = static_cast<uint8_t>(j * 3 + i);   // mesh mean
    // Values stay within 0 to 48 here and 0 to 63 in the next array. The 12 bytes after each of
    // the two arrays stay zero.
    for (int j = 0; j < 20; ++j) b[at + 768 + j] = static_cast<uint8_t>((j * 3 + i) % 49);
    for (int j = 0; j < 20; ++j) b[at + 800 + j] = static_cast<uint8_t>((j * 5 + i) % 64);
    for (int j = 0; j < 10; ++j) Put16(b, at + 832 + 2 * j, 0x100 * j + i + 1, o);
    Put32(b, at + 852, static_cast<uint32_t>(r.partner), o);
    Put32(b, at + 856, 0x01020304u + i, o);
    Put32(b, at + 860, i % 5, o);
    Put32(b, at + 864, 0xA0B0C0D0u ^ i, o);
    Put16(b, at + 868, 0x1234 + i, o);
    Put16(b, at + 870, r.code, o);
    Put16(b, at + 872, 300 + i, o);
    Put16(b, at + 874, 0x0102, o);
    Put16(b, at + 876, 0x0A0B, o);
    // Written as single bytes, so they keep their places in either byte order.
    b[at + 878] = 0xEE;
    b[at + 879] = 0xEF;
  }
  Layout l{};
  l.classBits = static_cast<uint32_t>(b.size());
  for (uint32_t i = 0; i < m; ++i) Put32(b, l.classBits + 4 * i, d.classes[i].bits, o);
  l.centres = static_cast<uint32_t>(b.size());
  for (int i = 0; i < d.prototypes * d.centreLength; ++i) Put16(b, l.centres + 2 * i, 0x0300 + i, o);
  l.members = static_cast<uint32_t>(b.size());
  for (uint32_t i = 0; i < m; ++i) Put16(b, l.members + 2 * i, i, o);
  l.memberPos = static_cast<uint32_t>(b.size());
  // One more position than prototypes: 5 classes over 2 prototypes give 0, 2, 5, so each
  // prototype's members run up to the next position and the last entry closes the table.
  for (int i = 0; i <= d.prototypes; ++i) Put16(b, l.memberPos + 2 * i, i * m / d.prototypes, o);
  l.kana = static_cast<uint32_t>(b.size());
  for (uint16_t k : d.kana) Put16(b, b.size(), k, o);
  Put16(b, b.size(), 0xFFFF, o);
  l.sizeLists = static_cast<uint32_t>(b.size());
  for (int list = 0; list < 54; ++list) {
    // Class i enters every third list. With 5 classes, list 0 holds 0 and 3, list 1 holds 2, list
    // 2 holds 1 and 4. A list without classes still gets its end mark.
    for (uint32_t i = 0; i < m; ++i)
      if ((i + list) % 3 == 0) Put16(b, b.size(), i, o);
    Put16(b, b.size(), 0xFFFF, o);
  }
  l.post = 0;
  if (!d.post.empty()) {
    while (b.size() % 4 != 0) b.push_back(0);
    l.post = static_cast<uint32_t>(b.size());
    b.insert(b.end(), d.post.begin(), d.post.end());
  }
  while (b.size() % 4 != 0) b.push_back(0);
  // Taken after the padding, so the size in the header equals the length of the returned buffer.
  l.size = static_cast<uint32_t>(b.size());

  Put16(b, 0, 0x8559, o);
  Put16(b, 2, d.version, o);
  b[4] = 'T';
  b[5] = 'Y';
  b[6] = 'R';
  b[7] = 'D';
  Put32(b, 8, l.size, o);
  // n counts classes and variants together, m the classes alone.
  const uint32_t shorts[9] = {n, 0x11, 0x22, d.centreLength, m, d.variantCapacity, 0x33, 0x44, d.codePage};
  for (int i = 0; i < 9; ++i) Put16(b, 12 + 2 * i, shorts[i], o);
  b[30] = 0xAB;
  b[31] = 0xCD;
  const uint32_t offsets[7] = {l.classBits, l.centres, l.members, l.memberPos, l.kana, l.sizeLists, l.post};
  for (int i = 0; i < 7; ++i) Put32(b, 32 + 4 * i, offsets[i], o);
  b[60] = 1;
  b[61] = 2;
  b[62] = 3;
  b[63] = 4;
  if (layout != nullptr) *layout = l;
  return b;
}

// A statistical dictionary file (little-endian).
struct ZulDic {
  // When false, both the version and the code page are left out, and a table of character codes is
  // written after the fixed fields instead.
  bool versionWord = true;
  uint8_t version = 3;
  int32_t codePage = 932;
  int32_t catSize = 3;
  int32_t d = 4, k = 2, l = 1;
  // Missing codes are written as 0 and surplus ones ignored.
  std::vector<uint16_t> sjisCodes;  // version 0 only: catSize codes
  float matrixScale = 1.0f;
};

// Appends every field in turn, so the order of the statements is the file format. The defaults
// give 200 bytes: 40 of fixed fields, 12 of means, 12 coarse, 24 of weights, 12 of eigenvectors,
// 64 of projection and 36 for the three closing arrays.
inline std::vector<uint8_t> BuildZul(const ZulDic& z) {
  std::vector<uint8_t> b;
  auto i32 = [&](uint32_t v) { Put32(b, b.size(), v, false); };
  auto f32 = [&](float f) {
    uint32_t v;
    static_assert(sizeof v == sizeof f);
    __builtin_memcpy(&v, &f, 4);
    i32(v);
  };
  auto i16 = [&](uint32_t v) { Put16(b, b.size(), v, false); };
  if (z.versionWord) {
    // The version sits in the low byte: 3 gives 0x84210103.
    i32(0x84210100u | z.version);
    i32(static_cast<uint32_t>(z.codePage));
  }
  i32(static_cast<uint32_t>(z.catSize));
  i32(z.d);
  i32(z.k);
  i32(z.l);
  f32(0.25f);
  i32(700);
  i32(800);
  f32(0.125f);
  // 64 bits wide, so the products with k and l below are not computed in 32 bits.
  const int64_t c = z.catSize;
  if (!z.versionWord)
    for (int64_t i = 0; i < c; ++i) i16(i < static_cast<int64_t>(z.sjisCodes.size()) ? z.sjisCodes[i] : 0);
  // Signs alternate, 0, -1, 2, -3, so a reader that loses the sign is noticed.
  for (int64_t i = 0; i < c * z.k; ++i) i16(static_cast<uint16_t>(static_cast<int16_t>(i % 2 ? -i : i)));  // means
  for (int64_t i = 0; i < c; ++i) i32(static_cast<uint32_t>(1000 + i));                              // coarse
  for (int64_t i = 0; i < c * z.k; ++i) f32(0.5f + i);                                             // weights
  for (int64_t i = 0; i < c * z.l * z.k; ++i) i16(static_cast<uint16_t>(-3 - i));                  // eigenvectors
  for (int64_t r = 0; r < z.d; ++r)
    for (int64_t col = 0; col < z.d; ++col) f32(r == col ? z.matrixScale : 0.0f);  // projection
  for (int pass = 0; pass < 3; ++pass)
    for (int64_t i = 0; i < c; ++i) i32(static_cast<uint32_t>(pass * 100 + i));
  return b;
}

// A file image: version block (or none), sizes, data, index, time stamps.
struct UserDicImage {
  bool versionBlock = true;
  uint32_t magic = TYRUDBase::kMagic;
  uint16_t keyVersion = 1, recVersion = 1;
  std::vector<uint8_t> data;
  std::vector<TYRUDIndex> index;
  std::vector<TYRUDTime> times;
  bool other = false;
  std::vector<uint8_t> tail;  // bytes after the time stamps
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b;
    auto p32 = [&](uint32_t v) { Put32(b, b.size(), v, other); };
    auto p16 = [&](uint32_t v) { Put16(b, b.size(), v, other); };
    if (versionBlock) {  // in the writer's byte order too
      Put32(b, 0, magic, other);
      Put16(b, 4, keyVersion, other);
      Put16(b, 6, recVersion, other);
    }
    p32(static_cast<uint32_t>(data.size()));
    // The index size is in bytes, 8 for each entry, while the time stamps on the next line are
    // given as a count: two of each are written as 16 and 2.
    p32(static_cast<uint32_t>(index.size() * 8));
    p32(static_cast<uint32_t>(times.size()));
    // Copied as they are, so a test that sets other must supply data already in that byte order.
    b.insert(b.end(), data.begin(), data.end());
    for (const TYRUDIndex& x : index) {
      p16(x.key);
      p16(x.count);
      p32(x.pos);
    }
    for (const TYRUDTime& t : times) {
      p32(t.entry);
      p32(t.pos);
      p32(t.time);
    }
    // Not included in any of the three sizes.
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  }
};

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  // An empty vector still leaves an empty file, since opening with "wb" creates or truncates it.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace dictest
