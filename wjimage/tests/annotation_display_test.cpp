// Annotations on screen and paper: every drawing path of the image paints
// the objects as Draw does, each kind prints as it is burnt in, text in a
// huge frame makes pixels only for what the device shows, a drawing's work
// is bounded by its objects' bytes, and the members for defaults, pasting
// from a data object and regions.
#include <QImage>
#include <QPainter>
#include <cstring>
#include <functional>
#include "ann_archive.h"
#include "ann_draw_scope.h"
#include "ann_objects.h"
#include "annotation_paint.h"
#include "file_fixture.h"
#include "gui_app.h"
#include "memory_watch.h"
#include "platform/global_memory.h"
#include "processing_fixture.h"
#include "wjimage/ann_view.h"
#include "wjimage/clipboard.h"

using namespace wjtest;

namespace {
CAnnDrawRect* Shape(int shape, const CRect& frame, float zoom, COLORREF pen, int width, COLORREF fill, bool filled) {
  auto* o = new CAnnDrawRect(frame);
  o->m_nShape = shape;
  o->m_fZoomX = o->m_fZoomY = zoom;
  o->m_logpen = LOGPEN{PS_INSIDEFRAME, {width, width}, pen};
  o->m_logbrush.lbColor = fill;
  o->m_bBrush = filled;
  return o;
}

CRect Times(const CRect& r, int k) { return CRect(r.left * k, r.top * k, r.right * k, r.bottom * k); }

class AnnotationDisplay : public FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    NeedGuiApp();
  }
};
}  // namespace

// A white page with a rectangle, a line, an ellipse and a text: shown at
// a point, shown through the display rectangle and printed 1:1, the page
// has the pixels of the image with Draw over it; printed fitted to a sheet
// twice the size, those pixels doubled (slanted strokes are drawn at the
// sheet's resolution: their edges differ from doubled pixels).
TEST_F(AnnotationDisplay, EveryPathPaintsWhatDrawPaints) {
  CDIB dib;
  WhitePage(dib, 200, 150);
  dib.AddObject(Shape(kAnnRectangle, CRect(20, 20, 120, 90), 1.0f, RGB(0, 0, 255), 3, RGB(255, 255, 0), true));
  dib.AddObject(Shape(kAnnLine, CRect(30, 120, 180, 60), 1.0f, RGB(255, 0, 0), 2, 0, false));
  dib.AddObject(Shape(kAnnEllipse, CRect(130, 10, 190, 70), 1.0f, RGB(0, 128, 0), 1, 0, false));
  dib.AddObject(Text(CRect(20, 95, 180, 145), 1.0f, "Annotation"));
  BITMAPINFOHEADER* page = dib.GetOrgDIBPtr();
  QImage drawn = Paint(200, 150, false, 96, [&](CDC& dc, QPainter&) {
    dc.SetDIBitsToDevice(0, 0, 200, 150, 0, 0, 0, 150, nullptr, reinterpret_cast<BITMAPINFO*>(page), DIB_RGB_COLORS);
    dib.Draw(&dc, nullptr);
  });
  ASSERT_GT(Ink(drawn), 5000);
  struct Route {
    const char* name;
    bool printer;
    std::function<void(CDC&)> draw;
  } routes[] = {
      {"ShowDIB", false, [&](CDC& dc) { CPoint at(0, 0); dib.ShowDIB(&dc, at); }},
      {"ShowImage", false, [&](CDC& dc) { dib.SetDisplayRect(0, 0, 200, 150); dib.ShowImage(&dc, CPoint(0, 0)); }},
      {"PrintDIB", true, [&](CDC& dc) { EXPECT_EQ(dib.PrintDIB(&dc, 0, 0, 0, 0, 0), 1); }},
  };
  for (const Route& p : routes) {
    QImage shown = Paint(200, 150, p.printer, 96, [&](CDC& dc, QPainter&) { p.draw(dc); });
    EXPECT_EQ(Differing(shown, drawn), 0) << p.name;
    if (Differing(shown, drawn)) shown.save(QString::fromStdString(Path(std::string(p.name) + ".png")));
  }
  QImage sheet = Paint(400, 300, true, 96, [&](CDC& dc, QPainter&) { EXPECT_EQ(dib.PrintDIB(&dc, 1, 0, 0, 0, 0), 1); });
  QImage doubled = drawn.scaled(400, 300);
  EXPECT_LT(Differing(sheet, doubled), Ink(doubled) / 30);
  EXPECT_EQ(sheet.pixel(70 * 2, 55 * 2) & 0xFFFFFF, 0xFFFF00u);  // inside the rectangle
  EXPECT_EQ(sheet.pixel(21 * 2, 55 * 2) & 0xFFFFFF, 0x0000FFu);  // its outline
  // The objects are as they were.
  EXPECT_EQ(dib.m_Objects.front()->m_position.right, 120);
}

