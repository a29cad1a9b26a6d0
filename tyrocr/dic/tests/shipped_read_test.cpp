// Pages of Japanese text read end to end through a Japanese engine with
// the shipped dictionaries (char_jp.dic and snd_jp.dic) and the default
// process mode: layout-free area recognition, line cut-out, the line
// recogniser and the classifier. The pages are set by ImageMagick at 300
// dpi in Noto Serif CJK JP and Noto Sans CJK JP, faces the dictionaries
// were not made from (their training faces are the IPA, VL, Ume, Hanazono,
// M+ and Konatsu families), horizontally and in vertical columns: plain
// prose, and mixed text with small kana, long vowel marks, digits among
// kanji and Latin words (held out as well: no rule was tuned to it). The
// character error rate (edit distance over the text's length, line ends
// left out) is held to the figure the engine reaches. Skips when
// ImageMagick or the fonts are missing.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/TYREngine.h"
#include "engine/TYREngineCreator.h"
#include "dic/tests/rendered_page.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"

namespace {
using namespace renderedpage;

// Six lines of plain prose: kanji, hiragana with a small tsu, katakana-like
// kanji (工, 二) and the comma and full stop.
const std::vector<const char*> kProse = {
    "本日の会議では、新しい製品の計画について", "説明があり、参加者から多くの意見が出された。",
    "来年の四月までに試作品を完成させ、工場での", "生産を始める予定である。価格は二万円程度と",
    "し、全国の販売店で取り扱う。詳しい資料は後日", "担当者から送付されることになっている。",
};
// Six lines of mixed text: katakana words with small kana and long vowel
// marks, digits among kanji, and Latin words.
const std::vector<const char*> kMixed = {
    "スキャナーで読み取ったページを、PDFファイル", "として保存できます。2026年4月からは、",
    "チェックシートやアンケートの読み取りにも", "対応しました。第3版では約1,500文字の",
    "キャッシュを使い、処理がさらに速くなっています。", "詳しくはWebサイトのFAQをご覧ください。",
};


struct Reading {
  std::u16string text;  // line ends left out
  int lines = 0;        // line ends
  std::string error;
};

// Reads the whole page through a Japanese engine on a thread of its own.
Reading ReadPage(const std::string& bmp, bool horizontal) {
  Reading r;
  std::thread([&] {
    TYR::TYREngineCreator creator;
    TYR::TYREngine* engine = nullptr;
    try {
      engine = creator.GetEngine(TYR_LANG_JAPANESE, TYR_ENGINE_VERSION);
      if (engine == nullptr) {
        r.error = "no engine";
        return;
      }
      engine->SetBmp(Utf16(bmp).c_str(), 1);
      TYR::tagITYRCandInf* chain = engine->RecogPartImage(nullptr, horizontal, nullptr);
      for (TYR::tagITYRCandInf* c = chain; c != nullptr; c = c->next) {
        if (c->IsCR()) ++r.lines;
        else r.text += c->GetCode(0);
      }
      engine->FreeCandInf(chain);
    } catch (const TYR::ITYRException& e) {
      r.error = "engine exception " + std::to_string(e.No());
    }
    if (engine != nullptr) TYR::TYREngineCreator::ReleaseEngine(engine);
  }).join();
  return r;
}

struct Condition {
  const char* face;
  const char* points;
  bool vertical;
  int maxErrors;  // edits over the page's characters
  const std::vector<const char*>* lines = &kProse;
};

class ShippedRead : public ::testing::TestWithParam<Condition> {};

TEST_P(ShippedRead, HeldOutFacePageReadWithinItsErrorRate) {
  const Condition& c = GetParam();
  setenv("TYR_DICT_DIR", TYR_SHIPPED_DIC_DIR, 1);
  char dir[] = "/tmp/shippedreadXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string bmp = std::string(dir) + "/page.bmp";
  const std::vector<std::string> lines(c.lines->begin(), c.lines->end());
  const bool set = SetPage(dir, c.face, c.points, c.vertical, lines, bmp);
  Reading r;
  if (set) r = ReadPage(bmp, !c.vertical);
  RunTool({"rm", "-rf", dir});
  if (!set) GTEST_SKIP() << "ImageMagick or the face " << c.face << " is missing";
  ASSERT_TRUE(r.error.empty()) << r.error;
  std::u16string expected;
  for (const char* line : *c.lines) expected += Utf16(line);
  const int errors = EditDistance(expected, r.text);
  std::printf("%s %s pt %s: %d errors in %zu characters (CER %.2f %%)\n", c.face, c.points,
              c.vertical ? "vertical" : "horizontal", errors, expected.size(), 100.0 * errors / expected.size());
  EXPECT_LE(errors, c.maxErrors) << Utf8(r.text);
  // Every line is read as a line of its own, and no space comes inside.
  EXPECT_GE(r.lines, 6);
  EXPECT_EQ(r.text.find(u' '), std::u16string::npos) << Utf8(r.text);
}

std::string ConditionName(const ::testing::TestParamInfo<Condition>& info) {
  std::string name = std::string(info.param.face).find("Serif") != std::string::npos ? "Serif" : "Sans";
  name += info.param.vertical ? "Vertical" : "Horizontal";
  for (const char* p = info.param.points; *p != 0; ++p)
    if (*p != '.') name += *p;
  return name;
}

// The prose page holds 125 characters.
INSTANTIATE_TEST_SUITE_P(NotoCjk, ShippedRead,
                         ::testing::Values(Condition{"Noto-Serif-CJK-JP", "10.5", false, 1},
                                           Condition{"Noto-Serif-CJK-JP", "12", false, 1},
                                           Condition{"Noto-Sans-CJK-JP", "10.5", false, 4},
                                           Condition{"Noto-Sans-CJK-JP", "12", false, 2},
                                           Condition{"Noto-Serif-CJK-JP", "12", true, 8},
                                           Condition{"Noto-Sans-CJK-JP", "10.5", true, 8}),
                         ConditionName);

// The mixed page holds 131 characters.
INSTANTIATE_TEST_SUITE_P(NotoCjkMixed, ShippedRead,
                         ::testing::Values(Condition{"Noto-Serif-CJK-JP", "10.5", false, 10, &kMixed},
                                           Condition{"Noto-Serif-CJK-JP", "12", false, 12, &kMixed},
                                           Condition{"Noto-Sans-CJK-JP", "10.5", false, 9, &kMixed},
                                           Condition{"Noto-Sans-CJK-JP", "12", false, 15, &kMixed}),
                         ConditionName);

}  // namespace
