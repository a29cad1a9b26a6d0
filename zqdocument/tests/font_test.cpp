// Fonts: face-name normalisation against a known set of installed faces,
// the logical font, comparison and copies.
#include <gtest/gtest.h>

#include "face_catalog.h"
#include "installed_faces.h"
#include "zqdocument/font.h"

namespace {
// Checks how a font turns a requested face name into one the current catalog knows, and how size,
// width and style flags reach a LOGFONTA. A test that needs fixed results creates InstalledFaces
// before it names a font. That object is the catalog for the whole process until it is destroyed,
// so it has to outlive every call that looks a face up.
struct NameCase {
  const char* given;     // UTF-8
  const char* expected;  // UTF-8
  int bold;
  int italic;
};
}  // namespace

TEST(ZqDocFont, FaceNamesAreNormalisedAgainstInstalledFaces) {
  InstalledFaces faces{"Arial", "ＭＳ 明朝", "ＭＳ ゴシック", "Century", "MS UI Gothic"};
  const NameCase cases[] = {
      {"Helvetica-Bold", "Arial", 1, 0},
      {"Helvetica,BoldItalic", "Arial", 1, 1},
      {"Arial-bold", "Arial", 1, 0},
      {"Arial,Oblique", "Arial", 0, 1},
      {"Arial-BoldOblique", "Arial", 1, 1},
      {"ABCDEF+MS-Mincho", "ＭＳ 明朝", 0, 0},
      {"ＭＳゴシック", "ＭＳ ゴシック", 0, 0},
      {"  Century  ", "Century", 0, 0},
      {"X-Bold-Italic", "MS UI Gothic", 0, 1},  // only "-Italic" goes; "X-Bold" is not installed
      {"NotInstalled", "MS UI Gothic", 0, 0},
      {"", "MS UI Gothic", 0, 0},
  };
  for (const NameCase& c : cases) {
    CZqDocFont font;
    // The catalog keeps its names in code page 932, so the UTF-8 literals are converted before
    // they are passed in or compared; raw UTF-8 would not match the Japanese entries.
    font.SetFontName(Sjis(c.given).c_str());
    EXPECT_EQ(font.GetFontName().str(), Sjis(c.expected)) << c.given;
    EXPECT_EQ(font.IsBold(), c.bold) << c.given;
    EXPECT_EQ(font.IsItalic(), c.italic) << c.given;
  }
}

TEST(ZqDocFont, LatinFaceFallsBackToArialAndReadsThroughToTheFace) {
  InstalledFaces faces{"Century"};
  CZqDocFont font;
  EXPECT_EQ(font.GetFontNameE().str(), "MS UI Gothic");  // empty Latin face: the face name
  font.SetFontNameE("Missing Face");
  // The fallback is not itself looked up: this catalog holds only Century, yet the result is
  // Arial.
  EXPECT_EQ(font.GetFontNameE().str(), "Arial");
  font.SetFontNameE("Century");
  EXPECT_EQ(font.GetFontNameE().str(), "Century");
  // Null counts as a name that is not found, so it gives Arial and does not restore the empty
  // state that reads through to the face name.
  font.SetFontNameE(nullptr);
  EXPECT_EQ(font.GetFontNameE().str(), "Arial");
}

TEST(ZqDocFont, ValueConstructorOrsStyleFlagsFromTheName) {
  InstalledFaces faces{"Arial"};
  // The first flag, italic, is passed as 0 and comes from the "-Italic" suffix instead; bold comes
  // from the arguments alone.
  CZqDocFont font("Helvetica-Italic", 12.0f, 3.0f, 0x0000FF, 0, 1, 1, 0, ZqDocFontAlign(2));
  EXPECT_EQ(font.GetFontName().str(), "Arial");
  EXPECT_EQ(font.IsItalic(), 1);
  EXPECT_EQ(font.IsBold(), 1);
  EXPECT_EQ(font.IsUnderLine(), 1);
  EXPECT_EQ(font.GetFontColor(), 0x0000FFu);
  EXPECT_EQ(font.GetAlign(), 2);
  CZqDocFont missing("Nope", 9.0f, 0, 0, 0, 0, 0, 0, ZqDocFontAlign(0));
  EXPECT_EQ(missing.GetFontName().str(), "MS UI Gothic");
}

