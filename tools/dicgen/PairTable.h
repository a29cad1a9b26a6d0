// The look-alike pair table of the Japanese classifier: pairs (a, b) of
// classes where a sample of b comes close to a, so that whenever a joins
// the fine distance, b does too. Written as the engine's C++ source
// (tyrocr/jchar/char/JOcrJPPairs.cpp), with the class count and the
// checksum of the class codes of the dictionary it was made for.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ClassSet.h"
#include "Model.h"

namespace dicgen {

// share: the least share of b's samples (those the rivals were looked for)
// that must come close to a.
std::vector<std::pair<int, int>> MakePairs(const std::vector<Sample>& samples, const std::vector<Rival>& rivals,
                                           const std::vector<ClassModel>& models, int classes, double share);

bool WritePairSource(const std::string& path, const ClassSet& set, const std::vector<std::pair<int, int>>& pairs);

}  // namespace dicgen
