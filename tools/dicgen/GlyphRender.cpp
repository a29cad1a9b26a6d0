#include "GlyphRender.h"

#include <hb-ft.h>
#include <hb.h>
#include <jpeglib.h>
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace dicgen {
namespace {

constexpr int kPad = 4;

struct Grey {
  int w = 0, h = 0;
  std::vector<uint8_t> v;
  uint8_t& at(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
};

void Blur(Grey* g) {
  Grey out = *g;
  for (int y = 1; y + 1 < g->h; ++y)
    for (int x = 1; x + 1 < g->w; ++x) {
      int s = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) s += g->at(x + dx, y + dy);
      out.at(x, y) = static_cast<uint8_t>(s / 9);
    }
  *g = std::move(out);
}

// Gaussian blur of standard deviation sigma pixels, one direction after the
// other; the border fades to paper.
void GaussBlur(Grey* g, double sigma) {
  const int r = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> k(2 * r + 1);
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-0.5 * i * i / (sigma * sigma));
  for (double& v : k) v /= sum;
  std::vector<double> row(g->v.size());
  for (int y = 0; y < g->h; ++y)
    for (int x = 0; x < g->w; ++x) {
      double s = 0;
      for (int i = -r; i <= r; ++i)
        if (x + i >= 0 && x + i < g->w) s += k[i + r] * g->at(x + i, y);
      row[static_cast<size_t>(y) * g->w + x] = s;
    }
  for (int y = 0; y < g->h; ++y)
    for (int x = 0; x < g->w; ++x) {
      double s = 0;
      for (int i = -r; i <= r; ++i)
        if (y + i >= 0 && y + i < g->h) s += k[i + r] * row[static_cast<size_t>(y + i) * g->w + x];
      g->at(x, y) = static_cast<uint8_t>(std::clamp(std::lround(s), 0L, 255L));
    }
}

// A stem of the face in em: the black run across the middle of the bar of 一
// (at a third of its length, clear of a Mincho's end) or of the stroke of 丨.
double MeasureStem(FT_Face face, char16_t code, bool horizontal) {
  constexpr int kEm = 256;
  FT_Set_Transform(face, nullptr, nullptr);
  if (FT_Set_Pixel_Sizes(face, 0, kEm) != 0 || FT_Get_Char_Index(face, code) == 0 ||
      FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
    return 0;
  const FT_Bitmap& bm = face->glyph->bitmap;
  if (bm.width == 0 || bm.rows == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return 0;
  int run = 0;
  if (horizontal) {
    const unsigned x = bm.width / 3;
    for (unsigned y = 0; y < bm.rows; ++y) run += bm.buffer[y * bm.pitch + x] >= 128;
  } else {
    const unsigned y = bm.rows / 2;
    for (unsigned x = 0; x < bm.width; ++x) run += bm.buffer[y * bm.pitch + x] >= 128;
  }
  return static_cast<double>(run) / kEm;
}

double Median(std::vector<int> v, double none) {
  if (v.empty()) return none;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// Grey image through a JPEG encoder and decoder at a low quality.
void Jpeg(Grey* g, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = static_cast<JDIMENSION>(g->w);
  c.image_height = static_cast<JDIMENSION>(g->h);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < g->h; ++y) {
    JSAMPROW row = &g->v[static_cast<size_t>(y) * g->w];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  jpeg_decompress_struct d;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, buf, size);
  jpeg_read_header(&d, TRUE);
  jpeg_start_decompress(&d);
  for (int y = 0; y < g->h && d.output_scanline < d.output_height; ++y) {
    JSAMPROW row = &g->v[static_cast<size_t>(y) * g->w];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  free(buf);
}

// Per-pixel thresholds of uneven ink: random values on a grid of cells
// spec.fadeCell wide, blended bilinearly, around spec.fadeLevel.
std::vector<int> FadeThresholds(const Grey& g, const RenderSpec& spec, std::mt19937* rng) {
  const int cell = std::max(1, spec.fadeCell);
  const int gw = g.w / cell + 2, gh = g.h / cell + 2;
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> grid(static_cast<size_t>(gw) * gh);
  for (double& v : grid) v = u(*rng);
  std::vector<int> t(g.v.size());
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      const double fx = static_cast<double>(x) / cell, fy = static_cast<double>(y) / cell;
      const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
      const double ax = fx - x0, ay = fy - y0;
      const auto at = [&](int gx, int gy) { return grid[static_cast<size_t>(gy) * gw + gx]; };
      const double f = (at(x0, y0) * (1 - ax) + at(x0 + 1, y0) * ax) * (1 - ay) +
                       (at(x0, y0 + 1) * (1 - ax) + at(x0 + 1, y0 + 1) * ax) * ay;
      t[static_cast<size_t>(y) * g.w + x] = std::clamp(static_cast<int>(std::lround(spec.fadeLevel + spec.fadeSpread * f)), 1, 256);
    }
  return t;
}

}  // namespace

const char* DegradationName(int d) {
  static const char* const kNames[] = {"clean", "thick", "thin", "noise", "rotate", "blur",
                                       "jpeg",  "worn",  "faded", "stroke", "copy"};
  return d >= 0 && d < kDegradations ? kNames[d] : "?";
}

void StrokeFactors(uint32_t seed, double* x, double* y) {
  std::mt19937 rng(seed ^ 0x5BD1E995u);
  std::uniform_real_distribution<double> u(0, 1);
  const double weight = std::exp(std::log(0.6) + u(rng) * (std::log(1.6) - std::log(0.6)));
  const double contrast = std::exp((2 * u(rng) - 1) * std::log(1.25));
  *x = weight * std::sqrt(contrast);
  *y = weight / std::sqrt(contrast);
}

FontFace::FontFace(FT_Library lib, const std::string& path, int index) {
  if (FT_New_Face(lib, path.c_str(), index, &face_) != 0) face_ = nullptr;
}

FontFace::~FontFace() {
  if (face_ != nullptr) FT_Done_Face(face_);
}

void FontFace::Stems(double* horizontal, double* vertical) const {
  if (stemH_ < 0) {
    stemH_ = face_ != nullptr ? MeasureStem(face_, u'一', true) : 0;
    stemV_ = face_ != nullptr ? MeasureStem(face_, u'丨', false) : 0;
    if (stemH_ <= 0) stemH_ = 0.06;
    if (stemV_ <= 0) stemV_ = 0.06;
  }
  *horizontal = stemH_;
  *vertical = stemV_;
}

FontFace::Strokes FontFace::GlyphStrokes(unsigned glyph) const {
  if (const auto it = strokes_.find(glyph); it != strokes_.end()) return it->second;
  constexpr int kEm = 128;
  Strokes s{0.06, 0.06, 0.2, 0.2};
  FT_Set_Transform(face_, nullptr, nullptr);
  if (FT_Set_Pixel_Sizes(face_, 0, kEm) == 0 &&
      FT_Load_Glyph(face_, glyph, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0) {
    const FT_Bitmap& bm = face_->glyph->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    auto ink = [&](int x, int y) { return bm.buffer[y * bm.pitch + x] >= 128; };
    // The runs of one line: black ones, and white ones between two black.
    auto runs = [](const std::vector<char>& line, std::vector<int>* black, std::vector<int>* gaps) {
      int run = 0, white = -1;
      for (size_t i = 0; i <= line.size(); ++i) {
        const bool b = i < line.size() && line[i];
        if (b) {
          if (white > 0) gaps->push_back(white);
          white = 0;
          ++run;
        } else {
          if (run > 0) black->push_back(run);
          run = 0;
          if (white >= 0) ++white;
        }
      }
    };
    std::vector<int> bx, gx, by, gy;
    std::vector<char> line;
    for (int y = 0; y < h && bm.pixel_mode == FT_PIXEL_MODE_GRAY; ++y) {
      line.assign(static_cast<size_t>(w), 0);
      for (int x = 0; x < w; ++x) line[static_cast<size_t>(x)] = ink(x, y);
      runs(line, &bx, &gx);
    }
    for (int x = 0; x < w && bm.pixel_mode == FT_PIXEL_MODE_GRAY; ++x) {
      line.assign(static_cast<size_t>(h), 0);
      for (int y = 0; y < h; ++y) line[static_cast<size_t>(y)] = ink(x, y);
      runs(line, &by, &gy);
    }
    s = {Median(bx, 0.06 * kEm) / kEm, Median(by, 0.06 * kEm) / kEm, Median(gx, 0.2 * kEm) / kEm,
         Median(gy, 0.2 * kEm) / kEm};
  }
  strokes_[glyph] = s;
  return s;
}

bool FontFace::Has(char16_t code) const { return face_ != nullptr && FT_Get_Char_Index(face_, code) != 0; }

unsigned FontFace::VerticalGlyph(char16_t code) const {
  const unsigned plain = face_ != nullptr ? FT_Get_Char_Index(face_, code) : 0;
  if (plain == 0) return 0;
  // Vertical forms hang under the kana script in some faces, under the
  // default script in others.
  unsigned found = 0;
  hb_font_t* font = hb_ft_font_create_referenced(face_);
  for (hb_script_t script : {HB_SCRIPT_HIRAGANA, HB_SCRIPT_HAN, HB_SCRIPT_COMMON}) {
    hb_buffer_t* buf = hb_buffer_create();
    const uint16_t text[1] = {static_cast<uint16_t>(code)};
    hb_buffer_add_utf16(buf, text, 1, 0, 1);
    hb_buffer_set_direction(buf, HB_DIRECTION_TTB);
    hb_buffer_set_script(buf, script);
    hb_buffer_set_language(buf, hb_language_from_string("ja", -1));
    hb_shape(font, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    if (n == 1 && info[0].codepoint != plain) found = info[0].codepoint;
    hb_buffer_destroy(buf);
    if (found != 0) break;
  }
  hb_font_destroy(font);
  return found;
}

bool FontFace::Render(char16_t code, const RenderSpec& spec, Glyph* out) const {
  if (!Has(code)) return false;
  const unsigned vertical = spec.vertical ? VerticalGlyph(code) : 0;
  if (spec.vertical && vertical == 0) return false;
  // The stems' change in pixels (kStroke): each of the glyph's strokes
  // (at most the face's stems) drawn its factor times as thick, no thinner
  // than a hairline of the lightest faces (0.015 em, and unless the spec
  // lets strokes break, at least a pixel) and grown over at most half the
  // white between two strokes.
  double boldX = 0, boldY = 0;
  if (spec.degradation == kStroke) {
    double fx = spec.stemX, fy = spec.stemY;
    if (fx <= 0 || fy <= 0) StrokeFactors(spec.seed, &fx, &fy);
    double sh = 0, sv = 0;
    Stems(&sh, &sv);
    const Strokes g = GlyphStrokes(vertical != 0 ? vertical : FT_Get_Char_Index(face_, code));
    const double em = spec.points * spec.dpi / 72.0;
    const double hairline = spec.hairlinePixel ? std::max(0.015, 1.0 / em) : 0.015;
    auto change = [em, hairline](double stem, double gap, double f) {
      return (std::clamp(stem * f, std::min(stem, hairline), stem + gap / 2) - stem) * em;
    };
    boldX = change(std::min(g.stemX, sv), g.gapX, fx);
    boldY = change(std::min(g.stemY, sh), g.gapY, fy);
    if (spec.turned) std::swap(boldX, boldY);
  }
  std::mt19937 rng(spec.seed);
  double angle = 0;
  if (spec.degradation == kRotate) angle = std::uniform_real_distribution<double>(-2.0, 2.0)(rng) * M_PI / 180;
  if (spec.degradation == kWorn) angle = std::uniform_real_distribution<double>(-0.7, 0.7)(rng) * M_PI / 180;
  // A copy: blur of 0.4 to 0.9 pixel, the cut at 80 to 140 of 255 (a high
  // one breaks thin strokes, a low one fills counters), holes in up to 1 %
  // and specks in up to 0.4 % of the box, a turn of up to half a degree; at
  // 200 dpi a third are faxes.
  double blur = 0, holes = 0, specks = 0;
  int cut = 128;
  bool fax = false;
  if (spec.degradation == kCopy) {
    std::uniform_real_distribution<double> u(0, 1);
    blur = 0.4 + 0.5 * u(rng);
    cut = 80 + static_cast<int>(60 * u(rng));
    holes = 0.01 * u(rng);
    specks = 0.004 * u(rng);
    angle = (u(rng) - 0.5) * M_PI / 180;
    fax = spec.dpi <= 200 && u(rng) < 1.0 / 3;
  }
  const int rowRepeat = fax ? 2 : 1;
  FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(std::lround(spec.points * 64)), spec.dpi, spec.dpi / rowRepeat);
  if (spec.turned) angle -= M_PI / 2;
  FT_Matrix m;
  m.xx = static_cast<FT_Fixed>(std::lround(std::cos(angle) * 65536));
  m.xy = static_cast<FT_Fixed>(std::lround(-std::sin(angle) * 65536));
  m.yx = static_cast<FT_Fixed>(std::lround(std::sin(angle) * 65536));
  m.yy = m.xx;
  FT_Vector phase;
  phase.x = spec.phaseX;
  phase.y = -spec.phaseY;
  FT_Set_Transform(face_, &m, &phase);
  FT_Error e = vertical != 0 ? FT_Load_Glyph(face_, vertical, FT_LOAD_NO_BITMAP)
                              : FT_Load_Char(face_, code, FT_LOAD_NO_BITMAP);
  FT_Set_Transform(face_, nullptr, nullptr);
  if (e != 0 || face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  // The outline's box in pixels, before a stroke change or a copy's cut.
  FT_BBox box{};
  FT_Outline_Get_CBox(&face_->glyph->outline, &box);
  const double boxW = (box.xMax - box.xMin) / 64.0, boxH = (box.yMax - box.yMin) / 64.0 * rowRepeat;
  if (boldX != 0 || boldY != 0)
    e = FT_Outline_EmboldenXY(&face_->glyph->outline, static_cast<FT_Pos>(std::lround(boldX * 64)),
                              static_cast<FT_Pos>(std::lround(boldY / rowRepeat * 64)));
  if (e == 0) e = FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL);
  if (e != 0) return false;
  const FT_Bitmap& bm = face_->glyph->bitmap;
  if (bm.width == 0 || bm.rows == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
  Grey g;
  g.w = static_cast<int>(bm.width) + 2 * kPad;
  g.h = static_cast<int>(bm.rows) * rowRepeat + 2 * kPad;
  g.v.assign(static_cast<size_t>(g.w) * g.h, 0);
  for (unsigned y = 0; y < bm.rows * rowRepeat; ++y)
    for (unsigned x = 0; x < bm.width; ++x) g.at(x + kPad, y + kPad) = bm.buffer[y / rowRepeat * bm.pitch + x];
  // Paper is white: the grey values here are ink coverage (255 = black).
  int threshold = 128;
  switch (spec.degradation) {
    case kThick: threshold = 60; break;
    case kThin: threshold = 190; break;
    case kBlur:
      Blur(&g);
      if (spec.dpi >= 300) Blur(&g);
      break;
    case kWorn:
      Blur(&g);
      break;
    case kCopy:
      GaussBlur(&g, blur);
      threshold = cut;
      break;
    case kJpeg: {
      for (uint8_t& v : g.v) v = static_cast<uint8_t>(255 - v);
      Jpeg(&g, spec.dpi >= 300 ? 30 : 50);
      for (uint8_t& v : g.v) v = static_cast<uint8_t>(255 - v);
      break;
    }
    default: break;
  }
  std::vector<uint8_t> bw(g.v.size());
  if (spec.degradation == kFaded) {
    const std::vector<int> t = FadeThresholds(g, spec, &rng);
    for (size_t i = 0; i < g.v.size(); ++i) bw[i] = g.v[i] >= t[i];
  } else {
    for (size_t i = 0; i < g.v.size(); ++i) bw[i] = g.v[i] >= threshold;
  }
  if (spec.degradation == kNoise) {
    // Flip pixels on stroke edges and punch a few holes in the strokes.
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<uint8_t> noisy = bw;
    for (int y = 1; y + 1 < g.h; ++y)
      for (int x = 1; x + 1 < g.w; ++x) {
        const size_t i = static_cast<size_t>(y) * g.w + x;
        const bool edge = bw[i] != bw[i - 1] || bw[i] != bw[i + 1] || bw[i] != bw[i - g.w] || bw[i] != bw[i + g.w];
        if ((edge && u(rng) < 0.12) || (bw[i] && u(rng) < 0.02)) noisy[i] = !bw[i];
      }
    bw = std::move(noisy);
  }
  // The black box of bw (r < 0 when it is blank).
  int l = g.w, t = g.h, r = -1, b = -1;
  auto blackBox = [&] {
    l = g.w, t = g.h, r = -1, b = -1;
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x)
        if (bw[static_cast<size_t>(y) * g.w + x]) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
  };
  if (spec.degradation == kWorn || spec.degradation == kCopy) {
    // Worn: one pixel in two hundred turns white, and inside the box the
    // character would have one in two hundred turns black; a copy draws
    // its own rates.
    const bool worn = spec.degradation == kWorn;
    if (worn) holes = 0.005;
    const double specksFrom = worn ? 0.995 : 1 - specks;
    blackBox();
    std::uniform_real_distribution<double> u(0, 1);
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) {
        const double p = u(rng);
        uint8_t& px = bw[static_cast<size_t>(y) * g.w + x];
        if (p < holes) px = 0;
        else if (p >= specksFrom) px = 1;
      }
  }
  blackBox();
  if (r < 0) return false;
  // Thinning shrinks the box by the change itself, and that is no loss.
  if ((spec.whole || spec.degradation == kStroke || spec.degradation == kCopy) &&
      (r - l + 1 < 0.75 * (boxW + std::min(boldX, 0.0)) || b - t + 1 < 0.75 * (boxH + std::min(boldY, 0.0))))
    return false;
  out->w = r - l + 1;
  out->h = b - t + 1;
  out->px.assign(static_cast<size_t>(out->w) * out->h, 0);
  for (int y = 0; y < out->h; ++y)
    for (int x = 0; x < out->w; ++x) out->px[static_cast<size_t>(y) * out->w + x] = bw[static_cast<size_t>(t + y) * g.w + l + x];
  out->em = static_cast<int>(std::lround(spec.points * spec.dpi / 72.0));
  // Pen origin at the em box's left edge, baseline 0.88 em below its top.
  const int baseline = static_cast<int>(std::lround(out->em * 0.88));
  out->left = face_->glyph->bitmap_left + (l - kPad);
  out->top = baseline - face_->glyph->bitmap_top * rowRepeat + (t - kPad);
  if (spec.turned) {
    // A turned form stands in the middle of its em box.
    out->left = (out->em - out->w) / 2;
    out->top = (out->em - out->h) / 2;
  }
  return true;
}

}  // namespace dicgen
