// Whole recognitions of small tables drawn in the test.
#include <cstdio>
#include <string>

#include "table_fixture.h"
#include "velko/core/TYRException.h"

namespace {

std::string Dump(const TYR_TABLECTL* t) {
  std::string s;
  char buf[160];
  for (int d = 0; d < 2; ++d) {
    const _TYR_lineList* list = d == 0 ? t->hLines : t->vLines;
    for (int i = 0; i < list->count; ++i) {
      const _TYR_lineTable* l = list->line[i];
      std::snprintf(buf, sizeof buf, "%c%d @%d:", d == 0 ? 'H' : 'V', i, l->position);
      s += buf;
      for (int k = 0; k < l->count; ++k) {
        const TYR_line* g = l->seg[k];
        std::snprintf(buf, sizeof buf, " [%d,%d-%d,%d k%d t%d%s]", g->x1, g->y1, g->x2, g->y2, g->kind, g->thickness,
                      g->cell ? " C" : "");
        s += buf;
      }
      s += "\n";
    }
  }
  return s;
}

int Cells(const TYR_TABLECTL* t) {
  int n = 0;
  for (int i = 0; i < t->hLines->count; ++i)
    for (int k = 0; k < t->hLines->line[i]->count; ++k) n += t->hLines->line[i]->seg[k]->cell != nullptr;
  return n;
}

}  // namespace

TEST_F(TableTest, RuledGridGivesItsLinesAndCells) {
  TblPage p(420, 300);
  Grid(p, 50, 50, 3, 3, 100, 60, 2);
  TYR_TABLECTL* t = engine->RecogTblStructure(p.im, TR(40, 40, 400, 280), 300);
  ASSERT_NE(t, nullptr);
  SCOPED_TRACE(Dump(t));
  // The table rectangle is the grid's bounding box, not the area.
  EXPECT_EQ(t->x, 50);
  EXPECT_EQ(t->y, 50);
  EXPECT_EQ(t->width, 302);
  EXPECT_EQ(t->height, 182);
  EXPECT_EQ(t->hLines->count, 4);
  EXPECT_EQ(t->vLines->count, 4);
  EXPECT_EQ(Cells(t), 9);
}

TEST_F(TableTest, MissingInnerLineGivesAMergedCell) {
  TblPage p(420, 300);
  Grid(p, 50, 50, 3, 3, 100, 60, 2);
  for (int y = 113; y < 169; ++y) p.bits[static_cast<size_t>(y) * p.im.bytesPerRow + 150 / 8] &= 0;  // V1, middle row
  for (int y = 113; y < 169; ++y)
    for (int x = 148; x < 156; ++x)
      p.bits[static_cast<size_t>(y) * p.im.bytesPerRow + x / 8] &= static_cast<unsigned char>(~(0x80 >> (x % 8)));
  TYR_TABLECTL* t = engine->RecogTblStructure(p.im, TR(40, 40, 400, 280), 300);
  SCOPED_TRACE(Dump(t));
  EXPECT_EQ(Cells(t), 8);
  bool wide = false;
  for (int i = 0; i < t->hLines->count; ++i)
    for (int k = 0; k < t->hLines->line[i]->count; ++k)
      if (const TYR_Cell* c = t->hLines->line[i]->seg[k]->cell) wide = wide || (c->width == 200 && c->y == 61);
  EXPECT_TRUE(wide);
}

TEST_F(TableTest, TableWithoutOuterFrameGetsFrameSegments) {
  TblPage p(420, 300);
  // Inner lines only: two horizontal, two vertical, reaching the table's edge.
  for (int r = 1; r <= 2; ++r) p.Fill(50, 50 + r * 60, 302, 2);
  for (int c = 1; c <= 2; ++c) p.Fill(50 + c * 100, 50, 2, 182);
  TYR_TABLECTL* t = engine->RecogTblStructure(p.im, TR(40, 40, 400, 280), 300);
  SCOPED_TRACE(Dump(t));
  int frames = 0;
  for (int d = 0; d < 2; ++d) {
    const _TYR_lineList* list = d ? t->vLines : t->hLines;
    for (int i = 0; i < list->count; ++i)
      for (int k = 0; k < list->line[i]->count; ++k) frames += list->line[i]->seg[k]->kind == TYR_LINE_FRAME;
  }
  EXPECT_GT(frames, 0);
  EXPECT_EQ(Cells(t), 9);
}

