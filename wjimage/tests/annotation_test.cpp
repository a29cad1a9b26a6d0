// Annotations: stored objects through zoom changes, the archive's sizes
// and refusals, stamps followed by objects, files replaced whole, each
// tool driven by mouse events, the CDIB list members, and annotations
// burnt into a page compared with a rendering made here.
#include <QImage>
#include <cmath>
#include <cstring>
#include "ann_archive.h"
#include "ann_objects.h"
#include "ann_tools.h"
#include "wjimage/ann_view.h"
#include "file_fixture.h"
#include "processing_fixture.h"
#include "wjimage/clipboard.h"

using namespace wjtest;

namespace {
// A view that records what it is asked and answers dialogs from the test.
class FakeView : public CAnnView {
 public:
  void InvalidateRect(const RECT&, bool) override { ++invalidated; }
  void SetCapture() override { captured = true; }
  void ReleaseCapture() override { captured = false; }
  bool HasCapture() const override { return captured; }
  void SetCursor(int c) override { cursor = c; }
  bool ChooseStampFile(std::string& path) override {
    path = stamp;
    return !stamp.empty();
  }
  bool AskText(std::string& t) override {
    t = text;
    return !text.empty();
  }
  int invalidated = 0, cursor = -1;
  bool captured = false;
  std::string stamp, text;
};

// A white 24-bit page of w x h shown at zoom 1 in a view.
void Page(CDIB& dib, FakeView& view, int w = 200, int h = 150) {
  Hold(dib, Grey24(w, h, [](int, int) { return 255; }));
  CSize shown(w, h);
  dib.SetZoom(shown);
  dib.m_fXZoom = dib.m_fYZoom = 1.0f;
  dib.CreateView(&view);
}

std::string Archive(const CAnnObjList& list) { return wjimage::WriteAnnArchive(list); }

std::vector<CAnnDrawObj*> Read(const std::string& bytes, bool* ok) {
  std::vector<CAnnDrawObj*> out;
  *ok = wjimage::ReadAnnArchive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
  return out;
}

void Drag(CDIB& dib, CPoint from, CPoint to, unsigned flags = 0) {
  dib.LButtonDown(flags | MK_LBUTTON, from);
  dib.MouseMove(flags | MK_LBUTTON, CPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
  dib.MouseMove(flags | MK_LBUTTON, to);
  dib.LButtonUp(flags, to);
}

class Annotation : public FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    AnnTools() = AnnToolState{};
  }
};
}  // namespace

TEST_F(Annotation, StoredObjectsFollowTheZoom) {
  FakeView view;
  CDIB a;
  Page(a, view);
  a.m_fXZoom = a.m_fYZoom = 0.5f;
  auto* rect = new CAnnDrawRect(CRect(10, 10, 50, 30));
  rect->m_fZoomX = rect->m_fZoomY = 0.5f;
  a.AddObject(rect);
  // A line keeps its direction: the frame is not normalised.
  auto* line = new CAnnDrawRect(CRect(100, 10, 10, 100));
  line->m_nShape = kAnnLine;
  line->m_fZoomX = line->m_fZoomY = 0.5f;
  a.AddObject(line);
  auto* poly = new CAnnDrawPoly(CRect(0, 0, 0, 0));
  poly->m_fZoomX = poly->m_fZoomY = 0.5f;
  for (CPoint p : {CPoint(4, 6), CPoint(20, 6), CPoint(12, 30)}) poly->AddPoint(p, nullptr);
  a.AddObject(poly);
  Spit(Path("a.ann"), "");
  ASSERT_EQ(a.SaveAnn(C(Path("a.ann")), 0), 1);

  CDIB b;
  Page(b, view);
  ASSERT_EQ(b.LoadAnn(C(Path("a.ann")), 0), 1);
  ASSERT_EQ(b.GetAnnCount(), 3);
  auto it = b.m_Objects.begin();
  const CRect& r = (*it++)->m_position;
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{20, 20, 100, 60}));
  const CRect& l = (*it++)->m_position;
  EXPECT_EQ((std::vector<LONG>{l.left, l.top, l.right, l.bottom}), (std::vector<LONG>{200, 20, 20, 200}));
  auto* p = static_cast<CAnnDrawPoly*>(*it);
  EXPECT_EQ(p->m_points[2].x, 24);
  EXPECT_EQ(p->m_points[2].y, 60);
  EXPECT_EQ(p->m_position.right, 40);
  // And back: a display copy at half size gives the stored frame again.
  CSize half(100, 75);
  ASSERT_EQ(b.SetZoom(half), 1);
  EXPECT_EQ(b.m_Objects.front()->m_position.right, 50);
  EXPECT_EQ(b.m_Objects.front()->m_fZoomX, 0.5f);
  // Turned with the image by a half turn (the frame in original pixels of
  // a 200 x 150 image).
  CAnnDrawObj* o = b.m_Objects.front();
  o->m_position = CRect(10, 20, 30, 60);
  o->m_fZoomX = o->m_fZoomY = 1.0f;
  o->RotateFrame(180);
  EXPECT_EQ(o->m_position.left, 200 - 30);
  EXPECT_EQ(o->m_position.top, 150 - 60);
  EXPECT_EQ(o->m_position.bottom, 150 - 20);
}