// Each kind, stored at zoom 2, prints through PrintDIB onto a page of
// original pixels as it is drawn at zoom 1 (as it is burnt in), and three
// times as large on a page three times the size; the placeholder and the
// base object print nothing; printing leaves the object as it was. Only a
// text object has a print drawing of its own: PrintShape of the others
// draws nothing.
TEST_F(AnnotationDisplay, EachKindPrintsAsItIsBurntIn) {
  BITMAPINFOHEADER* stamp = Grey24(8, 6, [](int x, int y) { return (x + y) % 2 ? 0 : 200; });
  struct Kind {
    const char* name;
    std::function<CAnnDrawObj*(int)> make;  // at zoom k
    bool ink;
  } kinds[] = {
      {"rectangle", [](int k) { return Shape(kAnnRectangle, Times(CRect(10, 10, 60, 40), k), k, 0xFF0000, 2, 0x00FFFF, true); }, true},
      {"rounded", [](int k) { return Shape(kAnnRoundRect, Times(CRect(10, 10, 60, 40), k), k, 0xFF0000, 2, 0x00FFFF, true); }, true},
      {"ellipse", [](int k) { return Shape(kAnnEllipse, Times(CRect(10, 10, 60, 40), k), k, 0x0000FF, 1, 0, false); }, true},
      {"line", [](int k) { return Shape(kAnnLine, Times(CRect(10, 40, 60, 10), k), k, 0x000000, 3, 0, false); }, true},
      {"highlighter", [](int k) { return Shape(kAnnHighlighter, Times(CRect(10, 10, 60, 40), k), k, 0, 1, 0x00FFFF, true); }, true},
      {"polygon", [](int k) {
         auto* p = new CAnnDrawPoly(CRect(0, 0, 0, 0));
         for (CPoint pt : {CPoint(10, 10), CPoint(60, 20), CPoint(30, 45)}) p->AddPoint(CPoint(pt.x * k, pt.y * k), nullptr);
         p->m_fZoomX = p->m_fZoomY = static_cast<float>(k);
         p->m_logpen.lopnColor = 0x008000;
         return p;
       }, true},
      {"text", [](int k) { return Text(Times(CRect(5, 5, 70, 45), k), k, "Ag"); }, true},
      {"stamp", [&](int k) {
         auto* b = new CAnnDrawBitmap(Times(CRect(10, 10, 42, 34), k));
         b->m_fZoomX = b->m_fZoomY = static_cast<float>(k);
         b->SetStamp(AllocDIB(24, 8, 6));
         std::memcpy(b->m_pStamp, stamp, wjimage::DibTotalSize(stamp));
         return b;
       }, true},
      {"placeholder", [](int k) {
         auto* o = new CAnnDrawOleObj();
         o->m_position = Times(CRect(10, 10, 40, 40), k);
         o->m_fZoomX = o->m_fZoomY = static_cast<float>(k);
         o->m_extent = SIZE{100, 100};
         return o;
       }, false},
      {"base", [](int k) {
         auto* o = new CAnnDrawObj(Times(CRect(10, 10, 40, 40), k));
         o->m_fZoomX = o->m_fZoomY = static_cast<float>(k);
         return o;
       }, false},
  };
  for (const Kind& kind : kinds) {
    CDIB dib, reference;
    WhitePage(dib, 80, 60);
    WhitePage(reference, 80, 60);
    CAnnDrawObj* atTwo = kind.make(2);
    CAnnDrawObj* atOne = kind.make(1);
    dib.AddObject(atTwo);
    reference.AddObject(atOne);
    const CRect before = atTwo->m_position;
    QImage burnt = Paint(80, 60, false, 96, [&](CDC& dc, QPainter&) { atOne->DrawShape(&dc, 0); });
    auto print = [&](CDC& dc, int fit) { EXPECT_EQ(dib.PrintDIB(&dc, fit, 0, 0, 0, 0), 1); };
    QImage printed = Paint(80, 60, true, 96, [&](CDC& dc, QPainter&) { print(dc, 0); });
    EXPECT_EQ(Ink(burnt) > 0, kind.ink) << kind.name;
    EXPECT_EQ(Differing(printed, burnt), 0) << kind.name;
    QImage large = Paint(240, 180, true, 96, [&](CDC& dc, QPainter&) { print(dc, 1); });
    QRect small = InkBox(burnt), big = InkBox(large);
    if (kind.ink) {
      EXPECT_LE(std::abs(big.left() - 3 * small.left()), 3) << kind.name;
      EXPECT_LE(std::abs(big.top() - 3 * small.top()), 3) << kind.name;
      EXPECT_LE(std::abs(big.right() - (3 * small.right() + 2)), 3) << kind.name;
      EXPECT_LE(std::abs(big.bottom() - (3 * small.bottom() + 2)), 3) << kind.name;
    } else {
      EXPECT_TRUE(big.isEmpty()) << kind.name;
    }
    const bool text = dynamic_cast<CAnnDrawText*>(atTwo) != nullptr;
    QImage own = Paint(80, 60, true, 96, [&](CDC& dc, QPainter&) { atTwo->PrintShape(&dc, 0); });
    EXPECT_EQ(text ? Differing(own, burnt) : Ink(own), 0) << kind.name;
    const CRect& after = atTwo->m_position;
    EXPECT_EQ((std::vector<LONG>{after.left, after.top, after.right, after.bottom}),
              (std::vector<LONG>{before.left, before.top, before.right, before.bottom}))
        << kind.name;
    EXPECT_EQ(atTwo->m_fZoomX, 2.0f) << kind.name;
  }
  FreeDIB(stamp);
}