TEST_F(TableTest, DashedTableIsFound) {
  TblPage p(420, 300);
  for (int r = 0; r <= 3; ++r) p.Dashed(50, 50 + r * 60, 352, 50 + r * 60, 2, 6, 4);
  for (int c = 0; c <= 3; ++c) p.Dashed(50 + c * 100, 50, 50 + c * 100, 232, 2, 6, 4);
  TYR_TABLECTL* t = engine->RecogTblStructure(p.im, TR(40, 40, 400, 280), 300);
  SCOPED_TRACE(Dump(t));
  EXPECT_EQ(t->hLines->count, 4);
  EXPECT_EQ(t->vLines->count, 4);
  EXPECT_EQ(Cells(t), 9);
}

TEST_F(TableTest, TableRotatedByOneDegreeStillGivesItsCells) {
  TblPage p(700, 500);
  const double a = 1.0 * 3.14159265358979 / 180, cs = std::cos(a), sn = std::sin(a);
  auto rot = [&](double x, double y, double& rx, double& ry) {
    rx = 350 + (x - 350) * cs - (y - 250) * sn;
    ry = 250 + (x - 350) * sn + (y - 250) * cs;
  };
  for (int r = 0; r <= 4; ++r) {
    double x0, y0, x1, y1;
    rot(100, 100 + r * 70, x0, y0);
    rot(600, 100 + r * 70, x1, y1);
    p.Line(x0, y0, x1, y1, 2);
  }
  for (int c = 0; c <= 4; ++c) {
    double x0, y0, x1, y1;
    rot(100 + c * 125, 100, x0, y0);
    rot(100 + c * 125, 380, x1, y1);
    p.Line(x0, y0, x1, y1, 2);
  }
  TYR_TABLECTL* t = engine->RecogTblStructure(p.im, TR(60, 60, 660, 440), 300);
  SCOPED_TRACE(Dump(t));
  EXPECT_NE(t->sine, 0);
  EXPECT_EQ(t->hLines->count, 5);
  EXPECT_EQ(t->vLines->count, 5);
  EXPECT_EQ(Cells(t), 16);
}

TEST_F(TableTest, ManyBandsAtAStrongSkewStayInsideTheTable) {
  // A table filling a 900 x 200 page at a skew of about 9.6 degrees: strips
  // of 5, so 60 column bands of 16 pixels. 60 x 16 passes the table's width:
  // the tiles past it must be cut at the table (and the page) edge.
  TblPage p(900, 200);
  for (int r = 0; r < 4; ++r) p.Line(0, 20 + r * 50, 899, 20 + r * 50 + 150, 2);
  BareTable(900, 200);
  engine->m_pImage = &p.im;
  engine->m_pWork = static_cast<tbl::TableWork*>(engine->Alloc(sizeof(tbl::TableWork)));
  double skew = 0.1668;
  engine->brecog_sub({0, 0, 900, 200}, &skew, nullptr);
  // Every tile that is tested lies inside the table (the others are empty).
  for (int j = 0; j < 13; ++j)
    for (int i = 0; i < 60; ++i) {
      const tbl::Rect16& t = engine->m_pWork->tile[j][i];
      if (t.width <= 0 || t.height <= 0) continue;
      EXPECT_GE(t.x, 0) << i;
      EXPECT_LE(t.x + t.width, 900) << i;
      EXPECT_LE(t.y + t.height, 200) << j;
    }
  TYR2MemFree(engine->m_pWork);
  engine->m_pWork = nullptr;
}

TEST_F(TableTest, LineDashedOnItsLeftPartKeepsItsCells) {
  // A 3 x 2 grid whose middle line is only sparsely dotted over its first
  // column (too faint for the candidates): the dashed-line search re-tests
  // the stretch from the first vertical line to the solid part and finds it.
  TblPage p(420, 300);
  Grid(p, 50, 50, 3, 2, 100, 80, 2);
  for (int x = 52; x < 150; ++x)
    for (int y = 130; y < 132; ++y) p.bits[static_cast<size_t>(y) * p.im.bytesPerRow + x / 8] &= ~(0x80 >> (x % 8));
  p.Dashed(54, 130, 149, 130, 2, 1, 14);
  TYR_TABLECTL* t = engine->RecogTblStructure(p.im, TR(40, 40, 400, 240), 300);
  ASSERT_NE(t, nullptr);
  SCOPED_TRACE(Dump(t));
  EXPECT_EQ(t->hLines->count, 3);
  EXPECT_EQ(Cells(t), 6);
}
