// Photographs on a page through the real engine and the driver: each is
// kept whole as one picture (its pale sky, its dark ground, a fade into
// the paper included) in the Office formats, nothing of it is read as
// text there or in the searchable PDF's text layer, and the captions
// beside (on a tinted box) and under the photographs stay text. A second
// page, in a face new to these tests: a photograph whose edges fade into
// the paper is kept to its printed size, and text on even tints around
// and under photographs (a box, a band touching one) stays text. Light
// type on dark bands (black, coloured, dark grey, a banner, a table's
// reversed header) is written in every Office format as in the
// searchable PDF. Pencil drawings beside text are pictures, not text,
// and so are handwriting-like strokes, the printed label beside them
// staying text.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <regex>
#include <sstream>

#include "office_engine_fixture.h"

namespace {

using zqtest::Folded;

// A photograph drawn at a place of the page, in millimetres.
struct Photo {
  enum Kind {
    kPaleSky,
    kDarkGround,
    kFade,
    kMeadow,
    kVignette,
    kHarbour,
    kSkyline,
    kSmoothFade,
    kSmoothVignette,
    kLowContrast,
    kScreenshot,
    kSketch,
    kCursive
  } kind;
  double x, y, w, h;
};

// An even tint printed under text, in millimetres.
struct Tint {
  double x, y, w, h;
  int grey;
};

// Text at a place of the page, in millimetres; light type on what is
// under it when `light`.
struct Text {
  std::vector<std::string> lines;
  double x, y, points;
  bool light = false;
};

const std::vector<Photo>& Photos() {
  static const std::vector<Photo> photos{
      {Photo::kPaleSky, 12, 25, 80, 53},      // a building under a pale sky
      {Photo::kDarkGround, 12, 95, 50, 33},   // a flower and a bud on a dark ground
      {Photo::kFade, 85, 95, 80, 33},         // dark at the left, fading into the paper
      {Photo::kMeadow, 12, 160, 70, 35},      // letter-sized flowers on a pale meadow over a dark wood
  };
  return photos;
}

const std::vector<Text>& Texts() {
  static const std::vector<Text> texts{
      {{"駅前の写真"}, 12, 6, 14},
      {{"図１　駅前の様子", "昨年の春に撮影"}, 100, 45, 11},  // beside the photograph, on a tint
      {{"図２　庭の花"}, 12, 131, 11},                        // under the photographs
      {{"図３　夕方の空"}, 85, 131, 11},
      {{"写真はいずれも当社の広報部が撮影しました。"}, 12, 150, 11},
      {{"図４　野原の花"}, 90, 175, 11},
  };
  return texts;
}

// A pencil line from (u0, v0) to (u1, v1) at (u, v): its grey, or 255
// off it.
int Pencil(double u, double v, double u0, double v0, double u1, double v1, int grain) {
  const double du = u1 - u0, dv = v1 - v0;
  const double t = std::clamp(((u - u0) * du + (v - v0) * dv) / (du * du + dv * dv), 0.0, 1.0);
  const double d = std::hypot(u - u0 - t * du, v - v0 - t * dv) / 0.007;
  return d < 1 ? 105 + int(120 * d * d) + 3 * grain : 255;
}

// A drawing's pencil lines at (u, v): `count` polylines of 50 steps
// along `curve` (line i at t from 0 to 1), found through a grid of cells
// 0.05 a side that each list the steps near them.
template <typename Curve>
int Strokes(double u, double v, int grain, int count, Curve curve) {
  using Step = std::array<double, 4>;
  static std::vector<std::vector<Step>> near;  // one drawing for each kind
  if (near.empty()) {
    near.resize(21 * 21);
    for (int i = 0; i < count; ++i)
      for (int k = 0; k < 50; ++k) {
        const auto [u0, v0] = curve(i, k / 50.0);
        const auto [u1, v1] = curve(i, (k + 1) / 50.0);
        for (int gv = std::max(0, int(std::min(v0, v1) * 20) - 1); gv <= std::min(20, int(std::max(v0, v1) * 20) + 1); ++gv)
          for (int gu = std::max(0, int(std::min(u0, u1) * 20) - 1); gu <= std::min(20, int(std::max(u0, u1) * 20) + 1); ++gu)
            near[gv * 21 + gu].push_back({u0, v0, u1, v1});
      }
  }
  int grey = 255;
  for (const Step& s : near[std::clamp(int(v * 20), 0, 20) * 21 + std::clamp(int(u * 20), 0, 20)])
    grey = std::min(grey, Pencil(u, v, s[0], s[1], s[2], s[3], grain));
  return grey;
}

// The grey of a photograph at (u, v), both from 0 to 1 across it: fine
// texture over each kind's shading.
int Shade(Photo::Kind kind, double u, double v, uint32_t noise) {
  const int grain = int(noise % 9) - 4;
  switch (kind) {
    case Photo::kPaleSky:
      if (v < 0.45) return 236 + int(10 * v / 0.45) + grain / 2;  // sky, lightest at the horizon
      return (std::fmod(u * 12, 1) < 0.35 && std::fmod(v * 9, 1) < 0.5 ? 150 : 70) + 4 * grain;
    case Photo::kDarkGround: {
      const double flower = std::hypot((u - 0.45) / 0.3, (v - 0.5) / 0.42);
      const double bud = std::hypot((u - 0.85) / 0.07, (v - 0.25) / 0.1);
      if (flower < 1) return 215 + 3 * grain;
      if (bud < 1) return 195 + 3 * grain;
      // Leaves in the shade: blotches from dark to mid grey.
      return 80 + int(40 * std::sin(u * 23) * std::sin(v * 17 + u * 5)) + 5 * grain;
    }
    case Photo::kFade: return std::min(248, 50 + int(196 * u) + grain);
    case Photo::kMeadow: {
      // A dark wood under a pale meadow with a flower in each cell of a
      // 9 x 3 grid, set off by the row.
      if (v > 0.55) return 55 + int(30 * std::fmod(u * 7 + v * 3, 1)) + 3 * grain;
      const double cu = std::fmod(u * 9 + 0.37 * std::floor(v / 0.55 * 3), 1), cv = std::fmod(v / 0.55 * 3, 1);
      const double r = std::hypot(cu - 0.5, (cv - 0.5) * 0.9);
      return r < 0.2 && r > 0.09 ? 60 + 2 * grain : 232 + int(10 * v) + grain / 2;
    }
    case Photo::kVignette: {
      // A tower against a sky that fades into the paper towards the top
      // and the sides, a field, and foliage fading out at the foot.
      const double edge = std::clamp(std::min({u, 1 - u, v}) / 0.18, 0.0, 1.0);
      if (std::abs(u - 0.52) < 0.04 && v > 0.05 && v < 0.62) return 45 + 4 * grain;  // the tower, dark to its top
      int grey;
      if (v < 0.62) {
        grey = 190 + int(30 * v) + grain;  // sky
      } else if (v < 0.8) {
        grey = 120 + int(25 * std::sin(u * 40)) + 4 * grain;  // field
      } else {
        grey = 70 + int(50 * std::sin(u * 61) * std::sin(v * 47)) + 6 * grain;  // foliage
      }
      const double keep = std::min(edge, std::clamp((1 - v) / 0.12, 0.0, 1.0));
      return 255 - int((255 - grey) * keep);
    }
    case Photo::kHarbour:
      // Boats on water under a hazy sky: mid greys with ripples.
      return (v < 0.4 ? 200 - int(40 * v) : 110 + int(35 * std::sin(u * 30 + v * 12))) + 4 * grain;
    case Photo::kSmoothFade:
      // Dark water at the left under a sunset that brightens, smooth (no
      // grain left) over its right half, to grey 230 at the right edge.
      return 40 + int(190 * u + 20 * std::sin(v * 9) * (1 - u)) + int(grain * std::max(0.0, 1 - 2 * u));
    case Photo::kSmoothVignette: {
      // A tower under a smooth sky over a field, the whole fading into the
      // paper on all four sides.
      const double keep = std::clamp(std::min({u, 1 - u, v, 1 - v}) / 0.15, 0.0, 1.0);
      int grey = v < 0.6 ? 170 + int(40 * v) : 90 + int(30 * std::sin(u * 35)) + 4 * grain;
      if (std::abs(u - 0.5) < 0.05 && v > 0.1 && v < 0.6) grey = 60;
      return 255 - int((255 - grey) * keep);
    }
    case Photo::kLowContrast:
      // Mist: greys from 180 to 244 only.
      return 212 + int(28 * std::sin(u * 7 + v * 2) * std::sin(v * 5)) + grain / 2;
    case Photo::kScreenshot: {
      // A window: a dark title bar over a light-grey ground holding four
      // bars of flat colour.
      static constexpr int kBars[] = {45, 110, 160, 200};
      if (v < 0.12) return 70;
      for (int bar = 0; bar < 4; ++bar) {
        const double left = 0.1 + 0.22 * bar;
        if (u >= left && u < left + 0.14 && v > 0.9 - 0.15 * (bar + 2)) return kBars[bar];
      }
      return 232;
    }
    case Photo::kSketch:
      // A tree beside a house on rolling ground, grass under it and the
      // house's roof hatched, in pencil lines reaching every side.
      return Strokes(u, v, grain, 20, [](int i, double t) -> std::pair<double, double> {
        constexpr double kPi = 3.14159265358979;
        switch (i) {
          case 0: return {t, 0.85 + 0.04 * std::sin(t * 9)};                                     // ground
          case 1: return {0.3 + 0.02 * std::sin(t * 7), 0.45 + 0.4 * t};                         // trunk
          case 2: return {0.38 + 0.02 * std::sin(t * 5), 0.45 + 0.4 * t};
          case 3: return {0.34 + 0.3 * std::cos(2 * kPi * t), 0.26 + 0.21 * std::sin(2 * kPi * t)};  // crown
          case 4: return {0.55 + 0.4 * t, 0.52};                                                 // house
          case 5: return {0.58, 0.52 + 0.34 * t};
          case 6: return {0.92, 0.52 + 0.34 * t};
          case 7: return {0.5 + 0.25 * t, 0.54 - 0.24 * t};                                      // roof
          case 8: return {0.75 + 0.25 * t, 0.3 + 0.24 * t};
          case 9: return {0.68 + 0.1 * t, 0.7 + 0.0 * t};                                        // a window
          case 10: return {0.68 + 0.1 * t, 0.62 + 0.08 * std::fmod(t * 4, 1)};
          default:
            if (i < 15) return {0.62 + 0.06 * (i - 11) + 0.05 * t, 0.5 - 0.12 * t};             // hatching
            return {0.05 + 0.2 * (i - 15) + 0.02 * std::sin(t * 3), 0.9 + 0.1 * t};            // grass
        }
      });
    case Photo::kCursive:
      // Four rows of three words of joined loops, like a line of hasty
      // handwriting, from side to side and top to bottom.
      return Strokes(u, v, grain, 12, [](int i, double t) -> std::pair<double, double> {
        constexpr double kPi = 3.14159265358979;
        const int row = i / 3, word = i % 3;
        const double phase = 2 * kPi * (4 + row % 2) * t, tall = row == 0 || word == 1 ? 0.22 : 0.14;
        return {0.01 + 0.335 * word + 0.31 * t - 0.02 * std::sin(phase),
                0.22 + 0.26 * row - tall * (1 - std::cos(phase)) / 2};
      });
    case Photo::kSkyline: {
      // A pale sky over the roofs of a town.
      const double roof = 0.55 + 0.12 * std::sin(u * 9) * std::cos(u * 4);
      return v < roof ? 228 + int(12 * v) + grain / 2 : 80 + int(30 * std::fmod(u * 13, 1)) + 3 * grain;
    }
  }
  return 255;
}

// A page of photographs, tints and texts, `w` x `h` millimetres at `dpi`.
bool DrawPhotoPage(const std::vector<Photo>& photos, const std::vector<Tint>& tints, const std::vector<Text>& texts,
                   double w, double h, const char* face, int dpi, zqtest::RenderedPage* page) {
  const double mm = dpi / 25.4;
  *page = zqtest::RenderedPage();
  page->width = int(w * mm), page->height = int(h * mm);
  page->grey.assign(size_t(page->width) * page->height, 255);
  for (const Tint& t : tints)
    for (int y = int(t.y * mm); y < int((t.y + t.h) * mm); ++y)
      for (int x = int(t.x * mm); x < int((t.x + t.w) * mm); ++x) page->grey[size_t(y) * page->width + x] = uint8_t(t.grey);
  uint32_t seed = 2024;
  for (const Photo& p : photos) {
    const int x0 = int(p.x * mm), y0 = int(p.y * mm), pw = int(p.w * mm), ph = int(p.h * mm);
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x) {
        seed = seed * 1103515245u + 12345u;
        const int shade = std::clamp(Shade(p.kind, double(x) / pw, double(y) / ph, seed >> 16), 0, 255);
        page->grey[size_t(y0 + y) * page->width + x0 + x] = uint8_t(shade);
      }
  }
  for (const Text& t : texts) {
    // The drawing puts the em square's top left two ems in.
    const double em = t.points * dpi / 72;
    zqtest::RenderedPage piece;
    const int pw = page->width, ph = int(em * (4 + 1.5 * t.lines.size()));
    if (!zqtest::RenderPage(t.lines, false, face, t.points, dpi, pw, ph, &piece)) return false;
    const int dx = int(t.x * mm - 2 * em), dy = int(t.y * mm - 2 * em);
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x) {
        const int px = x + dx, py = y + dy;
        if (px < 0 || py < 0 || px >= page->width || py >= page->height) continue;
        uint8_t& to = page->grey[size_t(py) * page->width + px];
        const int ink = 255 - piece.grey[size_t(y) * pw + x];
        to = t.light ? uint8_t(to + (255 - to) * ink / 255) : std::min<uint8_t>(to, uint8_t(255 - ink));
      }
  }
  return true;
}

