// A Japanese page read through Ocrgate (engine, page image, layout, one
// request per text region, release) and through the engine's flat
// interface gives the same text, Ocrgate's in Shift-JIS codes. The page is
// drawn here with FreeType in the IPA Gothic face; its text is this test's
// own. What the recogniser reads is not checked against the text: only the
// two interfaces against each other.
#include <unistd.h>

#include <string>
#include <vector>

#include "DrawnPage.h"
#include "OcrgateLib.h"
#include "engine/TYRFlatFunctions.h"
#include "ocrgate/ocrgate.h"
#include "platform/codepage.h"
#include "zq/tyr_candinf.h"

namespace {
using drawnpage::kGothic;
constexpr int kWidth = 1200, kHeight = 500;

// An 8-bit grey packed DIB (bottom-up) with the lines drawn black on white
// at 50 pixels an em (12 points at 300 dpi).
std::vector<uint8_t> DrawPage(const std::vector<std::u16string>& lines) {
  return drawnpage::Draw(lines, kWidth, kHeight).dib;
}

bool Counted(uint16_t code) { return code != 0 && code != 10 && code != 13; }

// The Shift-JIS code a flat record's character reaches Ocrgate's callers
// with: full width unless the record is marked half-width.
uint16_t ExpectedSjis(const _TYR_CandInf& r) {
  char16_t c = r.cand[0].code;
  if ((r.flags & TYR_CANDFLAG_HALFWIDTH) == 0) {
    if (c == u' ') c = 0x3000;
    else if (c > 0x20 && c < 0x7F) c = static_cast<char16_t>(c + 0xFEE0);
  }
  return platform::UnicodeToCp932Code(c);
}

const std::vector<std::u16string> kLines = {u"今日は朝から雨が降っています。", u"午後には止む予報です。",
                                            u"傘を持って出かけましょう。"};
}  // namespace

