// Single flat and managed-caller functions beyond their argument checks:
// angles in degrees reaching the engine as radians and coming back as
// degrees, rectangles that must lie inside the page, the binary image file
// round trip, the font size of an empty list and the managed-caller
// functions' trace lines.
#include <cmath>
#include <cstring>
#include <array>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/TYRFlat.h"
#include "engine/TYRFlatCS.h"
#include "engine/tests/native_fixture.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/ITYRImage.h"
#include "velko/imagelib/TYRTiff.h"

using namespace nativetest;

namespace {
constexpr double kPi = 3.141592653589793;

// A native engine that records the angles and lists that reach it.
class StandInEngine : public IEngineORG {
 public:
  explicit StandInEngine(const tagTYRProcMode* mode) : IEngineORG(TYR_LANG_JAPANESE, mode, nullptr, nullptr) {}
  using IEngineORG::SkewAuto;

  void SkewManual(double radians) override {
    turned = radians;
    IEngineORG::SkewManual(radians);
  }
  double SkewAuto(bool) override { return detected; }
  BITMAPINFOHEADER* GetSkewedCopy(double radians) override {
    copied = radians;
    return IEngineORG::GetSkewedCopy(radians);
  }
  void CalcFontSize(const TYR::tagITYRCandInf* chain, const TYR::ITYRRect&, bool, bool) override {
    ++fontSizeCalls;
    fontSizeChain = chain;
    if (fontSizeFails != 0) TYR_THROW(fontSizeFails, u"stand-in");
  }

  double turned = -1, copied = -1, detected = 0;
  int fontSizeCalls = 0, fontSizeFails = 0;
  const TYR::tagITYRCandInf* fontSizeChain = reinterpret_cast<const TYR::tagITYRCandInf*>(1);
};

class FlatFunctions : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    tagTYRProcMode mode = TYR::TYREngineCreator::c_DefaultMode;
    standIn = new (mem) StandInEngine(&mode);
    standIn->Initialize();
  }
  void TearDown() override {
    delete standIn;
    TYR2MemFree(page);
    EngineTest::TearDown();
  }
  // A white 24-bit page of w x h with a black bar (x, y, bw, bh), set on
  // the engine.
  void SetBarPage(TYR::TYREngine* e, int w, int h, int x, int y, int bw, int bh) {
    TYR2MemFree(page);
    page = Page24(mem, w, h, [&](int px, int py) {
      return px >= x && px < x + bw && py >= y && py < y + bh ? 0u : 0xFFFFFFu;
    });
    e->SetBmp(page, nullptr);
  }

  // The stand-in's handle: its engine part.
  void* StandIn() const { return static_cast<TYR::TYREngine*>(standIn); }

  StandInEngine* standIn = nullptr;
  BITMAPINFOHEADER* page = nullptr;
};