// A text frame of 32767 x 32767 shown, printed and burnt into a small page:
// the text's pixels are made only for the part on the page.
TEST_F(AnnotationDisplay, HugeTextFrameMakesPixelsOnlyForThePage) {
  CDIB dib;
  WhitePage(dib, 120, 80);
  CAnnDrawText* text = Text(CRect(0, 0, 32767, 32767), 1.0f, "Wide text\nin a frame\nno page holds");
  dib.AddObject(text);
  MemoryWatch watch;
  QImage shown = Paint(120, 80, false, 96, [&](CDC& dc, QPainter&) { CPoint at(0, 0); dib.ShowDIB(&dc, at); });
  QImage printed = Paint(120, 80, true, 96, [&](CDC& dc, QPainter&) { dib.PrintDIB(&dc, 0, 0, 0, 0, 0); });
  ASSERT_EQ(dib.AttachAnn(0), 1);
  EXPECT_LT(watch.Largest(), size_t{4} << 20);
  EXPECT_GT(Ink(shown), 100);
  EXPECT_EQ(Differing(shown, printed), 0);
  // Scrolled far into the frame, nothing of the text is left to draw.
  dib.SetDisplayRect(20000, 20000, 120, 80);
  QImage far = Paint(120, 80, false, 96, [&](CDC& dc, QPainter&) { dib.ShowImage(&dc, CPoint(0, 0)); });
  EXPECT_EQ(Ink(far), 0);
}

// A text of four million tabs in a frame: burnt into a page with the
// frame's lines only, keeping an expanded text of a few times its bytes,
// without building the tabs' spaces. Many text objects in one face and
// size open it once for the drawing. A list of shapes that would cover
// the page more often than its bytes and the page allow is refused whole
// with 2001 and the page is left as it was; a few such shapes are burnt in.
TEST_F(AnnotationDisplay, DrawingIsBoundedByTheObjectsBytes) {
  {
    CDIB dib;
    WhitePage(dib, 300, 200);
    CAnnDrawText* tabs = Text(CRect(0, 0, 1000, 1000), 1.0f, "");
    tabs->m_strText = std::string(4 << 20, '\t') + "x";
    tabs->m_nTab = 256;
    dib.AddObject(tabs);
    MemoryWatch watch;
    ASSERT_EQ(dib.AttachAnn(0), 1);
    EXPECT_LT(watch.HeapGrowth(), size_t{40} << 20);
    EXPECT_LE(tabs->m_strExpanded.size(), 4 * tabs->m_strText.size() + 4096);
    EXPECT_FALSE(tabs->m_lines.empty());
    EXPECT_LT(tabs->m_lines.size(), 1000u);
  }
  {
    wjimage::AnnDrawScope scope(CAnnObjList{}, 100 * 100);
    wjimage::TextFace* face = scope.Face("", 20);
    ASSERT_NE(face, nullptr);
    const int64_t left = *scope.Work();
    EXPECT_EQ(scope.Face("", 20), face);
    EXPECT_EQ(*scope.Work(), left);
    wjimage::TextFace* other = scope.Face("", 21);
    EXPECT_NE(other, face);
    EXPECT_LT(*scope.Work(), left);
    EXPECT_GE(other->LineHeight(), face->LineHeight());
  }
  for (int count : {20, 2000}) {
    SCOPED_TRACE(count);
    CDIB dib;
    WhitePage(dib, 400, 300);
    for (int k = 0; k < count; ++k) dib.AddObject(Shape(0, CRect(0, 0, 400, 300), 1.0f, 0, 1, RGB(200, 0, 0), true));
    EXPECT_EQ(dib.AttachAnn(0), count == 20 ? 1 : 0);
    const BITMAPINFOHEADER* page = dib.GetOrgDIBPtr();
    const BYTE* row = wjimage::DibRowFromTop(const_cast<BITMAPINFOHEADER*>(page), 150);
    if (count == 20) {
      EXPECT_EQ(row[3 * 200 + 2], 200);
    } else {
      EXPECT_EQ(dib.GetErrorInformation(), 2001u);
      EXPECT_EQ(row[3 * 200 + 2], 255);
    }
  }
}

