// User dictionary files: reading (with bounds), records by key and length,
// time stamps, the word limit, deleting and saving.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jchar/TYRUsrDic.h"
#include "jchar/tests/DicBuilder.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/testing/EngineTest.h"
#include "velko/testing/PrivateFolderEnvironment.h"

namespace {

// Tests the user dictionary base classes through files in a private folder and one image in
// memory. WordDic supplies the smallest possible record format, so the tests can work out
// positions, walks and file bytes by hand. Words go in through Add, are read back through the
// index, the key walk or the time walk, and reach the disk by Save or by the destructor, which
// saves pending changes. FileImage composes files, sound or damaged, and ErrorOf opens them and
// returns the error text. Blocks inside the tests matter, because they fix when a dictionary is
// destroyed and therefore written.
const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new PrivateFolderEnvironment("jchar-usr", {"TYR_LOG_PATH"}));

std::string PathOf(const std::string& name) { return PrivateFolderEnvironment::Folder() + "/" + name; }

// Records of 4-byte units; the first byte of a record is its unit count.
class WordDic : public TYRUsrDic {
 public:
  explicit WordDic(const std::string& path) : TYRUsrDic(nullptr, path.c_str(), 4, 0) {}
  // Positions count 4-byte units, not bytes, so position 2 is byte 8 of the data.
  int GetRecUnits(unsigned pos) const override { return m_pData[static_cast<size_t>(pos) * 4]; }
  // 64 bytes for the record and 8 behind it; the time stamp is read from the last 4, at offset 68.
  // A record can thus have at most 16 units.
  void* NewUsrRec() override { return Mem()->MemAlloc(64 + 8); }
  void* ReadUsrRec(void* buffer, unsigned pos, unsigned) override {
    std::memcpy(buffer, m_pData + static_cast<size_t>(pos) * 4, 4u * GetRecUnits(pos));
    return buffer;
  }
  int GetRecordSize() const override { return 64 + 8; }
  int FindWord(int entry, const void* record, int units) override {
    // Walks the records of one key from the entry's position, stepping by each record's own unit
    // count. Returns the position in units, or -1 when no record has both the same length and the
    // same bytes.
    unsigned pos = m_pIndex[entry].pos;
    for (int i = 0; i < m_pIndex[entry].count; ++i) {
      if (GetRecUnits(pos) == units && std::memcmp(m_pData + pos * 4, record, 4u * units) == 0)
        return static_cast<int>(pos);
      pos += static_cast<unsigned>(GetRecUnits(pos));
    }
    return -1;
  }
  void Add(char16_t key, int units, uint8_t tag) {
    // The whole record is filled with the tag, then byte 0 is replaced by the unit count: 2 units
    // with tag 7 give 2, 7, 7, 7, 7, 7, 7, 7. At least one unit is needed for byte 0 to exist.
    std::vector<uint8_t> r(4u * units, tag);
    r[0] = static_cast<uint8_t>(units);
    AddWord(key, r.data(), units);
  }
};

// The tag (second byte) of each record a walk returns.
std::vector<int> Tags(TYR::TYRConstIterator&& it) {
  std::vector<int> tags;
  while (it.HasNext()) tags.push_back(static_cast<const uint8_t*>(it.Next())[1]);
  // A finished walk must go on returning null instead of running past the last record.
  EXPECT_EQ(it.Next(), nullptr);
  return tags;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> b;
  FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives an empty vector, so callers comparing bytes see a
  // difference.
  if (f == nullptr) return b;
  int c;
  while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return b;
}

using FileImage = dictest::UserDicImage;

// Opens and closes the dictionary. An empty result means that it opened, and then expectedCode is
// not looked at; callers pass 0 for that case.
std::string ErrorOf(const std::string& path, int expectedCode) {
  try {
    WordDic dic(path);
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), expectedCode) << platform::Utf16ToUtf8(e.ToString());
    return platform::Utf16ToUtf8(e.ToString());
  }
  return "";
}

class UserDicTest : public EngineThreadTest {};

