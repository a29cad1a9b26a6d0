// Photographs kept whole, on records and a grey page made by hand at 300
// dpi (cells of 12 pixels): a picture grows over its pale part, smooth or
// grainy, and out to where its fade leaves paper (on a scanned page at
// 300 and 200 dpi too, the paper noisy and uneven), a picture it overlaps
// joins it, what was read on its tone goes and a caption on the paper
// beside it stays; a chart's labels on the paper within its bounds stay;
// an even tint holding text beside or around a photograph stops it, and
// the text on the tint stays, light type on a dark band too; a block of
// tone no region holds becomes a picture when asked for; a drawing read
// as a scatter of signs loses them and becomes a picture, and so does one
// read as a block of unlikely characters, the label beside it staying.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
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
    for (int y = y0; y < y1; ++y) std::memset(&At(x0, y), grey, x1 - x0);
  }
  // A pencil line 3 pixels wide from (x0, y0) to (x1, y1).
  void Stroke(int x0, int y0, int x1, int y1, uint8_t grey) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      const int x = x0 + (x1 - x0) * i / std::max(steps, 1), y = y0 + (y1 - y0) * i / std::max(steps, 1);
      Fill(x - 1, y - 1, x + 2, y + 2, grey);
    }
  }
  // A photograph's tone over the area: `grey` (x, y) with a grain of up
  // to `grain` levels either way, of which a fade into the paper keeps
  // the share `keep` (x, y).
  template <typename Grey, typename Keep>
  void Photo(int x0, int y0, int x1, int y1, int grain, Grey grey, Keep keep) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const int noise = int(Random() % uint32_t(2 * grain + 1)) - grain;
        At(x, y) = uint8_t(std::clamp(int(std::lround(255 - (255 - grey(x, y) - noise) * keep(x, y))), 0, 255));
      }
  }
  void Photo(int x0, int y0, int x1, int y1, int grain, int grey) {
    Photo(x0, y0, x1, y1, grain, [grey](int, int) { return grey; }, [](int, int) { return 1.0; });
  }
  // The page as a scanner at `dpi` gives it: what is printed lies on
  // paper whose white is a few levels uneven across the page and grained
  // by its fibres (0.3 mm), the sensor adds noise and the optics soften
  // it all.
  void Scan(int dpi) {
    const int step = std::max(2, int(0.3 * dpi / 25.4)), gw = width_ / step + 2;
    std::vector<float> fibre(size_t(gw) * (height_ / step + 2)), across(width_), down(height_);
    for (float& f : fibre) f = float(Random() % 7) - 3;
    for (int x = 0; x < width_; ++x) across[x] = float(3 * std::sin(x * 25.4 / dpi / 40));
    for (int y = 0; y < height_; ++y) down[y] = float(std::cos(y * 25.4 / dpi / 55));
    // The scan, then softened across ([1 2 1]) and down.
    std::vector<float> scanned(size_t(width_) * height_), soft(scanned.size());
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const int gx = x / step, gy = y / step;
        const float ax = float(x % step) / step, ay = float(y % step) / step;
        auto at = [&](int dx, int dy) { return fibre[size_t(gy + dy) * gw + gx + dx]; };
        const float grain =
            (at(0, 0) * (1 - ax) + at(1, 0) * ax) * (1 - ay) + (at(0, 1) * (1 - ax) + at(1, 1) * ax) * ay;
        const float paper = 244 + across[x] * down[y] + grain;
        const int sensor = int(Random() % 13) + int(Random() % 13) - 12;
        scanned[size_t(y) * width_ + x] = At(x, y) * paper / 255 + float(sensor);
      }
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const float* row = &scanned[size_t(y) * width_];
        soft[size_t(y) * width_ + x] = row[std::max(x - 1, 0)] + 2 * row[x] + row[std::min(x + 1, width_ - 1)];
      }
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const float sum = soft[size_t(std::max(y - 1, 0)) * width_ + x] + 2 * soft[size_t(y) * width_ + x] +
                          soft[size_t(std::min(y + 1, height_ - 1)) * width_ + x];
        At(x, y) = uint8_t(std::clamp(std::lround(sum / 16), 0L, 255L));
      }
  }
  const BITMAPINFOHEADER* get() const { return reinterpret_cast<const BITMAPINFOHEADER*>(bytes_.data()); }

 private:
  uint32_t Random() { return (seed_ = seed_ * 1103515245u + 12345u) >> 16; }
  int Stride() const { return (width_ + 3) & ~3; }
  uint8_t& At(int x, int y) { return bytes_[40 + 1024 + size_t(height_ - 1 - y) * Stride() + x]; }
  int width_, height_;
  uint32_t seed_ = 7;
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