// The first page: the photographs and texts at `dpi`. The caption beside
// the first photograph stands on a tinted box, a gutter of paper away from
// it.
bool DrawPhotoPage(const char* face, int dpi, zqtest::RenderedPage* page) {
  return DrawPhotoPage(Photos(), {{97, 38, 73, 26, 225}}, Texts(), 180, 205, face, dpi, page);
}

// Width and height of each PNG picture of a package.
std::vector<std::pair<int, int>> Pictures(const std::string& package) {
  std::vector<std::pair<int, int>> sizes;
  for (const std::string& name : zqtest::PackageEntries(package)) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
    const std::string png = zqtest::PackageEntry(package, name);
    if (png.size() < 24) continue;
    auto big = [&png](size_t at) {
      return int(uint8_t(png[at])) << 24 | int(uint8_t(png[at + 1])) << 16 | int(uint8_t(png[at + 2])) << 8 |
             int(uint8_t(png[at + 3]));
    };
    sizes.push_back({big(16), big(20)});
  }
  return sizes;
}

// The printed text of a page in order, folded.
std::u32string PrintedText(const std::vector<Text>& texts) {
  std::string all;
  for (const Text& t : texts)
    for (const std::string& line : t.lines) all += line;
  return Folded(all);
}

// A page of photographs, tints and texts.
struct PhotoPage {
  std::vector<Photo> photos;
  std::vector<Tint> tints;
  std::vector<Text> texts;  // those printed on a photograph's own tone last
  size_t onPhotos = 0;      // how many of the texts are
  double width, height;     // millimetres
};

