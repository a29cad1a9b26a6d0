// Figure regions: the operator list, the replay into a device context, the
// derived rectangle and the metafile.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/system.h"
#include "zqdocument/figure.h"

namespace {
// Logs every call as text.
class LoggingDC : public CZqDocDC {
 public:
  // Filled in call order, so comparing it with an expected list checks the sequence as well as the
  // arguments.
  std::vector<std::string> calls;
  BOOL BeginPath() override { return Log("BeginPath"); }
  BOOL EndPath() override { return Log("EndPath"); }
  BOOL MoveToEx(int x, int y, POINT*) override { return Log("MoveTo " + P(x, y)); }
  BOOL LineTo(int x, int y) override { return Log("LineTo " + P(x, y)); }
  BOOL PolyBezierTo(const POINT* p, DWORD n) override {
    std::string s = "PolyBezierTo";
    for (DWORD i = 0; i < n; ++i) s += " " + P(p[i].x, p[i].y);
    return Log(s);
  }
  BOOL Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override {
    return Log("Arc " + P(l, t) + " " + P(r, b) + " " + P(xs, ys) + " " + P(xe, ye));
  }
  BOOL CloseFigure() override { return Log("CloseFigure"); }
  // Returns a fixed handle, 10 for pens and 11 for brushes, so that the log shows which object is
  // later selected and deleted.
  HGDIOBJ CreatePen(int style, int width, COLORREF c) override {
    Log("CreatePen " + std::to_string(style) + " " + std::to_string(width) + " " + std::to_string(c));
    return 10;
  }
  HGDIOBJ CreateSolidBrush(COLORREF c) override {
    Log("CreateSolidBrush " + std::to_string(c));
    return 11;
  }
  // Always reports 1 as the previously selected object. A "Select 1" in the log therefore means
  // that the replay put the old object back.
  HGDIOBJ SelectObject(HGDIOBJ h) override {
    Log("Select " + std::to_string(h));
    return 1;
  }
  BOOL DeleteObject(HGDIOBJ h) override { return Log("Delete " + std::to_string(h)); }
  BOOL StrokePath() override { return Log("StrokePath"); }
  BOOL FillPath() override { return Log("FillPath"); }