// A line of `codes` (Shift-JIS), 40 pixels a side and 44 apart from (x,
// y) unless `at` places them, after the region's lines so far.
void Line(_APL_REGN* r, int x, int y, const std::vector<uint16_t>& codes, const std::vector<std::pair<int, int>>& at = {}) {
  _TYR_CandInf* last = static_cast<_TYR_CandInf*>(r->recogPr);
  while (last != nullptr && last->next != nullptr) last = last->next;
  const int count = int(codes.size());
  for (int i = 0; i <= count; ++i) {
    auto* c = static_cast<_TYR_CandInf*>(::GlobalLock(::GlobalAlloc(GHND, sizeof(_TYR_CandInf))));
    if (i < count) {
      c->cand[0].code = codes[size_t(i)];
      c->x = int16_t(at.empty() ? x + 44 * i : at[size_t(i)].first), c->y = int16_t(at.empty() ? y : at[size_t(i)].second);
      c->width = c->height = 40;
    } else {
      c->cand[0].code = 0x0A;
    }
    (last != nullptr ? last->next : *reinterpret_cast<_TYR_CandInf**>(&r->recogPr)) = c;
    last = c;
  }
}

// A line of 本 (Shift-JIS 0x967B), 40 pixels a side, from (x, y).
void Line(_APL_REGN* r, int x, int y, int count) { Line(r, x, y, std::vector<uint16_t>(size_t(count), 0x967B)); }

int Characters(const _APL_REGN* r) {
  int count = 0;
  for (auto* c = static_cast<const _TYR_CandInf*>(r->recogPr); c != nullptr; c = c->next) count += c->width > 0;
  return count;
}

TEST(PhotoRegions, APhotographGrowsOverItsToneAndWhatWasReadOnItGoes) {
  ChainFreeingEngine engine;
  GreyPage page(1200, 800);
  page.Photo(96, 96, 600, 240, 2, 236);  // a pale sky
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
  EXPECT_EQ(Characters(labels), 5);
  zqcnv::FreeRegionList(head);
}

// A photograph whose sky fades into the paper at the top and the sides,
// a dark tower standing up into the faded sky and foliage that fades out
// at the foot: the layout found only its dark middle; it is kept to its
// printed size, the tower's top inside.
TEST(PhotoRegions, AFadingPhotographIsKeptWholeWithItsDarkParts) {
  ChainFreeingEngine engine;
  GreyPage page(1000, 800);
  const int left = 100, top = 100, right = 900, bottom = 650;
  // How much of the picture a fade keeps at (x, y): all of it 200 pixels
  // in from the top and the sides; the foot fades from 560 down. The tower
  // stays dark to its top.
  auto tower = [](int x, int y) { return x >= 470 && x < 530 && y >= 112 && y < 450; };
  auto kept = [&](int x, int y) {
    if (tower(x, y)) return 1.0;
    const double fromEdge = std::min({x - left, right - 1 - x, y - top}) / 200.0;
    const double fromFoot = y < 560 ? 1 : (bottom - 1 - y) / 90.0;
    return std::clamp(std::min(fromEdge, fromFoot), 0.0, 1.0);
  };
  page.Photo(left, top, right, bottom, 4, [&](int x, int y) {
    if (tower(x, y)) return 50;
    return y < 450 ? 225 : y < 560 ? 110 : 70 + int(40 * std::sin(x / 9.0) * std::sin(y / 7.0));  // sky, ground, leaves
  }, kept);
  _APL_REGN* head = nullptr;
  _APL_REGN* photo = Region(APL_KIND_PICTURE, 180, 300, 640, 300, &head);
  zqcnv::KeepPhotosWhole(page.get(), kDpi, &head);
  ASSERT_EQ(head, photo);
  EXPECT_LE(photo->rect.y, 112) << "the tower's top";
  EXPECT_GE(photo->rect.width, 0.95 * (right - left));
  EXPECT_GE(photo->rect.height, 0.95 * (bottom - top));
  EXPECT_GE(photo->rect.x, left - 12);
  EXPECT_LE(photo->rect.x + photo->rect.width, right + 12);
  EXPECT_LE(photo->rect.y + photo->rect.height, bottom + 12);
  zqcnv::FreeRegionList(head);
}

