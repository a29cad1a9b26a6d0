// The outside engine class over the stand-in module (standin/): the one-time
// set-up and each object's language, the page handed over once per page
// image, page recognition with the outside layout (of the page or of a
// rectangle only), a rectangle read as one text block, and outside failures.
// The stand-in reads every run of black columns in a band of black rows as
// one character, 'A' for runs under 8 pixels, 'B' under 16, and so on.
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/TYRCandLine.h"
#include "engine/outside/tests/aby_standin.h"
#include "engine/tests/engine_fixture.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/geometry/TYRRect.h"

namespace {
using enginetest::CodeOf;

struct Square {
  int x, y, w, h;
};
// Two bands: "ABC" at rows 20-39 and "AD" at rows 60-79.
const std::vector<Square> kPage = {{10, 20, 4, 20}, {30, 20, 12, 20}, {60, 20, 20, 20},
                                   {10, 60, 4, 20}, {40, 60, 28, 20}};
constexpr int kWidth = 120, kHeight = 100;

// A bottom-up packed DIB, white with the squares black: 8-bit gray, 1-bit
// (entry 1 black) or 24-bit.
std::vector<unsigned char> MakeDib(int bits, const std::vector<Square>& squares) {
  // A 24-bit picture has no palette; 8 bits need 256 entries and 1 bit needs 2.
  const int palette = bits == 24 ? 0 : 1 << bits;
  // Rows are padded to a multiple of 4 bytes. At width 120 that is 16 bytes for 1 bit, 120 for 8
  // bits and 360 for 24 bits.
  const int stride = ((kWidth * bits + 31) / 32) * 4;
  std::vector<unsigned char> dib(sizeof(BITMAPINFOHEADER) + 4 * palette + static_cast<size_t>(stride) * kHeight);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = kWidth, h->biHeight = kHeight, h->biPlanes = 1, h->biBitCount = static_cast<uint16_t>(bits);
  // 11811 pixels per metre x 0.0254 is 300 dots per inch, the figure the page test expects in
  // xDpi.
  h->biXPelsPerMeter = h->biYPelsPerMeter = 11811;
  h->biSizeImage = static_cast<uint32_t>(stride * kHeight);
  unsigned char* pal = dib.data() + sizeof(BITMAPINFOHEADER);
  for (int i = 0; i < palette; ++i) {
    // One-bit pixels use entry 0 for white, so the zeroed buffer is a white page already and only
    // black pixels need their bit set.
    const unsigned char v = bits == 1 ? (i == 0 ? 255 : 0) : static_cast<unsigned char>(i);
    pal[4 * i] = pal[4 * i + 1] = pal[4 * i + 2] = v;
  }
  unsigned char* rows = pal + 4 * palette;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      bool black = false;
      for (const Square& s : squares) black |= x >= s.x && x < s.x + s.w && y >= s.y && y < s.y + s.h;
      // Rows are stored bottom first: y 0 goes to the last row, y 99 to the first.
      unsigned char* row = rows + static_cast<size_t>(kHeight - 1 - y) * stride;
      if (bits == 8) row[x] = black ? 0 : 255;
      else if (bits == 24) std::memset(row + 3 * x, black ? 0 : 255, 3);
      else if (black) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
  return dib;
}

const BITMAPINFOHEADER* Header(const std::vector<unsigned char>& dib) {
  return reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
}

struct Line {
  std::u16string text;
  std::vector<int> values;
  std::vector<std::vector<int>> boxes;
};

// The lines (deleted afterwards) as texts, values and boxes.
std::vector<Line> TakeLines(ITYRCandLine* first) {
  std::vector<Line> out;
  for (auto* l = static_cast<TYRCandLine*>(first); l != nullptr;) {
    Line line;
    for (const _TYRCandInf* r = l->GetChars(); r != nullptr; r = r->GetNextCand()) {
      EXPECT_EQ(r->inf, 0x8000);
      EXPECT_EQ(l->Direction(), static_cast<tagTYRDirection>(6));
      line.text += r->GetCode(0);
      line.values.push_back(r->GetValue(0));
      line.boxes.push_back({r->Left(), r->Top(), r->Right(), r->Bottom()});
    }
    out.push_back(line);
    TYRCandLine* next = l->GetNextLine();
    delete l;
    l = next;
  }
  return out;
}

std::u16string TakeChain(TYR::tagITYRCandInf* chain) {
  std::u16string s;
  for (const TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next) s += r->GetCode(0);
  TYR2FreeCandInf(chain);
  return s;
}

class AbyEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // State loads the module, so the file must be in place by now. The standin member sees to
    // that, as members are built before SetUp runs.
    state = abytest::StandinScope::State();
    if (state == nullptr) GTEST_SKIP() << "a failed load earlier in this process is remembered";
  }
  void TearDown() override {
    // Engines go first: the object count below holds only once their own outside objects have been
    // released.
    for (TYR::TYREngine* e : engines) EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(e), 0);
    if (state != nullptr) {
      // The settings then go back to their defaults for the next test, but two counts are kept:
      // getEngineCalls tells later tests that a set-up was tried, and liveObjects must still match
      // the objects that stay alive.
      EXPECT_LE(state->liveObjects, 1);  // the process's engine object only
      *state = AbyStandinState{.getEngineCalls = state->getEngineCalls, .liveObjects = state->liveObjects};
    }
  }
  IEngineAby* Make(int index) {
    TYR::TYREngine* e = TYR::TYREngineCreator().GetEngine(static_cast<tagTYRLanguageID>(0x10000 + index),
                                                          TYR_ENGINE_VERSION);
    // Stored before the cast, so TearDown releases the engine even when it is not an IEngineAby.
    // When GetEngine throws, nothing is stored.
    engines.push_back(e);
    return dynamic_cast<IEngineAby*>(e);
  }

  abytest::StandinScope standin;
  AbyStandinState* state = nullptr;
  std::vector<TYR::TYREngine*> engines;
};

