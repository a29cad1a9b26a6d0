// Text annotations drawn in their style and whole: bold, italic, underline
// and strikeout each burnt into a page as what they are, and shown and
// printed as burnt in; the face of a style is the installed one where there
// is one; ordinary lists of notes on an A4 page at 300 dpi are burnt in,
// shown and printed whole, while a list that would cover the page far more
// often than its bytes allow is still refused.
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <string>
#include "ann_draw_scope.h"
#include "ann_objects.h"
#include "annotation_paint.h"
#include "file_fixture.h"
#include "gui_app.h"
#include "text_face.h"

using namespace wjtest;

namespace {
class AnnotationText : public FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    NeedGuiApp();
  }
};

// The page as an image (after a burn-in).
QImage PageImage(CDIB& dib) {
  BITMAPINFOHEADER* page = dib.GetOrgDIBPtr();
  const int w = static_cast<int>(page->biWidth), h = static_cast<int>(std::labs(page->biHeight));
  return Paint(w, h, false, 96, [&](CDC& dc, QPainter&) {
    dc.SetDIBitsToDevice(0, 0, w, h, 0, 0, 0, h, nullptr, reinterpret_cast<BITMAPINFO*>(page), DIB_RGB_COLORS);
  });
}

bool IsInk(QRgb p) { return (p & 0xFFFFFF) != 0xFFFFFF; }

// The ink of a row between two columns.
int RowInk(const QImage& im, int y, int x0, int x1) {
  int n = 0;
  for (int x = std::max(x0, 0); x < std::min(x1, im.width()); ++x) n += IsInk(im.pixel(x, y));
  return n;
}

// The rows whose ink covers at least nine tenths of the columns x0-x1: the
// rows of a line drawn across the text.
std::vector<int> RuledRows(const QImage& im, int x0, int x1) {
  std::vector<int> rows;
  for (int y = 0; y < im.height(); ++y)
    if (RowInk(im, y, x0, x1) * 10 >= (x1 - x0) * 9) rows.push_back(y);
  return rows;
}

// The mean column of the ink in rows y0-y1.
double MeanColumn(const QImage& im, int y0, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < im.width(); ++x)
      if (IsInk(im.pixel(x, y))) sum += x, ++n;
  return n ? sum / n : 0;
}

// Memory compare of two canvases (faster than pixel by pixel on a page).
bool Same(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<size_t>(a.width()) * 4) != 0) return false;
  return true;
}
}  // namespace

