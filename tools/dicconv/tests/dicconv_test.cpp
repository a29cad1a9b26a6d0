// The dictionary conversion over small old-format files made here: the
// record and code conversion, the vertical variants, the text tables and
// their limits, the post dictionary, and missing or short files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DicConv.h"
#include "jchar/Dictionary.h"
#include "jchar/post/TYRPost.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "velko/cand/ITYRCandInfBase.h"
#include "velko/text/TYRSjis.h"

namespace {

// Appends high byte first, as the converter expects it in the jocr files: 0x824F becomes 82 4F.
void Be16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>(v >> 8));
  b.push_back(static_cast<char>(v));
}
// Appends the n lowest bytes, low byte first, as in the post dictionary: 0x0110 with n = 2 becomes
// 10 01.
void Le(std::string& b, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}
void Write(const std::string& path, const std::string& s) { std::ofstream(path, std::ios::binary) << s; }
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What Make varies between tests. The last code has to be the only variant, since Make takes the
// number of classes as one less than the number of codes.
struct OldDic {
  std::vector<uint16_t> codes = {0x824F, 0x8260, 0x86A1, 0x859F, 0x8169, 0xF040};
  int classValues = -1;  // class table length (-1: one per class)
  int runs = 100;        // prototype member runs
  bool post = true;
};

// Gives each test a folder of its own that holds the old files and the output alike, and removes
// it afterwards.
class DicConvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "dicconv");
    p_.oldDir = dir_;
    p_.out = dir_ + "/jnew.dic";
    p_.outLang = dir_ + "/jnew_lang.dic";
  }
  void TearDown() override { platform::DeleteTree(dir_); }

  // Writes a full set of old files, replacing those of an earlier call, so that cases in a loop do
  // not inherit tables from each other. Output files of earlier conversions stay.
  void Make(const OldDic& d) {
    const uint32_t c = static_cast<uint32_t>(d.codes.size());
    std::string r3;
    for (uint32_t v : {c, 10u, 7u, 4u}) Be16(r3, v);
    for (uint32_t i = 0; i < c; ++i) {
      // Values depend on the record number, so that a wrong offset or a swapped record shows up.
      // The pieces add up to 49 + 1 + 2 + 20 + 2 + 2 + 20 = 96 bytes.
      std::string m(49, static_cast<char>(i + 1));
      m.push_back(0);
      Be16(m, 300 + i);                                 // norm weight
      for (int k = 0; k < 10; ++k) Be16(m, 10 * k + i);  // eigen weights
      Be16(m, 500 + i);                                 // eigen term weight
      Be16(m, 1000 + 2 * i);                            // constant term
      m += std::string(20, static_cast<char>(i));       // mesh selection
      r3 += m;
    }
    for (uint32_t i = 0; i < c; ++i) r3 += std::string(64, static_cast<char>(0x40 + i)) + std::string(20, 3);
    Write(dir_ + "/jocr3.dic", r3);
    std::string r1;
    for (uint32_t i = 0; i < c; ++i) {
      Be16(r1, d.codes[i]);
      // Ten vectors of 49 bytes, filled with 3 times the record number.
      r1 += std::string(490, static_cast<char>(i * 3));
    }
    Write(dir_ + "/jocr1.dic", r1);
    const uint32_t classes = c - 1;
    std::string t;
    const int n = d.classValues < 0 ? static_cast<int>(classes) : d.classValues;
    // Parsed as hexadecimal, so 10000 needs more than 16 bits and suits the 32-bit class table.
    for (int i = 0; i < n; ++i) t += i < static_cast<int>(classes) && i == 1 ? "8\n" : "10000\n";
    Write(dir_ + "/Classes.csv", t);
    t.clear();
    for (int i = 0; i < 400; ++i) t += std::to_string(i % 50) + "\n";
    Write(dir_ + "/FPeri.csv", t);
    t.clear();
    // The fall from 2 to the next 1 starts a new list, so 100 runs give 200 values and 100 starts
    // without padding.
    for (int i = 0; i < d.runs; ++i) t += "1\n2\n";
    Write(dir_ + "/TPeri.csv", t);
    Write(dir_ + "/KanaCluster.csv", "0\n1\n65535\n");
    t.clear();
    // 108 values, which the converter pads to 112.
    for (int i = 0; i < 54; ++i) t += std::to_string(i % classes) + "\n65535\n";
    Write(dir_ + "/externs.csv", t);
    if (d.post) Write(dir_ + "/jpost.dic", OldPost());
    else std::remove((dir_ + "/jpost.dic").c_str());
  }

  // The old post dictionary: Shift-JIS codes, no version blocks. The first
  // list holds "は", the second "日本".
  static std::string OldPost() {
    std::string b;
    // The first five sizes add up to 64 + 144 + 8 + 0 + 181 = 397, where the first list begins; 6
    // + 16 = 22 bytes later comes the second. Words 12 and 14 give both code areas 3 units.
    const uint32_t h[16] = {64, 144, 8, 0, 181, 6, 16, 6, 0, 0, 0, 0, 3, 2, 3, 2};
    for (uint32_t v : h) Le(b, v, 4);
    for (int x = 0; x < 12; ++x)
      for (int y = 0; y < 12; ++y) b.push_back((x <= 1 && y <= 1) ? '1' : '0');
    Le(b, 0, 8);
    b += std::string(181, '0');
    // The high byte 1 means no codes: the entry is just its three head words.
    for (uint32_t v : {0x0110u, (10u << 8) | 100u, 0u}) Le(b, v, 2);
    for (uint32_t v : {0x82CDu, 1u}) Le(b, v, 2);
    Le(b, 0, 4);
    Le(b, 0xFFF0, 2), Le(b, 0, 2), Le(b, 3, 4);
    // The high byte 2 means one code after two head words, here 0x93FA, which the conversion must
    // turn into Unicode.
    for (uint32_t v : {0x0210u, (105u << 8) | 1u, 0x93FAu}) Le(b, v, 2);
    for (uint32_t v : {0x967Bu, 1u}) Le(b, v, 2);
    Le(b, 0, 4);
    Le(b, 0xFFF0, 2), Le(b, 0, 2), Le(b, 3, 4);
    return b;
  }

  std::string dir_;
  dicconv::Paths p_;
};

}  // namespace

