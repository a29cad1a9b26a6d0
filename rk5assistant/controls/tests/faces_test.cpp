// Button faces checked by their pixels, and the drawn button's choice of
// face as the pointer, the focus and the chosen state change.
#include <QEnterEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "controls/draw_button.h"
#include "controls/static_bmp.h"
#include "controls/ui_font.h"
#include "controls/tests/controls_fixture.h"

namespace {

using FacesTest = ControlsTest;

// Channels within tol of each other.
bool Near(QRgb a, QColor b, int tol) {
  return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol &&
         std::abs(qBlue(a) - b.blue()) <= tol;
}

// Within the box spanned by two colours (a gradient between them).
bool Between(QRgb p, QColor a, QColor b, int tol) {
  auto in = [tol](int v, int x, int y) { return v >= std::min(x, y) - tol && v <= std::max(x, y) + tol; };
  return in(qRed(p), a.red(), b.red()) && in(qGreen(p), a.green(), b.green()) && in(qBlue(p), a.blue(), b.blue());
}

TEST_F(FacesTest, RoundPanelHasItsGradientsBorderAndBackground) {
  const QColor back(237, 237, 237);
  for (int face = 0; face < 5; ++face) {
    const PanelScheme s = StandardButtonScheme(face, back);
    QImage img;
    DrawRoundPanel(s, QRect(0, 0, 120, 24), &img);
    ASSERT_EQ(img.size(), QSize(120, 24));
    EXPECT_EQ(img.depth(), 32);
    // Corners lie outside the half-round ends.
    for (QPoint corner : {QPoint(0, 0), QPoint(119, 0), QPoint(0, 23), QPoint(119, 23)})
      EXPECT_TRUE(Near(img.pixel(corner), back, 0)) << face;
    EXPECT_TRUE(Between(img.pixel(60, 5), s.upperTop, s.upperMiddle, 2)) << face;
    EXPECT_TRUE(Between(img.pixel(60, 17), s.lowerMiddle, s.lowerBottom, 2)) << face;
    // The two-tone border: the top line and the bottom line.
    EXPECT_TRUE(Near(img.pixel(60, 1), s.upperBorder, 40)) << face;
    EXPECT_TRUE(Near(img.pixel(60, 22), s.lowerBorder, 40)) << face;
    // The ends are round: the middle of the left end is border, not back.
    EXPECT_FALSE(Near(img.pixel(2, 12), back, 30)) << face;
  }
}

TEST_F(FacesTest, CaptionIsDrawnOnEveryPresentFace) {
  CDrawButton button;
  const FaceImages panels = StandardButtonPanels(QSize(90, 24), QColor(237, 237, 237));
  SetButtonFace(&button, panels, QString::fromUtf8("初期化"), &kWhiteCaption);
  EXPECT_EQ(button.text(), QString::fromUtf8("初期化"));
  EXPECT_TRUE(button.Face(FACE_CHOSEN).isNull());
  for (int face = 0; face < 5; ++face) {
    const QImage& img = button.Face(face);
    ASSERT_EQ(img.size(), QSize(90, 24));
    // White caption pixels in the middle band, none near the ends.
    int white = 0;
    for (int y = 4; y < 20; ++y)
      for (int x = 20; x < 70; ++x) white += Near(img.pixel(x, y), Qt::white, 30) ? 1 : 0;
    EXPECT_GT(white, 15) << face;
    EXPECT_EQ(img.pixel(5, 12), panels[face].pixel(5, 12)) << face;
  }
}

TEST_F(FacesTest, ButtonShowsMouseOverAndChosenFaces) {
  // Six plain faces that tell themselves apart by colour.
  FaceImages faces;
  const QRgb colours[6] = {qRgb(10, 0, 0), qRgb(20, 0, 0), qRgb(30, 0, 0), qRgb(40, 0, 0), qRgb(50, 0, 0),
                           qRgb(60, 0, 0)};
  for (int i = 0; i < 6; ++i) {
    faces[i] = QImage(40, 20, QImage::Format_ARGB32);
    faces[i].fill(colours[i]);
  }
  CDrawButton button;
  button.resize(40, 20);
  FaceImages five = faces;
  five[FACE_CHOSEN] = QImage();
  button.SetBitmaps(five);
  button.SetSelect(1);  // no chosen face: only the flag changes
  EXPECT_EQ(button.Chosen(), 1);
  EXPECT_EQ(button.ShownFace(), FACE_NORMAL);
  button.SetSelect(0);

  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QEvent leave(QEvent::Leave);
  auto shown = [&button] { return button.grab().toImage().pixel(20, 10); };
  EXPECT_EQ(shown(), colours[FACE_NORMAL]);
  QApplication::sendEvent(&button, &enter);
  EXPECT_EQ(button.ShownFace(), FACE_MOUSEOVER);
  EXPECT_EQ(shown(), colours[FACE_MOUSEOVER]);
  QApplication::sendEvent(&button, &leave);
  EXPECT_EQ(shown(), colours[FACE_NORMAL]);

  button.SetBitmaps(faces);
  button.SetSelect(1);
  EXPECT_EQ(shown(), colours[FACE_CHOSEN]);
  QApplication::sendEvent(&button, &enter);
  EXPECT_EQ(shown(), colours[FACE_CHOSEN]);  // chosen keeps its face under the mouse
  button.SetSelect(0);
  EXPECT_EQ(shown(), colours[FACE_MOUSEOVER]);
  button.setDown(true);
  EXPECT_EQ(shown(), colours[FACE_PRESSED]);
  button.setDown(false);
  button.setEnabled(false);  // disabled while the pointer is still on it
  EXPECT_EQ(shown(), colours[FACE_DISABLED]);
  QApplication::sendEvent(&button, &leave);
  EXPECT_EQ(shown(), colours[FACE_DISABLED]);
}

TEST_F(FacesTest, FaceChoiceFollowsTheButtonState) {
  const int shown[4] = {0, 1, 2, 3}, chosenShown[4] = {5, 1, -1, 3};
  const bool all[6] = {true, true, true, true, true, true};
  const bool noHover[6] = {true, true, true, true, false, false};
  struct Case {
    DrawButtonState state;
    const int* shown;
    const bool* faces;
    int expected;
  } cases[] = {
      {{true, false, false, false, false}, shown, all, 0},
      {{false, false, false, false, false}, shown, all, 4},
      {{false, false, false, false, false}, shown, noHover, 0},
      {{false, false, false, true, false}, shown, all, 2},         // focus wins over the mouse
      {{false, true, false, true, false}, chosenShown, all, 5},    // chosen: no focused face
      {{true, false, true, true, false}, shown, all, 1},
      {{true, false, false, false, true}, shown, all, 3},
      {{false, false, false, false, true}, shown, all, 3},         // disabled under the pointer
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseButtonFace(c.state, c.shown, c.faces), c.expected);
}

TEST_F(FacesTest, JobFacesCarryIconAndTexts) {
  CDrawButton button;
  FaceImages base;
  for (int i = 0; i < 6; ++i) {
    base[i] = QImage(290, 44, QImage::Format_ARGB32);
    base[i].fill(qRgb(40, 40, 40));
  }
  QPixmap iconPixmap(32, 32);
  iconPixmap.fill(QColor(0, 200, 0));
  const CaptionColors pairs[2] = {kWhiteCaption, {QColor(255, 255, 0), QColor(255, 255, 0)}};
  const JobButtonTexts texts = {"1.", "Scan to folder", "ADF", "A4", "Color", "300dpi", "PDF"};
  SetButtonFaceWithIcon(&button, base, QIcon(iconPixmap), texts, pairs);
  EXPECT_TRUE(Near(button.Face(FACE_NORMAL).pixel(30, 22), QColor(0, 200, 0), 2));
  EXPECT_TRUE(Near(button.Face(FACE_NORMAL).pixel(13, 22), QColor(40, 40, 40), 0));
  // Face 5 is written in its own colour pair.
  auto count = [](const QImage& img, QColor c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 57; x < img.width(); ++x) n += Near(img.pixel(x, y), c, 20) ? 1 : 0;
    return n;
  };
  EXPECT_GT(count(button.Face(FACE_NORMAL), Qt::white), 30);
  EXPECT_EQ(count(button.Face(FACE_NORMAL), QColor(255, 255, 0)), 0);
  EXPECT_GT(count(button.Face(FACE_CHOSEN), QColor(255, 255, 0)), 30);
}

