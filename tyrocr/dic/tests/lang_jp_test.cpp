// The built word file of the language post-processor, lang_jp.dic (made by
// tools/langdic from mecab-ipadic), read by the post-processor: a verb form
// that never stands alone in running text (a volitional stem without its
// う, a hypothetical form without its ば, an imperative) is no word, so a
// worn reading it would spell is put right by the word it belongs to;
// ordinary words still stand; function words carry how common they are.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "jchar/post/TYRPost.h"
#include "jchar/post/tests/LangBuilder.h"

using posttest::C;
using posttest::Chain;
using posttest::Char;

namespace {

class ShippedLangJp : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1); }
};

// A worn reading: far from every class, its rival close behind.
Char Worn(char16_t first, char16_t second) {
  Char c;
  c.cands = {{first, 880}, {second, 890}};
  return c;
}

TEST_F(ShippedLangJp, BoundVerbFormsSpellNoWord) {
  TYRPost post(nullptr, 0, 0);
  const struct {
    std::vector<Char> chars;
    std::u16string want;
  } cases[] = {
      // よろ (the stem of よろう) and いろ (of いろう, or an imperative).
      {{C(u'に'), C(u'よ'), Worn(u'ろ', u'る'), C(u'と')}, u"によると"},
      {{C(u'と'), C(u'い'), Worn(u'ろ', u'う'), C(u'意'), C(u'見')}, u"という意見"},
      {{C(u'与'), C(u'え'), Worn(u'ろ', u'る'), C(u'影'), C(u'響')}, u"与える影響"},
      // でけ, a hypothetical form without its ば.
      {{C(u'館'), C(u'で'), Worn(u'け', u'は'), C(u'新'), C(u'し'), C(u'い')}, u"館では新しい"},
      // Read as printed: the volitional form with its う, a word of its own.
      {{C(u'な'), C(u'ろ'), C(u'う')}, u"なろう"},
      {{C(u'な'), C(u'れ'), C(u'ば')}, u"なれば"},
      {{C(u'い'), C(u'ろ'), C(u'い'), C(u'ろ')}, u"いろいろ"},
  };
  for (bool strict : {true, false}) {
    for (const auto& k : cases) {
      Chain c(k.chars);
      post.SetStrictCand(strict);
      post.Do(c.First());
      post.SetStrictCand(false);
      post.Do(c.First());
      EXPECT_EQ(c.Text(), k.want) << strict;
    }
  }
}

// The word file ranks function words by how common they are: where wear
// left a particle open, the common one is read.
TEST_F(ShippedLangJp, WornParticlesTakeTheCommonReading) {
  TYRPost post(nullptr, 0, 0);
  Chain c({C(u'窓'), C(u'口'), Worn(u'け', u'は'), C(u'月'), C(u'曜'), C(u'日')});
  post.Do(c.First());
  EXPECT_EQ(c.Text(), u"窓口は月曜日");
}

}  // namespace