TEST_F(UserDicTest, MissingFileOpensEmptyAndSavesWithUnicodeKeys) {
  const std::string path = PathOf("new.dic");
  {
    WordDic dic(path);
    // An empty dictionary still has one index entry, the end marker with key 0xFFF0.
    EXPECT_EQ(dic.GetUICnt(), 1);
    EXPECT_EQ(dic.GetUI(0)->key, 0xFFF0);
    EXPECT_EQ(dic.GetUDCnt(), 0);
    EXPECT_EQ(dic.GetUTCnt(), 0);
    EXPECT_EQ(dic.GetVersion().keyVersion, 1);
    dic.Add(u'語', 2, 7);
    EXPECT_TRUE(dic.IsChanged());
    EXPECT_EQ(dic.Save(), 0);
    EXPECT_FALSE(dic.IsChanged());
  }
  const std::vector<uint8_t> bytes = ReadAll(path);
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes[4], 1);  // key version 1
  WordDic again(path);
  EXPECT_EQ(again.GetUTCnt(), 1);
  // Found by its Unicode value after reloading, with the entry in front of the end marker.
  EXPECT_EQ(again.FindUI(u'語'), 0);
  std::vector<uint8_t> buffer(72);
  again.GetAt(buffer.data(), 0);
  EXPECT_EQ(buffer[1], 7);
  uint32_t time;
  // Copied bytewise because the buffer is not declared as an integer. The lower bound shows that a
  // real clock time in Unix seconds was stored.
  std::memcpy(&time, &buffer[68], 4);
  EXPECT_GT(time, 1600000000u);
}

TEST_F(UserDicTest, RecordsOfAKeyRunFromLongestToShortest) {
  WordDic dic(PathOf("order.dic"));
  dic.Add(u'b', 2, 1);
  dic.Add(u'b', 3, 2);
  dic.Add(u'b', 2, 3);
  dic.Add(u'a', 1, 4);
  dic.Add(u'c', 4, 5);
  // "a" comes first by key. Under "b" the 3-unit record precedes the two of 2 units, and those two
  // keep the order in which they were added.
  EXPECT_EQ(Tags(WordDic::Iterator(&dic)), (std::vector<int>{4, 2, 1, 3, 5}));
  EXPECT_EQ(Tags(TYRUDDate::IteratorTime(&dic)), (std::vector<int>{1, 2, 3, 4, 5}));
  ASSERT_EQ(dic.GetUICnt(), 4);
  // In units: "a" takes 0, "b" takes 1 to 7 (3 + 2 + 2), "c" takes 8 to 11.
  EXPECT_EQ(dic.GetUI(1)->pos, 1u);
  EXPECT_EQ(dic.GetUI(2)->pos, 8u);
  EXPECT_EQ(dic.GetUI(3)->pos, 12u);  // the end marker follows the data
  std::vector<uint8_t> buffer(72);
  // GetAt counts in key order: number 2 is the record tagged 1, whereas the time walk has tag 3
  // there.
  EXPECT_EQ(static_cast<uint8_t*>(dic.GetAt(buffer.data(), 2))[1], 1);
  EXPECT_THROW(WordDic::Iterator(nullptr), TYRException);
  dic.DeleteAll();
  EXPECT_EQ(dic.GetUICnt(), 1);
  EXPECT_FALSE(dic.Save() != 0);
}

TEST_F(UserDicTest, TheWordLimitRefusesTheNextWordAndChangesNothing) {
  WordDic dic(PathOf("full.dic"));
  // 10000 words spread over the 300 keys 0x4E00 to 0x4F2B. Key and tag together repeat only after
  // 19200 steps, so no two words are equal.
  for (int i = 0; i < 10000; ++i) dic.Add(static_cast<char16_t>(0x4E00 + i % 300), 1, static_cast<uint8_t>(i));
  const int units = dic.GetUDCnt(), entries = dic.GetUICnt(), words = dic.GetUTCnt();
  try {
    // The key is outside the range used above, so a refusal that came too late would show up as an
    // extra index entry.
    dic.Add(u'新', 1, 1);
    FAIL();
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 520);
    EXPECT_EQ(platform::Utf16ToUtf8(e.ToString()), "TYRUsrDic::AddWord() : I am already full.\n");
  }
  EXPECT_EQ(dic.GetUDCnt(), units);
  EXPECT_EQ(dic.GetUICnt(), entries);
  EXPECT_EQ(dic.GetUTCnt(), words);
  EXPECT_EQ(dic.FindUI(u'新'), -1);
  dic.DeleteAll();
}

