// The rules of the library that need no engine: the class mapping, the
// dictionary renumbering, the box row, the process-mode record, the code
// conversions, packed DIB sizes and the guard.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "BoxRow.h"
#include "CharClass.h"
#include "Conversions.h"
#include "DicStatus.h"
#include "Guard.h"
#include "PackedDib.h"
#include "ProcMode.h"
#include "velko/crash/CSEHException.h"
#include "velko/text/ITYRUnicode.h"
#include "zq/tyr_candinf.h"

using namespace ocrgate;

// Each argument passes through ClassFlags and then EngineClassMask. The masks of the single flags
// overlap and together make 0x3031F, the mask that the arguments 0 and 0x3FFF both give.
TEST(OcrgateClassMask, SingleFlagsAndAll) {
  struct Case {
    uint32_t argument;
    unsigned mask;
  };
  // The bits 0x4, 0x8, 0x40, 0x80 and 0x4000 select no class by themselves, and 0x10000 beside
  // 0x10 adds nothing.
  const Case cases[] = {{0x1, 0x1C},       {0x2, 0x4},    {0x10, 0x10000}, {0x20, 0x20000}, {0x100, 0x30000},
                        {0x200, 0x100},    {0x400, 0x200}, {0x800, 0x18},   {0x1000, 0x4},   {0x2000, 0x3},
                        {0x8000, 0x3},     {0, 0x3031F},  {0x3FFF, 0x3031F}, {0x4000, 0},    {0x4 | 0x8 | 0x40 | 0x80, 0},
                        {0x10000 | 0x10, 0x10000}};
  for (const Case& c : cases)
    EXPECT_EQ(EngineClassMask(ClassFlags(c.argument)), c.mask) << std::hex << c.argument;
  // 0 and 0x3FFF give the same mask, so this flag is what still tells them apart.
  EXPECT_TRUE(ClassFlags(0) & kKeepUserChars);
  EXPECT_FALSE(ClassFlags(0x3FFF) & kKeepUserChars);
}

TEST(OcrgateDicStatus, RenumberingTable) {
  struct Case {
    int engine, pattern, word;
  };
  // The pattern numbers keep no fixed distance from the engine's: 1283 becomes 531, but 1284
  // becomes 533. Codes such as 522, 526 and 527 pass through both functions unchanged.
  const Case cases[] = {{0, 0, 0},          {520, 528, 1280},   {524, 530, 1282},  {1283, 531, 1283},
                        {1284, 533, 1284},  {1285, 534, 1285},  {1286, 535, 1286}, {522, 522, 522},
                        {526, 526, 526},    {527, 527, 527},    {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}};
  for (const Case& c : cases) {
    EXPECT_EQ(PatternStatus(c.engine), c.pattern) << c.engine;
    EXPECT_EQ(WordStatus(c.engine), c.word) << c.engine;
  }
  // The ends: 522 (iteration) and 526 (file) become -1 where asked.
  EXPECT_EQ(WithEnd(PatternStatus(522), 522, 522), -1);
  EXPECT_EQ(WithEnd(WordStatus(526), 526, 526), -1);
  // 527 is not the end code asked for here, so it stays; likewise 520 below still comes out
  // renumbered as 1280.
  EXPECT_EQ(WithEnd(PatternStatus(527), 527, 522), 527);
  EXPECT_EQ(WithEnd(WordStatus(520), 520, 522), 1280);
}

TEST(OcrgateBoxRow, LastBoxTakesTheRemainingWidth) {
  std::vector<_TYR_RECT> boxes;
  // 103 / 4 = 25.75 is rounded to 26; three boxes take 78 pixels and the last gets 25.
  ASSERT_EQ(LayOutBoxRow(_TYR_RECT{10, 5, 103, 40}, 4, 0, boxes), 0);
  // Stops the test here, before the indexing below could run past a shorter vector.
  ASSERT_EQ(boxes.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(boxes[i].x, 10 + 26 * i);
    EXPECT_EQ(boxes[i].width, 26);
    EXPECT_EQ(boxes[i].y, 5);
    EXPECT_EQ(boxes[i].height, 40);
  }
  // 26 would run one pixel past the area; the last box ends at its edge.
  EXPECT_EQ(boxes[3].x, 10 + 78);
  EXPECT_EQ(boxes[3].x + boxes[3].width, 10 + 103);

  // The vector still holds the first row, which must be replaced, not appended to. Each box spans
  // 25 pixels less 3 on either side: the second starts at 25 + 3 = 28 and is 25 - 6 = 19 wide and
  // 30 - 6 = 24 high.
  ASSERT_EQ(LayOutBoxRow(_TYR_RECT{0, 0, 100, 30}, 4, 3, boxes), 0);
  EXPECT_EQ(boxes[1].x, 28);
  EXPECT_EQ(boxes[1].y, 3);
  EXPECT_EQ(boxes[1].width, 19);
  EXPECT_EQ(boxes[1].height, 24);
  EXPECT_EQ(boxes[3].x + boxes[3].width + 3, 100);
}

