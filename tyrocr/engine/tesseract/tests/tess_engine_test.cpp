// The Tesseract engine on rendered English lines and blocks: its text equals
// the tesseract command's on the same page, boxes and values follow
// Tesseract's symbols, and the character filter reaches Tesseract.
#include <cmath>
#include <memory>
#include <sstream>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "engine/tesseract/TessCandConv.h"
#include "engine/tesseract/tests/tess_fixture.h"
#include "jchar/revise/LatinEngineReader.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/geometry/TYRRect.h"

using enginetest::CodeOf;
using enginetest::RunTool;
using tesstest::Render;
using tesstest::TessTest;
using tesstest::U16;

namespace {
const std::string kFonts = "/usr/share/fonts/truetype/";

// The non-empty lines of a text with runs of blanks made one space.
std::string Normalise(const std::string& text) {
  // Both sides of a comparison go through here, so differences in spacing and empty lines do not
  // count, but line breaks between texts do. For example "a  b", an empty line and " c" become "a
  // b\nc\n".
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word, joined;
    while (words >> word) joined += (joined.empty() ? "" : " ") + word;
    if (!joined.empty()) out += joined + "\n";
  }
  return out;
}

// The first candidates of a chain as UTF-8.
std::string Text(const TYR::tagITYRCandInf* chain) {
  // Records whose first code is 0 add nothing. Without the test they would put zero characters
  // into the text.
  std::u16string s;
  for (const TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next)
    if (r->GetCode(0) != 0) s += r->GetCode(0);
  return tess::ToUtf8(s);
}

// Owns a candidate chain and frees it at the end of the scope, also when an ASSERT leaves the test
// early. It must not be copied, as two owners would free the same chain.
struct Chain {
  TYR::tagITYRCandInf* p;
  ~Chain() { TYR2FreeCandInf(p); }
};

// Runs the command line tool on the same page for comparison. The 300 dpi match the density that
// Render uses, and error output is thrown away so that the result holds just the text. A path with
// a single quote in it would break the quoting.
std::string Command(const std::string& path, int psm) {
  return Normalise(RunTool("OMP_THREAD_LIMIT=1 tesseract '" + path + "' - --dpi 300 --psm " + std::to_string(psm) + " 2>/dev/null"));
}

// The font is a path below kFonts, and the text may hold \n for several lines.
struct Sample {
  const char* font;
  double points;
  const char* text;
};
const Sample kLines[] = {
    {"dejavu/DejaVuSans.ttf", 10, "The quick brown fox jumps over 13 lazy dogs."},
    {"dejavu/DejaVuSerif.ttf", 11, "Invoice number 4721, dated March 9, 2024"},
    {"dejavu/DejaVuSans-Bold.ttf", 12, "Shipping address: 221B Baker Street"},
    {"noto/NotoSansMono-Regular.ttf", 11, "Total amount (incl. tax): $ 1,250.00"},
    {"dejavu/DejaVuSerifCondensed.ttf", 12, "Please return the signed form by Friday."},
};
}  // namespace

// Page segmentation mode 7 makes the command treat the page as a single text line, which is the
// counterpart of RecogLine.
TEST_F(TessTest, LinesEqualTheCommandLine) {
  int i = 0;
  for (const Sample& s : kLines) {
    // The running number gives each sample a file of its own.
    const std::string path = Render("line" + std::to_string(i++), kFonts + s.font, s.points, s.text);
    engine->SetBmp(U16(path).c_str(), 0);
    Chain chain{engine->RecogLine(nullptr, false)};
    ASSERT_NE(chain.p, nullptr) << s.font;
    EXPECT_EQ(Normalise(Text(chain.p)), Command(path, 7)) << s.font << " " << s.points;
  }
}