// The texts of a job button, each drawn alone where the layout puts it,
// leave ink only in their own place: none runs into another however long,
// none reaches past the inner edge of the button's rounded right end on
// its rows, and each stays visible.
TEST_F(FacesTest, JobButtonTextsNeverRunIntoEachOther) {
  const QRect rect(0, 0, 290, 50);
  const JobButtonTexts longest = {"10.",    "請求書を毎月スキャンしてフォルダへ保存するジョブ",
                                  "合成",   "自動サイズ検知",
                                  "グレー", "200dpi",
                                  "PDF２ページ毎"};
  const JobButtonTexts usual = {"1.", "Scan to folder", "片面", "A4ヨコ", "カラー", "300dpi", "PDFマルチ"};
  // The presets of slots 6 and 10: a long paper name, whose line moves over
  // so that all of it is whole.
  const JobButtonTexts mixed = {"6.", "A3/A4サイズ混載スキャン", "両面", "自動サイズ検知", "グレー", "150dpi", "PDFマルチ"};
  const JobButtonTexts carrier = {"10.",    "A2サイズスキャン(キャリアシート使用)", "合成", "自動サイズ検知",
                                  "グレー", "200dpi",                                 "JPEG"};
  const struct {
    const JobButtonTexts& texts;
    bool settingsWhole;  // the second line shown whole
  } cases[] = {{longest, false}, {usual, true}, {mixed, true}, {carrier, true}};
  for (const auto& c : cases) {
    const JobButtonTexts& texts = c.texts;
    const JobButtonPlaces places = PlaceJobButtonTexts(rect, texts);
    if (c.settingsWhole)
      for (size_t i = 2; i < texts.size(); ++i) EXPECT_EQ(places[i].fitted.text, texts[i]) << texts[1].toStdString();
    std::array<QImage, 7> ink;
    for (size_t i = 0; i < texts.size(); ++i) {
      JobButtonPlaces alone;
      alone[i] = places[i];
      ink[i] = QImage(rect.size(), QImage::Format_ARGB32);
      ink[i].fill(Qt::black);
      DrawPlacedTexts(&ink[i], alone, kWhiteCaption);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
      int inked = 0, outside = 0, pastEnd = 0;
      for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x) {
          if (qGray(ink[i].pixel(x, y)) == 0) continue;
          ++inked;
          outside += places[i].span.contains(x, y) ? 0 : 1;
          pastEnd += x >= RoundEndInnerRight(rect, y, y + 1) ? 1 : 0;
          for (size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_EQ(qGray(ink[j].pixel(x, y)), 0) << texts[i].toStdString() << " meets " << texts[j].toStdString();
        }
      EXPECT_GT(inked, 20) << texts[i].toStdString();
      EXPECT_EQ(outside, 0) << texts[i].toStdString();
      EXPECT_EQ(pastEnd, 0) << texts[i].toStdString() << " reaches into the rounded end";
    }
    // The number and the short texts are drawn whole.
    for (size_t i : {0, 2, 5}) EXPECT_EQ(places[i].fitted.text, texts[i]) << i;
    // All together, as a face is drawn, they make the same picture.
    QImage whole(rect.size(), QImage::Format_ARGB32), parts = whole;
    whole.fill(Qt::black);
    DrawJobButtonTexts(rect, &whole, texts, kWhiteCaption);
    parts.fill(Qt::black);
    for (const QImage& one : ink) {
      QPainter painter(&parts);
      painter.setCompositionMode(QPainter::CompositionMode_Lighten);
      painter.drawImage(0, 0, one);
    }
    EXPECT_EQ(whole, parts);
  }
}