TEST(ZqDocFont, LongNamesAreCutTo31Bytes) {
  std::string longName(40, 'Q');
  // The name is cut before the lookup. Looking up all 40 letters would miss this entry and give
  // the default face.
  InstalledFaces faces{"QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ"};  // 31 letters
  CZqDocFont font;
  font.SetFontName(longName.c_str());
  EXPECT_EQ(font.GetFontName().str(), std::string(31, 'Q'));
}

TEST(ZqDocFont, EqualsIgnoresOnlyTheLatinFace) {
  InstalledFaces faces{"Arial", "Century"};
  CZqDocFont a, b;
  b.SetFontNameE("Century");
  EXPECT_EQ(a.Equals(&b), 1);
  // Each difference is undone before the next is made, so a failure points to one field.
  b.SetUnderLine(1);
  EXPECT_EQ(a.Equals(&b), 0);
  b.SetUnderLine(0);
  b.SetFontName("Arial");
  EXPECT_EQ(a.Equals(&b), 0);
}

TEST(ZqDocFont, CloneConvertsTheNameAgainAndCopiesTheLatinFace) {
  InstalledFaces faces{"Arial", "Century"};
  CZqDocFont font("Arial-Bold", 11.0f, 0, 0x123456, 0, 0, 0, 1, ZqDocFontAlign(1));
  font.SetFontNameE("Century");
  // The caller owns the clone. The catalog must still be alive here because the name is looked up
  // again.
  CZqDocFont* copy = font.Clone();
  EXPECT_EQ(copy->Equals(&font), 1);
  EXPECT_EQ(copy->GetFontNameE().str(), "Century");
  EXPECT_EQ(copy->IsStrikeOut(), 1);
  delete copy;
}

TEST(ZqDocFont, LogFontFollowsSizeWidthAndStyle) {
  CZqDocFont font;
  LOGFONTA lf;
  font.GetLogFont(&lf, 400, 400);
  // 10.5 points at 400 dots per inch is 10.5 * 400 / 72 = 58.33, cut to 58. A negative height asks
  // for character height, not cell height.
  EXPECT_EQ(lf.lfHeight, -58);
  EXPECT_EQ(lf.lfWidth, 0);
  EXPECT_STREQ(lf.lfFaceName, "MS UI Gothic");
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  font.SetFontWidth(5);
  font.SetBold(1);
  font.SetItalic(1);
  font.SetStrikeOut(1);
  font.GetLogFont(&lf, 400, 400);
  // Half the width in pixels: 5 * 400 / 72 / 2 = 13.89, cut to 13.
  EXPECT_EQ(lf.lfWidth, -13);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 0);
  EXPECT_EQ(lf.lfStrikeOut, 1);
  // Zero resolutions are the screen's (96 dots per inch).
  font.GetLogFont(&lf, 0, 0);
  EXPECT_EQ(lf.lfHeight, -14);
  EXPECT_EQ(lf.lfWidth, -3);
}

TEST(ZqDocFont, FontconfigKnowsTheInstalledJapaneseFaces) {
  // The real catalog: the IPA faces stand in for the Windows Japanese faces.
  zqdoc::FaceCatalog& catalog = zqdoc::CurrentFaceCatalog();
  if (!catalog.IsInstalled("IPAGothic")) GTEST_SKIP() << "fonts-ipafont-gothic is not installed";
  EXPECT_TRUE(catalog.IsInstalled(Sjis("ＭＳ ゴシック")));
  EXPECT_FALSE(catalog.IsInstalled("No Such Face 4711"));
  CZqDocFont font;
  font.SetFontName(Sjis("ＭＳゴシック").c_str());
  EXPECT_EQ(font.GetFontName().str(), Sjis("ＭＳ ゴシック"));
}
