// Work tables of the box building of one controller: the sort scratch, the
// size, aspect and projection histograms, the per-area line and region
// tables. Allocated with the controller (histograms on first use) and
// reused for every area.
#pragma once
#include <cstdint>
#include <vector>

#include "jchar/charseg/CharSegTypes.h"

struct TYRSegWork {
  std::vector<_OUTBOX*> sortScratch;  // TYRJCharSeg::kMaxBoxes entries
  std::vector<int> sizeHist;          // line pitch and region sizes
  std::vector<int> sizeHist2;
  std::vector<int> aspectHist;        // per line
  std::vector<int> projection;        // per line (underline rows)
  std::vector<const _OUTBOX*> bandBoxes;  // per line (speck removal)
  std::vector<const _OUTBOX*> dust;       // per line: specks cleared from the page
  // Per area: shape class, aspect window and the window's count and
  // weighted sum of up to 400 lines; first line and size of up to 400
  // regions (the entry after the last region holds the line count).
  int lineClass[400];
  int lineWindow[400];
  int windowCount[400];
  int windowSum[400];
  int regionFirst[401];
  int regionSize[401];
  int windowCounts[13];  // of the line being classified
  int windowSums[13];
  bool halfWidthNote = false;
};

// The 13 aspect windows (inclusive index ranges) and the windows of each
// shape class.
inline constexpr int kAspectWindow[13][2] = {{6, 8},   {7, 9},   {8, 10},  {9, 11},  {10, 12}, {11, 13}, {12, 14},
                                             {18, 20}, {19, 21}, {20, 22}, {3, 5},   {4, 6},   {5, 7}};
inline constexpr int kClassFirstWindow[5] = {0, 2, 4, 7, 10};
inline constexpr uint16_t kClassBits[5] = {0x2000, 0, 0x4000, 0x6000, 0x8000};
