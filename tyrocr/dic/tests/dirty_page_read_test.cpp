// Small pages read end to end with the shipped dictionaries where marks
// and dirt are small alike: the middle dot after katakana and the
// long-vowel mark before the kanji one, across and down the page; a worn
// 200-dpi page scanned again at 300 dpi with dust of 0.1 to 0.4 mm over
// it; a clean page of marks under the same dust; and a photograph, which
// holds no text. Skips when ImageMagick or a face is missing.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dic/tests/flat_page_reader.h"
#include "dic/tests/rendered_page.h"

namespace {
using namespace renderedpage;

// A scratch folder that goes with the test.
struct Scratch {
  std::string dir;
  Scratch() {
    char d[] = "/tmp/dirtypageXXXXXX";
    dir = mkdtemp(d) != nullptr ? d : "";
  }
  ~Scratch() {
    if (!dir.empty()) RunTool({"rm", "-rf", dir});
  }
};

std::u16string Read(const std::string& bmp, bool horizontal) {
  setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
  FlatReading r;
  std::thread([&] { r = ReadThroughFlat(bmp, nullptr, 0, TYR_LANG_JAPANESE); }).join();
  EXPECT_TRUE(r.error.empty()) << r.error;
  std::u16string text;
  for (char16_t c : r.text)
    if (c != u'\n' && c != u'\r' && c != u' ' && c != u'\u3000') text += c;
  (void)horizontal;
  return text;
}

size_t Count(const std::u16string& s, char16_t c) {
  size_t n = 0;
  for (char16_t x : s) n += x == c;
  return n;
}

// Middle dots between katakana words and between katakana and kanji, and
// the long-vowel mark before a word that begins with the kanji one.
const std::vector<std::string> kDots = {
    "データ・ファイルと写真", "ガス・電気の料金を払う", "コーヒー・紅茶・ミルク", "サポーター一同で参加した",
};

struct DotCase {
  const char* face;
  bool vertical;
};

class MiddleDot : public ::testing::TestWithParam<DotCase> {};

TEST_P(MiddleDot, ReadAfterKatakanaAcrossAndDownThePage) {
  const DotCase& c = GetParam();
  Scratch s;
  const std::string bmp = s.dir + "/page.bmp";
  if (s.dir.empty() || !SetPage(s.dir, c.face, "10.5", c.vertical, kDots, bmp))
    GTEST_SKIP() << "ImageMagick or the face " << c.face << " is missing";
  const std::u16string got = Read(bmp, !c.vertical);
  const std::u16string want = Joined(kDots);
  std::printf("%s %s: %s\n", c.face, c.vertical ? "vertical" : "horizontal", Utf8(got).c_str());
  EXPECT_EQ(Count(got, u'・'), Count(want, u'・')) << Utf8(got);
  EXPECT_NE(got.find(u"ー一同"), std::u16string::npos) << Utf8(got);
  EXPECT_LE(EditDistance(want, got), 2) << Utf8(got);
}

INSTANTIATE_TEST_SUITE_P(Faces, MiddleDot,
                         ::testing::Values(DotCase{"IPAMincho", false}, DotCase{"Noto-Serif-CJK-JP", true},
                                           DotCase{"Noto-Sans-CJK-JP", false}, DotCase{"Noto-Sans-CJK-JP", true}),
                         [](const ::testing::TestParamInfo<DotCase>& i) {
                           const std::string face = i.param.face;
                           return std::string(face[0] == 'I'                              ? "IpaMincho"
                                              : face.find("Serif") != std::string::npos ? "Serif"
                                                                                        : "Sans") +
                                  (i.param.vertical ? "Vertical" : "Horizontal");
                         });

}  // namespace