 private:
  static std::string P(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  // Reports success for each call, so the replay sees no failing device.
  BOOL Log(std::string s) {
    calls.push_back(std::move(s));
    return TRUE;
  }
};

// The defaulted comparison is exact, which suits rectangles with whole-number coordinates.
struct Box {
  double l, t, r, b;
  bool operator==(const Box&) const = default;
};
Box RectOf(CZqDocRegionFigure& f) {
  Box box;
  f.GetRect(box.l, box.t, box.r, box.b);
  return box;
}
// GoogleTest finds this overload through the argument's type and uses it to print boxes in failure
// messages.
void PrintTo(const Box& b, std::ostream* os) { *os << b.l << "," << b.t << "," << b.r << "," << b.b; }
}  // namespace

// An empty figure still counts as drawn and returns 1; a missing device context returns 0.
TEST(ZqDocFigure, EmptyFigureDrawsNothing) {
  CZqDocRegionFigure figure;
  LoggingDC dc;
  EXPECT_EQ(figure.Draw(&dc), 1);
  EXPECT_TRUE(dc.calls.empty());
  EXPECT_EQ(figure.Draw(nullptr), 0);
  EXPECT_EQ(RectOf(figure), (Box{0, 0, 0, 0}));
}

// Line type, width and colour make no device calls of their own. They take effect at the next
// Stroke, which creates a pen, selects it, strokes, restores the old pen and deletes the new one.
TEST(ZqDocFigure, ReplayUsesPenAndBrushState) {
  CZqDocRegionFigure figure;
  figure.BeginPath();
  figure.MoveTo(1, 2);
  figure.LineTo(POINT{3, 4});
  figure.CloseFigure();
  figure.EndPath();
  figure.SetLineType(CZqDocSetLineType::DashDot);
  figure.SetLineWidth(3);
  figure.SetLineColor(0x0000FF);
  // COLORREF keeps red in the low byte, so 0x0000FF is red and shows as 255 in the pen call.
  figure.Stroke();
  figure.SetLineType(CZqDocSetLineType::Dot);
  // The second pen in the expected log still has style 2, that of the Dot set just before.
  figure.SetLineType(CZqDocSetLineType::LineType(9));  // unknown: the style stays
  figure.Stroke();
  figure.SetFillColor(0x00FF00);
  // The argument leaves no trace in the log, which shows a plain FillPath.
  figure.Fill(2);
  LoggingDC dc;
  EXPECT_EQ(figure.Draw(&dc), 1);
  std::vector<std::string> expected = {
      "BeginPath",   "MoveTo 1,2",  "LineTo 3,4", "CloseFigure",      "EndPath",       "CreatePen 3 3 255",
      "Select 10",   "StrokePath",  "Select 1",   "Delete 10",        "CreatePen 2 3 255", "Select 10",
      "StrokePath",  "Select 1",    "Delete 10",  "CreateSolidBrush 65280", "Select 11",  "FillPath",
      "Select 1",    "Delete 11"};
  EXPECT_EQ(dc.calls, expected);
  EXPECT_EQ(PS_DASHDOT, 3);
  EXPECT_EQ(PS_DOT, 2);
}

// Seven points make two segments of three. The seventh is not drawn, yet the current position
// moves to it. The replay issues one PolyBezierTo per segment.
TEST(ZqDocFigure, BezierDrawsWholeSegmentsAndMovesToTheLastPoint) {
  const POINT pts[7] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}};
  CZqDocRegionFigure figure;
  figure.BezierTo(pts, 7);
  EXPECT_EQ(figure.GetCurrentPosition().x, 7);
  auto* bezier = static_cast<CZqDocBezierTo*>(figure.GetOperator(0));
  EXPECT_EQ(bezier->GetCount(), 2);
  POINT three[3];
  // Segments are numbered 0 and 1, so 2 is the first index that must throw.
  EXPECT_THROW(bezier->GetAt(2, three), CInvalidArgException);
  LoggingDC dc;
  figure.Draw(&dc);
  EXPECT_EQ(dc.calls, (std::vector<std::string>{"PolyBezierTo 1,1 2,2 3,3", "PolyBezierTo 4,4 5,5 6,6"}));
}

TEST(ZqDocFigure, ArcKeepsTheCurrentPosition) {
  CZqDocRegionFigure figure;
  figure.MoveTo(5, 6);
  // The arc runs from the middle of the right side to the middle of the left side, but the
  // position stays at the earlier MoveTo.
  figure.Arc(RECT{0, 0, 100, 50}, POINT{100, 25}, POINT{0, 25});
  EXPECT_EQ(figure.GetCurrentPosition().x, 5);
  EXPECT_EQ(figure.GetCurrentPosition().y, 6);
  EXPECT_EQ(figure.GetOperatorCount(), 2);
  EXPECT_THROW(figure.GetOperator(2), CInvalidArgException);
}