TEST_F(DicConvTest, OldCodesMapToTheirSpecialCharacters) {
  EXPECT_EQ(dicconv::MapOldCode(0x86A1), 0x8775u);
  EXPECT_EQ(dicconv::MapOldCode(0x859F), 0x8740u);
  EXPECT_EQ(dicconv::MapOldCode(0x85A8), 0x8749u);
  // Third code of the run from 0x87A4: 0x8759 + 2.
  EXPECT_EQ(dicconv::MapOldCode(0x87A6), 0x875Bu);
  EXPECT_EQ(dicconv::MapOldCode(0x8700), 0x8750u);  // the rest of the range
  EXPECT_EQ(dicconv::MapOldCode(0x8845), 0x8784u);
  EXPECT_EQ(dicconv::MapOldCode(0x82A0), 0x82A0u);
}

TEST_F(DicConvTest, CurrentLayoutLoadsThroughTheEngine) {
  Make(OldDic{});
  ASSERT_EQ(dicconv::TranslateDic2(p_, 932), 0);
  std::string bytes = Read(p_.out);
  auto code = [&](int i) {
    uint16_t c;
    // Records follow the 64-byte head, and the code sits at byte 870 of its record.
    std::memcpy(&c, &bytes[64 + 880 * i + 870], 2);
    return c;
  };
  // The engine's converter gives the codes (0x86A1 -> 0x8775, 0x859F -> 0x8740).
  EXPECT_EQ(code(0), TYRSjis::ToUnicode(0x824F));
  EXPECT_EQ(code(2), TYRSjis::ToUnicode(0x8775));
  EXPECT_EQ(code(3), TYRSjis::ToUnicode(0x8740));
  EXPECT_EQ(code(3), u'①');
  Dictionary dic(bytes.data(), static_cast<uint32_t>(bytes.size()));
  const JOCR_DICT_HEADER_t* h = dic.GetDictHeader();
  EXPECT_EQ(h->head.records, 6);
  EXPECT_EQ(h->head.classes, 5);
  EXPECT_EQ(h->head.variantCapacity, 1);
  EXPECT_EQ(h->head.codePage, 932);
  EXPECT_EQ(h->records[2].value868, 0x8775);
  const JOCR_MESH_DICT_t& variant = h->records[5];
  // 0xF040 turns into 0x8169, the code of record 4, so records 4 and 5 must name each other.
  EXPECT_EQ(variant.partner, 4);
  EXPECT_EQ(h->records[4].partner, -40);
  EXPECT_EQ(h->records[1].constant, 501);  // halved
  EXPECT_EQ(h->records[1].meanWeight, 301);
  // Make writes 10 * k + i, here 10 * 3 + 1.
  EXPECT_EQ(h->records[1].weight[3], 31);
  EXPECT_EQ(h->records[0].eigen[2][48], 0);
  EXPECT_EQ(h->records[1].eigen[0][0], 3);
}