// Mode 6 makes the command read one uniform block, the counterpart of RecogPartImage without a
// rectangle. The chain has to carry the line breaks as records, since Normalise keeps them and the
// texts would differ otherwise.
TEST_F(TessTest, BlocksEqualTheCommandLine) {
  const Sample blocks[] = {
      {"dejavu/DejaVuSerif.ttf", 11, "Dear customer,\nyour order 5512 has been shipped\nand will arrive within 3 days."},
      {"dejavu/DejaVuSans.ttf", 10, "Meeting notes\nAgenda: budget, hiring, office move\nNext meeting on June 14 at 10:30"},
      {"noto/NotoSansMono-Regular.ttf", 12, "Item     Qty   Price\nPaper    12    4.50\nToner     2   89.90"},
  };
  int i = 0;
  for (const Sample& s : blocks) {
    const std::string path = Render("block" + std::to_string(i++), kFonts + s.font, s.points, s.text);
    engine->SetBmp(U16(path).c_str(), 0);
    Chain chain{engine->RecogPartImage(nullptr, true, nullptr)};
    ASSERT_NE(chain.p, nullptr) << s.font;
    EXPECT_EQ(Normalise(Text(chain.p)), Command(path, 6)) << s.font;
  }
}

// Every record of a line is one of Tesseract's symbols: its box, its top
// text and its value from the symbol's best choice; words end in a space
// record, and the last word of the block has none.
TEST_F(TessTest, BoxesAndValuesFollowTheSymbols) {
  const std::string path = Render("boxes", kFonts + "dejavu/DejaVuSans.ttf", 12, "Boxes of 42 words");
  engine->SetBmp(U16(path).c_str(), 0);
  Chain chain{engine->RecogLine(nullptr, false)};
  ASSERT_NE(chain.p, nullptr);
  // The iterator walks the results that RecogLine has just left in Tesseract, so it must be taken
  // before anything else is recognised. The caller owns it.
  std::unique_ptr<tesseract::ResultIterator> it(engine->GetTessAPI()->GetIterator());
  ASSERT_TRUE(it);
  const TYR::tagITYRCandInf* r = chain.p;
  int symbols = 0;
  do {
    ASSERT_NE(r, nullptr);
    int l, t, rt, b;
    ASSERT_TRUE(it->BoundingBox(tesseract::RIL_SYMBOL, &l, &t, &rt, &b));
    // Tesseract allocates this text as an array and leaves it to the caller, hence the array form
    // of the pointer.
    std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
    EXPECT_EQ(r->GetCode(0), tess::FirstCode(text.get()));
    EXPECT_EQ(r->Left(), l);
    EXPECT_EQ(r->Top(), t);
    EXPECT_EQ(r->Right(), rt);
    EXPECT_EQ(r->Bottom(), b);
    EXPECT_TRUE(r->IsFix());
    tesseract::ChoiceIterator best(*it);
    // Starts at the worst value of the scale, which stands for confidence 0, and takes the
    // smallest value among the symbol's choices.
    uint16_t bestValue = 1300;
    do bestValue = std::min(bestValue, tess::ChoiceValue(best.Confidence()));
    while (best.Next());
    EXPECT_GE(r->GetValue(0), 700);
    // This is an upper bound and not an equality, because a top text that is not the best choice
    // may be rated better than it. PutTopChoiceFirst, for one, turns 750 into 749 in that case.
    EXPECT_LE(r->GetValue(0), bestValue);
    ++symbols;
    // Both flags are read before the iterator moves on, as they belong to the symbol just
    // compared.
    const bool endWord = it->IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL);
    const bool endBlock = it->IsAtFinalElement(tesseract::RIL_BLOCK, tesseract::RIL_SYMBOL);
    r = r->next;
    // The space record has no symbol of its own in Tesseract, so the chain takes an extra step
    // here while the iterator stays. Without it the two would run out of step from the second word
    // on.
    if (endWord && !endBlock) {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->GetCode(0), u' ');
      r = r->next;
    }
    if (endBlock) EXPECT_EQ(r, nullptr);
  } while (it->Next(tesseract::RIL_SYMBOL));
  // The letters and digits of the four words, 5 + 2 + 2 + 5, without the spaces.
  EXPECT_EQ(symbols, 14);
}

