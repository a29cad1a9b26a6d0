// Recognition dictionary files: loading, validation, byte order, use counts
// and the code and class queries.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jchar/Dictionary.h"
#include "platform/codepage.h"
#include "jchar/tests/DicBuilder.h"
#include "velko/core/TYRException.h"
#include "velko/testing/EngineTest.h"
#include "velko/testing/PrivateFolderEnvironment.h"

namespace {
using dictest::Rec;

// Builds dictionary images, damages or byte-swaps them, and checks what loading makes of them.
// Images are used in two ways: written into a private folder and opened by bare name, where Get
// loads and Release frees, or handed over as a memory block, which is checked in the constructor.
// SampleDic describes the common image, IndexOf gives the expected class index from that
// description, and LoadError returns the text of a failed load. The environment is registered
// during static initialization, so it is in place before the first test runs; the test framework
// takes ownership of it.
const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new PrivateFolderEnvironment("jchar-dic", {"TYR_DICT_DIR", "TYR_LOG_PATH"}));

// Full path for writing a file. A Dictionary is given the bare name, while LoadDic0 is called with
// the full path.
std::string PathOf(const char* name) { return PrivateFolderEnvironment::Folder() + "/" + name; }

std::string Utf8(const char16_t* text) { return platform::Utf16ToUtf8(text); }

// A few dozen classes in code order: symbols, digits, letters, kana, kanji,
// and two vertical variants (of "ー" and "（").
dictest::RecognitionDic SampleDic() {
  dictest::RecognitionDic d;
  const std::u16string symbols = u"!(),-.:";
  for (char16_t c : symbols) d.classes.push_back({c, 0x1});
  d.classes.push_back({u' ', 0x1});  // a class for the space: the map still says -2
  for (char16_t c = u'0'; c <= u'9'; ++c) d.classes.push_back({c, 0x4});
  for (char16_t c = u'A'; c <= u'F'; ++c) d.classes.push_back({c, 0x8});
  for (char16_t c = u'a'; c <= u'c'; ++c) d.classes.push_back({c, 0x10});
  for (char16_t c : std::u16string(u"あいかきつやゃ")) d.classes.push_back({c, 0x100});
  for (char16_t c : std::u16string(u"アカキー")) d.classes.push_back({c, 0x200});
  d.classes.push_back({u'（', 0x2});
  for (char16_t c : std::u16string(u"一漢字")) d.classes.push_back({c, 0x10000});
  d.classes.push_back({u'乘', 0x20000});
  // There are 43 classes, so this is 43 - 6 = 37, and the full-width bracket follows at 38. Adding
  // a class behind ー shifts this count and makes the variants name the wrong partners.
  const int bar = static_cast<int>(d.classes.size()) - 6;  // ー
  d.variants.push_back({u'ー', 0, bar});
  d.variants.push_back({u'（', 0, bar + 1});
  d.kana = {25, 26, 27};
  return d;
}

// Searches the description and not the loaded dictionary, so the expected index does not rely on
// the lookup being tested.
int IndexOf(const dictest::RecognitionDic& d, char16_t code) {
  for (size_t i = 0; i < d.classes.size(); ++i)
    if (d.classes[i].code == code) return static_cast<int>(i);
  return -1;
}

// The 512 text of SetDct over a block, or "" when it loads.
std::string LoadError(std::vector<uint8_t> bytes, int expectedCode = 512) {
  // The constructor checks the block at once, and may convert it in place, which is why the bytes
  // are taken by value and the caller's copy stays as it was. Exceptions of other types pass
  // through and fail the test.
  try {
    Dictionary dic(bytes.data(), static_cast<uint32_t>(bytes.size()));
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), expectedCode) << Utf8(e.ToString());
    return Utf8(e.ToString());
  }
  return "";
}

class DictionaryTest : public EngineThreadTest {};

