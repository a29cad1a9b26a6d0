// Pages and canvases for the annotation drawing tests: a white page shown
// at its own size, a canvas painted through a device context, and what
// ink a painting holds.
#pragma once
#include <QImage>
#include <QPainter>
#include <functional>
#include "ann_objects.h"
#include "processing_fixture.h"
#include "wjimage/cdc.h"

namespace wjtest {
// A white page of w x h at 96 dpi, shown at its own size.
inline void WhitePage(CDIB& dib, int w, int h) {
  BITMAPINFOHEADER* page = Grey24(w, h, [](int, int) { return 255; });
  _RESOLUTION res{96, 96, 2};
  dib.SetDIBPointer(page, res);
  CSize size(w, h);
  dib.SetZoom(size);
}

// A white canvas of w x h painted through a device context.
inline QImage Paint(int w, int h, bool printer, int dpi, const std::function<void(CDC&, QPainter&)>& draw) {
  QImage canvas(w, h, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  CDC dc(&painter, w, h, dpi, dpi, printer);
  draw(dc, painter);
  return canvas;
}

inline int Ink(const QImage& im) {
  int n = 0;
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x) n += (im.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  return n;
}

inline int Differing(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
  return n;
}

// The box of the pixels that are not white (empty when there are none).
inline QRect InkBox(const QImage& im) {
  QRect box;
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x)
      if ((im.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
  return box;
}

inline CAnnDrawText* Text(const CRect& frame, float zoom, const char* text) {
  auto* t = new CAnnDrawText(frame);
  t->m_fZoomX = t->m_fZoomY = zoom;
  t->m_strText = text;
  t->m_nSize = 12;
  return t;
}
}  // namespace wjtest