// The box of the dark pixels of a 1-, 8- or 24-bit DIB: {left, top, right, bottom}, right and bottom exclusive.
std::array<int, 4> DarkBox(const BITMAPINFOHEADER* d) {
  std::array<int, 4> box{d->biWidth, std::abs(d->biHeight), 0, 0};
  const RGBQUAD* palette = GetDIBPalettePtr(d);
  for (int y = 0; y < std::abs(d->biHeight); ++y) {
    const unsigned char* row = RowAt(d, y);
    for (int x = 0; x < d->biWidth; ++x) {
      int level = 255;
      if (d->biBitCount == 24) level = row[3 * x + 1];
      else if (d->biBitCount == 8) level = palette[row[x]].rgbGreen;
      else if (d->biBitCount == 1) level = palette[(row[x / 8] >> (7 - x % 8)) & 1].rgbGreen;
      if (level >= 128) continue;
      box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
    }
  }
  return box;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

TEST_F(FlatFunctions, AnglesAreDegreesAtTheInterfaceAndRadiansInTheEngine) {
  // A horizontal bar turned by 90 degrees stands upright.
  SetBarPage(standIn, 300, 300, 50, 140, 200, 20);
  ASSERT_EQ(TYRSkewManual(StandIn(), 90), 0);
  EXPECT_NEAR(standIn->turned, kPi / 2, 1e-12);
  auto* image = static_cast<ITYRImage*>(standIn->GetImageObject());
  ASSERT_NE(image->GetDIB(), nullptr);
  const std::array<int, 4> box = DarkBox(image->GetDIB());
  EXPECT_GT(box[3] - box[1], 150) << "height of the turned bar";
  EXPECT_LT(box[2] - box[0], 50) << "width of the turned bar";
  EXPECT_EQ(TYRSkewManualOldCS(StandIn(), -45), 0);
  EXPECT_NEAR(standIn->turned, -kPi / 4, 1e-12);

  // The managed caller gets its angles back in degrees and the copy of the
  // page the engine straightened by the angle in radians.
  SetBarPage(standIn, 300, 300, 50, 140, 200, 20);
  BITMAPINFOHEADER* held = nullptr;
  standIn->detected = 0.5 * kPi / 180;
  double degrees = 0;
  ASSERT_EQ(TYRSkewAutoCS(StandIn(), &degrees, &held), 0);
  EXPECT_NEAR(degrees, 0.5, 1e-9);
  EXPECT_NEAR(standIn->copied, 0.5 * kPi / 180, 1e-12);
  EXPECT_NE(held, nullptr);
  standIn->detected = -1.25 * kPi / 180;
  ASSERT_EQ(TYRDetectSkewCS(StandIn(), &degrees), 0);
  EXPECT_NEAR(degrees, -1.25, 1e-9);
  ASSERT_EQ(TYRSkewManualCS(StandIn(), 2, &held), 0);
  EXPECT_NEAR(standIn->copied, 2 * kPi / 180, 1e-12);
  EXPECT_EQ(TYRFreeImageCS(StandIn(), &held), 0);
}

TEST_F(FlatFunctions, AddedRectangleMustLieInThePage) {
  SetBarPage(handle, 200, 100, 10, 10, 20, 20);
  ASSERT_EQ(TYRSetBinarizeType(handle, 2), 0);
  const struct {
    _TYR_RECT area;
    short kind;
    int status;
  } cases[] = {
      {{150, 10, 51, 20}, 1, 2},  // one pixel past the right edge
      {{150, 10, 50, 20}, 1, 0},  // ends on it
      {{10, 60, 20, 41}, 2, 2},   // one pixel past the bottom
      {{10, 60, 20, 40}, 3, 0},
      {{-1, 0, 10, 10}, 1, 2},
      {{0, 0, 0, 10}, 1, 2},
      {{0, 0, 10, 10}, 4, 2},
  };
  for (const auto& c : cases) {
    _TYR_RECT area = c.area;
    const std::string name = std::to_string(area.x) + "," + std::to_string(area.y) + " " + std::to_string(area.width) +
                             "x" + std::to_string(area.height) + " kind " + std::to_string(c.kind);
    EXPECT_EQ(TYRAddRect(handle, &area, c.kind), c.status) << name;
    // An added rectangle is in the converter's list to be taken out again (0); else 2.
    EXPECT_EQ(TYRDeleteRect(handle, &area), c.status == 0 ? 0 : 2) << name;
  }
}

TEST_F(FlatFunctions, BinaryImageFileRoundTrip) {
  const std::string one = Folder() + "/binary.tif";
  SetBarPage(handle, 120, 60, 10, 20, 70, 9);
  ASSERT_EQ(TYRSaveBinImageFile0(handle, one.c_str()), 0);
  auto* image = static_cast<ITYRImage*>(engine->GetImageObject());
  const tagTYR_IMAGE* saved = image->GetBinaryImage();
  ASSERT_NE(saved, nullptr);
  std::vector<std::string> savedRows;
  for (int y = 0; y < saved->height; ++y)
    savedRows.emplace_back(reinterpret_cast<const char*>(saved->bits) + y * saved->bytesPerRow, (saved->width + 7) / 8);
  EXPECT_NE(RunTool("tiffinfo " + one).find("Bits/Sample: 1"), std::string::npos);

  // Another colour page: the file's binary image replaces the page's own.
  SetBarPage(handle, 120, 60, 0, 0, 5, 5);
  ASSERT_EQ(TYRLoadBinImageFile0(handle, one.c_str()), 0);
  const tagTYR_IMAGE* loaded = image->GetBinaryImage();
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->width, saved->width);
  ASSERT_EQ(loaded->height, static_cast<int>(savedRows.size()));
  for (int y = 0; y < loaded->height; ++y)
    EXPECT_EQ(std::memcmp(loaded->bits + y * loaded->bytesPerRow, savedRows[y].data(), savedRows[y].size()), 0)
        << "row " << y;

  // An eight-bit file is refused and the binary image stays.
  const std::string grey = Folder() + "/grey.tif";
  Dib greyPage(TYRCreateDIBArea(mem, 120, 60, 8));
  TYRTiff(mem).SaveFile(grey.c_str(), 6, greyPage.p, GetDIBBitsPtr(greyPage.p));
  const tagTYR_IMAGE before = *image->GetBinaryImage();
  EXPECT_EQ(TYRLoadBinImageFile0(handle, grey.c_str()), 2);
  EXPECT_EQ(image->GetBinaryImage()->bits, before.bits);
  EXPECT_NE(TYRLoadBinImageFile0(handle, (Folder() + "/absent.tif").c_str()), 0);
  EXPECT_EQ(image->GetBinaryImage()->bits, before.bits);
}

