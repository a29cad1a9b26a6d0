// A host program built from the public headers and linked against
// libwjimage.so alone, as an application that shows a page in a widget
// of its own: a double click on the selected rectangle opens the
// library's property sheet, whose line page widens the outline; the text
// tool asks for its text with the library's text sheet. On a real X server
// (run under xvfb-run) screenshots of the view before and after, and of
// the sheet, are taken and checked; they stay in the build folder.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "wjimage/ann_view.h"
#include "wjimage/cdib.h"
#include "wjimage/dib.h"
#include "window_driving.h"

// fontconfig and D-Bus keep their caches until the process ends.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

using namespace wjtest;

namespace {
// The host's view: the page through the display rectangle with its
// annotations, and the mouse passed to the page's tools.
class HostView : public QWidget, public CAnnView {
 public:
  explicit HostView(CDIB* dib) : dib_(dib) { setMouseTracking(true); }
  void InvalidateRect(const RECT& r, bool) override { update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)); }
  void SetCapture() override { grabMouse(); }
  void ReleaseCapture() override { releaseMouse(); }
  bool HasCapture() const override { return QWidget::mouseGrabber() == this; }
  void SetCursor(int) override {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::gray);
    CDC dc(&painter, width(), height(), 96, 96);
    dib_->ShowImage(&dc, CPoint(0, 0));
  }
  void mousePressEvent(QMouseEvent* e) override { dib_->LButtonDown(Flags(e), At(e)); }
  void mouseReleaseEvent(QMouseEvent* e) override { dib_->LButtonUp(Flags(e), At(e)); }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    CPoint p = At(e);
    dib_->LButtonDblClk(Flags(e), p);
  }
  void mouseMoveEvent(QMouseEvent* e) override { dib_->MouseMove(Flags(e), At(e)); }

 private:
  static unsigned Flags(const QMouseEvent* e) { return (e->buttons() & Qt::LeftButton) ? 1u : 0u; }
  static CPoint At(const QMouseEvent* e) { return CPoint(e->position().toPoint().x(), e->position().toPoint().y()); }
  CDIB* dib_;
};

void Ok(QDialog* dialog) {
  auto* box = dialog->findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// On a real X server: the screen's pixels of a widget, saved as name in
// folder; a null image elsewhere.
QImage Shot(QWidget* widget, const std::string& folder, const std::string& name) {
  if (QGuiApplication::platformName() != "xcb") return {};
  return Screenshot(widget, folder + "/" + name);
}

bool Blue(const QImage& im, int x, int y) {
  QColor c = im.pixelColor(x, y);
  return c.blue() > 200 && c.red() < 60 && c.green() < 60;
}
}  // namespace

TEST(AnnotationHost, LibrarySheetsServeTheHostsView) {
  WidgetApp();
  CDIB dib;
  BITMAPINFOHEADER* page = AllocDIB(24, 240, 160);
  std::memset(wjimage::DibBits(page), 0xFF, static_cast<size_t>(wjimage::RowBytes(24, 240)) * 160);
  _RESOLUTION res{96, 96, 2};
  ASSERT_EQ(dib.SetDIBPointer(page, res), 1);
  CSize size(240, 160);
  ASSERT_EQ(dib.SetZoom(size), 1);
  HostView view(&dib);
  view.resize(240, 160);
  view.move(100, 100);
  dib.CreateView(&view);
  dib.SetDefColor(RGB(0, 0, 255), RGB(255, 255, 255));
  dib.SetDefLine(1, 0);
  dib.SetDefFill(0, 0, 1);
  ASSERT_EQ(dib.DrawAnnRect(40, 30, 200, 130), 1);
  ASSERT_EQ(dib.GetAnnSelectedCount(), 1);
  dib.SetAnnStyle(0);  // the selection tool
  dib.SetAutoAnnProperty(1);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 5000));

  std::string folder = std::string(std::getenv("TYR_BINARY_DIR") ? std::getenv("TYR_BINARY_DIR") : "/tmp") +
                       "/ann-host-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  QImage before = Shot(&view, folder, "before.png");

  // The rectangle's sheet: its caption and pages, the width set to 5.
  bool sheetSeen = false;
  QString caption, tabs;
  WhenModal<QDialog>(
      [&](QDialog* sheet) {
        caption = sheet->windowTitle();
        if (auto* pages = sheet->findChild<QTabWidget*>())
          for (int i = 0; i < pages->count(); ++i) tabs += pages->tabText(i) + "|";
        Shot(sheet, folder, "sheet.png");
        auto* width = sheet->findChild<QSpinBox*>("40002");
        ASSERT_NE(width, nullptr);
        width->selectAll();
        QTest::keyClicks(width, "5");
        Ok(sheet);
      },
      &sheetSeen);
  QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(120, 80));
  ASSERT_TRUE(sheetSeen);
  EXPECT_EQ(caption, QString::fromUtf8("プロパティ"));
  EXPECT_EQ(tabs, QString::fromUtf8("直線のプロパティ|塗つぶし|"));
  int width = 0, style = -1;
  ASSERT_EQ(dib.GetAnnLineProperty(0, &width, &style), 1);
  EXPECT_EQ(width, 5);
  QImage after = Shot(&view, folder, "after.png");
  if (!before.isNull()) {
    // The left edge (away from its handle): 1 blue pixel before; after, 5
    // centred on it.
    EXPECT_TRUE(Blue(before, 40, 60));
    EXPECT_FALSE(Blue(before, 41, 60));
    for (int x = 38; x < 43; ++x) EXPECT_TRUE(Blue(after, x, 60)) << x;
    EXPECT_FALSE(Blue(after, 37, 60));
    EXPECT_FALSE(Blue(after, 43, 60));
  }

  // The text tool asks for its text with the library's sheet.
  bool textSeen = false;
  WhenModal<QDialog>(
      [&](QDialog* sheet) {
        caption = sheet->windowTitle();
        auto* edit = sheet->findChild<QLineEdit*>("40008");
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, "Memo");
        Ok(sheet);
      },
      &textSeen);
  dib.SetAnnStyle(10);
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(60, 135));
  QTest::mouseMove(&view, QPoint(120, 145));
  QTest::mouseMove(&view, QPoint(180, 155));
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(180, 155));
  ASSERT_TRUE(textSeen);
  EXPECT_EQ(caption, QString::fromUtf8("Text入力"));
  std::string text;
  ASSERT_EQ(dib.GetAnnText(text), 1);
  EXPECT_EQ(text, "Memo");
  QImage withText = Shot(&view, folder, "text.png");
  if (!withText.isNull()) {
    int dark = 0;
    for (int y = 136; y < 155; ++y)
      for (int x = 61; x < 180; ++x) dark += qGray(withText.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20);
  }
  std::printf("screenshots in %s\n", folder.c_str());
}