TEST_F(UserDicTest, DeletingTheOnlyRecordOfAKeyRemovesItsEntry) {
  WordDic dic(PathOf("delete.dic"));
  dic.Add(u'x', 1, 1);
  dic.Add(u'y', 2, 2);
  dic.Add(u'y', 1, 3);
  // The exact bytes Add stored for "x": unit count 1, then the tag 1 three times. Deleting
  // compares whole records, so the count byte belongs to it.
  const uint8_t x[4] = {1, 1, 1, 1};
  dic.DeleteWord(u'x', x, 1);
  EXPECT_EQ(dic.FindUI(u'x'), -1);
  EXPECT_EQ(dic.GetUICnt(), 2);
  // "y" moves up to entry 0 and its data to position 0, since removing "x" closes the gap in both.
  EXPECT_EQ(dic.GetUI(0)->pos, 0u);
  EXPECT_EQ(Tags(TYRUDDate::IteratorTime(&dic)), (std::vector<int>{2, 3}));
  std::vector<uint8_t> buffer(72);
  try {
    // Two words are left, numbered 0 and 1, so the count itself is the first number out of range.
    dic.GetAt(buffer.data(), dic.GetUTCnt());
    FAIL();
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 2);
    EXPECT_EQ(platform::Utf16ToUtf8(e.ToString()), "TYRUDicSt::operator []");
  }
  try {
    // The key no longer exists, which gives 521.
    dic.DeleteWord(u'x', x, 1);
    FAIL();
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 521);
  }
  try {
    // Here the key exists and has a record of the same length, but its bytes are 1, 3, 3, 3; this
    // ends in the second "not registered" message.
    dic.DeleteWord(u'y', x, 1);
    FAIL();
  } catch (const TYRException& e) {
    EXPECT_EQ(platform::Utf16ToUtf8(e.ToString()), "TYRUsrDic::DeleteWord() : specified word is not registed-2.\n");
  }
  EXPECT_THROW(dic.DeleteIdx(1, 0), TYRException);  // the end marker holds no record
  EXPECT_THROW(dic.DeleteIdx(0, 5), TYRException);
  // The first call removes the longer record of "y". The remaining one then becomes number 0, and
  // removing it takes the entry away too.
  dic.DeleteIdx(0, 0);
  dic.DeleteIdx(0, 0);
  EXPECT_EQ(dic.GetUICnt(), 1);
  // With no data left, the end marker points to position 0.
  EXPECT_EQ(dic.GetUI(0)->pos, 0u);
  EXPECT_EQ(dic.GetUTCnt(), 0);
  dic.DeleteAll();
}

TEST_F(UserDicTest, OldShiftJisKeysAndTheOtherByteOrder) {
  FileImage img;
  img.keyVersion = 0;
  img.recVersion = 0;
  img.data = {1, 9, 0, 0};
  // 0x8341 is the Shift-JIS code of "ア"; it is looked up below by its Unicode value.
  img.index = {{0x8341, 1, 0}, {0xFFF0, 0, 1}};
  img.times = {{0, 0, 1234}};
  dictest::WriteFile(PathOf("sjis.dic"), img.Bytes());
  WordDic dic(PathOf("sjis.dic"));
  EXPECT_EQ(dic.FindUI(u'ア'), 0);
  EXPECT_EQ(dic.FindUI(u'イ'), -1);

  // Other byte order: sizes, index and stamps are reversed on reading.
  img.other = true;
  dictest::WriteFile(PathOf("other.dic"), img.Bytes());
  WordDic other(PathOf("other.dic"));
  EXPECT_TRUE(other.IsOtherOrder());
  EXPECT_EQ(other.FindUI(u'ア'), 0);
  std::vector<uint8_t> buffer(72);
  other.GetUsrRecDate(buffer.data(), 0);
  uint32_t time;
  std::memcpy(&time, &buffer[68], 4);
  EXPECT_EQ(time, 1234u);
  // In the other byte order the versions read as stored: 1 is 0x0100.
  img.keyVersion = 1;
  dictest::WriteFile(PathOf("other1.dic"), img.Bytes());
  EXPECT_EQ(ErrorOf(PathOf("other1.dic"), 536), "TYRUDicBase::PpUDLoad() version no is incorrect.\n");
}

