// Per-class models of the recognition dictionary: mesh and peripheral
// means, the ten principal directions of the mesh samples with their
// weights, the coarse selections, and the distance weights calibrated so
// that the engine's fine distance puts a class's own samples near 770 and
// the samples of other classes that come nearest above 900.
#pragma once
#include <cstdint>
#include <vector>

#include "Samples.h"

namespace dicgen {

struct ClassModel {
  double mesh[49] = {}, peri[64] = {};
  double vec[10][49] = {};
  double beta[10] = {};
  int samples = 0;
  uint8_t meshSel[20] = {}, periSel[20] = {};
  uint16_t a = 0, b = 0, c = 0;  // norm weight, eigen term weight, constant term
  // The quadratic distance before scaling: own median and nearest others.
  double ownQ = 0, otherQ = 0;
};

// The distance that the weights scale: the squared mesh difference less
// the weighted squares of its projections on the principal directions.
double QuadDist(const ClassModel& m, const uint8_t* mesh);

// Means, directions and coarse selections from the samples (s.cls < n).
std::vector<ClassModel> FitModels(const std::vector<Sample>& samples, int n);

// Confusable classes of each sample: the others with the smallest
// quadratic distance, of every stride-th sample.
struct Rival {
  int sample, cls;
  double q;
};
std::vector<Rival> FindRivals(const std::vector<Sample>& samples, const std::vector<ClassModel>& models,
                              int stride, int perSample);

// Sets a, b and c of every class from its own samples and its rivals.
// typical: the scale the classes' scales are kept near (0: their median);
// given, every class's scale is first multiplied by typical over their
// median, so that the scales keep their spread about it.
void Calibrate(const std::vector<Sample>& samples, const std::vector<Rival>& rivals, std::vector<ClassModel>* models,
               double typical = 0);

// The engine's fine distance, approximately (no integer truncation).
double ScaledDist(const ClassModel& m, const uint8_t* mesh);

}  // namespace dicgen