// A text of upright strokes in each style, burnt into a white page: bold
// has clearly more ink than plain; italic moves the top rows' ink right of
// the bottom rows'; underline is a line across the text below its
// baseline, strikeout one through its middle, which plain text has not.
// Each style shows and prints as it is burnt in.
TEST_F(AnnotationText, EachStyleIsDrawnAsWhatItIs) {
  struct Style {
    const char* name;
    int weight, italic, underline, strikeOut;
  } styles[] = {{"plain", 400, 0, 0, 0},     {"bold", 700, 0, 0, 0},      {"italic", 400, 1, 0, 0},
                {"underline", 400, 0, 1, 0}, {"strikeout", 400, 0, 0, 1}};
  std::vector<QImage> burnt;
  for (const Style& s : styles) {
    SCOPED_TRACE(s.name);
    CDIB dib;
    WhitePage(dib, 400, 160);
    CAnnDrawText* t = Text(CRect(10, 10, 390, 150), 1.0f, "HIHIHIH");
    t->m_strFace = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック
    t->m_nSize = 54;  // 72 pixels high at 96 dpi
    t->m_nWeight = s.weight, t->m_bItalic = s.italic, t->m_bUnderline = s.underline, t->m_bStrikeOut = s.strikeOut;
    dib.AddObject(t);
    QImage shown = Paint(400, 160, false, 96, [&](CDC& dc, QPainter&) { CPoint at(0, 0); dib.ShowDIB(&dc, at); });
    QImage printed = Paint(400, 160, true, 96, [&](CDC& dc, QPainter&) { dib.PrintDIB(&dc, 0, 0, 0, 0, 0); });
    ASSERT_EQ(dib.AttachAnn(0), 1);
    burnt.push_back(PageImage(dib));
    EXPECT_EQ(Differing(shown, burnt.back()), 0);
    EXPECT_EQ(Differing(printed, burnt.back()), 0);
  }
  const QImage& plain = burnt[0];
  const QRect box = InkBox(plain);
  ASSERT_GT(box.height(), 40);
  ASSERT_GT(box.width(), 200);
  // Bold: a fifth more ink at least, in the same place.
  EXPECT_GT(Ink(burnt[1]) * 5, Ink(plain) * 6);
  EXPECT_LT(std::abs(InkBox(burnt[1]).left() - box.left()), 6);
  // Italic: the top quarter's ink lies right of the bottom quarter's, by
  // the slant over half the height (about a fifth of it: 0.1 of the
  // height at least), where plain upright strokes lie straight.
  auto lean = [&](const QImage& im) {
    return MeanColumn(im, box.top(), box.top() + box.height() / 4) -
           MeanColumn(im, box.bottom() - box.height() / 4, box.bottom() + 1);
  };
  EXPECT_LT(std::abs(lean(plain)), 2.0);
  EXPECT_GT(lean(burnt[2]), 0.1 * box.height());
  // No row of plain text is ruled across; underline rules rows below the
  // baseline (the bottom of the capitals), strikeout rows in the middle
  // third of the capitals' height.
  const int x0 = box.left() + 2, x1 = box.right() - 2;
  EXPECT_TRUE(RuledRows(plain, x0, x1).empty());
  const std::vector<int> under = RuledRows(burnt[3], x0, x1), through = RuledRows(burnt[4], x0, x1);
  ASSERT_FALSE(under.empty());
  ASSERT_FALSE(through.empty());
  for (int y : under) EXPECT_GT(y, box.bottom());
  for (int y : through) {
    EXPECT_GT(y, box.top() + box.height() / 3);
    EXPECT_LT(y, box.bottom() - box.height() / 3);
  }
  // The lines leave the letters as they were.
  for (int k : {3, 4}) {
    QImage letters = burnt[static_cast<size_t>(k)];
    for (int y : k == 3 ? under : through)
      for (int x = 0; x < letters.width(); ++x) letters.setPixel(x, y, plain.pixel(x, y));
    EXPECT_LT(Differing(letters, plain), box.width() / 4) << k;
  }
}

// A face with its own bold and italic faces (DejaVu Sans, where installed)
// is drawn with them; a face without them is made bold and slanted.
TEST_F(AnnotationText, StyledFacesAreTheInstalledOnesWhereThereAreSome) {
  std::string regular, bold, italic;
  int index = 0;
  wjimage::TextSynthesis made;
  ASSERT_TRUE(wjimage::TextFace::Match("DejaVu Sans", wjimage::TextStyle{}, &regular, &index, &made));
  if (regular.find("DejaVuSans") == std::string::npos) GTEST_SKIP() << "DejaVu Sans is not installed";
  EXPECT_FALSE(made.embolden || made.slant);
  ASSERT_TRUE(wjimage::TextFace::Match("DejaVu Sans", wjimage::TextStyle{700}, &bold, &index, &made));
  EXPECT_NE(bold, regular);
  EXPECT_FALSE(made.embolden);
  ASSERT_TRUE(wjimage::TextFace::Match("DejaVu Sans", wjimage::TextStyle{400, true}, &italic, &index, &made));
  EXPECT_NE(italic, regular);
  EXPECT_FALSE(made.slant);
  // The Gothic face has no bold or italic face of its own here.
  std::string gothic;
  ASSERT_TRUE(wjimage::TextFace::Match("IPAGothic", wjimage::TextStyle{700, true}, &gothic, &index, &made));
  EXPECT_TRUE(made.embolden && made.slant) << gothic;
}