TEST_F(AbyEngine, OneSetUpForTheProcessAndTheLanguageOfEachEngine) {
  // After an earlier set-up the one-time calls are not repeated, and the fields checked below
  // would hold their defaults. This test and the failed set-up test therefore need separate
  // processes if both are to run.
  if (state->getEngineCalls > 0) GTEST_SKIP() << "the outside engine is set up already in this process";
  const std::string profile =
      platform::GetModuleFolder(reinterpret_cast<const void*>(&AbyLoadModule)) + "/" + IEngineAby::kProfileFile;
  std::ofstream(profile) << "[stand-in]\n";
  IEngineAby* japanese = Make(1);
  std::filesystem::remove(profile);
  ASSERT_NE(japanese, nullptr);
  EXPECT_FALSE(japanese->IsEnable());
  EXPECT_EQ(japanese->GetLanguage(), 1);
  EXPECT_STREQ(state->predefinedProfile, "Default");
  // The control block starts with setting at -1 and both options at 0, so the values checked here
  // show that the calls were made.
  EXPECT_EQ(state->setting, 0);
  EXPECT_EQ(state->profile, profile);
  EXPECT_STREQ(state->languages, "Japanese,English");
  EXPECT_EQ(state->recognizerOption, -1);
  EXPECT_EQ(state->pageOption, -1);
  // Indexes outside 1 to 5, after the outside engine is set up.
  for (int index : {0, 6}) {
    std::u16string text;
    EXPECT_EQ(CodeOf([&] { TYR::TYREngineCreator().GetEngine(static_cast<tagTYRLanguageID>(0x10000 + index),
                                                             TYR_ENGINE_VERSION); }, &text), 2) << index;
    EXPECT_EQ(text, u"Specified language id is invalid.");
  }
  IEngineAby* english = Make(5);
  ASSERT_NE(english, nullptr);
  EXPECT_STREQ(state->languages, "English");
  EXPECT_EQ(state->getEngineCalls, 1);
  EXPECT_EQ(state->getEngineCalls, 1);
}

TEST_F(AbyEngine, AFailedSetUpIsTriedAgainByTheNextEngine) {
  if (state->getEngineCalls > 0) GTEST_SKIP() << "the outside engine is set up already in this process";
  state->getEngineStatus = -7;
  std::u16string text;
  EXPECT_EQ(CodeOf([&] { Make(5); }, &text), -7);
  EXPECT_EQ(text, u"AbyErr::IEngineAby()::");
  state->getEngineStatus = 0;
  ASSERT_NE(Make(5), nullptr);
  // One refused call and one that succeeded: a failed set-up is not remembered, unlike a failed
  // module load.
  EXPECT_EQ(state->getEngineCalls, 2);
}

