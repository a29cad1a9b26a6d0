#include "TrainingSet.h"

#include <memory>
#include <thread>

#include "preproc/mono/TYRRunLen.h"
#include "velko/core/VelkoInit.h"

namespace dicgen {
namespace {

uint32_t Mix(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = 2166136261u;
  for (uint32_t v : {a, b, c}) h = (h ^ v) * 16777619u;
  return h;
}

struct Size {
  double points;
  int dpi;
};

// Every size from 8 to 16 pt at 300 and at 200 dpi.
constexpr Size kWideSizes[] = {{8, 300}, {9, 300},  {10.5, 300}, {12, 300}, {14, 300}, {16, 300},
                               {8, 200}, {9, 200}, {10.5, 200}, {12, 200}, {14, 200}, {16, 200}};

// The wide recipe of one kanji in one face: every size clean; each of the
// six plain degradations twice at sizes drawn from the whole range, two
// more blurred at 10.5 and 12 pt, 200 dpi and two worn at 10.5 and 12 pt,
// 300 dpi, as in the first recipe; four other weights and stroke contrasts
// of the face (eight in a serif face with thin bars, whose light weights
// lose their hairlines in places: the Mincho families ship one weight
// each); two copies or faxes. A face of share s keeps each rendering with
// probability s (by its seed). In the added faces a rendering that lost
// strokes at the edge of its box (a thin weight small at 200 dpi) is no
// sample of its class; in the first faces such losses are the wear their
// plain degradations show.
template <class Seed, class Push>
void AddWide(double share, bool thinBars, Seed seed, Push push) {
  auto keep = [&](uint32_t h) { return share >= 1 || (h % 1000) < share * 1000; };
  auto at = [](uint32_t h, int first, int count) { return kWideSizes[first + (h >> 8) % count]; };
  for (int i = 0; i < 12; ++i)
    if (keep(seed(100 + i))) push(kWideSizes[i], kClean, 1);
  for (int k = 0; k < 12; ++k)
    if (keep(seed(k))) push(at(seed(k), 0, 12), static_cast<Degradation>(1 + k % 6), seed(k));
  for (int k = 12; k < 14; ++k)
    if (keep(seed(k))) push(kWideSizes[8 + k - 12], kBlur, seed(k));
  for (int k = 14; k < 16; ++k)
    if (keep(seed(k))) push(kWideSizes[2 + k - 14], kWorn, seed(k));
  // A serif face's thin bars break at 200 dpi: as many blurred and worn
  // renderings again there.
  if (thinBars)
    for (int k = 30; k < 34; ++k)
      if (keep(seed(k))) push(kWideSizes[8 + k % 2], k < 32 ? kBlur : kWorn, seed(k));
  for (int k = 16; k < (thinBars ? 24 : 20); ++k)
    if (keep(seed(k))) push(at(seed(k), 0, 12), kStroke, seed(k));
  for (int k = 24; k < 26; ++k)
    if (keep(seed(k))) push(at(seed(k), 0, 12), kCopy, seed(k));
}

}  // namespace

std::vector<Sample> RunJobs(const std::vector<Job>& jobs, const std::vector<FontSpec>& fonts, int threads,
                            std::vector<Glyph>* glyphs) {
  std::vector<Sample> out(jobs.size());
  std::vector<char> ok(jobs.size(), 0);
  if (glyphs != nullptr) glyphs->assign(jobs.size(), Glyph());
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      TYRInitVelko(nullptr, nullptr, 0, 0);
      {
        FT_Library lib;
        FT_Init_FreeType(&lib);
        std::vector<std::unique_ptr<FontFace>> faces;
        for (const FontSpec& f : fonts) faces.push_back(std::make_unique<FontFace>(lib, f.path, f.index));
        TYRRunLen runs(600, 600);
        for (size_t i = static_cast<size_t>(t); i < jobs.size(); i += static_cast<size_t>(threads)) {
          Glyph g;
          const Job& j = jobs[i];
          if (!faces[j.font]->Render(j.code, j.spec, &g) || g.w > 500 || g.h > 500) continue;
          ReadGlyph(g, &runs, &out[i]);
          out[i].cls = j.record;
          out[i].verticalOnly = j.spec.vertical;
          ok[i] = 1;
          if (glyphs != nullptr) (*glyphs)[i] = std::move(g);
        }
        faces.clear();
        FT_Done_FreeType(lib);
      }
      TYRTermVelko();
    });
  for (auto& th : pool) th.join();
  std::vector<Sample> kept;
  for (size_t i = 0; i < jobs.size(); ++i)
    if (ok[i]) kept.push_back(out[i]);
  if (glyphs != nullptr) {
    std::vector<Glyph> g;
    for (size_t i = 0; i < jobs.size(); ++i)
      if (ok[i]) g.push_back(std::move((*glyphs)[i]));
    *glyphs = std::move(g);
  }
  return kept;
}