// The defaults read back as set; a data object's archive joins the
// selection only (one without it, or damaged, gives 2001); region
// members answer as a page without regions; the placeholder keeps its
// extent and shows the wait cursor when opened.
TEST_F(AnnotationDisplay, DefaultsPasteNativeRegionsAndThePlaceholder) {
  CDIB dib;
  WhitePage(dib, 100, 80);
  COLORREF pen = 1, brush = 1;
  dib.GetDefColor(pen, brush);
  EXPECT_EQ(pen, 0u);
  EXPECT_EQ(brush, 0xFF00FFu);
  dib.SetDefColor(0x123456, 0x654321);
  dib.SetDefLine(7, PS_DOT);
  dib.SetDefFill(0, 5, 2);
  dib.SetDefFont("Face", 20, 700, 1, 0, 1);
  int width = 0, style = 0, on = 9, brushStyle = 9, hatch = 0, fill = 0;
  dib.GetDefColor(pen, brush);
  dib.GetDefLine(width, style);
  dib.GetDefFill(on, brushStyle, hatch, fill);
  EXPECT_EQ((std::vector<long>{static_cast<long>(pen), static_cast<long>(brush), width, style, on, brushStyle, hatch, fill}),
            (std::vector<long>{0x123456, 0x654321, 7, PS_DOT, 0, 0, 5, 2}));
  std::string face;
  int size = 0, weight = 0, italic = 0, underline = 1, strikeout = 0;
  dib.GetDefFont(face, size, weight, italic, underline, strikeout);
  EXPECT_EQ(face, "Face");
  EXPECT_EQ((std::vector<int>{size, weight, italic, underline, strikeout}), (std::vector<int>{20, 700, 1, 0, 1}));

  CAnnDrawRect rect(CRect(1, 2, 30, 40));
  CAnnDrawOleObj item;
  item.m_position = CRect(5, 5, 25, 25);
  item.m_extent = SIZE{1270, 2540};
  std::string bytes = wjimage::WriteAnnArchive({&rect, &item});
  HGLOBAL block = GlobalAlloc(GHND, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  COleDataObject offered;
  ASSERT_TRUE(offered.SetGlobalData(CDIB::m_cfDraw, block));
  GlobalFree(block);  // the data object keeps its own copy
  ASSERT_EQ(dib.PasteNative(offered), 1);
  EXPECT_EQ(dib.GetAnnSelectedCount(), 2);
  EXPECT_EQ(dib.GetAnnCount(), 0);
  auto* pasted = dynamic_cast<CAnnDrawOleObj*>(dib.m_Selection.back());
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->m_extent.cx, 1270);
  EXPECT_EQ(pasted->m_pDocument, &dib);
  std::unique_ptr<CAnnDrawObj> clone(pasted->CloneInto(nullptr));
  EXPECT_EQ(static_cast<CAnnDrawOleObj*>(clone.get())->m_extent.cy, 2540);
  for (CAnnDrawObj* o : dib.m_Selection) delete o;  // not in the object list
  dib.m_Selection.clear();
  dib.GetErrorInformation();
  COleDataObject empty;
  EXPECT_EQ(dib.PasteNative(empty), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 2001u);
  HGLOBAL damaged = GlobalAlloc(GHND, 3);
  std::memcpy(GlobalLock(damaged), "\x01\x00\xff", 3);
  GlobalUnlock(damaged);
  COleDataObject broken;
  broken.SetGlobalData(CDIB::m_cfDraw, damaged);
  GlobalFree(damaged);
  EXPECT_EQ(dib.PasteNative(broken), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 2001u);
  EXPECT_EQ(dib.GetAnnSelectedCount(), 0);

  EXPECT_EQ(dib.HasRgn(), 1);
  EXPECT_EQ(dib.IsPtInRgn(-5, 100000), 1);
  EXPECT_EQ(dib.HistogramEqualization(), 1);

  struct CursorView : CAnnView {
    void InvalidateRect(const RECT&, bool) override {}
    void SetCapture() override {}
    void ReleaseCapture() override {}
    bool HasCapture() const override { return false; }
    void SetCursor(int c) override { cursors.push_back(c); }
    std::vector<int> cursors;
  } view;
  item.OpenShape(&view);
  EXPECT_EQ(view.cursors, (std::vector<int>{kCursorWait, kCursorArrow}));
}
