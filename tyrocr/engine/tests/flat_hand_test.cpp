// Hand-written recognition through the flat interface on a Japanese engine
// with the shipped hand-written dictionary and digit network: a digit string
// drawn in a handwriting face is read as a line and digit by digit, by the
// network-backed recogniser and by the feature-based one.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/TYRFlatFunctions.h"
#include "engine/tests/native_fixture.h"
#include "velko/param/TYRParam.h"
#include "velko/testing/RenderedGlyphs.h"

namespace {
using namespace nativetest;

// The library folder of this build (lib/ beside the tests' bin/), where the
// build unpacks the shipped dictionaries.
std::string ShippedDic(const char* name) {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::filesystem::path path(std::string(exe, n > 0 ? static_cast<size_t>(n) : 0));
  return (path.parent_path().parent_path() / "lib" / name).string();
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::u16string FlatDigits(const _TYR_CandInfW* f, std::u16string* all = nullptr) {
  std::u16string s;
  for (; f != nullptr; f = f->next) {
    const char16_t c = static_cast<char16_t>(f->cand[0].code);
    if (all != nullptr) *all += c;
    if (c >= u'0' && c <= u'9') s += c;
  }
  return s;
}

// The shipped hand-written files in the engine's dictionary folder for the
// length of a test (the other engine tests keep their stand-in).
class FlatHand : public EngineTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    // The feature-based recogniser does without the network's file.
    for (const char* name : {"hand_jp.dic", "ferun_jp.dic"}) {
      if (!std::filesystem::exists(ShippedDic(name))) GTEST_SKIP() << "no shipped " << name;
      if (GetParam() == 0 && std::string(name) == "ferun_jp.dic") continue;
      std::filesystem::copy_file(ShippedDic(name), Folder() + "/" + name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    // The parameter file chooses the recogniser; registering the key again
    // re-reads it.
    ASSERT_NE(TYRParam::s_strInitPath[0], 0);
    dictest::WriteFile(TYRParam::s_strInitPath, Bytes("[OCR Engine Param]\r\nUseFerunEngine=" +
                                                      std::to_string(GetParam()) + "\r\n"));
    TYRParam::SetParamInt("OCR Engine Param", "UseFerunEngine", 1);
    ASSERT_EQ(TYRParam::GetInstance()->GetParamInt("UseFerunEngine"), GetParam());
    EngineTest::SetUp();
  }
  void TearDown() override {
    if (handle != nullptr) EngineTest::TearDown();
    std::filesystem::remove(TYRParam::s_strInitPath);
    TYRParam::SetParamInt("OCR Engine Param", "UseFerunEngine", 1);
    std::filesystem::remove(Folder() + "/ferun_jp.dic");
    dictest::WriteFile(Folder() + "/hand_jp.dic", dictest::BuildZul(dictest::ZulDic{}));
  }
};

TEST_P(FlatHand, RenderedDigitStringIsReadAsALineAndDigitByDigit) {
  const testglyphs::Glyph line =
      testglyphs::Render("3 1 4 1 5 9 2 6 5 3 5 8 9 7 9", "/usr/share/fonts/truetype/klee/KleeOne-SemiBold.ttf", "48");
  if (line.w == 0) GTEST_SKIP() << "ImageMagick or the Klee One face is missing";
  MonoPage drawn(line.w + 40, line.h + 40);
  for (int y = 0; y < line.h; ++y)
    for (int x = 0; x < line.w; ++x)
      if (line.px[y * line.w + x]) drawn.Set(20 + x, 20 + y);
  // Without a page there is nothing to read.
  _TYR_RECT some{0, 0, 10, 10};
  _TYR_CandInfW* none = nullptr;
  EXPECT_EQ(TYRHandRecogOne(handle, &none, &some), 18);
  EXPECT_EQ(none, nullptr);

  BITMAPINFOHEADER* dib = Page1(mem, drawn);
  ASSERT_EQ(TYRSetBmp(handle, dib, nullptr), 0);
  ASSERT_EQ(TYRHandInitRecog(handle), 0);
  TYRHandSetClass(handle, 4);  // digits

  _TYR_RECT whole{0, 0, static_cast<int16_t>(drawn.im.width), static_cast<int16_t>(drawn.im.height)};
  _TYR_CandInfW* list = nullptr;
  ASSERT_EQ(TYRHandRecognize(handle, &list, &whole, 1), 0);
  std::u16string all;
  EXPECT_EQ(FlatDigits(list, &all), u"314159265358979");
  EXPECT_EQ(all.back(), u'\n');  // the line end
  TYRFreeCand(handle, list);

  // One digit: the box around the first one.
  int left = drawn.im.width, right = 0;
  for (int x = 0; x < drawn.im.width && (right == 0 || x <= right + 1); ++x)
    for (int y = 0; y < drawn.im.height; ++y)
      if (drawn.Get(x, y)) left = std::min(left, x), right = x;
  _TYR_RECT first{static_cast<int16_t>(left - 4), 0, static_cast<int16_t>(right - left + 9),
                  static_cast<int16_t>(drawn.im.height)};
  list = nullptr;
  ASSERT_EQ(TYRHandRecogOne(handle, &list, &first), 0);
  EXPECT_EQ(FlatDigits(list), u"3");
  TYRFreeCand(handle, list);
  TYR2MemFree(dib);
}

INSTANTIATE_TEST_SUITE_P(Recognisers, FlatHand, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 1 ? "Network" : "Features"; });

}  // namespace
