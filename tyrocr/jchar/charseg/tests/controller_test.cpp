// The segmentation controller: capacities from the maximum image side, the
// plain modes, save and restore, the Japanese post-processor, and the
// parameter object's defaults.
#include <cstdio>
#include <string>

#include "charseg_fixture.h"
#include "jchar/charseg/MergeQueue.h"
#include "jchar/charseg/TYRJCharParam.h"
#include "jchar/post/TYRPost.h"
#include "jchar/post/tests/LangBuilder.h"
#include "velko/core/TYRException.h"
#include "velko/testing/PrivateFolderEnvironment.h"

namespace {
// Registering from a namespace-scope initialiser runs before main, so the folder is set up ahead
// of the first test. GoogleTest takes ownership of the object; nothing here may delete it.
const auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new PrivateFolderEnvironment("charseg-", {"TYR_DICT_DIR", "TYR_LOG_PATH"}));
}  // namespace

TEST_F(CharSegTest, CapacitiesFollowTheMaximumImageSide) {
  // In each row the bands are the work length over 100, rounded up: 4917 gives 50, 2450 gives 25,
  // 10564 gives 106. The projection store is their product, so it needs no column of its own.
  struct Case {
    int maxImage, records, workLength, bands;
  } cases[] = {{4752, 10000, 4917, 50}, {2368, 4980, 2450, 25}, {10208, 21480, 10564, 106}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxImage);
    TYRJCharSeg2 seg(c.maxImage, nullptr, nullptr, nullptr, 400);
    EXPECT_EQ(seg.RecordCapacity(), c.records);
    EXPECT_EQ(seg.WorkLength(), c.workLength);
    EXPECT_EQ(seg.BandCapacity(), c.bands);
    EXPECT_EQ(seg.ProjCapacity(), c.workLength * c.bands);
    EXPECT_EQ(seg.MinCharSizeValue(), 14);
    EXPECT_EQ(seg.GetDPI(), 300);
    EXPECT_EQ(seg.MaxCharSize(), 400);
  }
}

TEST_F(CharSegTest, PlainModes) {
  StubDic dic;
  dic.horizontal = false;
  tagTYRProcMode mode{};
  mode.baseFlag = 1;
  mode.cancelLine = 1;
  TYRJCharSeg2 seg(4752, &dic, &mode, nullptr, 400);
  EXPECT_FALSE(seg.Horizontal());  // from the dictionary core
  EXPECT_TRUE(seg.ModeFlag());
  EXPECT_TRUE(seg.CancelLine());
  EXPECT_TRUE(seg.ZulDicMode());
  EXPECT_TRUE(seg.Italic());
  EXPECT_FALSE(seg.SpeedMode());

  // The result is the new minimum character size, scaled from 14 at 300 DPI: 14 x 600 / 300 = 28,
  // and 14 x 72 / 300 = 3.36, cut to 3.
  EXPECT_EQ(seg.SetDPI(600), 28);
  EXPECT_EQ(seg.SetDPI(72), 3);
  EXPECT_EQ(seg.GetDPI(), 72);
  EXPECT_EQ(seg.MinCharSize(), 3);

  // The base controller hands back its argument even when it does not store it: 3 comes back while
  // the stored mode is 0. Read LangProcMode() for the mode in force; -1 is stored as it is.
  EXPECT_EQ(seg.SetLangProcMode(3), 3);
  EXPECT_EQ(seg.LangProcMode(), 0);
  EXPECT_EQ(seg.SetLangProcMode(-1), -1);
  EXPECT_EQ(seg.LangProcMode(), -1);
  EXPECT_EQ(seg.SetLangProcMode(2), 2);
  EXPECT_EQ(seg.LangProcMode(), 2);
  EXPECT_EQ(seg.GetWordDic(), nullptr);

  seg.SetSpeedMode(true);
  auto* classifier = static_cast<SegClassifierStandIn*>(seg.Classifier());
  EXPECT_TRUE(classifier->Speed());
  EXPECT_FALSE(seg.SetFullSearch(true));
  EXPECT_TRUE(seg.SetFullSearch(false));
  EXPECT_EQ(seg.GetUserPtnDic(), nullptr);
  seg.SetRotateMode(true);
  EXPECT_TRUE(seg.LineRecognizer()->RotateCheck());
}

TEST_F(CharSegTest, SaveAndRestoreModes) {
  StubDic dic;
  TYRJCharSeg2 seg(4752, &dic, nullptr, nullptr, 400);
  seg.RestoreModes();  // nothing saved: nothing changes
  EXPECT_EQ(dic.exchanges, 0);
  EXPECT_TRUE(seg.Italic());

  // Mode and ruby are set before the save and changed after it, so the values checked at the end
  // can only come from the saved copy.
  seg.SetLangProcMode(1);
  seg.SetRuby(true);
  ASSERT_TRUE(seg.SaveModes());
  EXPECT_TRUE(seg.IsModeSaved());
  seg.SetSpeedMode(true);
  seg.SetItalic(false);
  seg.SetRuby(false);
  seg.SetLangProcMode(0);
  // Were this second save to overwrite the first, the restore below would bring back speed on,
  // italic and ruby off, and mode 0.
  EXPECT_FALSE(seg.SaveModes());  // the first saved values stay
  seg.RestoreModes();
  EXPECT_FALSE(seg.IsModeSaved());
  EXPECT_FALSE(seg.SpeedMode());
  EXPECT_FALSE(static_cast<SegClassifierStandIn*>(seg.Classifier())->Speed());
  EXPECT_TRUE(seg.Italic());
  EXPECT_TRUE(seg.Ruby());
  EXPECT_EQ(seg.LangProcMode(), 1);
  // Counted over the whole test: the setters and both saves add no exchange beyond the one.
  EXPECT_EQ(dic.exchanges, 1);
  EXPECT_TRUE(dic.lastDirection);
}