// The inner edge of the rounded right end is where the panel's border
// begins: just left of it on every row the panel's fill shows, and the
// border within a few pixels right of it.
TEST_F(FacesTest, RoundEndInnerEdgeIsTheBordersInside) {
  const QRect rect(0, 0, 290, 50);
  QImage panel;
  DrawRoundPanel(PanelScheme{Qt::white, Qt::white, Qt::white, Qt::white, Qt::black, Qt::black, Qt::white}, rect,
                 &panel);
  for (int y = 4; y < 46; ++y) {
    const int edge = RoundEndInnerRight(rect, y, y + 1);
    EXPECT_GT(qGray(panel.pixel(edge - 1, y)), 200) << y;
    int darkest = 255;
    for (int x = edge; x < std::min(edge + 4, rect.width()); ++x) darkest = std::min(darkest, qGray(panel.pixel(x, y)));
    EXPECT_LT(darkest, 160) << y;
  }
}

// A text keeps its size when it fits, is made smaller before it is cut,
// and is cut with an ellipsis only below three quarters of its size.
TEST_F(FacesTest, TextsShrinkBeforeTheyAreCut) {
  const QFont font = UiGothicFont(13, 100);
  const QString grey = QString::fromUtf8("グレー");
  const int full = QFontMetrics(font).horizontalAdvance(grey);
  struct Case {
    int width;
    int minSize, maxSize;
    bool whole;
  } cases[] = {
      {full, 13, 13, true},         // fits as it is
      {full + 40, 13, 13, true},    // room to spare
      {full * 11 / 13, 10, 12, true},  // fits a little smaller
      {full / 2, 10, 10, false},    // cut at the smallest size
  };
  for (const Case& c : cases) {
    const FittedText fitted = FitTextToWidth(grey, font, c.width);
    EXPECT_GE(fitted.font.pixelSize(), c.minSize) << c.width;
    EXPECT_LE(fitted.font.pixelSize(), c.maxSize) << c.width;
    EXPECT_EQ(fitted.text == grey, c.whole) << c.width;
    EXPECT_LE(QFontMetrics(fitted.font).horizontalAdvance(fitted.text), c.width) << c.width;
    EXPECT_EQ(fitted.font.family(), font.family());
    EXPECT_EQ(fitted.font.weight(), font.weight());
  }
}

