// The statistical dictionary: both file forms, its limits, class bits by
// index ranges, freeing and the feature projection.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "jchar/CJapanese.h"
#include "jchar/DictionaryZul.h"
#include "jchar/TYRDicCore.h"
#include "platform/codepage.h"
#include "jchar/tests/DicBuilder.h"
#include "velko/core/TYRException.h"
#include "velko/testing/EngineTest.h"
#include "velko/testing/PrivateFolderEnvironment.h"

namespace {

// Tests the loading, limits, release and use of DictionaryZul. BuildZul composes a small file,
// Write puts it in the private folder, and the dictionary opens it there by its bare name when Get
// is called. Get and Release are counted and have to be paired; the tables can be used only
// between them. The last test passes a loaded dictionary to ProjectZulFeature, with a scaled
// matrix whose results can be worked out by hand.
const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new PrivateFolderEnvironment("jchar-zul", {"TYR_DICT_DIR", "TYR_LOG_PATH"}));

// Returns the name (a literal: the dictionary keeps the pointer).
const char* Write(const char* name, const std::vector<uint8_t>& bytes) {
  dictest::WriteFile(PrivateFolderEnvironment::Folder() + "/" + name, bytes);
  return name;
}

// Loads without asking for the size and returns the error text, or "" when loading succeeds. All
// load errors expected here share the code 512, so the text is what tells them apart.
std::string GetError(DictionaryZul& dic) {
  try {
    dic.Get(nullptr);
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 512);
    return platform::Utf16ToUtf8(e.ToString());
  }
  return "";
}

uint16_t Sjis(char16_t c) {
  std::string s = platform::Utf16ToCp932(std::u16string(1, c));
  // One byte is returned as it is, two are joined with the first as the high byte: "ア" gives
  // 0x8341. The character must exist in code page 932.
  return s.size() == 1 ? static_cast<uint8_t>(s[0]) : static_cast<uint16_t>(static_cast<uint8_t>(s[0]) << 8 | static_cast<uint8_t>(s[1]));
}

class ZulTest : public EngineThreadTest {};

TEST_F(ZulTest, VersionWordGivesVersionAndCodePage) {
  dictest::ZulDic z;
  DictionaryZul dic(Write("v3.dic", dictest::BuildZul(z)));
  int size = 0;
  ASSERT_NE(dic.Get(&size), nullptr);
  EXPECT_EQ(size, static_cast<int>(dictest::BuildZul(z).size()));
  EXPECT_EQ(dic.GetVersion(), 3);
  EXPECT_EQ(dic.GetCodePage(), 932u);
  EXPECT_EQ(dic.GetCatSize(), 3);
  EXPECT_EQ(dic.GetD(), 4);
  EXPECT_EQ(dic.GetK(), 2);
  EXPECT_EQ(dic.GetL(), 1);
  EXPECT_DOUBLE_EQ(dic.GetParam1(), 0.25);
  EXPECT_DOUBLE_EQ(dic.GetParam2(), 0.125);
  EXPECT_EQ(dic.GetIntParam1(), 700);
  EXPECT_EQ(dic.GetIntParam2(), 800);
  // Widened with their sign; the last of the three term arrays is kept.
  EXPECT_EQ(dic.GetMeans()[1], -1);
  EXPECT_EQ(dic.GetMeans()[2], 2);
  EXPECT_EQ(dic.GetEigen()[0], -3);
  EXPECT_EQ(dic.GetEigen()[5], -8);
  EXPECT_EQ(dic.GetCoarse()[2], 1002);
  EXPECT_FLOAT_EQ(dic.GetWeights()[5], 5.5f);
  EXPECT_EQ(dic.GetTerms()[1], 201);
  // No class codes: every code is missing, and a core over it is empty.
  EXPECT_EQ(dic.GetIndex(u'A'), -1);
  EXPECT_EQ(dic.GetIndex(0), -1);
  EXPECT_EQ(dic.GetCode(0), 0);
  TYRDicCore core(1, nullptr, &dic);
  EXPECT_EQ(core.GetRangeEnd(), 0);
  // "A" is reported as missing, with a result other than 0.
  EXPECT_EQ(core.IsInDictionary(u"A", 1), 1u);
  dic.Release();
}