// An even tint printed around and under photographs (a box with text
// beside the photograph, a caption band touching one) is no part of them:
// the photographs keep their size and the text on the tint stays. A title
// over a photograph's own sky goes with the picture.
TEST(PhotoRegions, AnEvenTintStopsAPhotographAndTheTextOnItStays) {
  ChainFreeingEngine engine;
  GreyPage page(1200, 1000);
  page.Fill(60, 40, 1140, 480, 225);  // a tinted box
  page.Photo(96, 96, 396, 396, 20, 120);
  page.Photo(96, 560, 396, 800, 20, 120);
  page.Fill(96, 800, 520, 860, 200);  // a caption band under the second photograph
  page.Photo(600, 564, 1100, 700, 2, 236);  // a pale sky
  page.Photo(600, 700, 1100, 900, 20, 90);
  _APL_REGN* head = nullptr;
  _APL_REGN* boxed = Region(APL_KIND_PICTURE, 96, 96, 300, 300, &head);
  _APL_REGN* beside = Region(APL_KIND_TEXT, 456, 120, 528, 200, &head);  // three lines on the tint
  for (int y : {120, 200, 280}) Line(beside, 456, y, 12);
  _APL_REGN* banded = Region(APL_KIND_PICTURE, 96, 560, 300, 240, &head);
  _APL_REGN* caption = Region(APL_KIND_TEXT, 110, 810, 220, 40, &head);
  Line(caption, 110, 810, 5);
  _APL_REGN* sky = Region(APL_KIND_PICTURE, 600, 700, 500, 200, &head);
  _APL_REGN* title = Region(APL_KIND_TEXT, 650, 600, 176, 40, &head);
  Line(title, 650, 600, 4);

  zqcnv::KeepPhotosWhole(page.get(), kDpi, &head);

  std::vector<_APL_REGN*> left;
  for (_APL_REGN* r = head; r != nullptr; r = r->next) left.push_back(r);
  ASSERT_EQ(left, (std::vector<_APL_REGN*>{boxed, beside, banded, caption, sky}));
  struct Want {
    const _APL_REGN* picture;
    int x, y, w, h;
  } wants[] = {{boxed, 96, 96, 300, 300}, {banded, 96, 560, 300, 240}, {sky, 600, 564, 500, 336}};
  for (const Want& w : wants) {
    EXPECT_EQ(w.picture->rect.x, w.x);
    EXPECT_EQ(w.picture->rect.y, w.y);
    EXPECT_EQ(w.picture->rect.width, w.w);
    EXPECT_EQ(w.picture->rect.height, w.h);
  }
  EXPECT_EQ(Characters(beside), 36);
  EXPECT_EQ(Characters(caption), 5);
  zqcnv::FreeRegionList(head);
}

// The rectangle's sides within a cell of those given.
void ExpectBox(const _APL_RECT16& got, int left, int top, int right, int bottom) {
  EXPECT_NEAR(got.x, left, 12);
  EXPECT_NEAR(got.y, top, 12);
  EXPECT_NEAR(got.x + got.width, right, 12);
  EXPECT_NEAR(got.y + got.height, bottom, 12);
}

std::vector<_APL_REGN*> Pictures(_APL_REGN* head) {
  std::vector<_APL_REGN*> pictures;
  for (_APL_REGN* r = head; r != nullptr; r = r->next)
    if (r->attr.kind == APL_KIND_PICTURE) pictures.push_back(r);
  return pictures;
}

