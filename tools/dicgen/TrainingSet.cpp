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
  struct Size {
    double points;
    int dpi;
  };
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
  for (int f = 0; f < static_cast<int>(fonts.size()); ++f)
    for (int r = 0; r < n; ++r) {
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
    for (const ClassSet::Form& s : set.smallForms) add(f, s.cls, s.code, 0x10000u + s.code, false, false);
    for (const ClassSet::Form& s : set.verticalForms) add(f, s.cls, s.code, 0x20000u + s.code, false, true);
  }
  return RunJobs(jobs, fonts, 4);
}

}  // namespace dicgen