// An engine of its own language loads Tesseract as it starts; the Latin
// engine of the Japanese-with-Latin engine loads it only when it is first
// asked to read, and then reads as the other.
TEST_F(TessTest, LatinEngineLoadsTesseractOnFirstRead) {
  EXPECT_TRUE(engine->TessLoaded());
  const std::string path = Render("latin", kFonts + "dejavu/DejaVuSans.ttf", 12, "Loaded on first use");
  engine->SetBmp(U16(path).c_str(), 0);
  Chain own{engine->RecogLine(nullptr, false)};
  ASSERT_NE(own.p, nullptr);
  // The second engine lives on a thread of its own, and so with its own thread block and context
  // beside the engine of the fixture.
  enginetest::OnNewThread([&] {
    TYR::TYREngine* mixed = TYR::TYREngineCreator().GetEngine(0x101, TYR_ENGINE_VERSION);
    ASSERT_NE(mixed, nullptr);
    // The Latin engine is reached through the mixed one, and the test releases just the mixed one.
    auto* latin = dynamic_cast<IEngineTess*>(dynamic_cast<IEngineORG*>(mixed)->GetLatinEngine());
    ASSERT_NE(latin, nullptr);
    EXPECT_FALSE(latin->TessLoaded());
    LatinEngineReader reader(latin, nullptr, 300);  // as the Japanese engine's English runs see it
    EXPECT_FALSE(reader.Loaded());
    // Setting the page and the character classes does not load Tesseract yet. The flag is checked
    // after both, so that the recognition call below is shown to be what loads it.
    latin->SetBmp(U16(path).c_str(), 0);
    latin->SetClass(0x1F);
    EXPECT_FALSE(latin->TessLoaded());
    Chain chain{latin->RecogLine(nullptr, false)};
    EXPECT_TRUE(latin->TessLoaded());
    // The reader was made before the load and still sees it, so it asks the engine afresh rather
    // than keeping the first answer.
    EXPECT_TRUE(reader.Loaded());
    ASSERT_NE(chain.p, nullptr);
    EXPECT_EQ(Text(chain.p), Text(own.p));
    EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(mixed), 0);
  });
}

TEST_F(TessTest, DigitClassLimitsRecognitionToDigits) {
  EXPECT_EQ(engine->GetWhiteList(), u"");
  // SetClass returns the classes that were in force before, here 0x1F at the start and 0x4 when
  // the test sets them back. With 0x1F the white list is empty, which means no limit.
  EXPECT_EQ(engine->SetClass(0x4), 0x1Fu);
  EXPECT_EQ(engine->GetWhiteList(), u"0123456789");
  const std::string path = Render("digits", kFonts + "dejavu/DejaVuSans.ttf", 12, "Call 555 0199 now");
  engine->SetBmp(U16(path).c_str(), 0);
  Chain chain{engine->RecogLine(nullptr, false)};
  ASSERT_NE(chain.p, nullptr);
  const std::string text = Text(chain.p);
  EXPECT_NE(text.find("555"), std::string::npos) << text;
  // Letters of the line must come out as digits or not at all; spaces between words are allowed.
  // The cast is needed because isdigit is undefined for negative char values.
  for (char c : text) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || c == ' ') << text;
  EXPECT_EQ(engine->SetClass(0x1F), 0x4u);
  EXPECT_EQ(engine->GetWhiteList(), u"");
}

TEST_F(TessTest, TargetCharactersAndTheirMaps) {
  // A refused character spoils the whole call: the result is not 0, and the white list stays empty
  // although A and B were acceptable.
  EXPECT_EQ(engine->SetTargetChar(u"AB\u20AC", 3), 3);  // the euro sign is refused
  EXPECT_EQ(engine->GetWhiteList(), u"");
  // The full-width cent sign is accepted and turned into 0x00A2, the reverse of the map that
  // FilterChoices applies to results. The list comes out in code order whatever the order given.
  EXPECT_EQ(engine->SetTargetChar(u"B\uFFE0A", 3), 0);
  EXPECT_EQ(engine->GetWhiteList(), u"AB\u00A2");
  // With f and i both wanted, their ligature is added, so that Tesseract may also answer with the
  // joined form.
  EXPECT_EQ(engine->SetTargetChar(u"fiA", 3), 0);
  EXPECT_EQ(engine->GetWhiteList(), u"Afi\uFB01");
  // A negative count and a count beyond the end of the text are both errors with code 2, unlike a
  // refused character, which is reported by the return value.
  EXPECT_EQ(CodeOf([&] { engine->SetTargetChar(u"A", -1); }), 2);
  EXPECT_EQ(CodeOf([&] { engine->SetTargetChar(u"A", 3); }), 2);  // ends before the count
  // Excluding from the classes: the digits without 0 and 1.
  EXPECT_EQ(engine->SetTargetChar(u"", 0), 0);
  // The empty target set above has replaced the earlier one, so the list now comes from the digit
  // class, less the characters taken out.
  engine->SetClass(0x4);
  EXPECT_EQ(engine->UnsetTargetChar(u"01", 2), 0);
  EXPECT_EQ(engine->GetWhiteList(), u"23456789");
}