// Pictures whose parts the layout lost because they are pale and smooth
// (or darken towards their edges and then fade into the paper), each
// beside a tinted box holding two lines of text (a gutter of paper
// between them): the layout found their dark parts; each becomes one
// picture of its printed size, and the box and its text stay as they are.
TEST(PhotoRegions, APictureGrowsOverItsPaleAndSmoothPartsToThePaper) {
  constexpr int left = 100, top = 100, right = 1000, bottom = 760;
  struct Case {
    const char* what;
    void (*draw)(GreyPage*);
    std::vector<std::array<int, 4>> found;  // x, y, w, h of the layout's pictures
  } cases[] = {
      {"a fade to grey 230 at the right, without grain",
       [](GreyPage* p) {
         p->Photo(left, top, right, bottom, 0, [](int x, int) { return 40 + 190 * (x - left) / (right - left); },
                  [](int, int) { return 1.0; });
       },
       {{left, top, 420, bottom - top}}},
      {"a smooth picture vignetted into the paper on all sides",
       [](GreyPage* p) {
         p->Photo(left, top, right, bottom, 0, [](int, int y) { return y < 420 ? 170 : 100; }, [](int x, int y) {
           return std::clamp(std::min({x - left, right - 1 - x, y - top, bottom - 1 - y}) / 80.0, 0.0, 1.0);
         });
       },
       {{300, 420, 500, 200}}},
      {"a screenshot: flat bars on a light-grey ground under a title bar",
       [](GreyPage* p) {
         p->Fill(left, top, right, bottom, 232);
         p->Fill(left, top, right, top + 60, 70);
         p->Fill(200, 300, 300, bottom, 45);
         p->Fill(400, 420, 500, bottom, 110);
         p->Fill(600, 250, 700, bottom, 160);
         p->Fill(800, 500, 900, bottom, 200);
       },
       {{left, top, right - left, 60}, {200, 300, 100, 460}, {400, 420, 100, 340}}},
      {"a photograph darkening towards its edges and corners, then fading into the paper",
       [](GreyPage* p) {
         p->Photo(left, top, right, bottom, 6, [](int x, int y) {
           const double edge = std::min({x - left, right - 1 - x, y - top, bottom - 1 - y}) / 200.0;
           return 160 + int(30 * std::sin(x / 23.0) * std::sin(y / 17.0)) - int(100 * (1 - std::min(1.0, edge)));
         }, [](int x, int y) {
           return std::clamp(std::min({x - left, right - 1 - x, y - top, bottom - 1 - y}) / 70.0, 0.0, 1.0);
         });
       },
       {{350, 300, 400, 250}}},
      {"a photograph fading from dark at its top to white at its foot",
       [](GreyPage* p) {
         p->Photo(left, top, right, bottom, 4, [](int, int y) { return 40 + 215 * (y - top) / (bottom - top); },
                  [](int, int) { return 1.0; });
       },
       {{left, top, right - left, 200}}},
  };
  for (const Case& c : cases) {
    ChainFreeingEngine engine;
    GreyPage page(1400, 880);
    c.draw(&page);
    page.Fill(1040, 100, 1360, 400, 225);
    _APL_REGN* head = nullptr;
    for (const auto& [x, y, w, h] : c.found) Region(APL_KIND_PICTURE, x, y, w, h, &head);
    _APL_REGN* box = Region(APL_KIND_TEXT, 1060, 150, 280, 140, &head);
    Line(box, 1060, 150, 6);
    Line(box, 1060, 230, 6);

    zqcnv::KeepPhotosWhole(page.get(), kDpi, &head);

    const std::vector<_APL_REGN*> pictures = Pictures(head);
    ASSERT_EQ(pictures.size(), 1u) << c.what;
    const _APL_RECT16 got = pictures[0]->rect;
    EXPECT_GE(got.x, left - 12) << c.what;
    EXPECT_GE(got.y, top - 12) << c.what;
    EXPECT_LE(got.x + got.width, right + 12) << c.what;
    EXPECT_LE(got.y + got.height, bottom + 12) << c.what;
    EXPECT_GE(got.width, 0.95 * (right - left)) << c.what;
    EXPECT_GE(got.height, 0.95 * (bottom - top)) << c.what;
    EXPECT_EQ(Characters(box), 12) << c.what;
    zqcnv::FreeRegionList(head);
  }
}

