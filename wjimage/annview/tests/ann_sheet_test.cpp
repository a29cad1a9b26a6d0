// The annotation property sheets and view, driven through their widgets:
// offscreen, the sheet changes a rectangle's width and outline colour and
// the view's tools make objects from mouse events; on a real X server
// (run under xvfb-run), the screenshot of the view shows the change.
#include <gtest/gtest.h>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <cstring>
#include <functional>
#include "ann_image_view.h"
#include "ann_property_pages.h"
#include "ann_tools.h"
#include "platform/files.h"
#include "window_driving.h"
#include "wjimage/cdib.h"

// fontconfig and D-Bus keep their caches until the process ends.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

using namespace wjtest;

namespace {
// A white page of 240 x 160 with a blue rectangle, shown in a view.
struct Scene {
  CDIB dib;
  AnnImageView view{&dib};
  CAnnDrawRect* rect = new CAnnDrawRect(CRect(40, 30, 200, 130));
  Scene() {
    BITMAPINFOHEADER* page = dib.CreateImage(240, 160, 24, _RESOLUTION{96, 96, 2});
    _RESOLUTION res{96, 96, 2};
    dib.SetDIBPointer(page, res);
    CSize size(240, 160);
    dib.SetZoom(size);
    dib.CreateView(&view);
    rect->m_logpen = LOGPEN{PS_INSIDEFRAME, {1, 1}, RGB(0, 0, 255)};
    rect->m_bBrush = 0;
    dib.AddObject(rect);
    view.resize(240, 160);
  }
};

// Opens the rectangle's sheet and, through its widgets, sets the width to
// 5 and the foreground colour to red, then OK.
void EditThroughTheSheet(CAnnDrawObj* object) {
  bool sheetSeen = false, colourSeen = false;
  WhenModal<QDialog>(
      [&](QDialog* sheet) {
        auto* width = sheet->findChild<QSpinBox*>("40002");
        ASSERT_NE(width, nullptr);
        width->selectAll();
        QTest::keyClicks(width, "5");
        WhenModal<QColorDialog>(
            [](QColorDialog* dialog) {
              dialog->setCurrentColor(QColor(255, 0, 0));
              dialog->accept();
            },
            &colourSeen);
        auto* colour = sheet->findChild<QPushButton*>("40000");
        ASSERT_NE(colour, nullptr);
        QTest::mouseClick(colour, Qt::LeftButton);
        auto* box = sheet->findChild<QDialogButtonBox*>();
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
      },
      &sheetSeen);
  object->OpenShape(nullptr);
  EXPECT_TRUE(sheetSeen);
  EXPECT_TRUE(colourSeen);
}

// Fraction of pixels of two same-sized images that differ by more than a
// small amount in some channel.
double Differing(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 1.0;
  long n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      n += std::abs(p.red() - q.red()) > 24 || std::abs(p.green() - q.green()) > 24 ||
           std::abs(p.blue() - q.blue()) > 24;
    }
  return static_cast<double>(n) / (a.width() * a.height());
}

class AnnSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    WidgetApp();
    AnnTools() = AnnToolState{};
  }
};
}  // namespace

TEST_F(AnnSheet, PropertySheetChangesWidthAndColour) {
  Scene s;
  EditThroughTheSheet(s.rect);
  EXPECT_EQ(s.rect->m_logpen.lopnWidth.x, 5);
  EXPECT_EQ(s.rect->m_logpen.lopnColor, RGB(255, 0, 0));
  EXPECT_EQ(s.rect->m_bPen, 1);
}

TEST_F(AnnSheet, ViewPassesTheMouseToTheTools) {
  Scene s;
  s.view.show();
  s.dib.SetAnnStyle(2);
  QTest::mousePress(&s.view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  QTest::mouseMove(&s.view, QPoint(20, 15));
  QTest::mouseMove(&s.view, QPoint(30, 25));
  QTest::mouseRelease(&s.view, Qt::LeftButton, Qt::NoModifier, QPoint(30, 25));
  ASSERT_EQ(s.dib.GetAnnCount(), 2);
  CRect r = s.dib.m_Objects.back()->NormalFrame();
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{10, 10, 30, 25}));
}

// On a real X server: the view's screenshot before and after the sheet,
// each against the view rendered here, and the outline now 5 pixels of red.
TEST_F(AnnSheet, WindowScreenshotShowsTheChange) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  Scene s;
  s.view.move(100, 100);
  s.view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.view, 5000));
  std::string dir = platform::CreateUniqueFolder(std::getenv("TYR_BINARY_DIR") ? std::getenv("TYR_BINARY_DIR") : "/tmp",
                                                 "ann-window-");
  auto shot = [&](const std::string& name) { return Screenshot(&s.view, dir + "/" + name); };
  QImage before = shot("before.png");
  EXPECT_LT(Differing(before, s.view.grab().toImage().convertToFormat(QImage::Format_RGB32)), 0.01);
  EditThroughTheSheet(s.rect);
  QImage after = shot("after.png");
  QImage rendered = s.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  rendered.save(QString::fromStdString(dir + "/rendered.png"));
  EXPECT_LT(Differing(after, rendered), 0.01);
  // The left edge of the outline: 1 blue pixel before; after, 5 red ones
  // centred on the edge (the line page's kind "実線" is a centred pen).
  auto red = [](const QImage& im, int x) { QColor c = im.pixelColor(x, 80); return c.red() > 200 && c.green() < 60; };
  auto blue = [](const QImage& im, int x) { QColor c = im.pixelColor(x, 80); return c.blue() > 200 && c.red() < 60; };
  EXPECT_TRUE(blue(before, 40));
  EXPECT_FALSE(blue(before, 41));
  for (int x = 38; x < 43; ++x) EXPECT_TRUE(red(after, x)) << x;
  EXPECT_FALSE(red(after, 43));
  EXPECT_FALSE(red(after, 37));
  std::printf("screenshots in %s\n", dir.c_str());
}
