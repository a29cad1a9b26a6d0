// The work area of one table recognition: one zero-filled block from the
// engine's memory manager, made at the start of the recognition pass and
// freed before the result is handed back. Every stage works inside its fixed
// arrays (tiles, profiles, candidates, line features, merge tables and the
// crossing matrix) and allocates nothing while its loops run.
#pragma once
#include <cstdint>

struct _TYR_lineTable;

namespace tbl {

// tagTYR_Rect: a tile or test strip in page coordinates.
struct Rect16 {
  int16_t x, y, width, height;
};

constexpr int kBands = 60;
constexpr int kBandCand = 1800;
constexpr int kTileCand = 30;
constexpr int kProfile = 320000;
constexpr int kFeatures = 10000;
constexpr int kCross = 320000;
constexpr int kMerge = 256;

// Candidate marks of the band selection.
enum : char { kWeak = 1, kStrong = 2, kSteep = 3, kBlack = 4, kDropped = 5, kDotted = 6 };

struct BandCand {
  int32_t pos[kBandCand];
  int32_t contrast[kBandCand];
  char mark[kBandCand];
  char thick[kBandCand];
  int32_t count;
};

struct TileCand {
  int16_t pos[kTileCand];
  char thick[kTileCand];
  int16_t count;
};

struct MergeTable {
  int16_t pos[kMerge];
  int32_t sum[kMerge];
  int16_t num[kMerge];
  int32_t count;
};

struct TableWork {
  Rect16 tile[kBands][kBands];       // [row band][column band]
  uint8_t flag[kBands][kBands];
  int32_t rowProfile[kProfile];      // column band i: H entries at i * H
  int32_t colProfile[kProfile];      // row band j: W entries at j * W
  BandCand bandH[kBands];            // horizontal-line candidates per column band
  BandCand bandV[kBands];            // vertical-line candidates per row band
  TileCand tileH[kBands][kBands];
  TileCand tileV[kBands][kBands];
  int16_t feat[kFeatures];
  int16_t featMid[kFeatures];
  MergeTable mergeH, mergeV;
  uint8_t cross[kCross];             // [horizontal line * n + vertical line]
};

}  // namespace tbl
