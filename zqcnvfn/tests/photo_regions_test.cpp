// Photographs kept whole, on records and a grey page made by hand at 300
// dpi (cells of 12 pixels): a picture grows over its pale part, a picture
// it overlaps joins it, what was read on its tone goes and a caption on the
// paper beside it stays; a chart's labels on the paper within its bounds
// stay.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fake_engine.h"
#include "platform/global_memory.h"
#include "region_list.h"

namespace {

constexpr int kDpi = 300;

// Frees the chains it is given, whoever made them.
class ChainFreeingEngine : public FakeEngine {
 public:
  void FreeCand(TYR::TYREngine*, _TYR_CandInf* chain) override {
    while (chain != nullptr) {
      _TYR_CandInf* next = chain->next;
      ::GlobalFree(::GlobalHandle(chain));
      chain = next;
    }
  }
};

// An 8-bit grey page, white, with filled rectangles.
class GreyPage {
 public:
  GreyPage(int width, int height) : width_(width), height_(height), bytes_(40 + 1024 + size_t(Stride()) * height, 255) {
    BITMAPINFOHEADER h{};
    h.biSize = 40, h.biWidth = width, h.biHeight = height, h.biPlanes = 1, h.biBitCount = 8;
    std::memcpy(bytes_.data(), &h, sizeof h);
    for (int i = 0; i < 256; ++i) std::memset(&bytes_[40 + 4 * i], i, 3);
  }
  void Fill(int x0, int y0, int x1, int y1, uint8_t grey) {
    for (int y = y0; y < y1; ++y) std::memset(&bytes_[40 + 1024 + size_t(height_ - 1 - y) * Stride() + x0], grey, x1 - x0);
  }
  const BITMAPINFOHEADER* get() const { return reinterpret_cast<const BITMAPINFOHEADER*>(bytes_.data()); }

 private:
  int Stride() const { return (width_ + 3) & ~3; }
  int width_, height_;
  std::vector<uint8_t> bytes_;
};

_APL_REGN* Region(int16_t kind, int x, int y, int w, int h, _APL_REGN** head) {
  auto* r = static_cast<_APL_REGN*>(zqcnv::AllocGlobal(sizeof(_APL_REGN)));
  r->rect = {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
  r->attr.kind = kind;
  r->attr.direction = kind == APL_KIND_TEXT ? 1 : 0;
  r->xRes = r->yRes = kDpi;
  r->dispAttr.fontSize = 110;
  _APL_REGN** link = head;
  while (*link != nullptr) link = &(*link)->next;
  *link = r;
  return r;
}

// A line of 本 (Shift-JIS 0x967B), 40 pixels a side, from (x, y).
void Line(_APL_REGN* r, int x, int y, int count) {
  _TYR_CandInf* last = nullptr;
  for (int i = 0; i <= count; ++i) {
    auto* c = static_cast<_TYR_CandInf*>(::GlobalLock(::GlobalAlloc(GHND, sizeof(_TYR_CandInf))));
    if (i < count) {
      c->cand[0].code = 0x967B;
      c->x = int16_t(x + 44 * i), c->y = int16_t(y), c->width = c->height = 40;
    } else {
      c->cand[0].code = 0x0A;
    }
    (last != nullptr ? last->next : *reinterpret_cast<_TYR_CandInf**>(&r->recogPr)) = c;
    last = c;
  }
}

TEST(PhotoRegions, APhotographGrowsOverItsToneAndWhatWasReadOnItGoes) {
  ChainFreeingEngine engine;
  GreyPage page(1200, 800);
  page.Fill(96, 96, 600, 240, 236);   // a pale sky
  page.Fill(96, 240, 600, 480, 70);   // a dark building under it
  page.Fill(700, 96, 1100, 400, 150); // a chart's bars
  _APL_REGN* head = nullptr;
  _APL_REGN* photo = Region(APL_KIND_PICTURE, 96, 240, 504, 240, &head);    // the layout found the building
  Region(APL_KIND_PICTURE, 500, 120, 60, 60, &head);                       // and a piece of the sky
  _APL_REGN* sky = Region(APL_KIND_TEXT, 150, 150, 200, 40, &head);         // and read shapes in the sky
  Line(sky, 150, 150, 4);
  _APL_REGN* caption = Region(APL_KIND_TEXT, 120, 500, 200, 40, &head);     // on the paper under it
  Line(caption, 120, 500, 4);
  _APL_REGN* chart = Region(APL_KIND_PICTURE, 700, 96, 400, 360, &head);
  _APL_REGN* labels = Region(APL_KIND_TEXT, 720, 410, 300, 40, &head);      // on the paper within the chart
  Line(labels, 720, 410, 5);

  zqcnv::KeepPhotosWhole(page.get(), kDpi, &head);

  std::vector<_APL_REGN*> left;
  for (_APL_REGN* r = head; r != nullptr; r = r->next) left.push_back(r);
  ASSERT_EQ(left, (std::vector<_APL_REGN*>{photo, caption, chart, labels}));
  EXPECT_EQ(photo->rect.x, 96);
  EXPECT_EQ(photo->rect.y, 96);
  EXPECT_EQ(photo->rect.width, 504);
  EXPECT_EQ(photo->rect.height, 384);
  EXPECT_EQ(chart->rect.y + chart->rect.height, 456);  // nothing grew on the paper
  int labelCharacters = 0;
  for (auto* c = static_cast<const _TYR_CandInf*>(labels->recogPr); c != nullptr; c = c->next) labelCharacters += c->width > 0;
  EXPECT_EQ(labelCharacters, 5);
  zqcnv::FreeRegionList(head);
}

// A page the step cannot read (a compressed one here) stays as it is.
TEST(PhotoRegions, APageThatCannotBeReadStaysAsItIs) {
  ChainFreeingEngine engine;
  GreyPage page(120, 80);
  BITMAPINFOHEADER header = *page.get();
  header.biCompression = BI_RLE8;
  _APL_REGN* head = nullptr;
  _APL_REGN* picture = Region(APL_KIND_PICTURE, 10, 10, 20, 20, &head);
  zqcnv::KeepPhotosWhole(&header, kDpi, &head);
  EXPECT_EQ(head, picture);
  EXPECT_EQ(picture->rect.width, 20);
  zqcnv::FreeRegionList(head);
}

}  // namespace