class OfficePhotoPageTest : public zqtest::OfficeEngineTest {
 protected:
  // The page at 300 and 200 dpi through the engine into docx, layout xlsx
  // and pptx: each photograph one picture as large as printed, no other
  // picture; the text of the page read and nothing of it on a photograph
  // (in the package and in the searchable PDF's text layer alike); and
  // LibreOffice places every picture.
  void Check(const PhotoPage& sheet, const char* face, const std::string& name) {
    const std::vector<Text> read(sheet.texts.begin(), sheet.texts.end() - long(sheet.onPhotos));
    for (const int dpi : {300, 200}) {
      zqtest::RenderedPage page;
      ASSERT_TRUE(DrawPhotoPage(sheet.photos, sheet.tints, sheet.texts, sheet.width, sheet.height, face, dpi, &page));
      const double mm = dpi / 25.4;
      const std::string tag = name + std::to_string(dpi);
      struct Job {
        std::string name;
        int format;
        bool merge;
      } jobs[] = {{tag + ".docx", 26, true}, {tag + ".xlsx", 28, true}, {tag + ".pptx", 29, true}};
      for (const Job& j : jobs) {
        ASSERT_EQ(Convert(page, dpi, j.format, j.merge, j.name), 0) << j.name;
        EXPECT_EQ(zqtest::CheckPackage(File(j.name)), "") << j.name;
        EXPECT_EQ(ReadersRefuse(j.name), "") << j.name;
        // One picture for each photograph, each as large as the photograph
        // (saved at half size) within a few per cent.
        std::vector<std::pair<int, int>> pictures = Pictures(File(j.name));
        std::string found;
        for (const auto& [w, h] : pictures) found += " " + std::to_string(w) + "x" + std::to_string(h);
        std::printf("%s: pictures%s\n", j.name.c_str(), found.c_str());
        EXPECT_EQ(pictures.size(), sheet.photos.size()) << j.name << ":" << found;
        for (const Photo& p : sheet.photos) {
          const double w = p.w * mm / 2, h = p.h * mm / 2;
          const bool kept = std::any_of(pictures.begin(), pictures.end(), [w, h](const std::pair<int, int>& s) {
            return s.first >= 0.95 * w && s.first <= 1.05 * w + 4 && s.second >= 0.95 * h && s.second <= 1.05 * h + 4;
          });
          EXPECT_TRUE(kept) << j.name << ": a photograph of " << int(w) << "x" << int(h) << " among" << found;
        }
      }
      // The text of the page and nothing more, in the package and in the
      // searchable PDF's text layer alike.
      std::u32string package;
      for (const auto& [letters, runs] :
           zqtest::ParagraphSizes(zqtest::PackageEntry(File(jobs[0].name), "word/document.xml")))
        package += letters;
      const std::u32string printed = PrintedText(read);
      EXPECT_LE(package.size(), printed.size() + 2) << tag << ": more was read than was printed";
      ASSERT_EQ(Convert(page, dpi, 10, true, tag + "-layer.pdf"), 0);
      const std::string layer = zqtest::RunTool({"pdftotext", "-enc", "UTF-8", File(tag + "-layer.pdf"), "-"}).output;
      std::u32string sortedLayer = Folded(layer), sortedPackage = package;
      std::sort(sortedLayer.begin(), sortedLayer.end());
      std::sort(sortedPackage.begin(), sortedPackage.end());
      EXPECT_EQ(sortedLayer, sortedPackage) << tag << ":\n" << layer;
      // Captions and text beside and under the photographs are read.
      for (const Text& t : read)
        for (const std::string& line : t.lines) {
          const std::u32string want = Folded(line);
          size_t best = want.size();
          for (size_t at = 0; at + want.size() <= package.size(); ++at)
            best = std::min(best, zqtest::Distance(want, package.substr(at, want.size())));
          EXPECT_LE(best, want.size() / 4) << tag << ": " << line;
        }
      // LibreOffice places the pictures whole: as many images, as large.
      Print({jobs[0].name});
      const std::string images = zqtest::RunTool({"pdfimages", "-list", File(tag + ".pdf")}).output;
      std::istringstream list(images);
      int placed = 0;
      for (std::string line; std::getline(list, line);)
        if (line.find(" image ") != std::string::npos) ++placed;
      EXPECT_EQ(placed, int(sheet.photos.size())) << images;
    }
  }
};

