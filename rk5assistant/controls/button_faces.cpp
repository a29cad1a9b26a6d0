// Face images of the drawn buttons, painted with QPainter.
#include "controls/button_faces.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/draw_button.h"
#include "controls/ui_font.h"

namespace {

struct SchemeRow {
  QRgb colors[6];
};

// Faces 0 to 4: upper top, upper middle, lower middle, lower bottom, upper
// border, lower border.
constexpr SchemeRow kStandardScheme[5] = {
    {{qRgb(170, 222, 236), qRgb(52, 179, 209), qRgb(0, 160, 198), qRgb(73, 187, 214), qRgb(170, 222, 236),
      qRgb(4, 72, 118)}},
    {{qRgb(18, 124, 150), qRgb(12, 125, 151), qRgb(61, 173, 200), qRgb(158, 212, 225), qRgb(4, 72, 118),
      qRgb(170, 222, 236)}},
    {{qRgb(170, 222, 236), qRgb(52, 179, 209), qRgb(0, 160, 198), qRgb(73, 187, 214), qRgb(4, 72, 118),
      qRgb(4, 72, 118)}},
    {{qRgb(201, 201, 201), qRgb(182, 182, 182), qRgb(156, 156, 156), qRgb(171, 171, 171), qRgb(176, 176, 176),
      qRgb(96, 96, 96)}},
    {{qRgb(195, 232, 241), qRgb(154, 217, 233), qRgb(75, 187, 214), qRgb(189, 230, 240), qRgb(215, 240, 246),
      qRgb(1, 108, 149)}},
};

QBrush CaptionBrush(const CaptionColors& colors) {
  QLinearGradient gradient(0, 0, 0, 100);
  gradient.setColorAt(0, colors.top);
  gradient.setColorAt(1, colors.bottom);
  gradient.setSpread(QGradient::RepeatSpread);
  return QBrush(gradient);
}

// A paintable copy of a base face of the same size.
QImage PaintableCopy(const QImage& base) {
  QImage copy = base.copy();
  if (copy.format() == QImage::Format_Indexed8 || copy.format() == QImage::Format_Mono ||
      copy.format() == QImage::Format_MonoLSB)
    copy = copy.convertToFormat(QImage::Format_RGB32);
  return copy;
}

// Arc angles are clockwise from three o'clock (y grows downwards); Qt's go
// the other way, in sixteenths of a degree.
void Arc(QPainter& painter, const QRectF& box, int start, int sweep) {
  painter.drawArc(box, -start * 16, -sweep * 16);
}

}  // namespace

QColor SystemButtonFaceColor() {
  if (qGuiApp != nullptr) return QGuiApplication::palette().color(QPalette::Window);
  return QColor(240, 240, 240);
}

PanelScheme StandardButtonScheme(int face, const QColor& background) {
  const SchemeRow& row = kStandardScheme[face >= 0 && face < 5 ? face : 0];
  return PanelScheme{QColor(row.colors[0]), QColor(row.colors[1]), QColor(row.colors[2]), QColor(row.colors[3]),
                     QColor(row.colors[4]), QColor(row.colors[5]), background};
}

FaceImages StandardButtonPanels(QSize size, const QColor& background) {
  FaceImages faces;
  for (int face = 0; face < 5; ++face)
    DrawRoundPanel(StandardButtonScheme(face, background), QRect(QPoint(0, 0), size), &faces[face]);
  return faces;
}

void DrawRoundPanel(const PanelScheme& scheme, const QRect& rect, QImage* image) {
  // Edges as the window system gives them: right and bottom are exclusive.
  const int L = rect.x(), T = rect.y(), R = rect.x() + rect.width(), B = rect.y() + rect.height();
  const int H = B - T;
  *image = QImage(rect.width() > 0 ? rect.width() : 1, rect.height() > 0 ? rect.height() : 1,
                  QImage::Format_ARGB32);
  image->fill(scheme.background.rgb() | 0xFF000000u);
  if (rect.width() <= 2 || H <= 4) return;
  QPainter painter(image);
  painter.setRenderHint(QPainter::Antialiasing);

  QPainterPath panel;
  panel.addRoundedRect(QRectF(L + 1, T, R - L - 1, H), H / 2.0, H / 2.0);
  const int middle = (T + B) / 2;

  QPainterPath upperBox;
  upperBox.addRect(QRectF(L + 1, T, R - L - 1, middle - T));
  QLinearGradient upper(L, T, L, middle);
  upper.setColorAt(0, scheme.upperTop);
  upper.setColorAt(1, scheme.upperMiddle);
  painter.fillPath(panel.intersected(upperBox), upper);

  QPainterPath lowerBox;
  lowerBox.addRect(QRectF(L + 1, middle, R - 1 - (L + 1), B - 1 - middle));
  QLinearGradient lower(L, middle, L, B - 1);
  lower.setColorAt(0, scheme.lowerMiddle);
  lower.setColorAt(1, scheme.lowerBottom);
  painter.fillPath(panel.intersected(lowerBox), lower);

  const int X0 = L + 1, X1 = R - 2, Y = T + 1, D = B - Y - 2;
  const QRectF rightEnd(X1 - D, Y, D, D), leftEnd(X0, Y, D, D);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(scheme.upperBorder, 2));
  painter.drawLine(QPointF(D / 2 + X0 - 1, Y), QPointF(X1 - D / 2 + 1, Y));
  Arc(painter, rightEnd, 270, 75);
  Arc(painter, leftEnd, 195, 75);
  painter.setPen(QPen(scheme.lowerBorder, 2));
  Arc(painter, rightEnd, 345, 105);
  painter.drawLine(QPointF(X1 - D / 2 + 1, B - 2), QPointF(D / 2 + X0 - 1, B - 2));
  Arc(painter, leftEnd, 90, 105);
}