TEST(OcrgateBoxRow, RefusedRows) {
  std::vector<_TYR_RECT> boxes;
  EXPECT_EQ(LayOutBoxRow(_TYR_RECT{0, 0, 100, 30}, 0, 0, boxes), 2);
  EXPECT_EQ(LayOutBoxRow(_TYR_RECT{0, 0, 100, 30}, -1, 0, boxes), 2);
  EXPECT_EQ(LayOutBoxRow(_TYR_RECT{0, 0, 100, 30}, 2, 15, boxes), 2);   // 2m = height
  EXPECT_EQ(LayOutBoxRow(_TYR_RECT{0, 0, 100, 30}, 5, 10, boxes), 2);   // 2mn = width
  // 9 / 6 = 1.5 is rounded to 2, so five boxes would already take 10 of the 9 pixels.
  EXPECT_EQ(LayOutBoxRow(_TYR_RECT{0, 0, 9, 30}, 6, 0, boxes), 2);      // rounding runs off the area
  EXPECT_TRUE(boxes.empty());
}

TEST(OcrgateProcMode, CallerRecordToEngineAndBack) {
  _TYR_PROCMODE in{};
  in.size = 40;
  in.sizeClass = 2;
  in.speedMode = 1;
  in.secondDic = 7;  // only 1 sets a flag
  in.italic = 1;
  in.ruby = 0;
  in.lowResolution = 1;
  in.postMode = 2;
  in.cancelLine = 1;
  in.option = 77;
  in.baseFlag = 1;
  in.reserved0 = -3;
  tagTYRProcMode e = ToEngineMode(in);
  EXPECT_EQ(e.size, 36);
  // Class 2 is the one that changes, to 3; the loop below shows 1, 3 and 5 passing as they are.
  EXPECT_EQ(e.sizeClass, 3);
  EXPECT_EQ(e.speedMode, 1);
  EXPECT_EQ(e.secondDic, 0);
  EXPECT_EQ(e.italic, 1);
  EXPECT_EQ(e.lowResolution, 1);
  EXPECT_EQ(e.postMode, 2);
  EXPECT_EQ(e.cancelLine, 1);
  // The caller's option 77 and baseFlag 1 do not reach the engine's record.
  EXPECT_EQ(e.option, 0);
  EXPECT_EQ(e.baseFlag, 0);
  EXPECT_EQ(e.reserved[0], -3);
  // reserved0 still holds -3, but a record of size 36 does not have it read.
  in.size = 36;
  EXPECT_EQ(ToEngineMode(in).reserved[0], 0);
  for (int c : {1, 3, 5}) {
    in.sizeClass = c;
    EXPECT_EQ(ToEngineMode(in).sizeClass, c);
  }

  // Wider than the caller's 16-bit field: the value is capped at 0xFFFF, not cut to 0x2345.
  e.option = 0x12345;
  e.baseFlag = 1;
  _TYR_PROCMODE out{};
  FromEngineMode(e, out);
  EXPECT_EQ(out.size, 40);
  EXPECT_EQ(out.option, 0xFFFF);
  EXPECT_EQ(out.baseFlag, 1);
  EXPECT_EQ(out.reserved0, -3);
  _TYR_PROCMODE shortRecord{};
  shortRecord.size = 36;
  FromEngineMode(e, shortRecord);
  EXPECT_EQ(shortRecord.baseFlag, 0);  // only with size 40 or more
  // baseFlag starts at byte 36, just past the end of a 36-byte record, so filling it there would
  // write beyond the caller's memory.
  EXPECT_EQ(offsetof(_TYR_PROCMODE, cancelLine), 32u);
  EXPECT_EQ(offsetof(_TYR_PROCMODE, option), 34u);
  EXPECT_EQ(offsetof(_TYR_PROCMODE, baseFlag), 36u);
}