TEST_F(OfficePhotoPageTest, PhotographsAreKeptWholeAndNotReadAsText) {
  if (access(zqtest::kNotoSans, R_OK) != 0) GTEST_SKIP() << "no Noto CJK faces";
  Check({Photos(), {{97, 38, 73, 26, 225}}, Texts(), 0, 180, 205}, zqtest::kNotoSans, "photos");
}

// A photograph whose sky fades into the paper at its top and sides, a tower
// standing dark into the faded sky and foliage fading out at its foot; a
// grey box holding a small photograph and three lines of text beside it;
// a caption on a grey band touching a photograph, and one on a band 2 mm
// under another; a title over a photograph's own sky. Set in Sawarabi
// Gothic, a face these tests have not used.
TEST_F(OfficePhotoPageTest, FadingPhotographsAreKeptWholeAndTextOnTintsStaysText) {
  const char* face = "/usr/share/fonts/truetype/sawarabi-gothic/sawarabi-gothic-medium.ttf";
  if (access(face, R_OK) != 0) GTEST_SKIP() << "no Sawarabi Gothic";
  const PhotoPage sheet{
      {{Photo::kVignette, 15, 20, 100, 66},
       {Photo::kHarbour, 20, 110, 30, 30},
       {Photo::kHarbour, 15, 160, 50, 33},
       {Photo::kHarbour, 80, 160, 50, 33},
       {Photo::kSkyline, 140, 155, 50, 45}},
      {{15, 105, 160, 40, 215}, {15, 193, 50, 10, 205}, {80, 195, 50, 10, 205}},
      {{{"図１　展望台と森"}, 15, 92, 11},
       {{"港の朝は早く、漁船が次々と沖へ出ていきます。", "市場では水揚げされた魚がすぐに競りにかけられます。",
         "見学の申し込みは観光案内所で受け付けています。"},
        55, 112, 11},
       {{"図２　港の船"}, 17, 195, 10},
       {{"図３　桟橋"}, 82, 197, 10},
       {{"夕暮れの町"}, 145, 158, 12}},
      1,
      200,
      215};
  Check(sheet, face, "faded");
}