TEST_F(UserDicTest, DamagedFilesAreRefusedBeforeAnythingIsRead) {
  FileImage good;
  good.data = {1, 1, 1, 1, 2, 2, 2, 2};
  // Gives the second record a unit count of 1, so the data is two records of one unit: 1 1 1 1 and
  // 1 2 2 2.
  good.data[4] = 1;
  good.index = {{u'a', 1, 0}, {u'b', 1, 1}, {0xFFF0, 0, 2}};
  good.times = {{0, 0, 5}, {1, 1, 6}};
  dictest::WriteFile(PathOf("good.dic"), good.Bytes());
  EXPECT_EQ(ErrorOf(PathOf("good.dic"), 0), "");
  const std::vector<uint8_t> bytes = good.Bytes();
  // Overwrites 4 bytes of the sound file in the host's byte order. The version block takes the
  // first 8 bytes; the sizes of data, index and time stamps follow at 8, 12 and 16.
  auto with32 = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = bytes;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  FileImage badPos = good;
  // "a" ends at unit 1, so "b" has to start there; 7 is also beyond the 2 units of data.
  badPos.index[1].pos = 7;
  FileImage badOrder = good;
  // Leaves "b" before "a", which breaks the ascending key order.
  std::swap(badOrder.index[0].key, badOrder.index[1].key);
  FileImage noEnd = good;
  // The last entry must have the key 0xFFF0; any other closing key is refused.
  noEnd.index[2].key = 0x9999;
  FileImage badStamp = good;
  badStamp.times[1].entry = 2;  // the end marker
  FileImage wrapStamp = good;
  wrapStamp.times[1].entry = 0xFFFFFFFF;  // one past it wraps to 0
  FileImage overlap = good;
  overlap.index[0].count = 2;  // "a" claims b's record: three walked of two
  FileImage noBlock = good;
  noBlock.versionBlock = false;
  noBlock.other = true;
  std::vector<uint8_t> noBlockHuge = noBlock.Bytes();
  noBlockHuge[0] = 0x20;  // data bytes 0x20000008 in the other byte order
  // Code 512 stands for content that could not be read, 536 for content that contradicts itself. A
  // data size beyond the file ends in 512 with a version block (0x7FFFFFF0) and in 536 without one
  // (0x20000008).
  const struct {
    std::vector<uint8_t> bytes;
    int code;
    const char* text;
  } cases[] = {
      {std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5), 512, "TYRUDicBase::PpUDLoad() failed to read version.\n"},
      {std::vector<uint8_t>(bytes.begin(), bytes.begin() + 14), 512, "TYRUDicBase::PpUDLoad() failed to read size of index.\n"},
      {with32(8, 0x7FFFFFF0), 512, "failed to read dic.\n"},
      {with32(12, 4000), 512, "failed to read index.\n"},
      {with32(16, 3), 512, "failed to read date.\n"},
      {with32(12, 0), 536, "TYRUDicBase::PpUDLoad() size of index is incorrect.\n"},
      {with32(4, 0x00020001), 536, "TYRUDicBase::PpUDLoad() UD Version no is incorrect.\n"},
      {badPos.Bytes(), 536, "TYRUDicBase::PpUDLoad() index is incorrect.\n"},
      {badOrder.Bytes(), 536, "TYRUDicBase::PpUDLoad() index is incorrect.\n"},
      {noEnd.Bytes(), 536, "TYRUDicBase::PpUDLoad() index is incorrect.\n"},
      {badStamp.Bytes(), 536, "TYRUDicBase::PpUDLoad() time stamp is incorrect.\n"},
      {wrapStamp.Bytes(), 536, "TYRUDicBase::PpUDLoad() time stamp is incorrect.\n"},
      {overlap.Bytes(), 536, "TYRUDicBase::PpUDLoad() index is incorrect.\n"},
      {noBlockHuge, 536, "TYRUDicBase::PpUDLoad() size of data is incorrect.\n"},
  };
  for (const auto& c : cases) {
    dictest::WriteFile(PathOf("bad.dic"), c.bytes);
    EXPECT_EQ(ErrorOf(PathOf("bad.dic"), c.code), c.text);
  }
  // Without a version block the file is in the other byte order.
  dictest::WriteFile(PathOf("noblock.dic"), noBlock.Bytes());
  WordDic dic(PathOf("noblock.dic"));
  EXPECT_FALSE(dic.HasVersionBlock());
  EXPECT_EQ(dic.GetUTCnt(), 2);
  EXPECT_EQ(dic.GetUI(1)->key, u'b');
  EXPECT_EQ(dic.GetVersion().keyVersion, 0);  // Shift-JIS keys
}

