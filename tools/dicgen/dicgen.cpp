// dicgen OUT.dic [--pairs OUT.cpp]: makes the Japanese recognition dictionary "char_jp.dic"
// from glyphs of the training faces (TrainingFonts in Samples.cpp; the Noto
// CJK family is kept out for evaluation by dicquality). Deterministic: the
// same fonts give the same file.
//
// To regenerate the committed file (fonts from tools/install-deps.sh):
//   cmake --build build/release --target dicgen
//   build/release/bin/dicgen /tmp/char_jp.dic
//   build/release/bin/dicgen /tmp/char_jp.dic --pairs tyrocr/jchar/char/JOcrJPPairs.cpp
//   xz -9 -c /tmp/char_jp.dic > tyrocr/dic/char_jp.dic.xz
// The pair table source goes with the dictionary: commit both together.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>

#include "ClassSet.h"
#include "DicFile.h"
#include "PairTable.h"
#include "Model.h"
#include "Tables.h"
#include "TrainingSet.h"

using namespace dicgen;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dicgen OUT.dic [--pairs OUT.cpp]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  try {
    const ClassSet set = MakeJapaneseClasses();
    const int m = static_cast<int>(set.classes.size());
    const int n = m + static_cast<int>(set.variants.size());
    std::printf("%d classes, %d records\n", m, n);
    const std::vector<FontSpec> fonts = TrainingFonts();
    std::vector<Sample> samples = RenderTrainingSet(set, fonts);
    std::printf("%zu samples rendered (%.1f s)\n", samples.size(), seconds());
    std::vector<int> count(n, 0);
    for (const Sample& s : samples) ++count[s.cls];
    for (int r = 0; r < n; ++r)
      if (count[r] == 0) {
        std::fprintf(stderr, "record %d (U+%04X) has no sample in any training face\n", r,
                     r < m ? set.classes[r].code : set.variants[r - m].code);
        return 1;
      }
    std::vector<ClassModel> models = FitModels(samples, n);
    std::printf("models fitted (%.1f s)\n", seconds());
    const std::vector<Rival> rivals = FindRivals(samples, models, 3, 8);
    Calibrate(samples, rivals, &models);
    std::printf("distances calibrated (%.1f s)\n", seconds());
    std::vector<Sample> classSamples, turned;
    for (const Sample& s : samples) {
      if (s.cls < m) classSamples.push_back(s);
      else {
        Sample t = s;
        t.cls = set.variants[s.cls - m].partner;
        turned.push_back(t);
      }
    }
    const Tables tables = MakeTables(set, classSamples, turned, models);
    const std::vector<uint8_t> bytes = WriteDictionary(set, models, tables, 932);
    FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      if (f) std::fclose(f);
      return 1;
    }
    std::fclose(f);
    std::printf("%s: %zu bytes (%.1f s)\n", argv[1], bytes.size(), seconds());
    if (argc > 3 && std::strcmp(argv[2], "--pairs") == 0) {
      const auto pairs = MakePairs(samples, rivals, models, m);
      if (!WritePairSource(argv[3], set, pairs)) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
      }
      std::printf("%s: %zu pairs\n", argv[3], pairs.size());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dicgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