// Pictures with smooth and pale parts beside a tinted box with text: a
// sunset fading smoothly to grey 230 at its right edge, a picture
// vignetted smoothly into the paper on all sides, a misty photograph in
// greys from 180 to 244 in which the layout sees nothing, and a
// screenshot of flat colours on a light-grey ground. Each is one picture
// at its printed size; the text on the box stays text.
TEST_F(OfficePhotoPageTest, PaleAndSmoothPicturesAreKeptWhole) {
  if (access(zqtest::kNotoSerif, R_OK) != 0) GTEST_SKIP() << "no Noto CJK faces";
  const PhotoPage sheet{
      {{Photo::kSmoothFade, 15, 18, 110, 55},
       {Photo::kSmoothVignette, 15, 90, 80, 55},
       {Photo::kLowContrast, 105, 90, 90, 60},
       {Photo::kScreenshot, 15, 165, 100, 62.5}},
      {{125, 168, 70, 28, 220}},
      {{{"写真の見本"}, 15, 6, 14},
       {{"図１　夕日の海"}, 15, 78, 11},
       {{"図２　古い塔"}, 15, 150, 11},
       {{"図３　霧の朝"}, 105, 154, 11},
       {{"会議室の予約は", "総務課で受け付けます。"}, 128, 173, 11}},
      0,
      200,
      235};
  Check(sheet, zqtest::kNotoSerif, "pale");
}