void DrawButtonCaption(const QRect& rect, const QString& caption, const CaptionColors& colors, QImage* image) {
  QPainter painter(image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  painter.setFont(UiGothicFont(13, 600));
  painter.setPen(QPen(CaptionBrush(colors), 1));
  painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, caption);
}

std::array<QRect, 7> JobButtonTextBoxes(const QRect& r) {
  const int L = r.x(), T = r.y(), W = r.width(), h = r.height() / 2;
  return {QRect(L + 57, T + 2, 25, h),     QRect(L + 75, T + 2, W - 70, h), QRect(L + 60, T + h - 2, W, h),
          QRect(L + 90, T + h - 2, 70, h), QRect(L + 153, T + h - 2, 50, h), QRect(L + 187, T + h - 2, 45, h),
          QRect(L + 228, T + h - 2, 57, h)};
}

FittedText FitTextToWidth(const QString& text, const QFont& font, int width) {
  const int size = font.pixelSize() > 0 ? font.pixelSize() : 13;
  const int smallest = std::max((size * 3 + 2) / 4, 1);
  QFont fitted = font;
  for (int px = size; px >= smallest; --px) {
    fitted.setPixelSize(px);
    if (QFontMetrics(fitted).horizontalAdvance(text) <= width) return {fitted, text};
  }
  return {fitted, QFontMetrics(fitted).elidedText(text, Qt::ElideRight, width)};
}

int RoundEndInnerRight(const QRect& rect, int top, int bottom) {
  // The end's arc as DrawRoundPanel draws it: a circle of diameter D at
  // the right, its border a 2-pixel pen centred on it.
  const int R = rect.x() + rect.width(), Y = rect.y() + 1, B = rect.y() + rect.height();
  const double D = B - Y - 2, radius = D / 2 - 1, cx = (R - 2) - D / 2, cy = Y + D / 2;
  // The row edge farthest from the centre decides.
  const double dy = std::max(std::abs(top - cy), std::abs(bottom - cy));
  if (radius <= 0 || dy >= radius) return static_cast<int>(std::floor(cx));
  return static_cast<int>(std::floor(cx + std::sqrt(radius * radius - dy * dy)));
}

namespace {

// The rows a text in a font takes when drawn vertically centred in a box.
std::pair<int, int> TextRows(const QFont& font, const QRect& box) {
  const int height = QFontMetrics(font).height();
  const int top = box.y() + (box.height() - height) / 2;
  return {top, top + height};
}

// The settings line (scan type to file format) when a text would be cut in
// its box: the five texts in one size, each at its box or right after the
// text before it, so that a long paper name moves the others to the right;
// in the largest size from the small font's own down to three quarters of
// it at which all five end before the line does. False (nothing changed)
// when they do not fit even then.
bool FlowSettingsLine(const std::array<QRect, 7>& boxes, int right, const JobButtonTexts& texts,
                      const QFont& small, int gap, JobButtonPlaces* places) {
  const int size = small.pixelSize();
  for (int px = size; px >= std::max((size * 3 + 2) / 4, 1); --px) {
    QFont font = small;
    font.setPixelSize(px);
    const QFontMetrics metrics(font);
    std::array<int, 7> left{};
    int end = boxes[2].x() - gap;
    for (size_t i = 2; i < boxes.size(); ++i) {
      left[i] = std::max(boxes[i].x(), end + gap);
      end = left[i] + metrics.horizontalAdvance(texts[i]);
    }
    if (end > right) continue;
    for (size_t i = 2; i < boxes.size(); ++i) {
      const int spanRight = i + 1 < boxes.size() ? left[i + 1] - gap : right;
      (*places)[i].span = QRect(left[i], boxes[i].y(), spanRight - left[i], boxes[i].height());
      (*places)[i].fitted = {font, texts[i]};
    }
    return true;
  }
  return false;
}

}  // namespace