TEST_F(TessTest, EuroSignIsNeverRecognised) {
  const std::string path = Render("euro", kFonts + "dejavu/DejaVuSans.ttf", 12, "Price 25 \u20AC today");
  engine->SetBmp(U16(path).c_str(), 0);
  Chain chain{engine->RecogLine(nullptr, false)};
  ASSERT_NE(chain.p, nullptr);
  // Looks at every candidate place and not just the first, since the euro sign could also turn up
  // as a lower choice.
  for (const TYR::tagITYRCandInf* r = chain.p; r != nullptr; r = r->next)
    for (int k = 0; k < TYR::tagITYRCandInf::kCands; ++k) EXPECT_NE(r->GetCode(k), 0x20AC);
  // Makes sure that the rest of the line was read; an empty result would pass the loop above as
  // well.
  EXPECT_NE(Text(chain.p).find("Price"), std::string::npos);
}

TEST_F(TessTest, RectanglesAndImageChecks) {
  // No page has been set yet, and that has an error code of its own.
  EXPECT_EQ(CodeOf([&] { engine->RecogPartImage(nullptr, true, nullptr); }), 18);
  const std::string path =
      Render("rects", kFonts + "dejavu/DejaVuSans.ttf", 12, "Left words\nsecond line here");
  engine->SetBmp(U16(path).c_str(), 0);
  // This rectangle lies wholly off the page, which counts as a bad argument and not as an empty
  // result.
  TYRRect outside(100000, 100000, 100100, 100100);
  EXPECT_EQ(CodeOf([&] { engine->RecogPartImage(&outside, true, nullptr); }), 2);
  // The lower half of the block holds only the second line.
  const int w = engine->GetImage()->Width(), h = engine->GetImage()->Height();
  // The corners are given as left, top, right and bottom, not as a width and a height.
  TYRRect lower(0, h / 2, w, h);
  Chain chain{engine->RecogPartImage(&lower, true, nullptr)};
  ASSERT_NE(chain.p, nullptr);
  EXPECT_EQ(Normalise(Text(chain.p)), "second line here\n");
  // Boxes are in coordinates of the page and not of the rectangle, so the tops must be at h / 2 or
  // below. Spaces and line breaks are passed over.
  for (const TYR::tagITYRCandInf* r = chain.p; r != nullptr; r = r->next)
    if (r->GetCode(0) > u' ') EXPECT_GE(r->Top(), h / 2);
}

TEST_F(TessTest, SkewOfATurnedPageIsFound) {
  const std::string text = "Skew detection needs a few lines of text\nso that the baselines of the lines\n"
                           "give a reliable angle for the page\nand this block has four of them.";
  // The white background fills the corners that the rotation opens up, so they do not turn into
  // black wedges.
  const std::string path = Render("skew", kFonts + "dejavu/DejaVuSerif.ttf", 11, text, "-background white -rotate 3");
  engine->SetBmp(U16(path).c_str(), 0);
  const double angle = engine->SkewAuto(false);
  // Angles are in radians: 3 degrees are about 0.0524. The sign is left open here.
  EXPECT_NEAR(std::fabs(angle), 3.0 * M_PI / 180.0, 0.01) << angle;
  // Straightened, the page measures (nearly) level.
  EXPECT_NEAR(engine->SkewAuto(true), angle, 1e-9);
  // SkewAuto(true) has turned the page in the engine as well as returned the angle, while false
  // just measures. The small rest of up to 0.015 is under one degree.
  EXPECT_LT(std::fabs(engine->SkewAuto(false)), 0.015);
  // An angle below the minimum limit counts as none.
  engine->SetBmp(U16(path).c_str(), 0);
  // The page had to be set again because the one in the engine was straightened. The limit of 0.1
  // is about 5.7 degrees, well above the 3 of the page, so the result is exactly 0.
  engine->SetSkewMinLimit(0.1);
  EXPECT_EQ(engine->SkewAuto(false), 0.0);
}

