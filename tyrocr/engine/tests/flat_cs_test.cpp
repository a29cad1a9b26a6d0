// The managed-caller interface: layout iteration and its region kinds,
// table cells by row and column, the error text of the "Ex" recognitions,
// a whole page read through the CS functions against the flat ones, and the
// caller-held image.
#include <string>
#include <vector>

#include "engine/TYRFlatCS.h"
#include "engine/tests/native_fixture.h"
#include "jchar/table/TYRTableRecords.h"

using namespace nativetest;

namespace {
// The characters of a flat list, line records left out.
std::u16string FlatCodes(const _TYR_CandInfW* f) {
  std::u16string s;
  // The pointer is tested before the first read, so a null list gives an empty string. Codes 0 and
  // 10 add nothing to the text.
  for (; f != nullptr; f = f->next)
    if (f->cand[0].code != 0 && f->cand[0].code != 10) s += static_cast<char16_t>(f->cand[0].code);
  return s;
}

// The same read record by record through the CS reader.
std::u16string CsCodes(TYR::tagITYRCandInf* first) {
  std::u16string s;
  if (first == nullptr) return s;
  _TYR_RECOGINF info{};
  uint16_t pair[2];
  // Fills info from the first record; the loop below then relies on the Next call to keep info in
  // step with current.
  EXPECT_EQ(TYRCreateRecogCS(&info, first), 0);
  for (TYR::tagITYRCandInf* current = first; current != nullptr;) {
    EXPECT_EQ(info.record, current);
    EXPECT_EQ(TYRGetnThNominieeCS(pair, current, 0), 0);
    if (pair[0] != 0 && pair[0] != 10) s += static_cast<char16_t>(pair[0]);
    // Reset in each turn, so a call that fails without writing next ends the loop instead of
    // leaving a stale pointer to follow.
    TYR::tagITYRCandInf* next = nullptr;
    EXPECT_EQ(TYRCreateRecogNextCS(&info, current, &next), 0);
    current = next;
  }
  return s;
}

// Stands in for recognition: the character depends on the box's left edge alone, by integer
// division. x0 = 102 gives 'B', 202 gives 'C' and 402 gives 'E', so a text shows which marks were
// read and in what order.
void ReadByColumn(_TYRCandInf& r, const _OUTBOX& b, const TYR::tagTYR_IMAGE&) {
  r.cand[0].Set(static_cast<uint16_t>(u'A' + b.x0 / 100), 100);
}
}  // namespace

TEST(FlatCS, LayoutIteratorMapsRegionKinds) {
  _TYR_RECT rects[6] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}, {17, 18, 19, 20}, {0, 0, 1, 1}};
  const int16_t kinds[6] = {0, 1, 3, 9, 0x80, 5};
  _TYR_REGN regions[6]{};
  for (int i = 0; i < 6; ++i) {
    regions[i].rect = &rects[i];
    regions[i].kind = kinds[i];
    regions[i].next = i < 5 ? &regions[i + 1] : nullptr;
  }
  // Pairs of reported kind and vertical flag, in the order of kinds. 0 and 1 both become 6 and
  // differ in the flag; 3 and 5 pass through; 9 and 0x80 become -1.
  const int expected[6][2] = {{6, 0}, {6, 1}, {3, 0}, {-1, 0}, {-1, 0}, {5, 0}};
  _TYR_REGN* cursor = regions;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // 99 is no expected result, so an output the iterator leaves unwritten fails the checks.
    int rect[2] = {0, 0}, kind = 99, vertical = 99;
    ASSERT_EQ(TYRLayoutIteratorCS(nullptr, &cursor, rect, &kind, &vertical), 0);
    EXPECT_EQ(kind, expected[i][0]);
    EXPECT_EQ(vertical, expected[i][1]);
    // The rectangle travels as raw bytes in two ints, hence the comparison of memory rather than
    // of fields.
    EXPECT_EQ(std::memcmp(rect, &rects[i], sizeof(_TYR_RECT)), 0);
  }
  EXPECT_EQ(cursor, nullptr);
  int rect[2], kind, vertical;
  EXPECT_EQ(TYRLayoutIteratorCS(nullptr, nullptr, rect, &kind, &vertical), 2);
}