TEST_F(DictionaryTest, OtherByteOrderIsConvertedAndBehavesLikeHostOrder) {
  dictest::RecognitionDic d = SampleDic();
  d.post = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> host = dictest::Build(d);
  d.otherOrder = true;
  std::vector<uint8_t> other = dictest::Build(d);
  // The two signature bytes as they lie in a file of the other byte order.
  ASSERT_EQ(other[0], 0x85);
  ASSERT_EQ(other[1], 0x59);
  ASSERT_NE(host, other);
  dictest::WriteFile(PathOf("host.dic"), host);
  dictest::WriteFile(PathOf("other.dic"), other);

  Dictionary a("host.dic");
  Dictionary b("other.dic");
  int size = -1;
  ASSERT_NE(a.Get(&size), nullptr);
  EXPECT_EQ(size, static_cast<int>(host.size()));
  ASSERT_NE(b.Get(nullptr), nullptr);
  // Converted in place: the block is now byte for byte the host-order file.
  const JOCR_DICT_HEADER_t* ha = a.GetDictHeader();
  const JOCR_DICT_HEADER_t* hb = b.GetDictHeader();
  EXPECT_EQ(std::memcmp(hb->file, host.data(), host.size()), 0);
  EXPECT_EQ(ha->flags, 0u);
  // The flag is what still tells a converted block from one that was in host order already, as the
  // bytes are now equal.
  EXPECT_EQ(hb->flags, JOCR_DICT_HEADER_t::kConverted);
  EXPECT_EQ(std::memcmp(&ha->head, &hb->head, sizeof ha->head), 0);
  // Both coarse tables hold 32 bytes per record, variants included, since the record count covers
  // them too.
  EXPECT_EQ(std::memcmp(ha->coarseMesh, hb->coarseMesh, 32 * ha->head.records), 0);
  EXPECT_EQ(std::memcmp(ha->coarsePeri, hb->coarsePeri, 32 * ha->head.records), 0);
  EXPECT_EQ(hb->protoCount, 2);
  ASSERT_EQ(hb->variantCount, 2);
  // The partner has to point into this block's own records, at the class the variant replaces.
  EXPECT_EQ(hb->variants[0].partner, &hb->records[IndexOf(d, u'ー')]);
  EXPECT_EQ(b.GetCatSize(), static_cast<int>(d.classes.size()));
  EXPECT_EQ(b.GetCodePage(), 932u);
  // The union of all class bits in the sample: 0x1F for symbols, digits and letters, 0x300 for
  // kana and 0x30000 for kanji.
  EXPECT_EQ(b.GetAllClasses(), 0x3031Fu);
  for (size_t i = 0; i < d.classes.size(); ++i) {
    EXPECT_EQ(b.GetCode(static_cast<int>(i)), d.classes[i].code);
    EXPECT_EQ(b.GetClass(static_cast<unsigned>(i)), d.classes[i].bits);
  }
  // The text mixes plain hits with a small kana lacking its own class and a "?" that is missing,
  // so fallbacks and misses are compared too.
  for (char16_t c : std::u16string(u"A漢ぁゃ0乘?")) EXPECT_EQ(a.GetIndex(c), b.GetIndex(c)) << static_cast<int>(c);
  // The embedded post dictionary is found; without a converter it stays.
  ASSERT_NE(b.GetPostDictHeader(), nullptr);
  EXPECT_EQ(std::memcmp(b.GetPostDictHeader(), d.post.data(), d.post.size()), 0);
  a.Release();
  b.Release();
}

TEST_F(DictionaryTest, ConvertingThereAndBackRestoresEveryByte) {
  // Static, so that the lambda below can reach it without a capture. It therefore keeps its
  // content when the test is repeated in one process and has to be cleared.
  static std::vector<std::pair<const void*, bool>> calls;
  calls.clear();
  dictest::RecognitionDic d = SampleDic();
  d.post = {9, 9, 9, 9};
  d.otherOrder = true;
  const std::vector<uint8_t> original = dictest::Build(d);
  std::vector<uint8_t> bytes = original;
  char* p = reinterpret_cast<char*>(bytes.data());
  auto swapper = [](char* post, bool toHost) { calls.emplace_back(post, toHost); };
  // Returns the size of the whole image, the same in both directions.
  EXPECT_EQ(TYRDicSwapPostDic(p, true, swapper), static_cast<int>(original.size()));
  d.otherOrder = false;
  EXPECT_EQ(bytes, dictest::Build(d));  // all 54 size-class lists included
  EXPECT_EQ(TYRDicSwapPostDic(p, false, swapper), static_cast<int>(original.size()));
  EXPECT_EQ(bytes, original);
  // The callback runs once per conversion, gets the same post dictionary address both times, and
  // is told the direction.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].second);
  EXPECT_FALSE(calls[1].second);
  EXPECT_EQ(calls[0].first, calls[1].first);
}