// A scanned page at 300 and 200 dpi (uneven paper with its fibres, sensor
// noise, softening): a photograph whose edges and corners darken and then
// fade into the paper with a caption 2 mm under it, beside it one fading
// from dark to white downwards, and under them one faded on all sides
// beside a tinted box holding two lines of text and lines of text on the
// paper 4 mm away. The layout found their middles: each becomes one
// picture of its printed size, and every character stays.
TEST(PhotoRegions, FadedPhotographsOnAScannedPageAreKeptToTheirPrintedSize) {
  for (const int dpi : {300, 200}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const double mm = dpi / 25.4;
    ChainFreeingEngine engine;
    GreyPage page(int(190 * mm), int(150 * mm));
    // A photograph's texture at (u, v) millimetres into it.
    auto texture = [](double u, double v) {
      return 150 + int(45 * std::sin(u / 7) * std::sin(v / 5 + u / 11) + 20 * std::sin(u / 1.3 + v / 2.1));
    };
    auto smooth = [](double t) {
      t = std::clamp(t, 0.0, 1.0);
      return t * t * (3 - 2 * t);
    };
    struct Printed {
      double x, y, w, h;  // millimetres
      std::function<int(double, double)> grey;
      std::function<double(double, double)> keep;
    };
    const Printed photos[] = {
        {10, 10, 100, 66,
         [&](double u, double v) {
           const double ex = std::min(u, 100 - u), ey = std::min(v, 66 - v);
           return int(texture(u, v) * (1 - 0.35 * (1 - smooth(ex / 18))) * (1 - 0.35 * (1 - smooth(ey / 18))));
         },
         [&](double u, double v) { return smooth(std::min(u, 100 - u) / 7) * smooth(std::min(v, 66 - v) / 7); }},
        {118, 10, 60, 66,
         [&](double u, double v) { return 45 + int((texture(u, v) - 105) * (1 - v / 66) + 210 * v / 66); },
         [](double, double) { return 1.0; }},
        {10, 90, 80, 52, texture,
         [&](double u, double v) { return smooth(std::min({u, 80 - u, v, 52 - v}) / 10); }},
    };
    _APL_REGN* head = nullptr;
    std::vector<_APL_REGN*> found;
    for (const Printed& p : photos) {
      const int x0 = int(p.x * mm), y0 = int(p.y * mm);
      page.Photo(x0, y0, int((p.x + p.w) * mm), int((p.y + p.h) * mm), 6,
                 [&](int x, int y) { return p.grey((x - x0) / mm, (y - y0) / mm); },
                 [&](int x, int y) { return p.keep((x - x0) / mm, (y - y0) / mm); });
      found.push_back(Region(APL_KIND_PICTURE, int((p.x + p.w / 4) * mm), int((p.y + p.h / 4) * mm), int(p.w / 2 * mm),
                             int(p.h / 2 * mm), &head));
    }
    page.Fill(int(96 * mm), int(92 * mm), int(180 * mm), int(120 * mm), 225);
    // Lines of characters 40 pixels a side as the engine reads them, each
    // drawn as three bars.
    std::vector<std::pair<_APL_REGN*, int>> texts;
    auto text = [&](double x, double y, int lines, int count) {
      _APL_REGN* r = Region(APL_KIND_TEXT, int(x * mm), int(y * mm), 44 * count, 80 * lines, &head);
      for (int line = 0; line < lines; ++line) {
        const int ty = int(y * mm) + 80 * line;
        Line(r, int(x * mm), ty, count);
        for (int cx = int(x * mm); cx < int(x * mm) + 44 * count; cx += 44) {
          page.Fill(cx + 4, ty + 8, cx + 36, ty + 13, 30);
          page.Fill(cx + 4, ty + 27, cx + 36, ty + 32, 30);
          page.Fill(cx + 18, ty + 4, cx + 22, ty + 36, 30);
        }
      }
      texts.emplace_back(r, lines * count);
    };
    text(10, 78, 1, 6);    // the caption
    text(100, 96, 2, 8);   // on the tint
    text(94, 126, 2, 10);  // on the paper
    page.Scan(dpi);

    zqcnv::KeepPhotosWhole(page.get(), dpi, &head, true);

    const std::vector<_APL_REGN*> pictures = Pictures(head);
    ASSERT_EQ(pictures, found);
    for (size_t i = 0; i < found.size(); ++i) {
      const Printed& p = photos[i];
      const _APL_RECT16 got = found[i]->rect;
      std::printf("%d dpi, photograph %zu: %.1f x %.1f %%\n", dpi, i, 100 * got.width / (p.w * mm),
                  100 * got.height / (p.h * mm));
      EXPECT_GE(got.x, p.x * mm - 0.03 * p.w * mm) << i;
      EXPECT_GE(got.y, p.y * mm - 0.03 * p.h * mm) << i;
      EXPECT_LE(got.x + got.width, (p.x + p.w) * mm + 0.03 * p.w * mm) << i;
      EXPECT_LE(got.y + got.height, (p.y + p.h) * mm + 0.03 * p.h * mm) << i;
      EXPECT_GE(got.width, 0.95 * p.w * mm) << i;
      EXPECT_GE(got.height, 0.95 * p.h * mm) << i;
    }
    // No picture reaches the text or the tint.
    const _APL_RECT16 tint{int16_t(96 * mm), int16_t(92 * mm), int16_t(84 * mm), int16_t(28 * mm)};
    auto apart = [](const _APL_RECT16& a, const _APL_RECT16& b) {
      return a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
    };
    for (const _APL_REGN* picture : found) {
      EXPECT_TRUE(apart(picture->rect, tint));
      for (const auto& [r, count] : texts) EXPECT_TRUE(apart(picture->rect, r->rect));
    }
    for (const auto& [r, count] : texts) EXPECT_EQ(Characters(r), count);
    zqcnv::FreeRegionList(head);
  }
}