TEST_F(FlatFunctions, FontSizeOfAnEmptyListReachesTheEngine) {
  _TYR_RECT area{0, 0, 100, 100};
  EXPECT_EQ(TYRCalcFontSize(StandIn(), nullptr, &area, false), 0);
  EXPECT_EQ(standIn->fontSizeCalls, 1);
  EXPECT_EQ(standIn->fontSizeChain, nullptr);
  standIn->fontSizeFails = 18;
  EXPECT_EQ(TYRCalcFontSize(StandIn(), nullptr, &area, true), 18);
  EXPECT_EQ(TYRCalcCellFontSizeA(StandIn(), nullptr, &area, true), 18);
  EXPECT_EQ(standIn->fontSizeCalls, 3);
}

TEST(FlatCSTrace, EachFunctionTracesItsStartAndItsSuccessAboveLevelOne) {
  const std::string path = Folder() + "/cs-trace.log";
  OnNewThread([&] {
    void* e = nullptr;
    ASSERT_EQ(TYRGetEngineCS(&e, TYR_LANG_JAPANESE), 0);
    TYRSetLogFile(e, path.c_str());
    ITYRDebug* log = TYRThreadBlock::m_pLogger;
    unsigned previous = 0;
    log->SetLevel(0x41);  // level 1: no trace line
    EXPECT_EQ(TYRSetClassCS(e, 0xFFFFFFFFu, &previous), 0);
    log->SetLevel(0x42);
    EXPECT_EQ(TYRSetClassCS(e, 0xFFFFFFFFu, &previous), 0);  // start and success
    EXPECT_EQ(TYRSetClassCS(e, 0xFFFFFFFFu, nullptr), 2);     // start only
    int rect[2];
    int kind = 0, vertical = 0;
    _TYR_REGN* cursor = nullptr;
    EXPECT_EQ(TYRLayoutIteratorCS(nullptr, &cursor, rect, &kind, &vertical), 0);  // no handle needed
    log->SetLevel(0x40);
    EXPECT_EQ(TYRReleaseEngineCS(e), 0);
  });
  std::istringstream in(ReadFile(path));
  std::vector<std::string> traces;
  for (std::string line; std::getline(in, line);)
    if (line.find("TYRdotNetCS") != std::string::npos) traces.push_back(line);
  ASSERT_EQ(traces.size(), 5u) << ReadFile(path);
  const std::regex form(R"(^\d+,TYRdotNetCS\(\d+\),$)");
  for (const std::string& t : traces) EXPECT_TRUE(std::regex_match(t, form)) << t;
}