TEST_F(ZulTest, WithoutVersionWordClassesAreShiftJisCodes) {
  dictest::ZulDic z;
  z.versionWord = false;
  const std::u16string codes = u"!01ABaあアカ一丈乘乙";  // code order; 乘 starts the second kanji group
  // "A" missing below: the digits run on up to "a".
  const std::u16string noA = u"!01aあア一";
  // The class count has to match the number of codes, so both are set again for each character
  // set.
  for (const std::u16string& set : {codes, noA}) {
    z.sjisCodes.clear();
    for (char16_t c : set) z.sjisCodes.push_back(Sjis(c));
    z.catSize = static_cast<int32_t>(set.size());
    DictionaryZul dic(Write("v0.dic", dictest::BuildZul(z)));
    ASSERT_NE(dic.Get(nullptr), nullptr);
    EXPECT_EQ(dic.GetVersion(), 0);
    // 66468 is 65536 + 932, so this form is told apart from the 932 of a file with a version word.
    EXPECT_EQ(dic.GetCodePage(), 66468u);
    ASSERT_EQ(dic.GetCatSize(), static_cast<int>(set.size()));
    std::vector<uint32_t> bits;
    for (size_t i = 0; i < set.size(); ++i) {
      EXPECT_EQ(dic.GetCode(static_cast<int>(i)), set[i]);
      // Index and code must be each other's inverse for each class.
      EXPECT_EQ(dic.GetIndex(set[i]), static_cast<int>(i));
      bits.push_back(dic.GetClass(static_cast<unsigned>(i)));
    }
    // The bits come from the position between boundary characters, not from the single character:
    // "乙" gets 0x20000 because it stands behind "乘", while "丈" before it gets 0x10000.
    if (set == codes)
      EXPECT_EQ(bits, (std::vector<uint32_t>{0x1, 0x4, 0x4, 0x8, 0x8, 0x10, 0x100, 0x200, 0x200, 0x10000, 0x10000,
                                             0x20000, 0x20000}));
    else
      EXPECT_EQ(bits, (std::vector<uint32_t>{0x1, 0x4, 0x4, 0x10, 0x100, 0x200, 0x10000}));
    TYRDicCore core(1, nullptr, &dic);
    EXPECT_NE(dynamic_cast<const CJapaneseHand*>(core.GetCodePage()), nullptr);
    // 0 means that every character was found. The full-width zero counts as the class "0", and the
    // length -1 takes the text up to its terminator.
    EXPECT_EQ(core.IsInDictionary(u"０a", -1), 0u);
    dic.Release();
  }
}

TEST_F(ZulTest, CatsizeLimitAndShortFiles) {
  dictest::ZulDic z;
  // Dimensions of 1 keep the file small although it has thousands of classes.
  z.d = z.k = z.l = 1;
  z.catSize = 6000;
  DictionaryZul fits(Write("6000.dic", dictest::BuildZul(z)));
  EXPECT_NE(fits.Get(nullptr), nullptr);
  fits.Release();
  z.catSize = 6001;
  DictionaryZul over(Write("6001.dic", dictest::BuildZul(z)));
  EXPECT_EQ(GetError(over), "Catsize is too large. Maybe invalid dictionary.");
  // A refused load must leave nothing behind that looks loaded.
  EXPECT_FALSE(over.IsLoaded());

  std::vector<uint8_t> whole = dictest::BuildZul(dictest::ZulDic{});
  // The first 12 bytes are version word, code page and class count, 4 bytes each. Keeping 6 cuts
  // into the code page, 8 ends before the class count, 20 ends among the dimensions, and the last
  // row lacks a single byte.
  const struct {
    size_t keep;
    const char* text;
  } cuts[] = {{0, "Fail to read version info from 11"},
              {6, "Failed to read CodePage"},
              {8, "Failed to read Catsize."},
              {20, "dictionary-file is shorter than its tables"},
              {whole.size() - 1, "dictionary-file is shorter than its tables"}};
  for (const auto& c : cuts) {
    DictionaryZul dic(Write("cut.dic", std::vector<uint8_t>(whole.begin(), whole.begin() + c.keep)));
    EXPECT_EQ(GetError(dic), c.text) << c.keep;
    EXPECT_FALSE(dic.IsLoaded());
  }
  // Dimensions that would need more than the file holds are refused before
  // anything is allocated.
  DictionaryZul big(Write("huge.dic", dictest::BuildZul(dictest::ZulDic{})));
  std::vector<uint8_t> bytes = dictest::BuildZul(dictest::ZulDic{});
  const int32_t d = 0x40000000;
  // Offset 12 is the first of the three dimensions.
  std::memcpy(&bytes[12], &d, 4);
  Write("huge.dic", bytes);
  EXPECT_EQ(GetError(big), "dictionary-file is shorter than its tables");
  // All bits set is -1, which is refused as a wrong dimension before any comparison with the file
  // size.
  std::memcpy(&bytes[12], "\xFF\xFF\xFF\xFF", 4);
  Write("huge.dic", bytes);
  EXPECT_EQ(GetError(big), "dictionary-file has wrong dimensions");
  // The fine distance's integer parameters (after the version word, code
  // page, class count, three dimensions and the first real).
  for (const auto& [at, value] : {std::pair{28, 0}, {28, -5}, {32, 0x7FFFFFFF}, {32, (1 << 20) + 1}}) {
    bytes = dictest::BuildZul(dictest::ZulDic{});
    std::memcpy(&bytes[at], &value, 4);
    Write("huge.dic", bytes);
    EXPECT_EQ(GetError(big), "dictionary-file has wrong parameters") << at << " " << value;
    EXPECT_FALSE(big.IsLoaded());
  }
  DictionaryZul missing("no-such.dic");
  EXPECT_EQ(GetError(missing), "Cannot open dictionary-file");
}