TEST_F(CharSegTest, JapaneseControllerMakesItsPostProcessorOnce) {
  // The word post-processor reads the word file of the dictionary folder;
  // without one the controller works without it.
  const std::string wordFile = PrivateFolderEnvironment::Folder() + "/lang_jp.dic";
  // A test that stops at a failed ASSERT skips its own clean-up, so the file may still be there.
  std::remove(wordFile.c_str());
  StubDic dic;
  TYRJCharSegJP seg(4752, &dic, nullptr, nullptr, 400, 0, 0);
  EXPECT_EQ(seg.SetLangProcMode(2), 2);
  EXPECT_EQ(seg.GetWordDic(), nullptr);
  const std::vector<uint8_t> words = posttest::Build(posttest::LangFile{});
  std::FILE* f = std::fopen(wordFile.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(words.data(), 1, words.size(), f);
  // Closing flushes the buffered bytes; the controller must not read the file before this.
  std::fclose(f);
  EXPECT_EQ(seg.SetLangProcMode(0), 0);
  EXPECT_EQ(seg.GetWordDic(), nullptr);
  // Unlike the base controller, a refused mode returns the stored one, here 0. Even with the file
  // now present, modes 0 and 3 make no post-processor.
  EXPECT_EQ(seg.SetLangProcMode(3), 0);  // the stored mode comes back
  EXPECT_EQ(seg.GetWordDic(), nullptr);
  EXPECT_EQ(seg.SetLangProcMode(2), 2);
  void* post = seg.GetWordDic();
  ASSERT_NE(post, nullptr);
  // GetWordDic() gives a void pointer, which dynamic_cast cannot take, so it first goes back to
  // the interface type.
  EXPECT_NE(dynamic_cast<TYRPost*>(static_cast<ITYRPost*>(post)), nullptr);
  seg.SetLangProcMode(0);
  seg.SetLangProcMode(1);
  EXPECT_EQ(seg.GetWordDic(), post);
  std::remove(wordFile.c_str());
}

TEST_F(CharSegTest, JapaneseControllerRefusesADamagedWordFile) {
  // A word file that is there but cannot be read as one is never passed
  // over: empty, cut short, or with a header that names sections beyond it.
  const std::string wordFile = PrivateFolderEnvironment::Folder() + "/lang_jp.dic";
  const std::vector<uint8_t> words = posttest::Build(posttest::LangFile{});
  // In the last case any field of two or more bytes reads at least 0x4040, or 16448, far beyond
  // the 64 bytes.
  const std::vector<std::vector<uint8_t>> damaged = {
      {}, std::vector<uint8_t>(words.begin(), words.begin() + words.size() / 2), std::vector<uint8_t>(64, 0x40)};
  StubDic dic;
  for (const auto& bytes : damaged) {
    std::FILE* f = std::fopen(wordFile.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    TYRJCharSegJP seg(4752, &dic, nullptr, nullptr, 400, 0, 0);
    // Stays 0 if nothing is thrown, so a file wrongly accepted fails the check below.
    int code = 0;
    try {
      seg.SetLangProcMode(2);
    } catch (const TYR::ITYRException& e) {
      code = e.No();
    }
    EXPECT_EQ(code, 512) << bytes.size();
    EXPECT_EQ(seg.GetWordDic(), nullptr);
  }
  std::remove(wordFile.c_str());
}

TEST_F(CharSegTest, ParameterDefaultsWithoutAFile) {
  std::remove((PrivateFolderEnvironment::Folder() + "/tyrparam.ini").c_str());
  TYRJCharParam params;
  const struct {
    const char* key;
    int value;
  } keys[] = {{"CheckOriginalImageSize", 1}, {"CheckPathSubCallMax", 0},  {"CheckPathTimeMax", 0},
              {"CheckPathLogLevel", 0},      {"UseFerunEngine", 1},       {"LineCutoutOverlapDot", 0},
              {"LineCutoutDontcareSlopeAngle", 0}};
  for (const auto& k : keys) EXPECT_EQ(params.GetParamInt(k.key), k.value) << k.key;
}

TEST_F(CharSegTest, MergeQueueHoldsNinetyNineJobs) {
  _MergeQueue q;
  // The put index ends at 99 with get at 0. One more step would make them equal, which is how an
  // empty ring looks, so one slot of 100 stays free.
  for (int i = 0; i < 99; ++i) q.Put(nullptr, i);
  try {
    q.Put(nullptr, 99);
    ADD_FAILURE() << "no exception";
  } catch (const TYRExceptionJump& e) {
    EXPECT_EQ(e.No(), 518);
    EXPECT_EQ(std::u16string(e.ToString()), u"_MergeQueue::Put(): Full");
  }
  // The five puts fill slots 99, 0, 1, 2 and 3, leaving put at 4, just behind get. The refused Put
  // above must not have moved the index, or this would be 5.
  q.get = 5;  // five taken: the ring wraps
  for (int i = 0; i < 5; ++i) q.Put(nullptr, i);
  EXPECT_EQ(q.put, 4);
  EXPECT_THROW(q.Put(nullptr, 0), TYRExceptionJump);
}
