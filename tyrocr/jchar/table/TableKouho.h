// Peak selection on black-pixel profiles: the candidates of ruled lines.
#pragma once
#include <cstdint>
#include <vector>

namespace tbl {

struct Peak {
  int pos;
  int contrast;
};

// Contrast of a peak d at pos in percent of norm (L: the strip length).
int Ratio(int pos, const int32_t* prof, int len, int merge, int d, int norm, int L);
// Flank measure of the run above levels[0] around pos (999: undetermined).
int Flank(int pos, const int32_t* prof, int len, const int* levels, int nLevels);
// Peaks of the skew estimate (Select_Kouho_OLD).
std::vector<Peak> Select_Kouho_OLD(const int32_t* prof, int len, int threshold, int merge, int norm, int L);
// Candidates of one band (Select_Kouho_NEW): positions, marks, thicknesses
// and contrasts, at most cap of them; returns their number.
int Select_Kouho_NEW(const int32_t* prof, int len, int threshold, int merge, int level, int norm, int L,
                     int32_t* pos, char* mark, char* thick, int32_t* contrast, int cap);

}  // namespace tbl