TEST(FlatCS, ErrorTextIsAlwaysTerminated) {
  // 254 is the longest text kept whole and 255 the first one cut; 10 and 300 lie well to either
  // side.
  for (int length : {10, 254, 255, 300}) {
    SCOPED_TRACE(length);
    const std::u16string text(length, u'x');
    _TYR_RECOG_PARAM params{};
    // With no zeros left in the buffer, a missing terminator can't go unnoticed.
    std::fill(std::begin(params.message), std::end(params.message), u'#');
    tyrflat::CopyRecogMessage(&params, TYRException(7, text.c_str()));
    const std::u16string got(params.message);  // stops at the terminator inside the record
    EXPECT_EQ(got, text.substr(0, std::min(length, 254)));
    // Holds for the 10-character text too: this element was '#' before the call, so the copy must
    // write it whatever the length.
    EXPECT_EQ(params.message[254], 0);
  }
}

class FlatCSPage : public NativeTest {
 protected:
  TYR::TYREngine* Handle() { return engine; }
};

TEST_F(FlatCSPage, TableCellsByRowAndColumn) {
  // One row of two entries: a cell and an entry without one.
  TYR_Cell cell{};
  cell.x = 5, cell.y = 6, cell.width = 50, cell.height = 20, cell.direction = 1;
  TYR_line withCell{}, withoutCell{};
  withCell.cell = &cell;
  _TYR_lineTable row{};
  row.seg[0] = &withCell;
  // This entry's cell pointer stays null from the zero initialisation; that is the case {0, 1, 0}
  // below.
  row.seg[1] = &withoutCell;
  row.count = 2;
  _TYR_lineList rows{};
  rows.line[0] = &row;
  rows.count = 1;
  TYR_TABLECTL table{};
  table.hLines = &rows;
  table.x = 100, table.y = 200;

  int count = 0;
  EXPECT_EQ(TYRColorTableColCS(&count, &table, 0), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(TYRColorTableColCS(&count, &table, 1), 2);

  // A non-null marker that is compared but not dereferenced; it shows that the call itself sets
  // out to null.
  TYR::tagITYRCandInf* out = reinterpret_cast<TYR::tagITYRCandInf*>(1);
  _TYR_RECT cellRect{-1, -1, -1, -1};
  int type = -7;
  const struct {
    int row, column, status;
  } outside[] = {{1, 0, 2}, {-1, 0, 2}, {0, 2, 2}, {0, -1, 2}, {0, 1, 0}};
  // Row 0 and columns 0 and 1 exist, so the first four cases step just outside and give 2. The
  // last is inside the table but has no cell: status 0 and still no records.
  for (const auto& c : outside) {
    SCOPED_TRACE(c.row * 10 + c.column);
    out = reinterpret_cast<TYR::tagITYRCandInf*>(1);
    EXPECT_EQ(TYRRecogCellCS(Handle(), &out, &cellRect, &type, &table, c.row, c.column), c.status);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(type, -7);  // untouched: no cell read
    EXPECT_EQ(cellRect.x, -1);
  }
  _TYR_RECOG_PARAM params{};
  params.classMask = -1;
  EXPECT_EQ(TYRRecogCellExCS(Handle(), &out, &cellRect, &type, &table, 3, 0, &params), 2);
}

TEST_F(FlatCSPage, WholePageReadsTheSameThroughBothInterfaces) {
  seg.read = ReadByColumn;
  // By ReadByColumn the three marks read B, C and E. The first layout region spans x 100 to 230
  // and holds B and C, the second spans 400 to 430 and holds E, so the text is "BC|E|", five
  // characters with the separators.
  BlocksPage(600, 300, {{102, 50, 10, 10}, {202, 50, 10, 10}, {402, 150, 10, 10}});
  StandInLayout* layout = UseLayout();
  layout->page = {{100, 40, 230, 80, 0}, {400, 140, 430, 180, 0}};

  // The flat interface: layout, then each text region.
  _TYR_RECT whole{0, 0, 600, 300};
  _TYR_REGN* regions = nullptr;
  ASSERT_EQ(TYRRecogLayout(Handle(), &whole, &regions, TYR_LAYOUT_AUTO), 0);
  std::u16string flatText;
  for (_TYR_REGN* r = regions; r != nullptr; r = r->next) {
    _TYR_CandInfW* list = nullptr;
    // The last argument is 1 for a vertical region (kind 1) here; the CS call further down takes
    // the opposite value.
    ASSERT_EQ(TYRProcChar(Handle(), &list, r->rect, r->kind == 1), 0);
    flatText += FlatCodes(list) + u"|";
    TYRFreeCand(Handle(), list);
  }
  TYRFreeRegion(Handle(), regions);

  // The CS interface: a caller-held copy of the page, layout, iteration,
  // recognition read character by character.
  layout->calls = 0;
  BITMAPINFOHEADER* held = nullptr;
  ASSERT_EQ(TYRSetImageCS(Handle(), &held, page), 0);
  ASSERT_NE(held, nullptr);
  // The copy must be a separate block, because the test frees it itself while page stays with the
  // fixture.
  EXPECT_NE(held, page);
  _TYR_RECT heldRect{};
  EXPECT_EQ(TYRGetImageRectCS(held, &heldRect), 0);
  EXPECT_EQ(heldRect.width, 600);
  EXPECT_EQ(heldRect.height, 300);
  _TYR_REGN* csRegions = nullptr;
  ASSERT_EQ(TYRRecogLayoutCS(Handle(), &csRegions, &heldRect, TYR_LAYOUT_AUTO), 0);
  std::u16string csText;
  // The iterator moves cursor on, so csRegions keeps the head of the list for the release at the
  // end.
  for (_TYR_REGN* cursor = csRegions; cursor != nullptr;) {
    _TYR_RECT area{};
    int kind = 0, vertical = 0;
    ASSERT_EQ(TYRLayoutIteratorCS(Handle(), &cursor, reinterpret_cast<int*>(&area), &kind, &vertical), 0);
    // Skipping is possible without an endless loop because the iterator has already advanced
    // cursor.
    if (kind != 6) continue;
    TYR::tagITYRCandInf* records = nullptr;
    // The direction flag is inverted against TYRProcChar: 0 for vertical, 1 for horizontal.
    ASSERT_EQ(TYRRecogPartImageCS(Handle(), &records, &area, 0, vertical != 0 ? 0 : 1), 0);
    csText += CsCodes(records) + u"|";
    EXPECT_EQ(TYRFreeCandCS(Handle(), records), 0);
  }
  EXPECT_EQ(csText, flatText);
  EXPECT_EQ(flatText.size(), 5u) << "two regions, three marks";

  // Terminate frees the region list and the held image and clears both;
  // a null engine releases nothing.
  void* noEngine = nullptr;
  TYRFreeRegionCS(Handle(), csRegions);
  // TYRFreeRegionCS takes the list by value and can't clear the caller's pointer, unlike
  // TYRFreeImageCS, which gets the address of held.
  csRegions = nullptr;
  EXPECT_EQ(TYRFreeImageCS(Handle(), &held), 0);
  EXPECT_EQ(held, nullptr);
  TYRTerminateCS(&noEngine, &csRegions, &held);
}

TEST_F(FlatCSPage, RefusedTargetCharacterNamesItAndItsPosition) {
  seg.read = ReadByColumn;
  BlocksPage(300, 100, {{102, 50, 10, 10}});
  // The refused character is the third, and the message counts from one, hence pos=3.
  const char16_t targets[] = u"AB\uE000";
  int count = 3;
  const int direct = TYRSetTargetCharCS(Handle(), targets, &count);
  // Whether U+E000 is refused depends on the engine, so the message is checked only after the
  // direct call has refused it.
  if (direct != TYR_ERR_REFUSED_CHAR) GTEST_SKIP() << "the engine takes every character";
  EXPECT_EQ(count, 3);
  TYRSetTargetChar(Handle(), nullptr, 0);

  _TYR_RECOG_PARAM params{};
  params.classMask = -1;
  params.targets = targets;
  params.targetCount = 3;
  _TYR_RECT area{0, 0, 300, 100};
  TYR::tagITYRCandInf* out = nullptr;
  EXPECT_EQ(TYRRecogPartImageExCS(Handle(), &out, &area, 0, 1, &params), TYR_ERR_REFUSED_CHAR);
  EXPECT_EQ(std::u16string(params.message), u"SetTargetChar(), Bad Char, char='\uE000', pos=3");
  EXPECT_EQ(out, nullptr);
}

TEST(FlatCS, NullHandleAndBadArguments) {
  _TYR_RECT rect{};
  BITMAPINFOHEADER* image = nullptr;
  uint16_t pair[2];
  TYR::tagITYRCandInf record;
  int count = 1;
  double degrees = 0;
  // The calls run in list order while the array is initialised. Index 9 is the last one to be
  // given pair, and its success is what makes the later check of pair[0] meaningful; valid indices
  // end at 9.
  const struct {
    const char* name;
    int got, expected;
  } cases[] = {
      {"TYRHandSetClassCS", TYRHandSetClassCS(nullptr, 4), 2},
      {"TYRIsInDictionaryCS", TYRIsInDictionaryCS(nullptr, u"A", 1), 2},
      {"TYRSetTargetCharCS", TYRSetTargetCharCS(nullptr, u"A", &count), 2},
      {"TYRSetImageCS", TYRSetImageCS(nullptr, &image, nullptr), 2},
      {"TYRSkewAutoCS", TYRSkewAutoCS(nullptr, &degrees, &image), 2},
      {"TYRRotateAutoCopyCS", TYRRotateAutoCopyCS(nullptr, &count, &image), 2},
      {"TYRRecogLayoutCS", TYRRecogLayoutCS(nullptr, nullptr, &rect, TYR_LAYOUT_AUTO), 2},
      {"TYRGetImageRectCS without a DIB", TYRGetImageRectCS(nullptr, &rect), 18},
      {"TYRGetnThNominieeCS index 10", TYRGetnThNominieeCS(pair, &record, 10), 2},
      {"TYRGetnThNominieeCS index -1", TYRGetnThNominieeCS(pair, &record, -1), 2},
      {"TYRGetnThNominieeCS index 9", TYRGetnThNominieeCS(pair, &record, 9), 0},
      {"TYRReleaseEngineCS", TYRReleaseEngineCS(nullptr), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  EXPECT_EQ(pair[0], 0);
  // The flat function reports a null handle as 0, where its CS counterpart returns 2.
  EXPECT_EQ(TYRHandSetClass(nullptr, 4), 0u);

  // A top-down and a bottom-up DIB of height 100 both give height 100.
  BITMAPINFOHEADER h{};
  h.biWidth = 40;
  for (int height : {100, -100}) {
    h.biHeight = height;
    ASSERT_EQ(TYRGetImageRectCS(&h, &rect), 0);
    EXPECT_EQ(rect.height, 100);
    EXPECT_EQ(rect.width, 40);
  }
}

TEST_F(FlatCSPage, RotateAutoCopyReplacesTheHeldImage) {
  BlocksPage(200, 100, {{20, 20, 60, 10}});
  BITMAPINFOHEADER* held = nullptr;
  int direction = -1;
  EXPECT_EQ(TYRRotateAutoCopyCS(Handle(), &direction, &held), 2);  // it must hold an image
  ASSERT_EQ(TYRSetImageCS(Handle(), &held, page), 0);
  // Kept for comparing addresses; the block may be gone after the call, so it must not be read.
  BITMAPINFOHEADER* before = held;
  const int status = TYRRotateAutoCopyCS(Handle(), &direction, &held);
  // Both outcomes are accepted. What matters is that held ends up as either a new image or null,
  // so that the release below works in both cases.
  if (status == 0) {
    EXPECT_NE(held, nullptr);
    EXPECT_NE(held, before);
    EXPECT_GE(direction, 0);
  } else {
    EXPECT_EQ(held, nullptr);  // never a freed block
  }
  TYRFreeBmpCS(Handle(), &held);
  EXPECT_EQ(held, nullptr);
}