TEST_F(Annotation, ArchiveSizesAndLineInsets) {
  // A polygon of 3 points and capacity 10: 60 + 4 + 24 bytes after its tag.
  CAnnDrawPoly poly(CRect(0, 0, 0, 0));
  for (CPoint p : {CPoint(1, 2), CPoint(3, 4), CPoint(5, 6)}) poly.AddPoint(p, nullptr);
  ASSERT_EQ(poly.m_nAllocPoints, 10);
  std::string bytes = Archive({&poly});
  EXPECT_EQ(bytes.size(), 2u + 6u + std::strlen("CAnnDrawPoly") + 88u);
  // A second object of a known class is tagged 0x8000 | its class index.
  CAnnDrawRect r1, r2;
  std::string two = Archive({&r1, &r2});
  size_t first = 2 + 6 + std::strlen("CAnnDrawRect") + 60 + 10;
  ASSERT_GT(two.size(), first + 2);
  EXPECT_EQ(static_cast<uint8_t>(two[first]), 0x01);
  EXPECT_EQ(static_cast<uint8_t>(two[first + 1]), 0x80);

  // Line ends pulled in by half the pen width: along the axes the line
  // spans only, so that a straight line stays straight.
  struct Case {
    CRect in;
    LONG w;
    CRect out;
  } cases[] = {{CRect(0, 0, 100, 100), 5, CRect(3, 3, 98, 98)},
               {CRect(100, 10, 10, 100), 4, CRect(98, 12, 12, 98)},
               {CRect(0, 0, 100, 0), 5, CRect(3, 0, 98, 0)},
               {CRect(7, 50, 7, 10), 3, CRect(7, 49, 7, 12)}};
  for (const Case& c : cases) {
    CRect r = c.in;
    CAnnDrawRect::LineEnds(r, c.w, c.w);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{c.out.left, c.out.top, c.out.right, c.out.bottom}));
  }
}