TEST_F(DicConvTest, LanguageFileLoadsAndCorrects) {
  Make(OldDic{});
  ASSERT_EQ(dicconv::TranslateDic2(p_, 932), 0);
  const std::string folder = dir_ + "/dicdir/";
  std::filesystem::create_directories(folder);
  Write(folder + "lang_jp.dic", Read(p_.outLang));
  // Points the engine's post-processing at the folder with the converted file; the inner block
  // destroys post before the variable is cleared.
  setenv("TYR_DICT_DIR", folder.c_str(), 1);
  {
    TYRPost post(nullptr, 0, 0);
    std::vector<ITYRCandInfBase> recs(2);
    for (auto& r : recs) {
      for (auto& c : r.cand) c.Set(0, 0);
      r.inf = 0;
      r.Set2(0, 0, 20, 20);
    }
    recs[0].cand[0].Set(u'日', 700);
    // The wrong character stands first and the right one second, so the expected result needs the
    // word from the converted second list.
    recs[1].cand[0].Set(u'木', 700);
    recs[1].cand[1].Set(u'本', 710);
    recs[0].next = &recs[1];
    recs[1].next = nullptr;
    post.Do(&recs[0]);
    EXPECT_EQ(recs[1].cand[0].code, u'本');
  }
  unsetenv("TYR_DICT_DIR");
}

TEST_F(DicConvTest, TableLimitsAndBadInput) {
  // The run cases depend on padding to 8. 99 runs are 198 values, and the first of two zeros
  // becomes the 100th start; 98 runs reach 99 starts and 101 runs reach 102, and both are refused.
  const struct {
    const char* what;
    OldDic dic;
    int status;
  } cases[] = {
      {"10 values for 9 classes", {{0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266, 0x8267, 0x8268, 0xF040}, 10}, 0},
      {"99 runs: the padding zero makes the 100th start", {.runs = 99}, 0},
      {"98 runs", {.runs = 98}, 100},
      {"101 runs with padding", {.runs = 101}, 100},
      {"variant code outside F040-F054", {{0x824F, 0xF060}}, 512},
      {"no post dictionary", {.post = false}, 512},
  };
  for (const auto& k : cases) {
    Make(k.dic);
    EXPECT_EQ(dicconv::TranslateDic2(p_, 932), k.status) << k.what;
  }
  // 13 values are padded to 16, but 9 classes allow 12.
  OldDic thirteen{{0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266, 0x8267, 0x8268, 0xF040}, 13};
  Make(thirteen);
  EXPECT_THROW(dicconv::TranslateDic2(p_, 932), dicconv::ClassesError);
  // Short and missing old files; nothing is written then.
  Make(OldDic{});
  // The cases above have left an output file, which would hide whether the failing run wrote one.
  std::remove(p_.out.c_str());
  std::string r3 = Read(dir_ + "/jocr3.dic");
  // Six records need 8 + 6 * (96 + 84) = 1088 bytes; one less must already fail.
  Write(dir_ + "/jocr3.dic", r3.substr(0, r3.size() - 1));
  EXPECT_EQ(dicconv::TranslateDic2(p_, 932), 512);
  EXPECT_FALSE(platform::FileExists(p_.out));
  std::remove((dir_ + "/jocr1.dic").c_str());
  EXPECT_EQ(dicconv::TranslateDic2(p_, 932), 512);
  // A huge record count in a tiny file is refused before allocating.
  std::string tiny;
  // 65535 records would need 11796308 bytes, and the file has 8.
  for (uint32_t v : {65535u, 10u, 7u, 4u}) Be16(tiny, v);
  Write(dir_ + "/jocr3.dic", tiny);
  EXPECT_EQ(dicconv::TranslateDic2(p_, 932), 512);
}

TEST_F(DicConvTest, VersionOneLayoutCarriesTheCurrentPostDictionary) {
  Make(OldDic{});
  ASSERT_EQ(dicconv::TranslateDic2(p_, 932), 0);
  // A current dictionary with an embedded post dictionary of 8 bytes.
  std::string current = Read(p_.out);
  const uint32_t post = static_cast<uint32_t>(current.size());
  current += "POSTDIC!";
  const uint32_t size = static_cast<uint32_t>(current.size());
  // Byte 8 holds the file size and byte 56 the offset of the post dictionary; both must match the
  // appended bytes for the tail to be found.
  std::memcpy(&current[8], &size, 4);
  std::memcpy(&current[56], &post, 4);
  p_.current = dir_ + "/current.dic";
  Write(p_.current, current);
  p_.out = dir_ + "/v1.dic";
  ASSERT_EQ(dicconv::TranslateDic(p_), 0);
  const std::string v1 = Read(p_.out);
  // Short head, six records and the 8 bytes carried over: 5320.
  ASSERT_EQ(v1.size(), 32u + 6 * 880 + 8);
  uint32_t headSize;
  std::memcpy(&headSize, &v1[8], 4);
  EXPECT_EQ(headSize, v1.size());
  EXPECT_EQ(v1.substr(v1.size() - 8), "POSTDIC!");
  uint16_t version;
  std::memcpy(&version, &v1[2], 2);
  EXPECT_EQ(version, 1);
  p_.current = dir_ + "/missing.dic";
  EXPECT_EQ(dicconv::TranslateDic(p_), 512);
}
