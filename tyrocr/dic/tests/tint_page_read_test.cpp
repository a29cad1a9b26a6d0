// A label printed on a halftone tint (a shaded box, 10-30 % black, screens
// of ImageMagick's angled and orthogonal halftone maps, at 300 and 200 dpi)
// is read, and the tint's dots give no text. Skips when ImageMagick or the
// face is missing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dic/tests/page_read_helpers.h"

namespace {
using namespace renderedpage;

TEST(TintPage, LabelOnAHalftoneTintIsReadAndTheTintGivesNoText) {
  struct Case {
    const char* grey;
    const char* screen;
    const char* dpi;
  };
  const Case cases[] = {
      {"gray90", "h4x4a", "300"}, {"gray80", "h6x6a", "300"}, {"gray75", "h6x6o", "300"},
      {"gray80", "h4x4a", "200"}, {"gray70", "h4x4a", "200"},
  };
  const std::string label = "出口案内 3番線";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.grey) + " " + c.screen + " at " + c.dpi + " dpi");
    Scratch s;
    const std::string bmp = s.dir + "/tint.bmp";
    if (s.dir.empty() ||
        !RunTool({"convert", "-size", "500x200", std::string("xc:") + c.grey, "-ordered-dither", c.screen, "(",
                  "-density", c.dpi, "-units", "PixelsPerInch", "-font", "Noto-Sans-CJK-JP", "-pointsize", "10.5",
                  "-background", "none", "-fill", "black", "label:" + label, ")", "-gravity", "center", "-compose",
                  "darken", "-composite", "-bordercolor", "white", "-border", "60", "-units", "PixelsPerInch",
                  "-density", c.dpi, "-type", "bilevel", "BMP3:" + bmp}))
      GTEST_SKIP() << "ImageMagick or the face is missing";
    const std::u16string got = ReadPageText(bmp);
    EXPECT_LE(EditDistance(Joined({"出口案内3番線"}), got), 1) << Utf8(got);
  }
}

}  // namespace