// Pencil drawings on a page of text: a sketch of a tree and a house in
// two sizes (45 x 75 and 39 x 56 mm), a photograph beside them. Each is
// one picture at its printed size with nothing read off its strokes, in
// the package and in the searchable PDF's text layer; every line of the
// text stays.
TEST_F(OfficePhotoPageTest, PencilDrawingsAreKeptAsPicturesNotReadAsText) {
  if (access(zqtest::kNotoSans, R_OK) != 0) GTEST_SKIP() << "no Noto CJK faces";
  const PhotoPage sheet{
      {{Photo::kSketch, 15, 22, 45, 75}, {Photo::kSketch, 75, 22, 39, 56}, {Photo::kHarbour, 125, 22, 60, 40}},
      {},
      {{{"写生の記録"}, 15, 8, 14},
       {{"図１　丘の家", "鉛筆で描いた下絵です。"}, 15, 105, 11},
       {{"図２　港"}, 125, 66, 10},
       {{"美術部では毎月一回近くの公園や港へ出かけて写生をしています。",
         "参加を希望する方は前日までに部長へ申し出てください。"},
        15, 130, 11}},
      0,
      200,
      160};
  Check(sheet, zqtest::kNotoSans, "drawings");
}

// Every character of a package's text parts (document, headers, shared
// strings, slides), folded.
std::u32string PackageText(const std::string& package) {
  static const std::regex text("<(?:w:|a:)?t(?: [^>]*)?>([^<]*)</(?:w:|a:)?t>");
  std::string all;
  for (const std::string& name : zqtest::PackageEntries(package)) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) continue;
    const std::string xml = zqtest::PackageEntry(package, name);
    for (auto t = std::sregex_iterator(xml.begin(), xml.end(), text); t != std::sregex_iterator(); ++t) all += (*t)[1];
  }
  return Folded(all);
}

// The least edit distance between `want` and a run of `text` as long as
// it.
size_t NearestDistance(const std::u32string& want, const std::u32string& text) {
  size_t best = want.size();
  for (size_t at = 0; at + want.size() <= text.size(); ++at)
    best = std::min(best, zqtest::Distance(want, text.substr(at, want.size())));
  return best;
}

// The characters of `want` that `have` lacks (each counted as often as it
// is wanted).
std::u32string Missing(std::u32string want, std::u32string have) {
  std::sort(want.begin(), want.end());
  std::sort(have.begin(), have.end());
  std::u32string missing;
  std::set_difference(want.begin(), want.end(), have.begin(), have.end(), std::back_inserter(missing));
  return missing;
}