TEST_F(DictionaryTest, BadFilesFailWith512AndTheirText) {
  const std::vector<uint8_t> good = dictest::Build(SampleDic());
  dictest::Layout l{};
  dictest::Build(SampleDic(), &l);
  // Both helpers patch a fresh copy of the good image, so each case carries a single fault. Values
  // are written in host order, like the image itself.
  auto with16 = [&](size_t at, uint16_t v) {
    std::vector<uint8_t> b = good;
    std::memcpy(&b[at], &v, 2);
    return b;
  };
  auto with32 = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  dictest::RecognitionDic swapped = SampleDic();
  swapped.otherOrder = true;
  std::vector<uint8_t> swappedVersion5AsRead = dictest::Build(swapped);
  // The version has to be checked again after conversion: the stored bytes pass as 5, but the
  // converted value does not, and that gives the separate text about damage.
  swappedVersion5AsRead[2] = 5;  // reads 5 as stored, 0x0500 once converted
  swappedVersion5AsRead[3] = 0;
  std::vector<uint8_t> unterminatedKana = good;  // the list moved into four zero bytes at the end
  unterminatedKana.resize(good.size() + 4, 0);
  const uint32_t grown = static_cast<uint32_t>(unterminatedKana.size()), oldEnd = static_cast<uint32_t>(good.size());
  // The size at offset 8 must grow with the block, and the list offset at 48 then points at the
  // added zeros. They fit in the file, so it is the missing end mark that has to be caught.
  std::memcpy(&unterminatedKana[8], &grown, 4);
  std::memcpy(&unterminatedKana[48], &oldEnd, 4);
  std::vector<uint8_t> unterminated = good;
  for (size_t i = l.sizeLists; i < unterminated.size(); ++i) unterminated[i] = 0;
  // The expected texts also fix the order of the checks. The size 0x08000001 is over the limit and
  // also larger than the block, and the limit is reported first. The offset 0xFFFFFFF0 lies so
  // close to the 32-bit limit that adding a table size could wrap round, and it must still be
  // refused. Partner 43 is one past the last class index, 42.
  const struct {
    std::vector<uint8_t> bytes;
    const char* text;
  } cases[] = {
      {with16(0, 0x1234), "it seems like specified dictionary file is not dictionary file"},
      {with16(2, 6), "Version of the dictionary file is not supported"},
      {swappedVersion5AsRead, "Version of the dictionary file is not supported, It's damaged"},
      {with32(8, 0x08000001), "dictionary file is too big, it may be damaged"},
      {with32(8, static_cast<uint32_t>(good.size() + 4)), "dictionary file is shorter than its header says"},
      {with16(12, 1000), "dictionary records run past the end of the file"},
      {with16(20, 50), "dictionary file has a wrong class count"},
      {with32(32, 0xFFFFFFF0u), "dictionary tables run past the end of the file"},
      {with32(36, l.classBits), "dictionary tables run past the end of the file"},
      {with32(44, l.kana + 2), "dictionary tables run past the end of the file"},
      {unterminatedKana, "dictionary kana cluster list is broken"},
      {with16(l.kana, 999), "dictionary kana cluster list is broken"},
      {unterminated, "dictionary size-class lists are broken"},
      {with32(56, static_cast<uint32_t>(good.size())), "dictionary post dictionary lies outside the file"},
      {with32(64 + 852, 43), "dictionary variant names no class"},
      {with32(44, l.memberPos + 1), "dictionary table offset is misaligned"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadError(c.bytes), c.text);
  // The coarse selection indexes a 64-byte mean.
  std::vector<uint8_t> coarse = good;
  // Valid indexes run from 0 to 63, so 64 is the first one to refuse.
  coarse[64 + 768 + 3] = 64;
  EXPECT_EQ(LoadError(coarse), "dictionary coarse index is out of range");
  // A prototype area without a prototype length would divide by zero.
  EXPECT_EQ(LoadError(with16(18, 0)), "dictionary prototypes have no length");
}

TEST_F(DictionaryTest, VariantsUpToTheCapacityLoadOneMoreFailsWithCode1) {
  dictest::RecognitionDic d = SampleDic();
  d.variantCapacity = 2;
  std::vector<uint8_t> full = dictest::Build(d);
  Dictionary ok(full.data(), static_cast<uint32_t>(full.size()));
  EXPECT_EQ(ok.GetDictHeader()->variantCount, 2);
  // Two variants against room for one. This failure has code 1, unlike the format errors with 512.
  d.variantCapacity = 1;
  EXPECT_EQ(LoadError(dictest::Build(d), 1), "SetDct::Too many TY-Chars");
}

TEST_F(DictionaryTest, WornAlternatesBelongToTheirClassAndAreNoVariants) {
  dictest::RecognitionDic d = SampleDic();
  const int a = IndexOf(d, u'あ'), kanji = IndexOf(d, u'漢');
  const int32_t worn = dicfile::kWornAlternate;
  d.variantCapacity = 2;  // full with the two variants: the alternates take no room
  // The partner field carries the flag and the class index together.
  d.variants.push_back({u'あ', 0, worn | a});
  d.variants.push_back({u'漢', 0, worn | kanji});
  // Both byte orders are run because the flag sits in a field that must be converted before it is
  // tested.
  for (bool other : {false, true}) {
    d.otherOrder = other;
    std::vector<uint8_t> bytes = dictest::Build(d);
    Dictionary dic(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const JOCR_DICT_HEADER_t* h = dic.GetDictHeader();
    EXPECT_EQ(h->variantCount, 2);
    ASSERT_NE(h->alternates, nullptr);
    const int m = static_cast<int>(d.classes.size());
    // Alternates are stored behind the 43 classes and 2 variants, so the first has record 45 and
    // the second 46. Classes without one hold -1.
    for (int c = 0; c < m; ++c) EXPECT_EQ(h->alternates[c], c == a ? m + 2 : c == kanji ? m + 3 : -1) << c;
    EXPECT_EQ(dic.GetCatSize(), m);
  }
  // A file without them has none.
  std::vector<uint8_t> plain = dictest::Build(SampleDic());
  EXPECT_EQ(Dictionary(plain.data(), static_cast<uint32_t>(plain.size())).GetDictHeader()->alternates, nullptr);

  // Appends the alternates behind the two regular variants of a fresh sample, so the partner value
  // is all that can be wrong.
  auto withAlternates = [&](std::vector<int32_t> partners) {
    dictest::RecognitionDic bad = SampleDic();
    for (int32_t p : partners) bad.variants.push_back({u'あ', 0, p});
    return dictest::Build(bad);
  };
  std::vector<uint8_t> amongClasses = dictest::Build(SampleDic());
  // Marks the first record, which is itself a class, as an alternate of あ. A class record may not
  // carry the flag, even with a valid index.
  const uint32_t asAlternate = static_cast<uint32_t>(worn | a);
  std::memcpy(&amongClasses[64 + 852], &asAlternate, 4);
  const struct {
    std::vector<uint8_t> bytes;
    const char* text;
  } cases[] = {
      {withAlternates({worn | static_cast<int32_t>(d.classes.size())}), "dictionary worn alternate names no class"},
      {withAlternates({worn | 0x10000 | a}), "dictionary worn alternate names no class"},
      {amongClasses, "dictionary worn alternate names no class"},
      {withAlternates({worn | a, worn | a}), "dictionary class has two worn alternates"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadError(c.bytes), c.text);
}

TEST_F(DictionaryTest, FileReadingErrorsAndTheSizeLimit) {
  int size = -1;
  try {
    DictionaryMng::LoadDic0(PathOf("missing.dic").c_str(), &size);
    FAIL();
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 512);
    EXPECT_EQ(Utf8(e.ToString()), "Can not open dictionary file(" + PathOf("missing.dic") + ")");
  }
  // The size starts at -1, so the 0 shows that a failed load resets it.
  EXPECT_EQ(size, 0);
  // Sparse files of exactly the limit and one byte more.
  const std::string path = PathOf("big.dic");
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // Extending the file this way gives it the full length of 134217728 bytes without writing them.
  ASSERT_EQ(::ftruncate(fd, 0x08000000), 0);
  // The content is all zeros and no dictionary, yet this call succeeds: it reads the file and
  // leaves the format checks to a later step.
  void* block = DictionaryMng::LoadDic0(path.c_str(), &size);
  EXPECT_EQ(size, 0x08000000);
  DictionaryMng::FreeDic0(block);
  // One byte over the limit must fail.
  ASSERT_EQ(::ftruncate(fd, 0x08000001), 0);
  ::close(fd);
  try {
    DictionaryMng::LoadDic0(path.c_str(), &size);
    FAIL();
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 512);
    EXPECT_EQ(Utf8(e.ToString()), "dictionary file size may be too big.");
  }
  ::unlink(path.c_str());
}

TEST_F(DictionaryTest, CodesIndexesAndClassesAtTheirSpecialValues) {
  const dictest::RecognitionDic d = SampleDic();
  std::vector<uint8_t> bytes = dictest::Build(d);
  Dictionary dic(bytes.data(), static_cast<uint32_t>(bytes.size()));
  const int m = dic.GetCatSize();
  // -3 and -2 are the line feed and the space. Other negative indexes, and those from the class
  // count upward, give 0.
  EXPECT_EQ(dic.GetCode(-3), u'\n');
  EXPECT_EQ(dic.GetCode(-2), u' ');
  EXPECT_EQ(dic.GetCode(-1), 0);
  EXPECT_EQ(dic.GetCode(-100), 0);
  EXPECT_EQ(dic.GetCode(m), 0);
  EXPECT_EQ(dic.GetCode(m - 1), u'乘');
  EXPECT_EQ(dic.GetCodeF(0), u'!');
  // The space and the line feed are never classes, whatever the file says.
  EXPECT_EQ(dic.GetIndex(u' '), -2);
  EXPECT_EQ(dic.GetIndex(u'\n'), -3);
  EXPECT_EQ(dic.GetCharClass(u' '), 0u);
  EXPECT_EQ(dic.GetIndex(u'Z'), -1);
  EXPECT_EQ(dic.GetCharClass(u'Z'), 0u);
  EXPECT_EQ(dic.GetCharClass(u'B'), 0x8u);
  EXPECT_EQ(dic.GetClass(static_cast<unsigned>(m)), 0u);
  // Small kana share the class of their large kana unless a later class is
  // their own (ゃ comes after や).
  EXPECT_EQ(dic.GetIndex(u'ぁ'), IndexOf(d, u'あ'));
  EXPECT_EQ(dic.GetIndex0(u'ぁ'), -1);
  EXPECT_EQ(dic.GetIndex(u'っ'), IndexOf(d, u'つ'));
  EXPECT_EQ(dic.GetIndex0(u'っ'), -1);
  EXPECT_EQ(dic.GetIndex(u'ゃ'), IndexOf(d, u'ゃ'));
  EXPECT_EQ(dic.GetIndex0(u'ゃ'), IndexOf(d, u'ゃ'));
  EXPECT_EQ(dic.GetIndex(u'ヵ'), IndexOf(d, u'カ'));
  EXPECT_EQ(dic.GetIndex0(u'ヵ'), -1);
  EXPECT_TRUE(dic.IsNumber(IndexOf(d, u'7')));
  EXPECT_TRUE(dic.IsAlpha(IndexOf(d, u'b')));
  EXPECT_TRUE(dic.IsSmallAlpha(IndexOf(d, u'b')));
  EXPECT_FALSE(dic.IsLargeAlpha(IndexOf(d, u'b')));
  EXPECT_TRUE(dic.IsSymbol(IndexOf(d, u'(')));
  // The full-width bracket has class bit 0x2 and does not count as a symbol here, unlike the plain
  // one with 0x1.
  EXPECT_FALSE(dic.IsSymbol(IndexOf(d, u'（')));
  // 乘 has bit 0x20000 where the other kanji have 0x10000, so the kanji test covers both bits.
  EXPECT_TRUE(dic.IsKanji(IndexOf(d, u'乘')));
}

TEST_F(DictionaryTest, UseCountsLoadOnceAndFreeAtTheLastRelease) {
  dictest::WriteFile(PathOf("count.dic"), dictest::Build(SampleDic()));
  Dictionary dic("count.dic");
  // Constructing by name does not load anything yet; that is left to the first Get.
  EXPECT_FALSE(dic.IsLoaded());
  int size = -1;
  const void* first = dic.Get(&size);
  EXPECT_GT(size, 0);
  EXPECT_EQ(dic.Get(&size), first);
  EXPECT_EQ(size, 0);  // only the loading call reports the size
  EXPECT_EQ(dic.GetUseCount(), 2);
  dic.Release();
  EXPECT_TRUE(dic.IsLoaded());
  // One user remains after the first Release, so lookups must still work.
  EXPECT_EQ(dic.GetIndex(u'A'), IndexOf(SampleDic(), u'A'));
  dic.Release();
  EXPECT_FALSE(dic.IsLoaded());
  // The last Release drops the header with the block, and lookups then answer -1 as for an unknown
  // character.
  EXPECT_EQ(dic.GetDictHeader(), nullptr);
  EXPECT_EQ(dic.GetIndex(u'A'), -1);
  ASSERT_NE(dic.Get(nullptr), nullptr);  // loads again
  EXPECT_EQ(dic.GetIndex(u'A'), IndexOf(SampleDic(), u'A'));
  dic.Release();
}

TEST_F(DictionaryTest, FailedGetLeavesTheObjectUnloadedAndUncounted) {
  std::vector<uint8_t> bad = dictest::Build(SampleDic());
  // Changes the low byte of the version, which makes the load fail after the file itself was read.
  bad[2] = 7;
  dictest::WriteFile(PathOf("retry.dic"), bad);
  Dictionary dic("retry.dic");
  EXPECT_THROW(dic.Get(nullptr), TYRException);
  EXPECT_FALSE(dic.IsLoaded());
  // A throwing Get must not count as a use, as its caller has nothing to release.
  EXPECT_EQ(dic.GetUseCount(), 0);
  EXPECT_FALSE(DictionaryMng::g_bDictionaryControler);
  dictest::WriteFile(PathOf("retry.dic"), dictest::Build(SampleDic()));
  // The failure is not remembered: the same object reads the corrected file on the next Get.
  EXPECT_NE(dic.Get(nullptr), nullptr);
  dic.Release();
  // A name that only leads out of the folder's length is refused, not cut.
  static const std::string kLong(600, 'x');
  Dictionary longName(kLong.c_str());
  // The constructor accepts the long name, and the error comes when the file is to be opened.
  EXPECT_THROW(longName.Get(nullptr), TYRException);
}

TEST_F(DictionaryTest, DictionaryOverACallersBlockCountsAsLoaded) {
  std::vector<uint8_t> bytes = dictest::Build(SampleDic());
  Dictionary dic(bytes.data());  // the header's size bounds the checks
  EXPECT_TRUE(dic.IsLoaded());
  EXPECT_EQ(dic.GetCodePage(), 932u);
  EXPECT_EQ(dic.GetIndex(u'A'), IndexOf(SampleDic(), u'A'));
  // Get hands back the caller's own block, not a copy, so the vector has to outlive the
  // dictionary.
  EXPECT_EQ(dic.Get(nullptr), bytes.data());
  // Uses are counted here as well, although reaching zero unloads nothing.
  EXPECT_EQ(dic.GetUseCount(), 1);
  dic.Release();
  // The block and its tables stay: the block is the caller's.
  EXPECT_TRUE(dic.IsLoaded());
  EXPECT_EQ(dic.GetIndex(u'A'), IndexOf(SampleDic(), u'A'));
  // A copy shares the tables and frees nothing.
  {
    Dictionary copy(dic);
    EXPECT_EQ(copy.GetIndex(u'あ'), dic.GetIndex(u'あ'));
  }
  // The copy has been destroyed at this point, so a lookup through the original shows that the
  // shared tables were left alone.
  EXPECT_EQ(dic.GetIndex(u'A'), IndexOf(SampleDic(), u'A'));
}

}  // namespace