// A stamp stored with its length: the objects after it come back too; a
// stamp stored the old way (running to the end) still reads as the last
// object, and is refused anywhere else.
TEST_F(Annotation, StampStoredWithItsLength) {
  auto stamp = new CAnnDrawBitmap(CRect(5, 5, 25, 15));
  BITMAPINFOHEADER* img = Grey24(20, 10, [](int x, int) { return x * 10; });
  stamp->SetStamp(img);
  stamp->m_strFile = "/tmp/stamp.bmp";
  CAnnDrawRect after(CRect(1, 2, 3, 4));
  CAnnDrawText text(CRect(0, 0, 90, 45));
  text.m_strText = "memo";
  CAnnObjList list{stamp, &after, &text};
  std::string bytes = Archive(list);
  bool ok = false;
  std::vector<CAnnDrawObj*> back = Read(bytes, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(back.size(), 3u);
  auto* b = dynamic_cast<CAnnDrawBitmap*>(back[0]);
  ASSERT_TRUE(b && b->m_pStamp);
  EXPECT_EQ(std::memcmp(b->m_pStamp, img, wjimage::DibTotalSize(img)), 0);
  EXPECT_EQ(back[1]->m_position.right, 3);
  EXPECT_EQ(static_cast<CAnnDrawText*>(back[2])->m_strText, "memo");
  EXPECT_EQ(static_cast<CAnnDrawText*>(back[2])->m_nRows, 5);
  EXPECT_EQ(Archive(CAnnObjList(back.begin(), back.end())), bytes);
  for (CAnnDrawObj* o : back) delete o;

  // The old form: no length, the block (larger than the DIB) to the end.
  std::string name = "CAnnDrawBitmap";
  std::string old = Archive({stamp});
  size_t lengthAt = old.size() - wjimage::DibTotalSize(img) - 4;
  old.erase(lengthAt, 4);
  old += std::string(12, '\0');
  back = Read(old, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(back.size(), 1u);
  ASSERT_TRUE(static_cast<CAnnDrawBitmap*>(back[0])->m_pStamp);
  delete back[0];
  std::string oldFirst = Archive({stamp, &after});
  lengthAt = 2 + 6 + name.size() + 60 + 1 + stamp->m_strFile.size();
  oldFirst.erase(lengthAt, 4);
  Read(oldFirst, &ok);
  EXPECT_FALSE(ok);
  delete stamp;
}

TEST_F(Annotation, DamagedOrForeignArchivesAreRefused) {
  CAnnDrawRect rect(CRect(1, 2, 3, 4));
  CAnnDrawPoly poly;
  poly.AddPoint(CPoint(1, 1), nullptr);
  CAnnDrawText text(CRect(0, 0, 50, 50));
  text.m_strText = std::string(300, 'x');  // a 16-bit string length
  text.m_lines = {"a", "b"};
  std::string good = Archive({&rect, &poly, &text});
  bool ok = false;
  for (size_t n = 0; n < good.size(); ++n) {
    Read(good.substr(0, n), &ok);
    EXPECT_FALSE(ok) << "cut at " << n;
  }
  for (CAnnDrawObj* o : Read(good, &ok)) delete o;
  EXPECT_TRUE(ok);
  Read(good + "x", &ok);
  EXPECT_FALSE(ok);  // bytes left over

  auto patched = [&](size_t at, const std::string& with) {
    std::string s = good;
    s.replace(at, with.size(), with);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"unknown class", patched(8, "CAnnDrawRecX")},
      {"another schema", patched(4, std::string("\x01\x00", 2))},
      {"oversized count", patched(0, std::string("\xff\xff\xff\xff\xff\x7f", 6))},
      {"count of 60000", patched(0, std::string("\x60\xea", 2))},
      {"reference to an object", patched(0, std::string("\x01\x00\x01\x00", 4))},
  };
  for (const Case& c : cases) {
    Read(c.bytes, &ok);
    EXPECT_FALSE(ok) << c.what;
  }
  // A polygon count above its capacity, and a stamp length past the cap.
  std::string p = Archive({&poly});
  size_t at = 2 + 6 + std::strlen("CAnnDrawPoly") + 60;
  p[at] = 11;  // count 11, capacity 10
  Read(p, &ok);
  EXPECT_FALSE(ok);
  CAnnDrawBitmap bitmap(CRect(0, 0, 4, 4));
  std::string s = Archive({&bitmap}) + std::string(100, '\0');
  s.replace(s.size() - 104, 4, std::string("\x00\x00\x00\x10", 4));  // 256 MiB
  Read(s, &ok);
  EXPECT_FALSE(ok);
}

// Every stored field is bounded on load: a text object's size, tab width,
// line spacing (NaN too), limits and pitch, a zoom and coordinates whose
// original pixels no page has, a frame wider than any page, an unknown
// shape and an item extent out of range are refused (a file with 2001);
// the largest accepted values read back; the writer holds text fields in
// bounds, so that what it writes reads again.
TEST_F(Annotation, StoredFieldsAreBoundedOnLoad) {
  CAnnDrawText text(CRect(0, 0, 50, 50));
  text.m_strText = "ab";
  text.m_strFace = "F";
  const std::string good = Archive({&text});
  // Offsets: 20 bytes of count and class, 60 of base fields, 5 of strings.
  constexpr size_t kBase = 20, kZoomX = kBase, kLeft = kBase + 8, kRight = kBase + 16, kText = kBase + 60 + 5;
  constexpr size_t kSize = kText, kRows = kText + 20, kLine = kText + 24, kChars = kText + 32, kPitch = kText + 36,
                   kTab = kText + 40;
  auto with = [&](std::initializer_list<std::pair<size_t, std::string>> patches) {
    std::string s = good;
    for (const auto& [at, bytes] : patches) s.replace(at, bytes.size(), bytes);
    return s;
  };
  auto i32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto f32 = [](float v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto f64 = [](double v) { return std::string(reinterpret_cast<const char*>(&v), 8); };
  bool ok = false;
  for (CAnnDrawObj* o : Read(good, &ok)) delete o;
  ASSERT_TRUE(ok);
  struct Case {
    const char* what;
    std::string bytes;
    bool accepted;
  } cases[] = {
      {"text size 20000", with({{kSize, i32(20000)}}), false},
      {"text size -1", with({{kSize, i32(-1)}}), false},
      {"text size 1000", with({{kSize, i32(1000)}}), true},
      {"tab width 2^31-1", with({{kTab, i32(INT32_MAX)}}), false},
      {"tab width -1", with({{kTab, i32(-1)}}), false},
      {"tab width 256", with({{kTab, i32(256)}}), true},
      {"line spacing NaN", with({{kLine, f64(std::nan(""))}}), false},
      {"line spacing infinite", with({{kLine, f64(HUGE_VAL)}}), false},
      {"line spacing -5", with({{kLine, f64(-5.0)}}), false},
      {"line spacing 1000", with({{kLine, f64(1000.0)}}), true},
      {"character limit -1", with({{kChars, i32(-1)}}), false},
      {"row limit 2^30", with({{kRows, i32(1 << 30)}}), false},
      {"pitch 7", with({{kPitch, i32(7)}}), false},
      {"zoom 0.0011 at 2^24", with({{kZoomX, f32(0.0011f)}, {kRight, i32(1 << 24)}}), false},
      {"frame 400000 wide", with({{kLeft, i32(-200000)}, {kRight, i32(200000)}}), false},
      {"frame 32767 wide", with({{kRight, i32(32767)}}), true},
  };
  for (const Case& c : cases) {
    for (CAnnDrawObj* o : Read(c.bytes, &ok)) delete o;
    EXPECT_EQ(ok, c.accepted) << c.what;
  }
  CAnnDrawRect shape(CRect(0, 0, 5, 5));
  shape.m_nShape = 9;
  Read(Archive({&shape}), &ok);
  EXPECT_FALSE(ok) << "unknown shape";
  CAnnDrawOleObj item;
  item.m_extent = SIZE{-1, 10};
  Read(Archive({&item}), &ok);
  EXPECT_FALSE(ok) << "negative extent";
  item.m_extent = SIZE{1 << 25, 10};
  Read(Archive({&item}), &ok);
  EXPECT_FALSE(ok) << "extent of 2^25";

  text.m_nSize = 5000;
  text.m_dLine = std::nan("");
  text.m_nTab = -3;
  std::vector<CAnnDrawObj*> back = Read(Archive({&text}), &ok);
  ASSERT_TRUE(ok);
  auto* t = static_cast<CAnnDrawText*>(back.front());
  EXPECT_EQ(t->m_nSize, 1000);
  EXPECT_EQ(t->m_dLine, 0.0);
  EXPECT_EQ(t->m_nTab, 0);
  delete t;

  FakeView view;
  CDIB dib;
  Page(dib, view);
  Spit(Path("nan.ann"), cases[6].bytes);
  dib.GetErrorInformation();
  EXPECT_EQ(dib.LoadAnn(C(Path("nan.ann")), 0), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 2001u);
  EXPECT_EQ(dib.GetAnnCount(), 0);
  // An object placed by a caller at the ends of the 32-bit range, with the
  // display scrolled, is invalidated, scaled and mapped without overflow.
  auto* far = new CAnnDrawRect(CRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
  dib.AddObject(far);
  dib.Select(far, 0);
  dib.SetDisplayRect(INT32_MAX, INT32_MAX, 10, 10);
  dib.ZoomAnnObjects(1000.0f, 1000.0f);
  CRect client = far->m_position;
  dib.DocToClient(client);
  EXPECT_LE(client.left, client.right);
  EXPECT_GT(view.invalidated, 0);
}

// Saving a shorter list replaces the file whole; loading a foreign file
// fails and keeps the list; an empty file adds nothing.
TEST_F(Annotation, FilesAreReplacedWhole) {
  FakeView view;
  CDIB dib;
  Page(dib, view);
  for (int k = 0; k < 3; ++k) dib.AddObject(new CAnnDrawRect(CRect(k, k, k + 10, k + 10)));
  ASSERT_EQ(dib.SaveAnn(C(Path("list.ann")), 0), 1);
  size_t three = Slurp(Path("list.ann")).size();
  dib.Select(dib.m_Objects.front(), 0);
  ASSERT_EQ(dib.SaveAnn(C(Path("list.ann")), 1), 1);
  EXPECT_LT(Slurp(Path("list.ann")).size(), three);
  EXPECT_EQ(Slurp(Path("list.ann")), Archive(dib.m_Selection));
  CDIB other;
  Page(other, view);
  ASSERT_EQ(other.LoadAnn(C(Path("list.ann")), 0), 1);
  EXPECT_EQ(other.GetAnnCount(), 1);
  Spit(Path("empty.ann"), "");
  EXPECT_EQ(other.LoadAnn(C(Path("empty.ann")), 0), 1);
  EXPECT_EQ(other.GetAnnCount(), 1);
  Spit(Path("foreign.ann"), "not an archive at all");
  EXPECT_EQ(other.LoadAnn(C(Path("foreign.ann")), 0), 0);
  EXPECT_EQ(other.GetAnnCount(), 1);
  EXPECT_EQ(other.LoadAnn(C(Path("missing.ann")), 0), 0);
  // A block handed out loads into another object.
  void* block = dib.GetAnnContaner();
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(other.SetAnnContaner(block), 1);
  EXPECT_EQ(other.GetAnnCount(), 3);
  GlobalFree(static_cast<HGLOBAL>(block));
}

// Every tool through mouse events in client coordinates (the view shows
// the image from (30, 20)); the saved file reloads to the same objects.
TEST_F(Annotation, EachToolDrivesItsObject) {
  Spit(Path("stamp.pgm"), "P5\n4 4\n255\n" + std::string(16, '\x40'));
  ASSERT_EQ(Run({"convert", Path("stamp.pgm"), Path("stamp.png")}), 0);
  FakeView view;
  view.text = "note";
  view.stamp = Path("stamp.png");
  CDIB dib;
  Page(dib, view);
  dib.SetDisplayRect(30, 20, 100, 100);
  dib.SetAutoAnnProperty(1);
  struct Tool {
    int style;
    const char* cls;
    int shape;
  } tools[] = {{1, "CAnnDrawRect", kAnnLine},      {2, "CAnnDrawRect", kAnnRectangle},
               {13, "CAnnDrawRect", kAnnRoundRect}, {3, "CAnnDrawRect", kAnnEllipse},
               {8, "CAnnDrawRect", kAnnHighlighter}, {10, "CAnnDrawText", -1},
               {12, "CAnnDrawBitmap", -1}};
  int k = 0;
  for (const Tool& t : tools) {
    SCOPED_TRACE(t.style);
    dib.SetAnnStyle(t.style);
    Drag(dib, CPoint(10 + k, 10 + k), CPoint(40 + k, 30 + k));
    ASSERT_EQ(dib.GetAnnCount(), k + 1);
    CAnnDrawObj* o = dib.m_Objects.back();
    EXPECT_STREQ(o->ClassName(), t.cls);
    if (t.shape >= 0) {
      EXPECT_EQ(static_cast<CAnnDrawRect*>(o)->m_nShape, t.shape);
      // Dragging moves the first corner: the frame runs from the pointer
      // back to the press point, in document coordinates.
      EXPECT_EQ(o->m_position.left, 70 + k);
      EXPECT_EQ(o->m_position.top, 50 + k);
      EXPECT_EQ(o->m_position.right, 40 + k);
      EXPECT_EQ(o->m_position.bottom, 30 + k);
    }
    EXPECT_EQ(dib.GetAnnSelectedCount(), 1);
    ++k;
  }
  EXPECT_EQ(static_cast<CAnnDrawText*>(*std::next(dib.m_Objects.rbegin()))->m_strText, "note");
  EXPECT_NE(static_cast<CAnnDrawBitmap*>(dib.m_Objects.back())->m_pStamp, nullptr);
  // A polygon: clicks place points, a click on the first point closes it.
  dib.SetAnnStyle(5);
  for (CPoint p : {CPoint(10, 80), CPoint(60, 80), CPoint(35, 120), CPoint(10, 80)}) {
    dib.MouseMove(0, p);
    dib.LButtonDown(MK_LBUTTON, p);
    dib.LButtonUp(0, p);
  }
  auto* poly = dynamic_cast<CAnnDrawPoly*>(dib.m_Objects.back());
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->m_nPoints, 3);
  EXPECT_EQ(poly->m_points[1].x, 90);
  EXPECT_EQ(AnnTools().shape, 0);
  // The rectangle tool's click without a drag makes nothing and selects.
  dib.SetAnnStyle(2);
  dib.LButtonDown(MK_LBUTTON, CPoint(5, 5));
  dib.LButtonUp(0, CPoint(5, 5));
  EXPECT_EQ(dib.GetAnnCount(), k + 1);

  ASSERT_EQ(dib.SaveAnn(C(Path("tools.ann")), 0), 1);
  CDIB again;
  FakeView other;
  Page(again, other);
  ASSERT_EQ(again.LoadAnn(C(Path("tools.ann")), 0), 1);
  EXPECT_EQ(Archive(again.m_Objects), Archive(dib.m_Objects));
}

TEST_F(Annotation, SelectionMovesStopAtTheEdgeAndCtrlLeavesACopy) {
  FakeView view;
  CDIB dib;
  Page(dib, view);
  dib.AddObject(new CAnnDrawRect(CRect(20, 20, 60, 50)));
  dib.SetAnnStyle(0);
  // Dragged far to the left: it stops where it would leave the image.
  dib.LButtonDown(MK_LBUTTON, CPoint(30, 30));
  for (int x = 25; x >= 0; x -= 5) dib.MouseMove(MK_LBUTTON, CPoint(x, 30));
  dib.LButtonUp(0, CPoint(0, 30));
  EXPECT_EQ(dib.m_Objects.front()->m_position.left, 0);
  // Ctrl-drag: a copy stays where the object was.
  dib.LButtonDown(MK_LBUTTON | MK_CONTROL, CPoint(10, 30));
  dib.MouseMove(MK_LBUTTON | MK_CONTROL, CPoint(60, 60));
  dib.LButtonUp(MK_CONTROL, CPoint(60, 60));
  ASSERT_EQ(dib.GetAnnCount(), 2);
  EXPECT_EQ(dib.m_Objects.front()->m_position.left, 50);
  EXPECT_EQ(dib.m_Objects.back()->m_position.left, 0);
  // A rubber band selects what it meets.
  dib.DrawAnnSelectCancel();
  Drag(dib, CPoint(150, 140), CPoint(55, 75));
  EXPECT_EQ(dib.GetAnnSelectedCount(), 1);
  EXPECT_TRUE(dib.IsSelected(dib.m_Objects.front()));
}

TEST_F(Annotation, ListMembersOrderPropertiesAndClipboard) {
  FakeView view;
  CDIB dib;
  Page(dib, view);
  EXPECT_EQ(dib.SetAnnBackground(0, 0x123456), 1);  // nothing to change
  auto* a = new CAnnDrawRect(CRect(0, 0, 10, 10));
  auto* b = new CAnnDrawText(CRect(5, 5, 30, 30));
  auto* c = new CAnnDrawRect(CRect(8, 8, 40, 40));
  c->m_nShape = kAnnEllipse;
  for (CAnnDrawObj* o : {static_cast<CAnnDrawObj*>(a), static_cast<CAnnDrawObj*>(b), static_cast<CAnnDrawObj*>(c)})
    dib.AddObject(o);
  EXPECT_EQ(dib.GetAnnStyle(9, 9), 3);  // the topmost: the ellipse
  dib.Select(a, 0);
  EXPECT_EQ(dib.MoveAnnForward(), 1);
  EXPECT_EQ(*std::next(dib.m_Objects.begin()), a);
  dib.MoveAnnToFront();
  EXPECT_EQ(dib.m_Objects.back(), a);
  dib.MoveAnnForward();  // already on top
  EXPECT_EQ(dib.m_Objects.back(), a);
  dib.MoveAnnToBack();
  EXPECT_EQ(dib.m_Objects.front(), a);
  // Properties of the selection, of all objects, and of the defaults.
  dib.Select(b, 1);
  dib.SetAnnFontProperty(0, "Sans", 20, 700, 1, 0, 0);
  EXPECT_EQ(b->m_nSize, 20);
  dib.SetAnnBackground(1, 0x00FF00);
  EXPECT_EQ(c->m_logbrush.lbColor, 0x00FF00u);
  dib.SetAnnLineProperty(2, 3, 1);
  int w = 0, s = 0;
  dib.GetAnnLineProperty(1, &w, &s);
  EXPECT_EQ(w * 10 + s, 31);
  EXPECT_EQ(dib.GetAnnLineProperty(0, &w, &s), 0);  // two selected
  // Copy and paste: the pasted objects join the list and are selected.
  ASSERT_EQ(dib.CopyAnn(), 1);
  EXPECT_EQ(dib.PasteAnnReady(), 1);
  ASSERT_EQ(dib.PasteAnn(), 1);
  EXPECT_EQ(dib.GetAnnCount(), 5);
  EXPECT_EQ(dib.GetAnnSelectedCount(), 2);
  dib.ClearAnn();
  EXPECT_EQ(dib.GetAnnCount(), 3);
  dib.SetAnnStyle(7);
  EXPECT_EQ(AnnTools().shape, 0);
  // A polygon is hit inside its outline only, not in the rest of its box.
  dib.ClearAllAnn();
  auto* triangle = new CAnnDrawPoly;
  for (CPoint p : {CPoint(100, 100), CPoint(140, 100), CPoint(100, 140)}) triangle->AddPoint(p, nullptr);
  dib.AddObject(triangle);
  EXPECT_EQ(dib.ObjectAt(CPoint(105, 105)), triangle);
  EXPECT_EQ(dib.ObjectAt(CPoint(135, 135)), nullptr);
  EXPECT_EQ(dib.GetAnnStyle(105, 105), 5);
  wjimage::OpenClipboard(nullptr);
  wjimage::EmptyClipboard();
  wjimage::CloseClipboard();
}

// The image object ends the objects it owns through DeleteShape: the
// selected ones on ClearAnn, the rest on ClearAllAnn and on its own end.
TEST_F(Annotation, OwnedObjectsEndThroughDeleteShape) {
  struct Counted : CAnnDrawRect {
    explicit Counted(int* ended) : CAnnDrawRect(CRect(0, 0, 10, 10)), ended_(ended) {}
    void DeleteShape() override {
      ++*ended_;
      CAnnDrawRect::DeleteShape();
    }
    int* ended_;
  };
  int ended = 0;
  {
    FakeView view;
    CDIB dib;
    Page(dib, view);
    for (int k = 0; k < 5; ++k) dib.AddObject(new Counted(&ended));
    dib.Select(dib.m_Objects.front(), 0);
    dib.ClearAnn();
    EXPECT_EQ(ended, 1);
    dib.ClearAllAnn();
    EXPECT_EQ(ended, 5);
    dib.AddObject(new Counted(&ended));
  }
  EXPECT_EQ(ended, 6);
}

// Annotations burnt into a page: the rectangle with its inside-frame
// outline, a highlighter and a polygon against a rendering made here.
TEST_F(Annotation, BurntIntoThePageAsRenderedHere) {
  FakeView view;
  CDIB dib;
  Page(dib, view, 120, 80);
  dib.m_fXZoom = dib.m_fYZoom = 2.0f;  // objects recorded at zoom 2
  EXPECT_EQ(dib.AttachAnn(0), 1);      // nothing to burn
  auto* rect = new CAnnDrawRect(CRect(20, 20, 100, 80));  // (10, 10, 50, 40) at zoom 1
  rect->m_fZoomX = rect->m_fZoomY = 2.0f;
  rect->m_logpen = LOGPEN{PS_INSIDEFRAME, {3, 3}, 0x0000FF};
  rect->m_logbrush.lbColor = 0x00FFFF;
  auto* mark = new CAnnDrawRect(CRect(120, 100, 200, 140));
  mark->m_fZoomX = mark->m_fZoomY = 2.0f;
  mark->m_nShape = kAnnHighlighter;
  mark->m_logbrush.lbColor = 0x00FF00;
  dib.AddObject(rect);
  dib.AddObject(mark);
  ASSERT_EQ(dib.AttachAnn(0), 1);
  EXPECT_EQ(rect->m_fZoomX, 1.0f);
  ASSERT_EQ(dib.StorePNGFile(C(Path("page.png"))), 1);
  QImage page(QString::fromStdString(Path("page.png")));
  ASSERT_FALSE(page.isNull());
  QImage ref(120, 80, QImage::Format_RGB32);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) {
      QRgb v = qRgb(255, 255, 255);
      if (x >= 10 && x < 50 && y >= 10 && y < 40)
        v = (x < 13 || x >= 47 || y < 13 || y >= 37) ? qRgb(255, 0, 0) : qRgb(255, 255, 0);
      if (x >= 60 && x < 100 && y >= 50 && y < 70) v = qRgb(0, 255, 0);  // white AND green
      ref.setPixel(x, y, v);
    }
  page = page.convertToFormat(QImage::Format_RGB32);
  int differ = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) differ += (page.pixel(x, y) & 0xFFFFFF) != (ref.pixel(x, y) & 0xFFFFFF);
  EXPECT_EQ(differ, 0);
  if (differ) page.save(QString::fromStdString(Path("differs.png")));
  // A two-colour page gets the fill as a dither pattern, not one colour.
  CDIB mono;
  Hold(mono, AllocDIB(1, 40, 40));
  wjimage::DibColors(mono.GetOrgDIBPtr())[1] = RGBQUAD{255, 255, 255, 0};
  std::memset(wjimage::DibBits(mono.GetOrgDIBPtr()), 0xFF, 4 * 40);
  auto* grey = new CAnnDrawRect(CRect(0, 0, 40, 40));
  grey->m_bPen = 0;
  grey->m_logbrush.lbColor = 0x808080;
  mono.AddObject(grey);
  ASSERT_EQ(mono.AttachAnn(0), 1);
  int black = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) black += Pixel(mono.GetOrgDIBPtr(), x, y) == 0;
  EXPECT_GT(black, 500);
  EXPECT_LT(black, 1100);
}
