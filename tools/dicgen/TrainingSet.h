// Renders the training samples of every record: each class in every
// training face at several sizes and resolutions, clean and degraded, the
// vertical-writing variants as their class's glyph turned a quarter, the
// small kana under their large class and the faces' own vertical forms.
// Four threads; the result does not depend on their timing.
#pragma once
#include <vector>

#include "ClassSet.h"
#include "Samples.h"

namespace dicgen {

// Samples with cls = record index (variants M to N-1, worn alternates
// from N, faded, in the faces with thin bars).
std::vector<Sample> RenderTrainingSet(const ClassSet& set, const std::vector<FontSpec>& fonts);

// The same render-and-read step for any list of (record, code) with specs.
struct Job {
  int record;
  char16_t code;
  int font;
  RenderSpec spec;
};
std::vector<Sample> RunJobs(const std::vector<Job>& jobs, const std::vector<FontSpec>& fonts, int threads,
                            std::vector<Glyph>* glyphs = nullptr);

}  // namespace dicgen