// A misty photograph (greys 180 to 244) in which the layout saw nothing
// becomes a picture where the back-end asks for it; a tinted box holding
// text, a smudge and text on the paper do not.
TEST(PhotoRegions, ABlockOfToneNoRegionHoldsBecomesAPicture) {
  for (const bool keep : {false, true}) {
    ChainFreeingEngine engine;
    GreyPage page(1400, 900);
    page.Photo(100, 100, 900, 600, 4, [](int x, int y) { return 212 + int(28 * std::sin(x / 90.0) * std::sin(y / 70.0)); },
               [](int, int) { return 1.0; });
    page.Fill(1000, 100, 1300, 400, 225);
    page.Fill(1000, 700, 1050, 750, 120);  // a smudge 4 mm a side
    _APL_REGN* head = nullptr;
    _APL_REGN* boxed = Region(APL_KIND_TEXT, 1020, 150, 270, 140, &head);
    Line(boxed, 1020, 150, 6);
    Line(boxed, 1020, 230, 6);
    _APL_REGN* caption = Region(APL_KIND_TEXT, 100, 620, 300, 40, &head);
    Line(caption, 100, 620, 6);

    zqcnv::KeepPhotosWhole(page.get(), kDpi, &head, keep);

    const std::vector<_APL_REGN*> pictures = Pictures(head);
    EXPECT_EQ(head, boxed);
    EXPECT_EQ(boxed->next, caption);
    EXPECT_EQ(Characters(boxed), 12);
    EXPECT_EQ(Characters(caption), 6);
    if (!keep) {
      EXPECT_TRUE(pictures.empty());
    } else {
      ASSERT_EQ(pictures.size(), 1u);
      EXPECT_EQ(pictures[0]->xRes, kDpi);
      ExpectBox(pictures[0]->rect, 100, 100, 900, 600);
    }
    zqcnv::FreeRegionList(head);
  }
}

