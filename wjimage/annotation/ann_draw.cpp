// Drawing of annotation objects with the device context's painter: pens
// and brushes from the objects' records, the shapes, text laid out by the
// library's text routines, stamps, and the dithered brush used when
// drawing into a two-colour image.
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <climits>
#include <cmath>
#include "ann_draw_scope.h"
#include "ann_objects.h"
#include "dib_internal.h"
#include "qimage_bridge.h"
#include "text_layout.h"
#include "wjimage/cdib.h"

namespace {
QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The largest character height text is drawn at, in pixels: larger sizes
// are drawn at this height.
constexpr int kMaxTextPixels = 4096;
// Tab stops further apart than this many columns are taken as this.
constexpr int kMaxTabColumns = 256;
// The layout a text object keeps from its last drawing: at most this many
// bytes for each byte of its text, and beyond them.
constexpr size_t kKeptLayoutPerByte = 4, kKeptLayoutFree = 4096;

// What the painter's device shows, in the painter's logical coordinates
// (its clip included).
QRect VisibleArea(QPainter* p) {
  QPaintDevice* device = p->device();
  if (!device) return {};
  QRectF shown(0, 0, device->width(), device->height());
  bool invertible = false;
  QTransform back = p->combinedTransform().inverted(&invertible);
  if (!invertible) return {};
  shown = back.mapRect(shown);
  if (p->hasClipping()) shown &= p->clipBoundingRect();
  return shown.toAlignedRect();
}

// The pixels of a frame (grown by a pen's width) that the device shows:
// what drawing a shape over it costs.
int64_t ShownPixels(QPainter* p, const CRect& r, int pen) {
  const int64_t grow = std::max(pen, 0) + 1;
  const QRect shown = VisibleArea(p);
  const int64_t left = std::max<int64_t>(std::min(r.left, r.right) - grow, shown.left());
  const int64_t right = std::min<int64_t>(std::max(r.left, r.right) + grow, int64_t{shown.right()} + 1);
  const int64_t top = std::max<int64_t>(std::min(r.top, r.bottom) - grow, shown.top());
  const int64_t bottom = std::min<int64_t>(std::max(r.top, r.bottom) + grow, int64_t{shown.bottom()} + 1);
  return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

// Takes an object's drawing from its drawing scope: false when the work is
// spent (the object is not drawn).
bool SpendOnShape(const CAnnDrawObj& o, CDC* dc, int64_t pixels) {
  wjimage::AnnDrawScope::Local local(o, dc);
  return local.Get().Spend(wjimage::kAnnObjectWork + pixels);
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long v = static_cast<long long>(a) * b;
  return static_cast<int>((v + (v >= 0 ? c / 2 : -c / 2)) / c);
}

// An 8 x 8 ordered-dither pattern of a colour's grey level in black and
// white, for brushes drawn into two-colour images.
QImage DitherTile(COLORREF c) {
  static const int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
                                   {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                                   {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                                   {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
  int grey = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
  QImage tile(8, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) tile.setPixel(x, y, grey * 64 / 256 > kBayer[y][x] ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  return tile;
}
}  // namespace

// The pen and brush of an object set on a painter for one drawing, and
// put back afterwards.
class AnnPaint {
 public:
  AnnPaint(QPainter* p, const CAnnDrawObj& o) : p_(p) {
    p_->save();
    p_->setRenderHint(QPainter::Antialiasing, false);
    if (o.m_bPen && o.m_logpen.lopnStyle != PS_NULL) {
      QPen pen(Colour(o.m_logpen.lopnColor));
      pen.setWidth(std::max<LONG>(1, o.m_logpen.lopnWidth.x));
      pen.setStyle(o.m_logpen.lopnStyle == PS_DASH ? Qt::DashLine : o.m_logpen.lopnStyle == PS_DOT ? Qt::DotLine
                                                                                                    : Qt::SolidLine);
      pen.setCapStyle(Qt::SquareCap);
      pen.setJoinStyle(Qt::MiterJoin);
      p_->setPen(pen);
    } else {
      p_->setPen(Qt::NoPen);
    }
    p_->setBrush(Brush(o));
  }
  ~AnnPaint() { p_->restore(); }
  AnnPaint(const AnnPaint&) = delete;
  AnnPaint& operator=(const AnnPaint&) = delete;

  static QBrush Brush(const CAnnDrawObj& o) {
    if (!o.m_bBrush) return Qt::NoBrush;
    if (o.m_dither) return QBrush(*o.m_dither);
    QColor c = Colour(o.m_logbrush.lbColor);
    switch (o.m_logbrush.lbStyle) {
      case BS_NULL: return Qt::NoBrush;
      case BS_HATCHED: {
        static const Qt::BrushStyle kHatch[6] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        int h = o.m_logbrush.lbHatch;
        return QBrush(c, h >= 0 && h < 6 ? kHatch[h] : Qt::SolidPattern);
      }
      default: return QBrush(c);
    }
  }
  // Width of the outline (0 without one).
  static int PenWidth(const CAnnDrawObj& o) {
    return o.m_bPen && o.m_logpen.lopnStyle != PS_NULL ? std::max<LONG>(1, o.m_logpen.lopnWidth.x) : 0;
  }

 private:
  QPainter* p_;
};

void CAnnDrawObj::DrawShape(CDC*, int) {}

void CAnnDrawObj::DitherBrush(CDC*) {
  m_dither = std::make_shared<QImage>(DitherTile(m_logbrush.lbColor));
}

void CAnnDrawObj::RestoreBrush(CDC*) { m_dither.reset(); }

CRect CAnnDrawObj::FrameOn(int client) {
  CRect r = m_position;
  if (client == 1 && m_pDocument) m_pDocument->DocToClient(r);  // normalises
  return r;
}

void CAnnDrawRect::DrawShape(CDC* dc, int client) {
  if (!dc || !dc->Painter()) return;
  QPainter* p = dc->Painter();
  CRect r = m_position;
  if (client == 1 && m_pDocument) {
    // A line keeps its direction: both ends are mapped as points.
    CPoint a(r.left, r.top), b(r.right, r.bottom);
    m_pDocument->DocToClient(a);
    m_pDocument->DocToClient(b);
    r = CRect(a.x, a.y, b.x, b.y);
  }
  if (!SpendOnShape(*this, dc, ShownPixels(p, r, AnnPaint::PenWidth(*this)))) return;
  if (m_nShape == kAnnHighlighter) {
    // The old pixel AND the brush colour, with no outline.
    CRect n(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom));
    p->save();
    p->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p->fillRect(QRect(n.left, n.top, n.Width(), n.Height()), Colour(m_logbrush.lbColor));
    p->restore();
    return;
  }
  AnnPaint paint(p, *this);
  int w = AnnPaint::PenWidth(*this);
  if (m_nShape == kAnnLine) {
    if (!w) return;
    LineEnds(r, m_logpen.lopnWidth.x, m_logpen.lopnWidth.y);
    p->drawLine(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
    return;
  }
  CRect n(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom));
  // The outline lies inside the frame (right and bottom excluded) for the
  // inside-frame style, and is centred on its edge otherwise.
  CRect outer = n;
  if (w > 1 && m_logpen.lopnStyle != PS_INSIDEFRAME)
    outer = CRect(n.left - w / 2, n.top - w / 2, n.right + (w - 1) / 2, n.bottom + (w - 1) / 2);
  bool solid = m_logpen.lopnStyle == PS_SOLID || m_logpen.lopnStyle == PS_INSIDEFRAME;
  if (m_nShape == kAnnRectangle && (solid || !w)) {
    // Whole pixels: the fill inside the outline, then its four sides.
    QRect box(outer.left, outer.top, outer.Width(), outer.Height());
    p->fillRect(box.adjusted(w, w, -w, -w), p->brush());
    if (w) {
      QColor ink = p->pen().color();
      p->fillRect(QRect(box.left(), box.top(), box.width(), std::min(w, box.height())), ink);
      p->fillRect(QRect(box.left(), box.bottom() + 1 - w, box.width(), std::min(w, box.height())), ink);
      p->fillRect(QRect(box.left(), box.top(), std::min(w, box.width()), box.height()), ink);
      p->fillRect(QRect(box.right() + 1 - w, box.top(), std::min(w, box.width()), box.height()), ink);
    }
    return;
  }
  double inset = w / 2.0;
  QRectF box(outer.left + inset, outer.top + inset, std::max(0.0, outer.Width() - 2 * inset),
             std::max(0.0, outer.Height() - 2 * inset));
  switch (m_nShape) {
    case kAnnRoundRect: p->drawRoundedRect(box, m_roundness.x / 2.0, m_roundness.y / 2.0); break;
    case kAnnEllipse: p->drawEllipse(box); break;
    default: p->drawRect(box); break;
  }
}

void CAnnDrawRect::LineEnds(CRect& r, LONG wx, LONG wy) {
  // Each end is pulled in by half the pen width along each axis the line
  // spans, so that the pen's square ends stay inside the frame.
  if (r.right != r.left) {
    if (r.right >= r.left) r.left += (wx + 1) / 2, r.right -= wx / 2;
    else r.left -= wx / 2, r.right += (wx + 1) / 2;
  }
  if (r.bottom != r.top) {
    if (r.bottom >= r.top) r.top += (wy + 1) / 2, r.bottom -= wy / 2;
    else r.top -= wy / 2, r.bottom += (wy + 1) / 2;
  }
}

void CAnnDrawPoly::DrawShape(CDC* dc, int client) {
  if (!dc || !dc->Painter() || m_nPoints == 0) return;
  QPolygon poly;
  for (int i = 0; i < m_nPoints; ++i) {
    CPoint pt(m_points[static_cast<size_t>(i)].x, m_points[static_cast<size_t>(i)].y);
    if (client == 1 && m_pDocument) m_pDocument->DocToClient(pt);
    poly << QPoint(pt.x, pt.y);
  }
  const QRect box = poly.boundingRect();
  const CRect frame(box.left(), box.top(), box.right() + 1, box.bottom() + 1);
  if (!SpendOnShape(*this, dc, ShownPixels(dc->Painter(), frame, AnnPaint::PenWidth(*this)) + 16 * int64_t{m_nPoints}))
    return;
  AnnPaint paint(dc->Painter(), *this);
  dc->Painter()->drawPolygon(poly, m_nPolyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
}

void CAnnDrawBitmap::DrawShape(CDC* dc, int client) {
  if (!dc || !dc->Painter() || !m_pStamp) return;
  CRect n = FrameOn(client);
  n = CRect(std::min(n.left, n.right), std::min(n.top, n.bottom), std::max(n.left, n.right), std::max(n.top, n.bottom));
  QPainter* p = dc->Painter();
  const int64_t stampPixels = int64_t{m_pStamp->biWidth} * std::labs(static_cast<long>(m_pStamp->biHeight));
  if (!SpendOnShape(*this, dc, ShownPixels(p, n, 0) + stampPixels)) return;
  QImage stamp = wjimage::DibToQImage(m_pStamp);
  if (stamp.isNull()) return;
  p->save();
  p->setRenderHint(QPainter::SmoothPixmapTransform, false);
  p->drawImage(QRect(n.left, n.top, n.Width(), n.Height()), stamp);
  p->restore();
}

void CAnnDrawText::DrawShape(CDC* dc, int client) { RenderText(dc, client, 0); }

namespace {
// Keeps in a text object the lines laid out (those drawn and the one that
// did not fit) and the expanded text up to their end, within a few times
// the text's bytes.
void KeepLayout(CAnnDrawText& t, const wjimage::CleanedText& text, wjimage::TextFace& face,
                const wjimage::TextPageSetup& page, uint64_t maxLines) {
  const size_t keep = kKeptLayoutPerByte * t.m_strText.size() + kKeptLayoutFree;
  wjimage::TextPageSetup plain = page;
  plain.work = nullptr;
  wjimage::TextLines lines(text, face, plain, maxLines);
  size_t kept = 0;
  uint64_t end = 0;
  wjimage::TextLine line;
  for (size_t k = 0; k <= static_cast<size_t>(t.m_nLineIndex) && lines.Next(line); ++k) {
    const uint64_t bytes = line.formFeed ? 1 : line.Bytes();
    if (kept + bytes > keep) break;
    t.m_lines.push_back(line.formFeed ? std::string("\f") : text.Text(line.begin, line.end));
    kept += static_cast<size_t>(bytes);
    end = std::max(end, line.end);
  }
  t.m_strExpanded = text.Text(0, std::min<uint64_t>(end, keep));
}
}  // namespace

void CAnnDrawText::RenderText(CDC* dc, int client, int burnIn) {
  if (!dc || !dc->Painter() || m_strText.empty() || !m_pDocument || !m_pDocument->GetOrgDIBPtr()) return;
  CRect n = FrameOn(client);
  n = CRect(std::min(n.left, n.right), std::min(n.top, n.bottom), std::max(n.left, n.right), std::max(n.top, n.bottom));
  m_bDrawn = 1;
  if (n.Width() <= 0 || n.Height() <= 0) return;
  wjimage::AnnDrawScope::Local local(*this, dc);
  wjimage::AnnDrawScope& scope = local.Get();
  if (!scope.Spend(wjimage::kAnnObjectWork)) return;
  int dpi = m_pDocument->m_nLogPixelsY > 0 ? m_pDocument->m_nLogPixelsY : 96;
  int pixels = MulDiv(m_nSize, dpi, 72);
  if (!burnIn) {
    LONG original = m_pDocument->GetDIBSize().cy, shown = m_pDocument->GetShowDIBSize().cy;
    if (original > 0 && shown > 0) pixels = MulDiv(pixels, static_cast<int>(shown), static_cast<int>(original));
  }
  pixels = std::min(pixels, kMaxTextPixels);
  // The font in the object's style: weight, italic, underline, strikeout.
  wjimage::TextStyle style;
  style.weight = m_nWeight;
  style.italic = m_bItalic != 0, style.underline = m_bUnderline != 0, style.strikeOut = m_bStrikeOut != 0;
  wjimage::TextFace* face = pixels < 1 ? nullptr : scope.Face(m_strFace, pixels, style);
  if (!face) return;
  m_dY = 0.0;
  m_nChars = m_nRows = 0;
  m_lines.clear();
  m_strExpanded.clear();
  m_nLineIndex = 0;
  // The text as read back from a text file: tabs expanded, control bytes
  // made spaces (the tabs' spaces are not made).
  const wjimage::CleanedText text(m_strText, m_nChars, std::clamp(m_nTab, 0, kMaxTabColumns));
  wjimage::TextPageSetup page;
  page.width = n.Width();
  page.height = n.Height();
  page.charsPerLine = m_nChars;
  page.linesPerPage = m_nRows;
  page.spacing = std::isfinite(m_dLine) ? static_cast<int>(std::clamp(m_dLine, -1e6, 1e6)) : 0;
  page.fixedPitch = m_nPitch;
  page.work = scope.Work();
  const uint64_t maxLines = wjimage::MaxTextLines(m_strText.size());
  // The lines are laid out first, only until the frame is full: the rows
  // they take (all of the frame when lines go upwards) bound the layer.
  size_t index = 0;
  {
    wjimage::TextLines lines(text, *face, page, maxLines);
    wjimage::TextImageOut(*face, page, m_dY, lines, index, nullptr);
  }
  // What the object draws costs the drawing: the part of the frame its
  // fill covers on the device, the band of rows its lines take there, and
  // (in the layout) each line and each glyph's pixels.
  QPainter* p = dc->Painter();
  const QRect frame(n.left, n.top, n.Width(), n.Height()), shown = frame & VisibleArea(p);
  const int bandRows = page.spacing < 0 || !(m_dY < page.height) ? page.height : static_cast<int>(std::max(m_dY, 0.0));
  const QRect band = QRect(n.left, n.top, n.Width(), bandRows) & shown;
  if (m_bBrush && !shown.isEmpty()) {
    if (!scope.Spend(wjimage::kAnnFillWorkPerPixel * shown.width() * int64_t{shown.height()})) return;
    p->fillRect(shown, Colour(m_logbrush.lbColor));
  }
  m_dY = 0.0;
  index = 0;
  wjimage::TextLines lines(text, *face, page, maxLines);
  if (band.isEmpty()) {
    wjimage::TextImageOut(*face, page, m_dY, lines, index, nullptr);
  } else {
    // Pixels are made only for the part of the lines' band the device
    // shows.
    const int left = band.left() - n.left, top = band.top() - n.top;
    page.visible[0] = left, page.visible[1] = top;
    page.visible[2] = left + band.width(), page.visible[3] = top + band.height();
    if (!scope.Spend(wjimage::kAnnLayerWorkPerPixel * band.width() * int64_t{band.height()})) return;
    QImage layer(band.size(), QImage::Format_ARGB32);
    if (layer.isNull()) return;
    layer.fill(QColor(0, 0, 0, 0));
    QRgb ink = Colour(m_logpen.lopnColor).rgb();
    wjimage::TextImageOut(*face, page, m_dY, lines, index, [&](int x, int y) {
      x -= left, y -= top;
      if (x >= 0 && y >= 0 && x < layer.width() && y < layer.height()) layer.setPixel(x, y, ink);
    });
    p->drawImage(band.topLeft(), layer);
  }
  m_nLineIndex = static_cast<int>(std::min<size_t>(index, INT_MAX));
  KeepLayout(*this, text, *face, page, maxLines);
}