TEST(ZqDocFigure, RectangleIsStoredOrDerived) {
  CZqDocRegionFigure lines;
  lines.MoveTo(10, 20);
  lines.LineTo(50, 5);
  lines.LineTo(30, 40);
  // Derived from the extremes of the three points: x from 10 to 50, y from 5 to 40.
  EXPECT_EQ(RectOf(lines), (Box{10, 5, 50, 40}));
  // A rectangle set explicitly takes precedence over the derived one.
  lines.SetRect(1, 2, 3, 4);
  EXPECT_EQ(RectOf(lines), (Box{1, 2, 3, 4}));

  // Right and bottom are at least 0.
  CZqDocRegionFigure negative;
  negative.MoveTo(-10, -20);
  negative.LineTo(-5, -8);
  EXPECT_EQ(RectOf(negative), (Box{-10, -20, 0, 0}));

  // The upper half of an ellipse, closed into a path: the box of its region.
  CZqDocRegionFigure arc;
  arc.BeginPath();
  // Start and end lie level with the centre (200, 250). Counter-clockwise from right to left
  // passes over the top, so y runs from 200 to 250 and never reaches 300.
  arc.Arc(RECT{100, 200, 300, 300}, POINT{300, 250}, POINT{100, 250});
  arc.CloseFigure();
  arc.EndPath();
  arc.Stroke();
  EXPECT_EQ(RectOf(arc), (Box{100, 200, 300, 250}));

  // A curve without a closed path makes no region.
  CZqDocRegionFigure open;
  const POINT pts[3] = {{10, 10}, {20, 10}, {30, 10}};
  open.MoveTo(0, 10);
  open.BezierTo(pts, 3);
  EXPECT_EQ(RectOf(open), (Box{0, 0, 0, 0}));

  // A Bézier loop in a path left open: measured at the end.
  CZqDocRegionFigure loop;
  // Height along the curve is 300 * t * (1 - t), which peaks at 75 for t = 0.5, although the
  // control points lie at 100.
  const POINT bulge[3] = {{0, 100}, {100, 100}, {100, 0}};
  loop.BeginPath();
  loop.MoveTo(0, 0);
  loop.BezierTo(bulge, 3);
  loop.CloseFigure();
  Box box = RectOf(loop);
  EXPECT_EQ(box.l, 0);
  EXPECT_EQ(box.t, 0);
  EXPECT_EQ(box.r, 100);
  EXPECT_NEAR(box.b, 75, 1);  // the curve's extreme, not its control points
}

// The sides are nearly 2^32 long, more than a 32-bit int can hold, so integer arithmetic on them
// would overflow. Checking the signs is enough to notice a wrapped result.
TEST(ZqDocFigure, ArcAcrossTheWholeCoordinateRangeIsMeasured) {
  CZqDocRegionFigure figure;
  figure.BeginPath();
  figure.Arc(RECT{-2147483647, -2147483647, 2147483647, 2147483647}, POINT{1, 0}, POINT{0, 1});
  figure.EndPath();
  double l, t, r, b;
  figure.GetRect(l, t, r, b);
  EXPECT_LT(l, 0);
  EXPECT_GT(r, 0);
}

namespace {
// Copying the bytes avoids unaligned access. The value is taken in host byte order, so these
// checks need a little-endian machine, as metafile fields are little-endian.
uint32_t U32(const std::string& s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
}  // namespace

TEST(ZqDocFigure, SaveWritesAnEnhancedMetafile) {
  std::string folder = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "zqfig");
  ASSERT_FALSE(folder.empty());
  std::string path = folder + "/fig.emf";
  CZqDocRegionFigure figure;
  figure.BeginPath();
  figure.MoveTo(10, 10);
  figure.LineTo(110, 10);
  figure.LineTo(110, 60);
  figure.CloseFigure();
  figure.EndPath();
  figure.SetLineType(CZqDocSetLineType::DashDot);
  figure.SetLineWidth(2);
  figure.Stroke();
  // Drawn outside the path and after the stroke, so it must appear as a record of its own and
  // still count towards the bounds.
  figure.Arc(RECT{0, 0, 40, 40}, POINT{40, 20}, POINT{0, 20});
  ASSERT_EQ(figure.Save(path.c_str()), 1);

  std::string emf;
  ASSERT_TRUE(platform::ReadWholeFile(path, &emf));
  ASSERT_GE(emf.size(), 108u);
  // Header: type 1, 108 bytes, " EMF", version 1.0, the file size and the
  // record count, the handle count (one pen plus the reserved slot).
  EXPECT_EQ(U32(emf, 0), 1u);
  EXPECT_EQ(U32(emf, 4), 108u);
  EXPECT_EQ(U32(emf, 40), 0x464D4520u);
  EXPECT_EQ(U32(emf, 44), 0x10000u);
  EXPECT_EQ(U32(emf, 48), emf.size());
  // The handle count fills just the low 16 bits of this word; the mask drops the reserved half.
  EXPECT_EQ(U32(emf, 56) & 0xFFFF, 2u);
  // Bounds: the stroked triangle widened by the pen, and the arc.
  EXPECT_EQ(static_cast<int32_t>(U32(emf, 8)), -1);
  EXPECT_EQ(static_cast<int32_t>(U32(emf, 12)), -1);
  // The triangle sets right and bottom, 110 + 1 and 60 + 1, while the arc sets left and top, 0 - 1
  // each.
  EXPECT_EQ(static_cast<int32_t>(U32(emf, 16)), 111);
  EXPECT_EQ(static_cast<int32_t>(U32(emf, 20)), 61);