// Light type printed on dark bands of even tone (black, a dark colour's
// grey, dark grey, navy), the layout's text region holding only the
// type: the band is no picture and every character stays, whether or not
// the back-end asks for pictures of unclaimed tone. Beside them a grainy
// photograph with shapes read on its dark grain and on a flat dark window
// inside it, and heavy black type over its pale sky: those go, and the
// photograph keeps its size.
TEST(PhotoRegions, LightTypeOnADarkBandStaysTextAndTheBandIsNoPicture) {
  for (const int band : {0, 20, 71, 80})
    for (const bool keep : {false, true}) {
      SCOPED_TRACE("band " + std::to_string(band) + (keep ? ", unclaimed tone kept" : ""));
      ChainFreeingEngine engine;
      GreyPage page(1400, 1000);
      page.Fill(60, 60, 1340, 260, uint8_t(band));
      // Two lines of light type, 40 pixels a side, as the engine reads them.
      _APL_REGN* head = nullptr;
      _APL_REGN* type = Region(APL_KIND_TEXT, 100, 90, 8 * 44, 140, &head);
      for (int y : {90, 170}) {
        Line(type, 100, y, 8);
        for (int x = 100; x < 100 + 8 * 44; x += 44) {
          page.Fill(x + 4, y + 8, x + 36, y + 14, 255);
          page.Fill(x + 4, y + 26, x + 36, y + 32, 255);
          page.Fill(x + 18, y + 4, x + 22, y + 36, 255);
        }
      }
      page.Photo(100, 400, 1300, 900, 20, 70);
      page.Photo(100, 400, 1300, 500, 3, 232);  // its sky
      page.Fill(800, 550, 1100, 750, 40);       // a flat dark window in it
      _APL_REGN* photo = Region(APL_KIND_PICTURE, 100, 400, 1100, 500, &head);
      _APL_REGN* grain = Region(APL_KIND_TEXT, 200, 450, 176, 40, &head);
      Line(grain, 200, 450, 4);
      _APL_REGN* window = Region(APL_KIND_TEXT, 850, 600, 176, 40, &head);
      Line(window, 850, 600, 4);
      _APL_REGN* title = Region(APL_KIND_TEXT, 600, 430, 176, 40, &head);
      Line(title, 600, 430, 4);
      for (int x = 600; x < 600 + 4 * 44; x += 44) {
        page.Fill(x, 430, x + 40, 470, 0);
        page.Fill(x + 4, 448, x + 36, 452, 255);
      }

      zqcnv::KeepPhotosWhole(page.get(), kDpi, &head, keep);

      std::vector<_APL_REGN*> left;
      for (_APL_REGN* r = head; r != nullptr; r = r->next) left.push_back(r);
      ASSERT_EQ(left, (std::vector<_APL_REGN*>{type, photo}));
      EXPECT_EQ(Characters(type), 16);
      EXPECT_EQ(photo->rect.y, 400);
      EXPECT_EQ(photo->rect.height, 500);
      EXPECT_NEAR(photo->rect.x + photo->rect.width, 1300, 12);
      zqcnv::FreeRegionList(head);
    }
}

// A pencil drawing of a house (34 x 42 mm) whose strokes the engine read
// as a scatter of signs here and there: the drawing becomes one picture
// where the back-end asks for pictures, and the signs go in every format.
// Words read on the strokes, strokes joined to a caption, and a block of
// signs that covers all its ink (leaders, rules) stay as they are; the
// caption under the drawing always stays.
TEST(PhotoRegions, ADrawingReadAsAScatterOfSignsIsAPicture) {
  const std::vector<uint16_t> signs{'/', 0x815B, 'l', 0x8145, 'I', 0x8142}, words(6, 0x967B);
  const std::vector<std::pair<int, int>> onStrokes{{110, 270}, {190, 180}, {280, 90}, {380, 190}, {130, 430}, {430, 500}};
  const struct {
    const char* name;
    const std::vector<uint16_t>& codes;
    bool joined, allRead, drawing;
  } cases[] = {{"signs on a drawing", signs, false, false, true},
               {"words on a drawing", words, false, false, false},
               {"signs on strokes joined to a caption", signs, true, false, false},
               {"signs that cover all their ink", signs, false, true, false}};
  for (const auto& t : cases)
    for (const bool keep : {false, true}) {
      SCOPED_TRACE(std::string(t.name) + (keep ? ", pictures kept" : ""));
      ChainFreeingEngine engine;
      GreyPage page(1400, 900);
      _APL_REGN* head = nullptr;
      _APL_REGN* read = Region(APL_KIND_TEXT, 100, 90, 400, 500, &head);
      size_t placed = t.codes.size();
      if (t.allRead) {
        // Rows of leaders and rules, every stroke under a character.
        std::vector<uint16_t> codes;
        std::vector<std::pair<int, int>> at;
        for (int y = 100; y < 560; y += 44)
          for (int x = 100; x < 500; x += 44) {
            codes.push_back(t.codes[at.size() % t.codes.size()]);
            at.emplace_back(x, y);
            page.Stroke(x, y + 20, x + 40, y + 20, 110);
            page.Stroke(x + 20, y, x + 20, y + 40, 110);
          }
        Line(read, 0, 0, codes, at);
        placed = codes.size();
      } else {
        page.Stroke(100, 300, 300, 100, 110);  // the roof
        page.Stroke(300, 100, 500, 300, 110);
        for (int x = 200; x < 420; x += 30) page.Stroke(x, 300, x + 60, 240, 110);  // its hatching
        page.Stroke(150, 300, 150, 600, 110);  // the walls
        page.Stroke(450, 300, 450, 600, 110);
        page.Stroke(100, 600, 500, 600, 110);
        page.Stroke(250, 400, 350, 400, 110);  // a window
        page.Stroke(300, 350, 300, 450, 110);
        if (t.joined) page.Stroke(300, 600, 300, 720, 110);
        Line(read, 0, 0, t.codes, onStrokes);
      }
      _APL_REGN* caption = Region(APL_KIND_TEXT, 100, 700, 264, 40, &head);
      Line(caption, 100, 700, 6);
      for (int x = 100; x < 364; x += 44) page.Fill(x + 4, 716, x + 36, 722, 0);

      zqcnv::KeepPhotosWhole(page.get(), kDpi, &head, keep);

      const std::vector<_APL_REGN*> pictures = Pictures(head);
      EXPECT_EQ(Characters(caption), 6);
      if (!t.drawing) {
        EXPECT_TRUE(pictures.empty());
        EXPECT_EQ(head, read);
        EXPECT_EQ(Characters(read), int(placed));
      } else {
        EXPECT_EQ(head, caption);
        ASSERT_EQ(pictures.size(), keep ? 1u : 0u);
        if (keep) ExpectBox(pictures[0]->rect, 100, 100, 500, 600);
      }
      zqcnv::FreeRegionList(head);
    }
}

