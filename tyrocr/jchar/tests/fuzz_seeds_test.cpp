// Writes the seed inputs of the dictionary fuzz targets (fuzz/corpus/
// dictionary and dictionary_zul) into the folder named by
// TYR_DICT_FUZZ_SEEDS; skipped when it is not set.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "jchar/tests/DicBuilder.h"

TEST(DictionaryFuzzSeeds, Write) {
  const char* folder = std::getenv("TYR_DICT_FUZZ_SEEDS");
  if (folder == nullptr) GTEST_SKIP() << "TYR_DICT_FUZZ_SEEDS not set";
  const std::string recog = std::string(folder) + "/dictionary/";
  const std::string zul = std::string(folder) + "/dictionary_zul/";
  dictest::RecognitionDic d;
  d.classes = {{u'A', 0x8}, {u'1', 0x4}, {u'あ', 0x100}, {u'ー', 0x200}, {u'、', 0x2}};
  d.variants = {{u'ー', 0, 3}};
  d.kana = {2};
  dictest::WriteFile(recog + "host", dictest::Build(d));
  d.otherOrder = true;
  dictest::WriteFile(recog + "other-order", dictest::Build(d));
  d.post = {1, 2, 3, 4, 5, 6, 7, 8};
  d.variants.push_back({u'、', 0, 4});
  d.variantCapacity = 1;
  dictest::WriteFile(recog + "other-order-post-full", dictest::Build(d));

  dictest::ZulDic z;
  dictest::WriteFile(zul + "version3", dictest::BuildZul(z));
  z.versionWord = false;
  z.sjisCodes = {0x30, 0x41, 0x61, 0x82A0, 0x8341, 0x88EA};
  z.catSize = 6;
  dictest::WriteFile(zul + "version0", dictest::BuildZul(z));
}