TEST_F(UserDicTest, NamesAreRefusedWholeNeverCut) {
  // The path, not just the name, counts toward the limit, and a path that is too long is refused
  // instead of shortened to a different file.
  EXPECT_EQ(ErrorOf(PathOf(std::string(200, 'n')), 526),
            "TYRUDDate::TYRUDDate() fileName must be shorter than PP_UD_NAME_MAX");
  // 0xC3 opens a two-byte UTF-8 character, but "(" cannot continue it. Such a name ends in the
  // same error as one that is too long.
  EXPECT_EQ(ErrorOf(PathOf("bad\xC3(.dic"), 526), "TYRUDDate::TYRUDDate() fileName must be shorter than PP_UD_NAME_MAX");
  EXPECT_EQ(ErrorOf(PathOf("名前.dic"), 0), "");
}

TEST_F(UserDicTest, SavingReplacesTheFileAndAFailureKeepsIt) {
  const std::string path = PathOf("keep.dic");
  FileImage img;
  img.data = {1, 3, 3, 3};
  img.index = {{u'k', 1, 0}, {0xFFF0, 0, 1}};
  img.times = {{0, 0, 77}};
  const std::vector<uint8_t> original = img.Bytes();
  dictest::WriteFile(path, original);
  ::chmod(path.c_str(), 0640);
  { WordDic untouched(path); }  // no change: the file is not written
  EXPECT_EQ(ReadAll(path), original);
  {
    WordDic dic(path);
    dic.Add(u'l', 1, 4);
  }  // saved when destroyed
  WordDic saved(path);
  EXPECT_EQ(saved.GetUTCnt(), 2);
  // The stored stamp 77 is far older than the clock time given to the new word, so the old word
  // comes first.
  EXPECT_EQ(Tags(TYRUDDate::IteratorTime(&saved)), (std::vector<int>{3, 4}));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The file's permissions survive the save.
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // The dictionary's folder goes away while it is open: the save fails, the
  // file (moved away with its folder) keeps its bytes and no temporary
  // file is left.
  const std::string folder = PathOf("gone"), moved = PathOf("moved");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  dictest::WriteFile(folder + "/x.dic", original);
  {
    WordDic dic(folder + "/x.dic");
    dic.Add(u'z', 1, 1);
    // Moved after the change and before the save, so the path the dictionary remembers no longer
    // leads anywhere.
    ASSERT_EQ(::rename(folder.c_str(), moved.c_str()), 0);
    EXPECT_EQ(dic.Save(), 1286);
    // A failed save keeps the change pending, so a later save can try again.
    EXPECT_TRUE(dic.IsChanged());
  }  // the destructor's save fails again and only logs
  EXPECT_EQ(ReadAll(moved + "/x.dic"), original);
  // Both places are searched, the moved folder and the private folder itself.
  for (const auto& entry : std::filesystem::directory_iterator(moved))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  for (const auto& entry : std::filesystem::directory_iterator(PrivateFolderEnvironment::Folder()))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST_F(UserDicTest, DictionaryImageInTheCallersMemory) {
  struct Image {
    TYRUDVersion v;
    // All values are byte-reversed: key 0x8182 stands for 0x8281, count 0x0200 for 2, 0xF0FF for
    // the end marker 0xFFF0 and position 0x02000000 for 2.
    uint8_t data[8];
    TYRUDIndex index[2];
  } img{{TYRUDBase::kMagicSwapped, 0, 0}, {1, 5, 0, 0, 1, 6, 0, 0}, {{0x8182, 0x0200, 0}, {0xF0FF, 0, 0x02000000}}};
  class Plain : public TYRUDBase {
   public:
    using TYRUDBase::TYRUDBase;
    int GetRecUnits(unsigned) const override { return 1; }
    void* NewUsrRec() override { return Mem()->MemAlloc(8); }
    void* ReadUsrRec(void* b, unsigned pos, unsigned) override { return std::memcpy(b, GetUDPtr(pos), 4); }
  };
  // The pointer is to const, yet the index is converted in the caller's memory, so the image has
  // to be writable.
  Plain dic(reinterpret_cast<const unsigned char*>(&img), 4, 8, 2, 2);
  EXPECT_EQ(img.index[0].key, 0x8281);  // converted in place (Shift-JIS key of "a")
  EXPECT_EQ(dic.FindUI(u'a'), 0);
  EXPECT_EQ(Tags(TYRUDBase::Iterator(&dic)), (std::vector<int>{5, 6}));
  // An unknown magic number is refused by the constructor.
  img.v.magic = 1;
  EXPECT_THROW(Plain(reinterpret_cast<const unsigned char*>(&img), 4, 8, 2, 2), TYRException);
}

}  // namespace