TEST_F(AbyEngine, PageReadWithTheOutsideLayoutAndHandedOverOncePerImage) {
  IEngineAby* engine = Make(1);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(CodeOf([&] { engine->RecogWithLayout(nullptr, false, nullptr, nullptr); }), 18);
  const std::vector<unsigned char> dib = MakeDib(8, kPage);
  engine->SetBmp(Header(dib), nullptr);
  // Eight-bit pictures go over inverted, top row first.
  EXPECT_EQ(state->loadImageCalls, 1);
  EXPECT_EQ(state->format, 1);
  EXPECT_EQ(state->width, kWidth);
  EXPECT_EQ(state->height, kHeight);
  EXPECT_EQ(state->firstByte, 0);
  EXPECT_EQ(state->xDpi, 300);

  // Set to another value first, so TYR_ROTATE_NONE can only come from the call.
  tagTYRRotateDirection dir = TYR_ROTATE_180;
  std::vector<Line> lines = TakeLines(engine->RecogWithLayout(nullptr, false, &dir, nullptr));
  EXPECT_EQ(dir, TYR_ROTATE_NONE);
  ASSERT_EQ(lines.size(), 2u);
  // Widths 4, 12 and 20 divided by 8 give 0, 1 and 2, hence A, B and C; 28 gives 3, hence D.
  EXPECT_EQ(lines[0].text, u"ABC");
  EXPECT_EQ(lines[1].text, u"AD");
  EXPECT_EQ(lines[0].values, (std::vector<int>{425, 425, 425}));  // 1325 - 10 x 90
  EXPECT_EQ(lines[1].boxes[1], (std::vector<int>{40, 60, 68, 80}));
  // The page stays handed over; a first text block without text loses
  // nothing after it; no confidence gives 700.
  state->emptyBlockFirst = true;
  state->confidence = -1;
  lines = TakeLines(engine->RecogWithLayout(nullptr, false, nullptr, nullptr));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, u"AD");
  EXPECT_EQ(lines[1].values, (std::vector<int>{700, 700}));
  EXPECT_EQ(state->loadImageCalls, 1);
  EXPECT_EQ(state->processCalls, 2);
  // Rotation is not served and stops the call before recognition.
  EXPECT_EQ(CodeOf([&] { engine->RecogWithLayout(nullptr, true, nullptr, nullptr); }), 0x10000);
  EXPECT_EQ(state->processCalls, 2);
  // A new image is handed over again.
  engine->SetBmp(Header(dib), nullptr);
  EXPECT_EQ(state->loadImageCalls, 2);
}

TEST_F(AbyEngine, LayoutRecognitionKeepsToItsRectangle) {
  IEngineAby* engine = Make(5);
  ASSERT_NE(engine, nullptr);
  const std::vector<unsigned char> dib = MakeDib(8, kPage);
  engine->SetBmp(Header(dib), nullptr);
  // The lower band, with the left half of its D only: seen as a B.
  TYRRect lower(0, 50, 55, kHeight);
  std::vector<Line> lines = TakeLines(engine->RecogWithLayout(&lower, false, nullptr, nullptr));
  ASSERT_EQ(lines.size(), 1u);
  // The D spans columns 40 to 68 and is cut at 55: 15 pixels are left, and 15 / 8 is 1, so B.
  EXPECT_EQ(lines[0].text, u"AB");
  // The picture sent was cut to 55 x 50, so row 10 in it must come back as 60, with the
  // rectangle's top of 50 added.
  EXPECT_EQ(lines[0].boxes[0], (std::vector<int>{10, 60, 14, 80}));  // page coordinates
  EXPECT_EQ(lines[0].boxes[1], (std::vector<int>{40, 60, 55, 80}));
  EXPECT_EQ(state->width, 55);
  EXPECT_EQ(state->height, 50);
  // The whole page as the rectangle is the page handed over already.
  TYRRect page(0, 0, kWidth, kHeight);
  EXPECT_EQ(TakeLines(engine->RecogWithLayout(&page, false, nullptr, nullptr)).size(), 2u);
  // One load for SetBmp and one for the cut-out; the whole-page rectangle adds none.
  EXPECT_EQ(state->loadImageCalls, 2);
  TYRRect outside(500, 500, 600, 600);
  EXPECT_EQ(CodeOf([&] { engine->RecogWithLayout(&outside, false, nullptr, nullptr); }), 2);
}

