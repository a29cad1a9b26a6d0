// snd_features OUT: renders the classes of the printed second dictionary
// (the recognition dictionary's classes below the first level-2 kanji) in
// every training face of tools/dicgen (the held-out family is never read
// here) and writes the contour-direction features that the engine's
// statistical classifier computes from each character's black box, for
// build_snd_dic.py. Per face and class: clean at 10.5 and 12 pt, 300 dpi,
// and 12 pt, 200 dpi, and three degraded renderings with fixed seeds.
// OUT holds per sample the class, the face and the status (0, or the
// feature extraction's failure code) as int32 and the 392 features as
// float32.
#include <cstdio>
#include <memory>
#include <vector>

#include "ClassSet.h"
#include "SndGlyph.h"
#include "TrainingSet.h"
#include "jchar/char/ChainDicRecog.h"
#include "velko/core/VelkoInit.h"

using namespace dicgen;

namespace {

// Seed of the k-th degraded rendering of a class in a face.
uint32_t Seed(int face, int cls, int k) {
  return (static_cast<uint32_t>(face) * 7919u + static_cast<uint32_t>(cls) * 104729u + 1000u + static_cast<uint32_t>(k)) *
         2654435761u;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: snd_features OUT\n");
    return 2;
  }
  const ClassSet set = MakeJapaneseClasses();
  const int limit = set.Index(u'弌');
  const std::vector<FontSpec> fonts = TrainingFonts();
  struct Size {
    double points;
    int dpi;
  };
  const Size clean[] = {{10.5, 300}, {12, 300}, {12, 200}};
  const Size degraded[] = {{10.5, 300}, {12, 300}, {10.5, 200}, {12, 200}};
  std::vector<Job> jobs;
  std::vector<int> faceOf;
  for (int f = 0; f < static_cast<int>(fonts.size()); ++f)
    for (int c = 0; c < limit; ++c) {
      for (const Size& s : clean) {
        Job j{c, set.classes[c].code, f, RenderSpec()};
        j.spec.points = s.points;
        j.spec.dpi = s.dpi;
        jobs.push_back(j);
      }
      for (int k = 0; k < 3; ++k) {
        const uint32_t h = Seed(f, c, k);
        Job j{c, set.classes[c].code, f, RenderSpec()};
        j.spec.points = degraded[(h >> 8) % 4].points;
        j.spec.dpi = degraded[(h >> 8) % 4].dpi;
        j.spec.degradation = static_cast<Degradation>(1 + (h >> 12) % 6);
        j.spec.seed = h;
        jobs.push_back(j);
      }
    }
  // The face rides in the record index's high bits through the render step.
  for (Job& j : jobs) j.record |= j.font << 16;
  std::vector<Glyph> glyphs;
  const std::vector<Sample> read = RunJobs(jobs, fonts, 4, &glyphs);
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  TYRInitVelko(nullptr, nullptr, 0, 0);
  auto store = std::make_unique<TYRSmart>();
  std::vector<double> features(ChainDicRecog::kFeatures);
  std::vector<float> narrow(ChainDicRecog::kFeatures);
  int failed = 0;
  for (size_t i = 0; i < read.size(); ++i) {
    const MonoPage page = snddic::PlaceGlyph(glyphs[i]);
    std::fill(features.begin(), features.end(), 0.0);
    const int status = ChainDicRecog::ExtractFeatures(store.get(), &page.im, snddic::GlyphBox(glyphs[i]), features.data());
    failed += status != 0;
    const int32_t head[3] = {read[i].cls & 0xFFFF, read[i].cls >> 16, status};
    for (int k = 0; k < ChainDicRecog::kFeatures; ++k) narrow[k] = static_cast<float>(features[k]);
    std::fwrite(head, 4, 3, out);
    std::fwrite(narrow.data(), 4, narrow.size(), out);
  }
  std::fclose(out);
  TYRTermVelko();
  std::printf("%d classes, %zu samples (%d without features)\n", limit, read.size(), failed);
  return 0;
}