// Rows of joined loops read as ten characters of another kind: readings
// the engine is far from (山 at 1100) in flat boxes, as strokes run on like
// handwriting give them, with a printed word (記入, read surely) run into
// their region and a printed label beside them, a gutter of a cell and a
// half away. They lose the readings and become one picture; the printed
// word and the label stay. The same readings in the square boxes of
// printed type, or read surely, are text and stay.
TEST(PhotoRegions, StrokesReadAsUnlikelyCharactersAreAPictureAndTheirLabelStays) {
  const struct {
    const char* name;
    uint16_t value;
    int width, height;
    bool drawing;
  } cases[] = {{"unlikely readings in flat boxes", 1100, 60, 24, true},
               {"unlikely readings in square boxes", 1100, 40, 40, false},
               {"sure readings in flat boxes", 760, 60, 24, false}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    ChainFreeingEngine engine;
    GreyPage page(1400, 900);
    _APL_REGN* head = nullptr;
    // Three rows of loops from x 100 to 700, y 100 to 400.
    for (int row = 0; row < 3; ++row)
      for (int x = 100; x < 700; x += 20) {
        const int base = 200 + 100 * row;
        page.Stroke(x, base, x + 10, base - 100 + 30 * (row == 2 ? 1 : 0), 40);
        page.Stroke(x + 10, base - 100 + 30 * (row == 2 ? 1 : 0), x + 20, base, 40);
      }
    _APL_REGN* read = Region(APL_KIND_TEXT, 100, 100, 600, 300, &head);
    std::vector<uint16_t> codes(10, 0x8E52);
    std::vector<std::pair<int, int>> at;
    for (int i = 0; i < 10; ++i) at.emplace_back(120 + 55 * i, 140 + 90 * (i % 3));
    codes.insert(codes.begin(), {0x8B4C, 0x93FC});  // 記入, printed over the top row's start
    at.insert(at.begin(), {{100, 50}, {144, 50}});
    Line(read, 0, 0, codes, at);
    int index = 0;
    for (auto* c = static_cast<_TYR_CandInf*>(read->recogPr); c != nullptr; c = c->next, ++index) {
      if (c->width == 0) continue;
      c->cand[0].value = index < 2 ? 760 : t.value;
      if (index >= 2) c->width = int16_t(t.width), c->height = int16_t(t.height);
    }
    page.Fill(104, 66, 180, 72, 0);
    _APL_REGN* label = Region(APL_KIND_TEXT, 718, 110, 132, 40, &head);
    Line(label, 718, 110, 3);
    for (int x = 718; x < 850; x += 44) page.Fill(x + 4, 126, x + 36, 132, 0);

    zqcnv::KeepPhotosWhole(page.get(), kDpi, &head, true);

    const std::vector<_APL_REGN*> pictures = Pictures(head);
    EXPECT_EQ(Characters(label), 3);
    if (!t.drawing) {
      EXPECT_TRUE(pictures.empty());
      EXPECT_EQ(Characters(read), 12);
    } else {
      EXPECT_EQ(Characters(read), 2);  // the printed word
      EXPECT_EQ(pictures.size(), 1u);
      if (!pictures.empty()) ExpectBox(pictures[0]->rect, 96, 96, 704, 404);
    }
    zqcnv::FreeRegionList(head);
  }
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