// Light type on dark bands of even tone, as a report's pages print it: a
// chapter heading on black, a Latin heading on dark green (grey 71), two
// lines on dark grey, a navy banner, and a table whose header row is
// reversed, with body lines on the paper between. At 300 and 200 dpi,
// every character of the searchable PDF's text layer is in each Office
// format (docx placed and flowing, the workbook with and without merged
// cells, the three presentations), and the bands' lines are read (at 200
// dpi the engine may misread a few of their characters).
TEST_F(OfficePhotoPageTest, LightTypeOnDarkBandsIsWrittenInEveryFormat) {
  if (access(zqtest::kNotoSans, R_OK) != 0) GTEST_SKIP() << "no Noto CJK faces";
  const std::vector<Tint> bands{
      {15, 12, 180, 12, 0}, {15, 42, 180, 12, 71}, {15, 72, 180, 17, 80}, {15, 104, 180, 14, 25},
      {15, 130, 180, 8, 0}, {15, 146, 180, 0.3, 0}, {15, 154, 180, 0.3, 0}};
  const std::vector<Text> texts{
      {{"第一章　会社の沿革"}, 20, 15, 16, true},
      {{"本文はここから始まります。創業は昭和四十年です。"}, 20, 30, 11},
      {{"ANNUAL REPORT 2026"}, 20, 45, 16, true},
      {{"次の帯は濃い灰色で、白い文字が二行あります。"}, 20, 60, 11},
      {{"営業時間　平日九時から十七時まで", "休業日　土曜　日曜　祝日"}, 20, 74, 12, true},
      {{"事業報告書　二〇二六年度"}, 20, 107, 18, true},
      {{"品名　　　数量　　　単価　　　金額"}, 20, 131, 11, true},
      {{"封筒　　　２００　　１２　　　２，４００"}, 20, 140, 11},
      {{"便箋　　　５０　　　３０　　　１，５００"}, 20, 148, 11},
      {{"最後の行は白い紙の上にあります。"}, 20, 162, 11}};
  for (const int dpi : {300, 200}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    zqtest::RenderedPage page;
    ASSERT_TRUE(DrawPhotoPage({}, bands, texts, 210, 175, zqtest::kNotoSans, dpi, &page));
    const std::string tag = "bands" + std::to_string(dpi);
    ASSERT_EQ(Convert(page, dpi, 10, true, tag + ".pdf"), 0);
    const std::string layer = zqtest::RunTool({"pdftotext", "-enc", "UTF-8", File(tag + ".pdf"), "-"}).output;
    const std::u32string read = Folded(layer);
    for (const Text& t : texts)
      for (const std::string& line : t.lines) {
        if (!t.light) continue;
        const std::u32string want = Folded(line);
        EXPECT_LE(NearestDistance(want, read), want.size() / 2) << line << " in the text layer:\n" << layer;
      }
    struct Job {
      const char* extension;
      int format;
      bool merge;
    } jobs[] = {{"placed.docx", 26, true}, {"flowing.docx", 27, true}, {"grid.xlsx", 28, false},
                {"merged.xlsx", 28, true}, {"29.pptx", 29, true},      {"30.pptx", 30, true},
                {"31.pptx", 31, true}};
    for (const Job& j : jobs) {
      const std::string name = tag + j.extension;
      ASSERT_EQ(Convert(page, dpi, j.format, j.merge, name), 0) << name;
      EXPECT_EQ(zqtest::CheckPackage(File(name)), "") << name;
      const std::u32string missing = Missing(read, PackageText(File(name)));
      EXPECT_TRUE(missing.empty()) << name << " lacks " << missing.size() << " characters of the text layer:\n"
                                   << layer;
    }
  }
}

// Handwriting-like strokes (rows of joined loops, 90 x 40 mm) with a
// printed label beside them, on a page of text in two sizes (the small
// one read less surely). The strokes are one picture at their printed
// size, nothing read off them is written in any format (the slides
// drawn over the page image included), the label and every line of the
// text stay.
TEST_F(OfficePhotoPageTest, HandwritingLikeStrokesAreAPictureAndTheirLabelStaysText) {
  if (access(zqtest::kNotoSerif, R_OK) != 0) GTEST_SKIP() << "no Noto CJK faces";
  const PhotoPage sheet{
      {{Photo::kCursive, 15, 25, 90, 40}},
      {},
      {{{"連絡帳の写し"}, 15, 8, 14},
       {{"記入例"}, 108, 28, 9},
       {{"保護者の方は毎日の様子を書いてください。", "翌朝に担任が確認して返却します。"}, 15, 78, 11},
       {{"記入した内容は学校の外へ持ち出しません。", "ご不明な点は職員室までお問い合わせください。",
         "電話での受付は平日の午前八時から午後五時までです。"},
        15, 98, 8}},
      0,
      180,
      120};
  Check(sheet, zqtest::kNotoSerif, "cursive");
  for (const int dpi : {300, 200}) {
    zqtest::RenderedPage page;
    ASSERT_TRUE(DrawPhotoPage(sheet.photos, sheet.tints, sheet.texts, sheet.width, sheet.height, zqtest::kNotoSerif,
                              dpi, &page));
    const std::string name = "cursive" + std::to_string(dpi) + "-31.pptx";
    ASSERT_EQ(Convert(page, dpi, 31, true, name), 0);
    std::u32string printed = PrintedText(sheet.texts), written = PackageText(File(name));
    std::sort(printed.begin(), printed.end());
    std::sort(written.begin(), written.end());
    std::u32string extra;
    std::set_difference(written.begin(), written.end(), printed.begin(), printed.end(), std::back_inserter(extra));
    EXPECT_LE(extra.size(), 2u) << name << ": " << extra.size() << " characters were not printed";
  }
}

