// The class tables of the recognition dictionary that the classifier's
// search walks: the 54 size-class lists (which classes a character of a
// given height, aspect and place in its line may be), the kana cluster list
// scanned first for characters that are not full-size squares, and the 100
// peripheral prototypes with their members.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "ClassSet.h"
#include "Model.h"
#include "Samples.h"

namespace dicgen {

struct Tables {
  std::vector<std::vector<uint16_t>> lists = std::vector<std::vector<uint16_t>>(54);
  std::vector<uint16_t> kana;
  std::vector<std::array<uint16_t, 64>> centres;
  std::vector<std::vector<uint16_t>> members;
};

// samples: of the classes only (the small kana under their large class, the
// faces' vertical forms marked verticalOnly); turned: the samples of
// the vertical-writing variants, cls naming their class.
Tables MakeTables(const ClassSet& set, const std::vector<Sample>& samples, const std::vector<Sample>& turned,
                  const std::vector<ClassModel>& models);

// The list numbers a character falls in (tools and tests share them): the
// horizontal list, or -1 for the full-size multi-pass class; the vertical
// list, or -1 for its multi-pass class.
int HorizontalList(int h, int aspect, int pos);
int VerticalList(int h, int w, int aspect, int pos);
int AlphanumericList(int horizontalList);

}  // namespace dicgen