JobButtonPlaces PlaceJobButtonTexts(const QRect& rect, const JobButtonTexts& texts) {
  constexpr int kGap = 2;  // between one text and the next on its line
  const std::array<QRect, 7> boxes = JobButtonTextBoxes(rect);
  const QFont heading = UiGothicFont(14, 900), small = UiGothicFont(13, 100);
  JobButtonPlaces places;
  for (size_t i = 0; i < boxes.size(); ++i) {
    int left = boxes[i].x();
    int right = std::min(boxes[i].x() + boxes[i].width(), rect.x() + rect.width());
    if (i == 1 && !texts[0].isEmpty()) {
      // The number keeps its whole box; the name moves past it.
      const FittedText& number = places[0].fitted;
      left = std::max(left, places[0].span.x() + QFontMetrics(number.font).horizontalAdvance(number.text) + kGap);
    } else if (i >= 2 && i + 1 < boxes.size()) {
      right = std::min(right, boxes[i + 1].x() - kGap);
    }
    // Not past the rounded end on the text's rows (at its largest size,
    // whose rows hold those of every smaller one).
    const auto [top, bottom] = TextRows(i < 2 ? heading : small, boxes[i]);
    right = std::min(right, RoundEndInnerRight(rect, top, bottom));
    places[i].span = QRect(left, boxes[i].y(), std::max(right - left, 0), boxes[i].height());
    places[i].fitted = FitTextToWidth(texts[i], i < 2 ? heading : small, places[i].span.width());
  }
  for (size_t i = 2; i < boxes.size(); ++i)
    if (places[i].fitted.text != texts[i]) {
      FlowSettingsLine(boxes, places[boxes.size() - 1].span.right() + 1, texts, small, kGap, &places);
      break;
    }
  return places;
}

void DrawPlacedTexts(QImage* image, const JobButtonPlaces& places, const CaptionColors& colors) {
  QPainter painter(image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  painter.setPen(QPen(CaptionBrush(colors), 1));
  for (const PlacedText& place : places) {
    if (place.fitted.text.isEmpty() || place.span.width() <= 0) continue;
    painter.setClipRect(place.span);  // no ink past the span, whatever the face's overhangs
    painter.setFont(place.fitted.font);
    painter.drawText(place.span, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, place.fitted.text);
  }
}

void DrawJobButtonTexts(const QRect& rect, QImage* image, const JobButtonTexts& texts, const CaptionColors& colors) {
  DrawPlacedTexts(image, PlaceJobButtonTexts(rect, texts), colors);
}

void SetButtonFace(CDrawButton* button, const FaceImages& base, const QString& caption, const CaptionColors* colors) {
  const CaptionColors pair = colors != nullptr ? *colors : CaptionColors{Qt::black, Qt::black};
  FaceImages faces;
  for (int i = 0; i < kButtonFaceCount; ++i) {
    if (base[i].isNull()) continue;
    faces[i] = PaintableCopy(base[i]);
    DrawButtonCaption(faces[i].rect(), caption, pair, &faces[i]);
  }
  button->SetBitmaps(faces);
  button->SetCaption(caption);
}

void SetButtonFaceWithIcon(CDrawButton* button, const FaceImages& base, const QIcon& icon,
                           const JobButtonTexts& texts, const CaptionColors* colors) {
  FaceImages faces;
  for (int i = 0; i < kButtonFaceCount; ++i) {
    if (base[i].isNull()) continue;
    const CaptionColors pair =
        colors != nullptr ? colors[i == FACE_CHOSEN ? 1 : 0] : CaptionColors{Qt::black, Qt::black};
    faces[i] = PaintableCopy(base[i]);
    {
      QPainter painter(&faces[i]);
      icon.paint(&painter, QRect(14, 6, 32, 32));
    }
    DrawJobButtonTexts(faces[i].rect(), &faces[i], texts, pair);
  }
  button->SetBitmaps(faces);
  button->SetCaption(texts[1]);
}

int ReplaceKeyColor(const QColor& color, QImage* image) {
  if (image == nullptr || image->depth() != 24) return 0;
  const QRgb key = qRgb(255, 0, 255), replacement = color.rgb();
  for (int y = 0; y < image->height(); ++y)
    for (int x = 0; x < image->width(); ++x)
      if ((image->pixel(x, y) & 0xFFFFFFu) == (key & 0xFFFFFFu)) image->setPixel(x, y, replacement);
  return 1;
}