// A pen's straight stroke `width` millimetres wide from (x0, y0) to (x1,
// y1), in millimetres, drawn black on the page.
void Stroke(zqtest::RenderedPage* page, int dpi, double x0, double y0, double x1, double y1, double width) {
  const double k = dpi / 25.4, half = width * k / 2;
  x0 *= k, y0 *= k, x1 *= k, y1 *= k;
  const double dx = x1 - x0, dy = y1 - y0, length2 = std::max(dx * dx + dy * dy, 1e-9);
  for (int y = std::max(0, int(std::min(y0, y1) - half)); y <= std::min(page->height - 1, int(std::max(y0, y1) + half));
       ++y)
    for (int x = std::max(0, int(std::min(x0, x1) - half)); x <= std::min(page->width - 1, int(std::max(x0, x1) + half));
         ++x) {
      const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0);
      if (std::hypot(x - x0 - t * dx, y - y0 - t * dy) <= half) page->grey[size_t(y) * page->width + x] = 0;
    }
}

// A flow chart of printed labels in ruled boxes joined by arrows (入荷 to
// 検品 to 出荷, 検品 down to 保管, a small 翌日 over one arrow), on a page
// of text. At 300 and 200 dpi every label is text in the searchable PDF's
// layer and in the docx, the workbook and the presentations (the slides
// drawn over the page image included), with every line of the page.
TEST_F(OfficePhotoPageTest, LabelsInAFlowChartsBoxesStayText) {
  if (access(zqtest::kNotoSans, R_OK) != 0) GTEST_SKIP() << "no Noto CJK faces";
  const std::vector<Text> texts{{{"受付から発送までの流れ"}, 15, 8, 14},
                                {{"入荷"}, 29, 38.5, 11},
                                {{"検品"}, 79, 38.5, 11},
                                {{"出荷"}, 129, 38.5, 11},
                                {{"保管"}, 79, 78.5, 11},
                                {{"翌日"}, 104, 36.5, 8},
                                {{"図２　作業の流れ"}, 20, 100, 10.5},
                                {{"資料は会議の三日前までに各部署へ配布する予定です。"}, 15, 112, 10.5}};
  for (const int dpi : {300, 200}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    zqtest::RenderedPage page;
    ASSERT_TRUE(DrawPhotoPage({}, {}, texts, 180, 125, zqtest::kNotoSans, dpi, &page));
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{20, 35}, {70, 35}, {120, 35}, {70, 75}}) {
      Stroke(&page, dpi, x, y, x + 32, y, 0.35), Stroke(&page, dpi, x, y + 14, x + 32, y + 14, 0.35);
      Stroke(&page, dpi, x, y, x, y + 14, 0.35), Stroke(&page, dpi, x + 32, y, x + 32, y + 14, 0.35);
    }
    for (const auto& [x0, y0, x1, y1] : std::vector<std::array<double, 4>>{{52, 42, 69, 42}, {102, 42, 119, 42}, {86, 49, 86, 74}}) {
      const double angle = std::atan2(y1 - y0, x1 - x0);
      Stroke(&page, dpi, x0, y0, x1, y1, 0.35);
      for (const double side : {2.6, -2.6})
        Stroke(&page, dpi, x1, y1, x1 + 2.5 * std::cos(angle + side), y1 + 2.5 * std::sin(angle + side), 0.35);
    }
    const std::string tag = "flow" + std::to_string(dpi);
    ASSERT_EQ(Convert(page, dpi, 10, true, tag + ".pdf"), 0);
    const std::string layer = zqtest::RunTool({"pdftotext", "-enc", "UTF-8", File(tag + ".pdf"), "-"}).output;
    struct Job {
      const char* extension;
      int format;
    } jobs[] = {{".pdf", 10}, {".docx", 26}, {".xlsx", 28}, {"-29.pptx", 29}, {"-31.pptx", 31}};
    for (const Job& j : jobs) {
      const std::string name = tag + j.extension;
      if (j.format != 10) ASSERT_EQ(Convert(page, dpi, j.format, true, name), 0) << name;
      const std::u32string written = j.format == 10 ? Folded(layer) : PackageText(File(name));
      for (const Text& t : texts)
        EXPECT_LE(NearestDistance(Folded(t.lines[0]), written), Folded(t.lines[0]).size() / 4)
            << name << " lacks " << t.lines[0] << ":\n"
            << layer;
    }
  }
}

}  // namespace