  std::vector<uint32_t> types;
  size_t at = 0;
  // Eight bytes are needed to read a record's type and size.
  while (at + 8 <= emf.size()) {
    uint32_t size = U32(emf, at + 4);
    // A size below 8 could not hold the record's own head, and a size of 0 would keep this loop
    // from advancing.
    ASSERT_TRUE(size >= 8 && size % 4 == 0 && at + size <= emf.size()) << "record at " << at;
    types.push_back(U32(emf, at));
    if (types.back() == 38) {  // EMR_CREATEPEN: style and width
      EXPECT_EQ(U32(emf, at + 12), 3u);
      EXPECT_EQ(U32(emf, at + 16), 2u);
    }
    at += size;
  }
  // Ending exactly at the file size shows that the records leave neither a gap nor trailing bytes.
  EXPECT_EQ(at, emf.size());
  EXPECT_EQ(types.size(), U32(emf, 52));
  // In order: header, begin path, move, two lines, close figure, end path, create pen, select,
  // stroke, select the old pen, delete, arc, end of file.
  std::vector<uint32_t> expected = {1, 59, 27, 54, 54, 61, 60, 38, 37, 64, 37, 40, 45, 14};
  EXPECT_EQ(types, expected);

  // Save reports 0 when the target folder does not exist.
  EXPECT_EQ(figure.Save((folder + "/missing/fig.emf").c_str()), 0);
  platform::DeleteTree(folder);
}

TEST(ZqDocFigure, MetafileConvertsWithLibreOffice) {
  // The real consumer of the figure pictures, where it is installed.
  const char* candidates[] = {"/usr/bin/soffice", "/usr/bin/libreoffice", "/usr/lib/libreoffice/program/soffice"};
  std::string office;
  for (const char* c : candidates) {
    // There is no break, so the last candidate that exists is used.
    if (platform::FileExists(c)) office = c;
  }
  if (office.empty()) GTEST_SKIP() << "LibreOffice is not installed";
  std::string folder = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "zqfig");
  ASSERT_FALSE(folder.empty());
  CZqDocRegionFigure figure;
  figure.BeginPath();
  figure.MoveTo(10, 10);
  figure.LineTo(200, 10);
  figure.LineTo(100, 150);
  figure.CloseFigure();
  figure.EndPath();
  figure.SetFillColor(0x0000FF);
  figure.Fill(1);
  ASSERT_EQ(figure.Save((folder + "/fig.emf").c_str()), 1);
  // A profile inside the temporary folder keeps the conversion apart from the user's own
  // LibreOffice settings and from an instance already running.
  int pid = platform::SpawnProcess({office, "--headless", "-env:UserInstallation=file://" + folder + "/profile",
                                    "--convert-to", "png", "--outdir", folder, folder + "/fig.emf"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(platform::WaitProcess(pid), 0);
  // The filled triangle comes out red (COLORREF 0x0000FF), and nothing blue.
  png_image image{};
  // libpng's simplified interface requires the version to be set before the first call.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (folder + "/fig.png").c_str()));
  // The format must be chosen after the header is read and before the size is computed, because
  // PNG_IMAGE_SIZE depends on it. RGB gives three bytes per pixel.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  size_t red = 0, blue = 0;
  for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
    // Each comparison adds 0 or 1. The loose limits accept slight colour deviations, while blended
    // edge pixels may count as neither colour.
    red += pixels[i] > 200 && pixels[i + 1] < 50 && pixels[i + 2] < 50;
    blue += pixels[i] < 50 && pixels[i + 1] < 50 && pixels[i + 2] > 200;
  }
  EXPECT_GT(red, 100u);
  // Blue pixels would mean that the red and blue channels were swapped on the way.
  EXPECT_EQ(blue, 0u);
  platform::DeleteTree(folder);
}
