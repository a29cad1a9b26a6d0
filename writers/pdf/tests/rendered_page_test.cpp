// The test pages' renderer: vertical columns are set in the face's
// vertical-writing forms, and a character the face lacks fails the page
// instead of printing the face's empty box (which reads as a character).
#include <gtest/gtest.h>

#include <unistd.h>

#include "rendered_page.h"

using namespace zqtest;

namespace {

constexpr int kDpi = 300;
constexpr double kPoints = 12;  // a 50-pixel em
constexpr int kEm = 50;

// The ink box of the second character of a one-column vertical page,
// relative to that character's em square.
CharSpec SecondInVerticalColumn(const char* face, const std::string& column) {
  RenderedPage page;
  EXPECT_TRUE(RenderPage({column}, true, face, kPoints, kDpi, 600, 600, &page));
  if (page.chars.size() < 2) return CharSpec{};
  CharSpec c = page.chars[1];
  // The column's square: 2 em from the right edge, one em wide; its first
  // character 2 em from the top.
  c.x -= 600 - 2 * kEm - kEm;
  c.y -= 3 * kEm;
  return c;
}

TEST(RenderedPageTest, VerticalColumnsUseTheFacesVerticalForms) {
  for (const char* face : {kIpaMincho, kIpaGothic}) {
    if (access(face, R_OK) != 0) GTEST_SKIP() << "no IPA face";
    SCOPED_TRACE(face);
    // Full stop and comma at the top right of the square, whether the text
    // holds them or their vertical presentation forms (which IPA faces do
    // not map).
    for (const char* column : {"日。", "日、", "日︒", "日︑"}) {
      SCOPED_TRACE(column);
      const CharSpec c = SecondInVerticalColumn(face, column);
      EXPECT_GT(c.w, 0);
      EXPECT_GT(c.x + c.w / 2, kEm / 2);
      EXPECT_LT(c.y + c.h / 2, kEm / 2);
    }
    // Brackets and the long vowel mark turned along the column.
    for (const char* column : {"日（", "日）", "日「", "日ー"}) {
      SCOPED_TRACE(column);
      const CharSpec c = SecondInVerticalColumn(face, column);
      if (std::string(column) == "日ー") {
        EXPECT_GT(c.h, 2 * c.w);
      } else {
        EXPECT_GT(c.w, c.h);
      }
    }
  }
}

TEST(RenderedPageTest, ACharacterTheFaceLacksFailsThePage) {
  if (access(kIpaMincho, R_OK) != 0) GTEST_SKIP() << "no IPA face";
  RenderedPage page;
  for (bool vertical : {false, true}) {
    EXPECT_FALSE(RenderPage({"日本", "タイ文字ก"}, vertical, kIpaMincho, kPoints, kDpi, 600, 600, &page));
    EXPECT_TRUE(RenderPage({"日本", "縦横"}, vertical, kIpaMincho, kPoints, kDpi, 600, 600, &page));
  }
}

}  // namespace
