// Any bytes as an annotation archive (a file, a block or the clipboard
// data): what reads must write back to bytes that read again, survive hit
// tests, scaling and handle queries, and be shown, printed and burnt into
// a small page (two-colour when the input's length is odd) in a view, as a
// host does after loading it.
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../common/time_bound.h"
#include "ann_archive.h"
#include "ann_objects.h"
#include "dib_internal.h"
#include "wjimage/ann_view.h"
#include "wjimage/cdib.h"

namespace {
class QuietView : public CAnnView {
 public:
  void InvalidateRect(const RECT&, bool) override {}
  void SetCapture() override {}
  void ReleaseCapture() override {}
  bool HasCapture() const override { return false; }
  void SetCursor(int) override {}
};

// A white page of 64 x 48, shown at 1.5 times its size.
void Page(CDIB& dib, bool mono) {
  BITMAPINFOHEADER* page = AllocDIB(mono ? 1 : 24, 64, 48);
  if (mono) {
    wjimage::DibColors(page)[0] = RGBQUAD{255, 255, 255, 0};
    wjimage::DibColors(page)[1] = RGBQUAD{0, 0, 0, 0};
  } else {
    std::memset(wjimage::DibBits(page), 0xFF, page->biSizeImage);
  }
  _RESOLUTION res{96, 96, 2};
  dib.SetDIBPointer(page, res);
  CSize shown(96, 72);
  dib.SetZoom(shown);
}
}  // namespace

// fontconfig keeps blocks of its matching caches unreachable; they are the
// library's own, not the annotations'.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  AddTimeBound(argc, argv, 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<CAnnDrawObj*> objects;
  if (!wjimage::ReadAnnArchive(data, size, objects)) {
    if (!objects.empty()) __builtin_trap();  // nothing is made on a refusal
    return 0;
  }
  std::list<CAnnDrawObj*> list(objects.begin(), objects.end());
  std::string again = wjimage::WriteAnnArchive(list);
  std::vector<CAnnDrawObj*> second;
  if (!wjimage::ReadAnnArchive(reinterpret_cast<const uint8_t*>(again.data()), again.size(), second))
    __builtin_trap();
  for (CAnnDrawObj* o : second) delete o;

  QuietView view;
  CDIB dib;
  Page(dib, size % 2 == 1);
  dib.CreateView(&view);
  for (CAnnDrawObj* o : objects) {
    o->IntersectsRect(CRect(0, 0, 100, 100));
    for (int h = 1; h <= o->HandleCount() && h <= 16; ++h) o->HandlePoint(h);
    o->HitHandle(CPoint(5, 5), nullptr, 0);
    dib.AddObject(o);  // the page owns it from here
  }
  // As a load does: the objects follow the page's zoom.
  dib.ZoomAnnObjects(dib.GetXZoom(), dib.GetYZoom());
  if (!objects.empty()) dib.Select(objects.front(), 0);
  {
    QImage screen(120, 90, QImage::Format_RGB32);
    QPainter painter(&screen);
    CDC dc(&painter, screen.width(), screen.height(), 96, 96);
    CPoint at(0, 0);
    dib.ShowDIB(&dc, at);
    dib.SetDisplayRect(7, 5, 96, 72);
    dib.ShowImage(&dc, CPoint(0, 0));
  }
  {
    QImage sheet(150, 110, QImage::Format_RGB32);
    QPainter painter(&sheet);
    CDC dc(&painter, sheet.width(), sheet.height(), 150, 150, true);
    dib.PrintDIB(&dc, 1, 0, 0, 0, 0);
  }
  dib.AttachAnn(0);
  return 0;
}