TEST(OcrgateConversions, CandidateListsOutAndIn) {
  _TYR_CandInf second{};
  second.flags = TYR_CANDFLAG_HALFWIDTH;
  // The half-width mark decides over the code itself, so this comes out as the single byte 0x41,
  // while the unmarked A of the first record is widened to 0x8260.
  second.cand[0].code = 0xFF21;  // full-width A, half-width record
  _TYR_CandInf first{};
  first.cand[0].code = u'A';
  first.cand[1].code = u' ';
  first.cand[2].code = u'\u3042';  // hiragana a
  first.next = &second;
  ToSjisCandList(&first);
  EXPECT_EQ(first.cand[0].code, 0x8260);
  EXPECT_EQ(first.cand[1].code, 0x8140);
  EXPECT_EQ(first.cand[2].code, 0x82A0);
  EXPECT_EQ(second.cand[0].code, 0x41);

  // Works on the Shift-JIS codes the call above left in the list, so the order of the two matters.
  ToDicCandList(&first);
  EXPECT_EQ(first.cand[2].code, ITYRUnicode::ToDic(u'\u3042'));
}

TEST(OcrgateConversions, CharacterListsAndPaths) {
  // A user list holds the bytes 0x82 0xA0; a word list the value 0x82A0.
  const uint8_t bytes[] = {0x82, 0xA0, 0x88, 0x9F};
  uint16_t units[2];
  // Copied as bytes, so on a little-endian machine the first unit is 0xA082, not the 0x82A0 a word
  // list holds.
  std::memcpy(units, bytes, sizeof units);
  CodeBuffer list = CharListToUnicode(units, 2);
  EXPECT_EQ(list[0], u'\u3042');
  EXPECT_EQ(list[1], u'\u4E9C');
  const uint16_t values[] = {0x82A0};
  EXPECT_EQ(CodeValuesToUnicode(values, 1)[0], u'\u3042');
  EXPECT_EQ(CharListToUnicode(units, 0), nullptr);

  char16_t wide[256];
  // The last trail byte, 0x7B, is also an ASCII brace, so the path has to be converted by
  // character, not by byte.
  EXPECT_TRUE(PathToUnicode("/tmp/\x93\xfa\x96\x7b.tif", wide));  // 日本
  EXPECT_EQ(std::u16string(wide), u"/tmp/\u65E5\u672C.tif");
  const std::string longPath(300, 'a');
  EXPECT_FALSE(PathToUnicode(longPath.c_str(), wide));
  EXPECT_FALSE(PathToUnicode(nullptr, wide));
}

TEST(OcrgatePackedDib, Sizes) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 10;
  h.biHeight = -3;
  h.biPlanes = 1;
  h.biBitCount = 1;
  // Two palette entries take 8 bytes; a row of 10 bits is padded to 4 bytes, and the negative
  // height counts as 3 rows.
  EXPECT_EQ(PackedDibSize(h), 40u + 8 + 4 * 3);
  h.biBitCount = 24;
  EXPECT_EQ(PackedDibSize(h), 40u + 32 * 3);
  // A size given in the header goes before the computed 32 * 3 = 96.
  h.biSizeImage = 90;  // rows without padding
  EXPECT_EQ(PackedDibSize(h), 40u + 90);
  h.biBitCount = 16;
  // Bit-field compression puts three 4-byte colour masks after the header: 40 + 12 = 52.
  h.biCompression = 3;
  h.biSizeImage = 0;
  EXPECT_EQ(PixelOffset(h), 52u);
  h.biBitCount = 8;
  h.biCompression = 0;
  // Five palette entries are counted instead of the full 256: 40 + 5 * 4 = 60.
  h.biClrUsed = 5;
  EXPECT_EQ(PixelOffset(h), 60u);
}

namespace {
void ThrowingHook(const char*, int) { throw std::runtime_error("fault inside the engine"); }
}  // namespace

TEST(OcrgateGuard, CaughtFailureReportsAndAnswersTheFailureValue) {
  // The log is shared state, and the prefix check below needs it empty at the start.
  CSEHException::ClearLogMsg();
  SetFaultHook(ThrowingHook);
  // The body would answer 0, so the failure value shows that the hook's exception was caught.
  EXPECT_EQ(Guarded(kSarnoval, 4242, 0x7FFFFFFF, [] { return 0; }), 0x7FFFFFFF);
  EXPECT_EQ(Guarded<void*>(kInterface, 17, nullptr, [] { return reinterpret_cast<void*>(1); }), nullptr);
  // The hook stays set until removed and would make the last guarded call fail too.
  SetFaultHook(nullptr);
  // rfind from position 0 tests the prefix: the log opens with the entry for 17, with nothing from
  // call 4242 ahead of it.
  EXPECT_EQ(std::string(CSEHException::GetLogMsgPtr()).rfind("\ninterface(17)\n", 0), 0u)
      << CSEHException::GetLogMsgPtr();
  EXPECT_EQ(Guarded(kInterface, 18, -1, [] { return 5; }), 5);
  CSEHException::ClearLogMsg();
  EXPECT_STREQ(CSEHException::GetLogMsgPtr(), "");
}