TEST(OcrgatePage, ReadsTheSameTextAsTheFlatInterfaceInShiftJis) {
  if (access(kGothic, R_OK) != 0) GTEST_SKIP() << "no IPA Gothic face";
  std::vector<uint8_t> page = DrawPage(kLines);
  ASSERT_FALSE(page.empty());
  auto* dib = reinterpret_cast<BITMAPINFOHEADER*>(page.data());
  const uint8_t* bits = page.data() + sizeof(BITMAPINFOHEADER) + 256 * 4;
  _TYR_RECT whole{0, 0, kWidth, kHeight};

  // The flat interface, with the class mask Ocrgate's class flags 0 give.
  void* engine = nullptr;
  ASSERT_EQ(TYRGetEngine(&engine, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
  TYRSetClass(engine, 0x3031F);
  ASSERT_EQ(TYRSetBmp(engine, dib, bits), 0);
  _TYR_REGN* regions = nullptr;
  ASSERT_EQ(TYRRecogLayout(engine, &whole, &regions, static_cast<tagTYRLayoutMode>(0)), 0);
  std::vector<uint16_t> expected;
  int textRegions = 0;
  for (_TYR_REGN* r = regions; r != nullptr; r = r->next) {
    if (r->kind != 0 && r->kind != 1) continue;
    ++textRegions;
    _TYR_CandInfW* list = nullptr;
    ASSERT_EQ(TYRProcChar(engine, &list, r->rect, r->kind == 0 ? 1 : 0), 0);
    for (const _TYR_CandInfW* c = list; c != nullptr; c = c->next)
      if (Counted(c->cand[0].code)) expected.push_back(ExpectedSjis(*c));
    expected.push_back(0);  // region end
    TYRFreeCand(engine, list);
  }
  TYRFreeRegion(engine, regions);
  EXPECT_EQ(TYRReleaseEngine(engine), 0);
  ASSERT_GT(textRegions, 0);
  ASSERT_GT(expected.size(), static_cast<size_t>(textRegions)) << "the flat interface read no character";

  // Ocrgate: init, image, layout, one request per text region, free.
  ASSERT_NE(Lib().handle(), nullptr);
  ASSERT_EQ(Lib().Fn<int(int)>("TYRInitJCharRecog")(0), 0);
  ASSERT_EQ(Lib().Fn<int(BITMAPINFOHEADER*, int, int)>("TYRSetOriginalImage")(dib, 300, 300), 0);
  TYR::tagTYRRegn* gateRegions = nullptr;
  ASSERT_EQ(Lib().Fn<int(_TYR_RECT*, TYR::tagTYRRegn**)>("TYRColorLayoutRecog")(&whole, &gateRegions), 0);
  auto recognise = Lib().Fn<int(_TYR_RECOGREQ*)>("TYRRecognition");
  auto freeList = Lib().Fn<int(_TYR_CandInf*)>("TYRFreeCandInf");
  std::vector<uint16_t> got;
  for (_TYR_REGN* r = reinterpret_cast<_TYR_REGN*>(gateRegions); r != nullptr; r = r->next) {
    if (r->kind != 0 && r->kind != 1) continue;
    _TYR_RECOGREQ request{};
    request.kind = TYR_REQ_PRINTED;
    request.area[0] = r->rect->x;
    request.area[1] = r->rect->y;
    request.area[2] = r->rect->width;
    request.area[3] = r->rect->height;
    request.directionOrBoxes = r->kind;  // 0 horizontal, 1 vertical
    ASSERT_EQ(recognise(&request), 0);
    for (const _TYR_CandInf* c = request.result; c != nullptr; c = c->next)
      if (Counted(c->cand[0].code)) got.push_back(c->cand[0].code);
    got.push_back(0);
    EXPECT_EQ(freeList(request.result), 0);
  }
  EXPECT_EQ(Lib().Fn<int(TYR::tagTYRRegn*)>("TYRFreeRegionInf")(gateRegions), 0);
  EXPECT_EQ(Lib().Fn<int()>("TYRTerminateJCharRecog")(), 0);
  EXPECT_EQ(got, expected);
}

// A row of four printed boxes over four characters (50 pixels apart from
// x 80, baseline 100): Ocrgate's chain holds, box by box, what the flat
// interface reads in the same boxes; the width 203 is not a multiple of 4,
// so the boxes are 51 wide and the last takes the remaining 50.
TEST(OcrgatePage, BoxRowReadsAsTheFlatInterfaceBoxByBox) {
  if (access(kGothic, R_OK) != 0) GTEST_SKIP() << "no IPA Gothic face";
  std::vector<uint8_t> page = DrawPage({u"東京大阪"});
  ASSERT_FALSE(page.empty());
  auto* dib = reinterpret_cast<BITMAPINFOHEADER*>(page.data());
  const uint8_t* bits = page.data() + sizeof(BITMAPINFOHEADER) + 256 * 4;
  constexpr int kX = 75, kY = 40, kW = 203, kH = 80, kMargin = 2;
  const _TYR_RECT boxes[4] = {{kX + 0 * 51 + kMargin, kY + kMargin, 51 - 2 * kMargin, kH - 2 * kMargin},
                              {kX + 1 * 51 + kMargin, kY + kMargin, 51 - 2 * kMargin, kH - 2 * kMargin},
                              {kX + 2 * 51 + kMargin, kY + kMargin, 51 - 2 * kMargin, kH - 2 * kMargin},
                              {kX + 3 * 51 + kMargin, kY + kMargin, 50 - 2 * kMargin, kH - 2 * kMargin}};

  void* engine = nullptr;
  ASSERT_EQ(TYRGetEngine(&engine, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
  TYRSetClass(engine, 0x3031F);
  ASSERT_EQ(TYRSetBmp(engine, dib, bits), 0);
  std::vector<uint16_t> expected;
  for (const _TYR_RECT& box : boxes) {
    _TYR_RECT area = box;
    _TYR_CandInfW* list = nullptr;
    ASSERT_EQ(TYRRecogOne(engine, &list, &area), 0);
    for (const _TYR_CandInfW* c = list; c != nullptr; c = c->next) expected.push_back(ExpectedSjis(*c));
    TYRFreeCand(engine, list);
  }
  EXPECT_EQ(TYRReleaseEngine(engine), 0);
  ASSERT_FALSE(expected.empty());

  ASSERT_EQ(Lib().Fn<int(int)>("TYRInitJCharRecog")(0), 0);
  ASSERT_EQ(Lib().Fn<int(BITMAPINFOHEADER*, int, int)>("TYRSetOriginalImage")(dib, 300, 300), 0);
  _TYR_RECOGBOX entries[4] = {};
  _TYR_RECOGREQ row{};
  row.kind = TYR_REQ_PRINTED_BOXES;
  row.area[0] = kX;
  row.area[1] = kY;
  row.area[2] = kW;
  row.area[3] = kH;
  row.directionOrBoxes = reinterpret_cast<intptr_t>(entries);
  row.classOrBoxes = 4 | (kMargin << 16);
  ASSERT_EQ(Lib().Fn<int(_TYR_RECOGREQ*)>("TYRRecognition")(&row), 0);
  std::vector<uint16_t> got;
  for (const _TYR_CandInf* c = row.result; c != nullptr; c = c->next) got.push_back(c->cand[0].code);
  EXPECT_EQ(Lib().Fn<int(_TYR_CandInf*)>("TYRFreeCandInf")(row.result), 0);
  EXPECT_EQ(Lib().Fn<int()>("TYRTerminateJCharRecog")(), 0);
  EXPECT_EQ(got, expected);
}