// Nine one-sentence notes framed on a whole A4 page at 300 dpi, and forty
// in quarter-page frames, each note on a line of its own (after as many
// line feeds as notes before it in its frame): burnt in, every note's line
// has ink; with each frame filled, the page shows and prints as it is
// burnt in. Thousands of filled page-sized notes are still refused (2001),
// leaving the page as it was.
TEST_F(AnnotationText, OrdinaryListsOnAnA4PageAreDrawnWhole) {
  const int w = 2480, h = 3508;
  const char* sentence = "Checked and approved by the office on the second of March.";
  for (int count : {9, 40}) {
    for (bool filled : {false, true}) {
      SCOPED_TRACE(std::to_string(count) + (filled ? " filled" : " clear"));
      CDIB dib;
      WhitePage(dib, w, h);
      std::vector<CRect> lines;
      for (int k = 0; k < count; ++k) {
        const int quarter = count == 9 ? -1 : k % 4, place = count == 9 ? k : k / 4;
        const CRect frame = quarter < 0 ? CRect(0, 0, w, h)
                                        : CRect(quarter % 2 * w / 2, quarter / 2 * h / 2, (quarter % 2 + 1) * w / 2,
                                                (quarter / 2 + 1) * h / 2);
        CAnnDrawText* t = Text(frame, 1.0f, (std::string(static_cast<size_t>(place), '\n') + sentence).c_str());
        t->m_dLine = 0;
        t->m_bBrush = filled;
        t->m_logbrush.lbColor = RGB(255, 255, 200);
        dib.AddObject(t);
        lines.push_back(frame);
      }
      QImage shown, printed;
      if (filled) {
        shown = Paint(w, h, false, 96, [&](CDC& dc, QPainter&) { CPoint at(0, 0); dib.ShowDIB(&dc, at); });
        printed = Paint(w, h, true, 96, [&](CDC& dc, QPainter&) { dib.PrintDIB(&dc, 0, 0, 0, 0, 0); });
      }
      ASSERT_EQ(dib.AttachAnn(0), 1) << dib.GetErrorInformation();
      const QImage page = PageImage(dib);
      if (filled) {
        EXPECT_TRUE(Same(shown, page));
        EXPECT_TRUE(Same(printed, page));
        EXPECT_EQ(page.pixel(w / 2 - 5, h / 2 - 5) & 0xFFFFFF, 0xFFFFC8u);
      }
      // Each note's line (in a clear list) holds ink; the last note of each
      // frame is on top in a filled one.
      // 12 points at the page's 96 dpi: 16 pixels high.
      wjimage::AnnDrawScope scope(CAnnObjList{}, 1);
      wjimage::TextFace* face = scope.Face(static_cast<CAnnDrawText*>(dib.m_Objects.front())->m_strFace, 16);
      ASSERT_NE(face, nullptr);
      const int lineHeight = face->LineHeight();
      for (int k = 0; k < count; ++k) {
        const CRect& frame = lines[static_cast<size_t>(k)];
        const int place = count == 9 ? k : k / 4, last = count == 9 ? 8 : (count - 1 - k % 4) / 4;
        if (filled && place != last) continue;
        int ink = 0;
        for (int y = frame.top + place * lineHeight; y < frame.top + (place + 1) * lineHeight; ++y)
          ink += RowInk(page, y, frame.left, frame.right);
        EXPECT_GT(ink, 200) << "note " << k;
      }
    }
  }
  CDIB dib;
  WhitePage(dib, 400, 300);
  for (int k = 0; k < 3000; ++k) {
    CAnnDrawText* t = Text(CRect(0, 0, 400, 300), 1.0f, "x");
    t->m_bBrush = 1;
    t->m_logbrush.lbColor = RGB(200, 0, 0);
    dib.AddObject(t);
  }
  EXPECT_EQ(dib.AttachAnn(0), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 2001u);
  EXPECT_EQ(PageImage(dib).pixel(200, 150) & 0xFFFFFF, 0xFFFFFFu);
}