TEST_F(FacesTest, KeyColourAndBackgroundPicture) {
  QImage rgb(4, 1, QImage::Format_RGB888);
  rgb.fill(qRgb(255, 0, 255));
  rgb.setPixel(1, 0, qRgb(255, 0, 254));
  EXPECT_EQ(ReplaceKeyColor(QColor(1, 2, 3), &rgb), 1);
  EXPECT_EQ(rgb.pixel(0, 0), qRgb(1, 2, 3));
  EXPECT_EQ(rgb.pixel(1, 0), qRgb(255, 0, 254));
  QImage argb(2, 1, QImage::Format_ARGB32);
  argb.fill(qRgb(255, 0, 255));
  EXPECT_EQ(ReplaceKeyColor(QColor(1, 2, 3), &argb), 0);
  EXPECT_EQ(argb.pixel(0, 0), qRgb(255, 0, 255));

  // The picture is stretched over the whole control.
  CStaticBmp panel;
  panel.resize(100, 50);
  QImage two(2, 1, QImage::Format_RGB888);
  two.setPixel(0, 0, qRgb(255, 0, 0));
  two.setPixel(1, 0, qRgb(0, 0, 255));
  panel.SetBitmap(two);
  const QImage shot = panel.grab().toImage();
  EXPECT_TRUE(Near(shot.pixel(10, 40), Qt::red, 0));
  EXPECT_TRUE(Near(shot.pixel(90, 5), Qt::blue, 0));
  panel.SetDefaultBitmap();
  EXPECT_EQ(panel.Bitmap().size(), QSize(545, 490));
}

}  // namespace