TEST_F(TessTest, OrientationOfATurnedPageIsFound) {
  std::string text;
  // Orientation is judged from letter shapes, so the page gets six lines of them instead of a few
  // words.
  for (int i = 0; i < 6; ++i) text += "Orientation is found from the shapes of many letters\n";
  // The turn of the page and the expected direction add up to a full circle: a page turned by 90
  // gives TYR_ROTATE_270, and one turned by 180 gives TYR_ROTATE_180.
  const struct {
    const char* turn;
    tagTYRRotateDirection expected;
  } cases[] = {{"", TYR_ROTATE_NONE}, {"-rotate 90", TYR_ROTATE_270}, {"-rotate 180", TYR_ROTATE_180},
               {"-rotate 270", TYR_ROTATE_90}};
  int i = 0;
  for (const auto& c : cases) {
    const std::string path = Render("osd" + std::to_string(i++), kFonts + "dejavu/DejaVuSans.ttf", 11, text, c.turn);
    engine->SetBmp(U16(path).c_str(), 0);
    EXPECT_EQ(engine->RotateAuto(false), c.expected) << c.turn;
  }
}

namespace {
// The callbacks are plain functions without state of their own, so the count is kept here. Tests
// set it to 0 before a call they want to observe.
int g_calls = 0;
// A result of 1 lets recognition go on, and 0 stops it.
int Go(int, unsigned, void*) { return ++g_calls, 1; }
int Stop(int, unsigned, void*) { return ++g_calls, 0; }
}  // namespace

TEST_F(TessTest, OneCharacterAndCancelledBlocks) {
  const std::string one = Render("one", kFonts + "dejavu/DejaVuSerif.ttf", 12, "Q");
  engine->SetBmp(U16(one).c_str(), 0);
  Chain q{engine->RecogOne(nullptr)};
  ASSERT_NE(q.p, nullptr);
  EXPECT_EQ(Text(q.p), "Q");
  EXPECT_EQ(q.p->clr, 0);  // black text on white

  const std::string path = Render("cancel", kFonts + "dejavu/DejaVuSans.ttf", 11, "A block that the caller\nstops while it is read");
  engine->SetBmp(U16(path).c_str(), 0);
  g_calls = 0;
  // A stopped recognition ends in an exception with code 519 and not in a partial chain. The free
  // call matters just when nothing is thrown, so that a failing test does not lose the chain.
  EXPECT_EQ(CodeOf([&] { TYR2FreeCandInf(engine->RecogPartImage(nullptr, true, &Stop)); }), 519);
  EXPECT_GT(g_calls, 0);
  g_calls = 0;
  // The same engine reads the same page in full after the cancelled run, without SetBmp being
  // called again.
  Chain read{engine->RecogPartImage(nullptr, true, &Go)};
  EXPECT_GT(g_calls, 0);
  EXPECT_EQ(Normalise(Text(read.p)), "A block that the caller\nstops while it is read\n");
}

TEST(TessLanguages, LanguageTable) {
  EXPECT_STREQ(IEngineTess::LanguageCode(5), "eng");
  EXPECT_STREQ(IEngineTess::LanguageCode(32), "");
  EXPECT_STREQ(IEngineTess::LanguageCode(33), "heb");
  // Ids outside the table give a null pointer, as 34 does just after Hebrew and 4 just before
  // English, so a caller has to test the result before using it as a string.
  EXPECT_EQ(IEngineTess::LanguageCode(34), nullptr);
  EXPECT_EQ(IEngineTess::LanguageCode(4), nullptr);
}