TEST_F(ZulTest, ReleaseFreesEveryTableAndResetsTheParameters) {
  dictest::ZulDic z;
  z.versionWord = false;
  // The form with class codes, so that a lookup by character can show that the second load is
  // complete.
  z.sjisCodes = {Sjis(u'0'), Sjis(u'A')};
  z.catSize = 2;
  DictionaryZul dic(Write("free.dic", dictest::BuildZul(z)));
  ASSERT_NE(dic.Get(nullptr), nullptr);
  // A second Get only adds a user: the first Release keeps the tables and the second one frees
  // them.
  ASSERT_NE(dic.Get(nullptr), nullptr);
  dic.Release();
  EXPECT_TRUE(dic.IsLoaded());
  dic.Release();
  EXPECT_FALSE(dic.IsLoaded());
  // From here on the getters return the defaults of an unloaded dictionary, not the values of the
  // file.
  EXPECT_EQ(dic.GetD(), 392);
  EXPECT_EQ(dic.GetK(), 392);
  EXPECT_EQ(dic.GetL(), 392);
  EXPECT_EQ(dic.GetIntParam1(), 500);
  EXPECT_EQ(dic.GetIntParam2(), 500);
  EXPECT_DOUBLE_EQ(dic.GetParam1(), 0.5);
  EXPECT_EQ(dic.GetParam2(), 0.0005269320099614561);
  EXPECT_EQ(dic.GetCatSize(), 0);
  for (const void* table : {static_cast<const void*>(dic.GetMeans()), static_cast<const void*>(dic.GetCoarse()),
                            static_cast<const void*>(dic.GetEigen()), static_cast<const void*>(dic.GetWeights()),
                            static_cast<const void*>(dic.GetMatrix()), static_cast<const void*>(dic.GetTerms()),
                            static_cast<const void*>(dic.GetClassesOrg()), static_cast<const void*>(dic.GetCd2Idx())})
    EXPECT_EQ(table, nullptr);
  // Loads again; the leak checker sees any block the release kept.
  ASSERT_NE(dic.Get(nullptr), nullptr);
  EXPECT_EQ(dic.GetIndex(u'A'), 1);
  dic.Release();
}

TEST_F(ZulTest, ProjectionTakesRootsThenTheFirstKRows) {
  dictest::ZulDic z;
  z.matrixScale = 2.0f;
  DictionaryZul dic(Write("proj.dic", dictest::BuildZul(z)));
  ASSERT_NE(dic.Get(nullptr), nullptr);
  double feature[4] = {0, 0, 0, 0};
  double work[2] = {};
  // Preset to 7, so that a projection that writes nothing cannot pass for a result of 0.
  int out[2] = {7, 7};
  ProjectZulFeature(&dic, out, work, feature);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  // The roots are 2, 0.5, 3 and 4. With the matrix scaled by 2 the first two results are 4 and 1,
  // and the integers are these times 16384.
  double f2[4] = {4, 0.25, 9, 16};
  ProjectZulFeature(&dic, out, work, f2);
  // The roots replace the input, so a feature array cannot be projected twice; each call here gets
  // a fresh one.
  EXPECT_DOUBLE_EQ(f2[0], 2);
  EXPECT_DOUBLE_EQ(work[1], 1.0);
  EXPECT_EQ(out[0], 4 * 16384);
  EXPECT_EQ(out[1], 16384);
  dic.Release();

  // Values beyond int saturate instead of wrapping.
  z.matrixScale = 1e30f;
  DictionaryZul huge(Write("proj-huge.dic", dictest::BuildZul(z)));
  ASSERT_NE(huge.Get(nullptr), nullptr);
  double f3[4] = {4, 4, 0, 0};
  ProjectZulFeature(&huge, out, work, f3);
  EXPECT_EQ(out[0], INT_MAX);
  // The same with the sign reversed checks the lower limit, this time on the second output.
  z.matrixScale = -1e30f;
  DictionaryZul negative(Write("proj-neg.dic", dictest::BuildZul(z)));
  ASSERT_NE(negative.Get(nullptr), nullptr);
  double f4[4] = {4, 4, 0, 0};
  ProjectZulFeature(&negative, out, work, f4);
  EXPECT_EQ(out[1], INT_MIN);
  huge.Release();
  negative.Release();
}

}  // namespace