std::vector<Sample> RenderTrainingSet(const ClassSet& set, const std::vector<FontSpec>& fonts) {
  const Size clean[] = {{9, 300}, {10.5, 300}, {12, 300}, {14, 300}, {10.5, 200}, {12, 200}};
  const Size degraded[] = {{10.5, 300}, {12, 300}, {10.5, 200}, {12, 200}};
  const int m = static_cast<int>(set.classes.size());
  const int n = m + static_cast<int>(set.variants.size());
  std::vector<Job> jobs;
  // A job of face f and record r; a degraded one falls at a place on the
  // pixel grid chosen by its seed.
  auto job = [&](int f, int r, char16_t code, const Size& s, Degradation d, uint32_t seed) -> Job& {
    Job j{r, code, f, RenderSpec()};
    j.spec.points = s.points;
    j.spec.dpi = s.dpi;
    j.spec.degradation = d;
    j.spec.seed = seed;
    if (d != kClean && set.gridVariety) {
      j.spec.phaseX = static_cast<int>((seed >> 16) & 63);
      j.spec.phaseY = static_cast<int>((seed >> 22) & 63);
    }
    jobs.push_back(j);
    return jobs.back();
  };
  // Every size clean, then each degradation twice at a size and a place on
  // the pixel grid chosen by the seed; salt keeps the seeds of a record's
  // other forms apart.
  auto add = [&](int f, int r, char16_t code, uint32_t salt, bool turned, bool vertical) {
    auto push = [&](const Size& s, Degradation d, uint32_t seed) {
      Job& j = job(f, r, code, s, d, seed);
      j.spec.turned = turned;
      j.spec.vertical = vertical;
    };
    auto seed = [&](int k) {
      return Mix(static_cast<uint32_t>(f), static_cast<uint32_t>(r) + salt, static_cast<uint32_t>(k));
    };
    if (set.wideRecipe && set.Wide(r) && !turned) {
      AddWide(fonts[f].share, fonts[f].thinBars, seed, [&](const Size& s, Degradation d, uint32_t h) {
        push(s, d, h);
        jobs.back().spec.whole = fonts[f].kanjiOnly;
        jobs.back().spec.hairlinePixel = !fonts[f].thinBars;
      });
      return;
    }
    for (const Size& s : clean) push(s, kClean, 1);
    for (int k = 0; k < 12; ++k) push(degraded[(seed(k) >> 8) % 4], static_cast<Degradation>(1 + k % 6), seed(k));
    // Blur at 200 dpi loses the thin strokes of serif faces, depending on
    // where they fall on the pixel grid: two more, at both sizes.
    if (set.gridVariety)
      for (int k = 0; k < 2; ++k) push(degraded[2 + k], kBlur, seed(12 + k));
    // Worn scans fade the thin bars of serif kana and kanji in places: two
    // at 300 dpi. (Worn samples of the Latin letters, digits and signs cost
    // more readings of clean Latin words than they gained.)
    if (set.gridVariety && code >= 0x3040)
      for (int k = 0; k < 2; ++k) push(degraded[k], kWorn, seed(14 + k));
  };
  // A face the wide recipe adds draws the kanji only.
  auto drawn = [&](int f, int r) { return !fonts[f].kanjiOnly || set.Wide(r); };
  for (int f = 0; f < static_cast<int>(fonts.size()); ++f)
    for (int r = 0; r < n; ++r) {
      if (!drawn(f, r)) continue;
      const bool variant = r >= m;
      add(f, r, variant ? set.variants[r - m].code : set.classes[r].code, 0, variant, false);
    }
  // The worn alternates: faded ink at 200 dpi breaks the one-pixel bars of
  // serif kana and kanji where the ink is light and wipes them out over a
  // few pixels (日 left as two posts, the top bar of さ gone). Six at both
  // sizes in each face with thin bars, each with its own fade level (185
  // to 210 of 255 coverage, spread 38) and blotch size (8 to 14 pixels), a
  // range around the wear of scans rather than one setting.
  const int firstWorn = n;
  for (int f = 0; f < static_cast<int>(fonts.size()); ++f) {
    if (!fonts[f].thinBars) continue;
    for (int w = 0; w < static_cast<int>(set.worn.size()); ++w)
      for (int k = 0; k < 6; ++k) {
        if (!drawn(f, set.worn[w].partner & 0xFFFF)) continue;
        const uint32_t s = Mix(static_cast<uint32_t>(f), static_cast<uint32_t>(firstWorn + w), static_cast<uint32_t>(k));
        Job& j = job(f, firstWorn + w, set.worn[w].code, degraded[2 + k % 2], kFaded, s);
        j.spec.fadeLevel = 185 + static_cast<int>((s >> 3) % 26);
        j.spec.fadeSpread = 38;
        j.spec.fadeCell = 8 + static_cast<int>((s >> 11) % 7);
      }
  }
  // The small kana under their large class, and the vertical forms of the
  // faces that have them.
  for (int f = 0; f < static_cast<int>(fonts.size()); ++f) {
    if (fonts[f].kanjiOnly) continue;
    for (const ClassSet::Form& s : set.smallForms) add(f, s.cls, s.code, 0x10000u + s.code, false, false);
    for (const ClassSet::Form& s : set.verticalForms) add(f, s.cls, s.code, 0x20000u + s.code, false, true);
  }
  return RunJobs(jobs, fonts, 4);
}

}  // namespace dicgen