TEST_F(AbyEngine, PartImageIsOneChainOfTheRectangleAsATextBlock) {
  IEngineAby* engine = Make(5);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(CodeOf([&] { engine->RecogPartImage(nullptr, false, nullptr); }), 18);
  const std::vector<unsigned char> dib = MakeDib(1, kPage);
  engine->SetBmp(Header(dib), nullptr);
  EXPECT_EQ(state->format, 0);
  TYRRect upper(5, 10, 100, 45);
  EXPECT_EQ(TakeChain(engine->RecogPartImage(&upper, false, nullptr)), u"ABC");
  // The region is given in page coordinates and the page itself is not cut, which is why one load
  // serves all the calls in this test.
  EXPECT_EQ(state->regionLeft, 5);
  EXPECT_EQ(state->regionBottom, 45);
  EXPECT_EQ(TakeChain(engine->RecogPartImage(nullptr, false, nullptr)), u"ABCAD");  // no separators
  EXPECT_EQ(state->regionRight, kWidth);
  TYRRect blank(90, 85, 110, 95);
  // No square reaches into this rectangle, and an empty reading is a null chain, not an error.
  EXPECT_EQ(engine->RecogPartImage(&blank, false, nullptr), nullptr);
  EXPECT_EQ(state->loadImageCalls, 1);
}

TEST_F(AbyEngine, OtherDepthsResetAndTheDpiSetting) {
  IEngineAby* engine = Make(3);
  ASSERT_NE(engine, nullptr);
  const std::vector<unsigned char> dib = MakeDib(24, kPage);
  engine->SetBmp(Header(dib), nullptr);
  EXPECT_EQ(state->format, 2);
  EXPECT_EQ(state->firstByte, 255);  // unchanged
  EXPECT_EQ(state->bytesPerRow, 3 * kWidth);
  engine->SetDPI(200);
  EXPECT_EQ(engine->GetDPI(), 200);
  engine->Reset();
  EXPECT_EQ(engine->GetDPI(), 300);
  EXPECT_EQ(state->liveObjects, 2);  // the engine object and this engine's parameters
}

TEST_F(AbyEngine, OutsideFailuresGiveTheirStatusAndTheNextCallTriesAgain) {
  IEngineAby* engine = Make(4);
  ASSERT_NE(engine, nullptr);
  const std::vector<unsigned char> dib = MakeDib(8, kPage);
  // The bitmap is kept although handing it over fails; the next recognition tries the hand-over
  // again, which makes the second load counted below.
  state->loadImageStatus = -0x7001;
  std::u16string text;
  EXPECT_EQ(CodeOf([&] { engine->SetBmp(Header(dib), nullptr); }, &text), -0x7001);
  EXPECT_EQ(text, u"AbyErr:SyncDib");
  state->loadImageStatus = 0;
  state->processStatus = 0x1234 | static_cast<int>(0x80000000u);
  EXPECT_EQ(CodeOf([&] { engine->RecogWithLayout(nullptr, false, nullptr, nullptr); }, &text),
            static_cast<int>(0x80001234u));
  EXPECT_EQ(text, u"AbyErr::Recognize");
  EXPECT_EQ(state->loadImageCalls, 2);  // handed over by the recognition
  EXPECT_EQ(CodeOf([&] { engine->RecogPartImage(nullptr, false, nullptr); }, &text), static_cast<int>(0x80001234u));
  EXPECT_EQ(text, u"AbyErr::RecogPartImage");
  state->processStatus = 0;
  EXPECT_EQ(TakeChain(engine->RecogPartImage(nullptr, false, nullptr)), u"ABCAD");
}

TEST_F(AbyEngine, TimingLinesInTheThreadLog) {
  IEngineAby* engine = Make(5);
  ASSERT_NE(engine, nullptr);
  const std::string path = enginetest::Folder() + "/aby-timing.log";
  ITYRDebug* log = IEngineBase::GetDebug();
  ASSERT_NE(log, nullptr);
  log->SetLevel(0x41);
  log->SetOutput(path.c_str());
  const std::vector<unsigned char> dib = MakeDib(8, kPage);
  engine->SetBmp(Header(dib), nullptr);
  TakeLines(engine->RecogWithLayout(nullptr, false, nullptr, nullptr));
  // The output is ended before the file is read back. The cast picks the FILE* overload, since a
  // bare nullptr would fit the path overload as well.
  log->SetOutput(static_cast<FILE*>(nullptr));
  log->SetLevel(0);
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  // Each of the two steps must have written a line with 0 and a line with 1.
  for (const char* line : {",RTm, 02, IEA::SyncDib, 0, ", ",RTm, 02, IEA::SyncDib, 1, ", ",RTm, 02, IEA::Recognize, 0, ",
                           ",RTm, 02, IEA::Recognize, 1, "})
    EXPECT_NE(text.str().find(line), std::string::npos) << line << "\n" << text.str();
}
}  // namespace
