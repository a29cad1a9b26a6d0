// Table engine object, result records and the driver's failures.
#include <cstddef>

#include "table_fixture.h"
#include "velko/core/TYRException.h"

// Pins the engine's edge behaviour: the field layout of its result records, the areas it refuses,
// and which table is current after each call. The TEST_F cases share one idea, the current table,
// read back through GetTblInf: a failed recognition must leave it null, while SetTblInf and
// FreeTblInf change it. The fixture makes a new engine for each of them and clears the current
// table afterwards, so a table no longer current has to be freed by the test.
TEST(TableRecords, FieldOrderOfTheResultRecords) {
  EXPECT_LT(offsetof(TYR_TABLECTL, hLines), offsetof(TYR_TABLECTL, x));
  EXPECT_LT(offsetof(TYR_TABLECTL, aloneCount), offsetof(TYR_TABLECTL, alone));
  EXPECT_EQ(offsetof(_TYR_lineTable, count), sizeof(void*) * 128);
  EXPECT_EQ(offsetof(_TYR_lineList, count), sizeof(void*) * 256);
  EXPECT_EQ(offsetof(TYR_line, kind), 2 * sizeof(void*) + 8);
  EXPECT_EQ(offsetof(TYR_Cell, direction), 2 * sizeof(void*) + 24);
  EXPECT_EQ(sizeof(TYR_AloneLine), 24u);
}

TEST_F(TableTest, BadArgumentsGiveCode4AndNoTable) {
  TblPage p(100, 80);
  TYR::tagTYR_IMAGE none;
  struct Case {
    const char* name;
    const TYR::tagTYR_IMAGE* im;
    TYR::ITYRRect area;
  } cases[] = {
      {"no bits", &none, TR(0, 0, 10, 10)},
      {"negative left", &p.im, TR(-1, 0, 10, 10)},
      {"empty width", &p.im, TR(5, 5, 5, 10)},
      {"right beyond the image", &p.im, TR(0, 0, 101, 10)},
      {"bottom beyond the image", &p.im, TR(0, 0, 10, 81)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      engine->RecogTblStructure(*c.im, c.area, 300);
      ADD_FAILURE() << "no exception";
    } catch (const TYRException& e) {
      EXPECT_EQ(e.No(), 4);
    }
    EXPECT_EQ(engine->GetTblInf(), nullptr);
  }
}

TEST_F(TableTest, TooWideAreaRaisesTheJumpAndLeavesNoTable) {
  // The page is wider than the area, so the area passes the bounds check and its width of 10000
  // alone causes the jump.
  TblPage p(10010, 40);
  try {
    engine->RecogTblStructure(p.im, TR(0, 0, 10000, 40), 300);
    ADD_FAILURE() << "no exception";
  } catch (const TYRExceptionJump& e) {
    EXPECT_EQ(e.No(), 2);
    EXPECT_EQ(std::u16string(e.ToString()), u"TYRTableEngine::brecog3-1");
  }
  EXPECT_EQ(engine->GetTblInf(), nullptr);
}

TEST_F(TableTest, FreeingNullOrAnotherTableLeavesTheCurrentOne) {
  engine->FreeTblInf(nullptr);
  ITYRTableEngine::DestroyTbl(nullptr);
  engine->ClearTblInf();  // nothing current
  TYR_TABLECTL* a = BareTable(10, 10);
  TYR_TABLECTL* b = BareTable(10, 10);  // b current now
  // SetTblInf hands back the table it replaces, so b is no longer current and is freed by hand.
  EXPECT_EQ(engine->SetTblInf(a), b);
  engine->FreeTblInf(b);
  EXPECT_EQ(engine->GetTblInf(), a);
  engine->FreeTblInf(a);
  EXPECT_EQ(engine->GetTblInf(), nullptr);
}

TEST_F(TableTest, EmptyAreaKeepsTheAreaAsTableRectangle) {
  TblPage p(200, 100);
  TYR_TABLECTL* t = engine->RecogTblStructure(p.im, TR(10, 20, 150, 90), 300);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->x, 10);
  EXPECT_EQ(t->y, 20);
  // Right and bottom are exclusive: 150 - 10 = 140 and 90 - 20 = 70.
  EXPECT_EQ(t->width, 140);
  EXPECT_EQ(t->height, 70);
  EXPECT_EQ(t->charSize, 45);
}
