// Test support for the Tesseract engine: an engine for English (language
// id 5) on the test thread, and English text rendered by ImageMagick into
// 1-bit TIFF pages at 300 dpi.
#pragma once
#include <string>

#include "engine/tesseract/IEngineTess.h"
#include "engine/tests/engine_fixture.h"

namespace tesstest {

class TessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handle = TYR::TYREngineCreator().GetEngine(5, TYR_ENGINE_VERSION);
    ASSERT_NE(handle, nullptr);
    engine = dynamic_cast<IEngineTess*>(handle);
    ASSERT_NE(engine, nullptr);
  }
  void TearDown() override { EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(handle), 0); }

  TYR::TYREngine* handle = nullptr;
  IEngineTess* engine = nullptr;
};

// Renders text (lines split by \n) in a font file at a size in points into
// a 1-bit TIFF at 300 dpi with a white margin, then runs the extra
// ImageMagick options (e.g. a rotation) over it; returns the path.
inline std::string Render(const std::string& name, const std::string& font, double points, const std::string& text,
                          const std::string& extra = "") {
  const std::string path = enginetest::Folder() + "/" + name + ".tif";
  std::string escaped;
  for (char c : text) escaped += c == '\'' ? std::string("'\\''") : std::string(1, c);
  enginetest::RunTool("convert -density 300 -units PixelsPerInch -font '" + font + "' -pointsize " +
                      std::to_string(points) + " label:'" + escaped +
                      "' -bordercolor white -border 60 " + extra +
                      " -threshold 50% -type bilevel -depth 1 -define tiff:photometric=min-is-white -compress Group4 '" + path + "'");
  return path;
}

inline std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace tesstest
