// Small 1-bit pages drawn in the tests, and a thread set up for the engine.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <functional>
#include <vector>

#include "jchar/table/TYRTableEngine.h"
#include "velko/core/VelkoInit.h"
#include "velko/testing/MonoPage.h"

struct TblPage : MonoPage {
  using MonoPage::MonoPage;
  // A line of thickness t from (x0, y0) to (x1, y1).
  void Line(double x0, double y0, double x1, double y1, int t) {
    const double len = std::hypot(x1 - x0, y1 - y0);
    const int n = static_cast<int>(len) + 1;
    for (int k = 0; k <= n; ++k) {
      const double x = x0 + (x1 - x0) * k / n, y = y0 + (y1 - y0) * k / n;
      const bool horiz = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
      for (int d = 0; d < t; ++d) {
        if (horiz)
          Set(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)) + d);
        else
          Set(static_cast<int>(std::lround(x)) + d, static_cast<int>(std::lround(y)));
      }
    }
  }
  // A dashed line: dashes of `on` pixels and gaps of `off` pixels.
  void Dashed(int x0, int y0, int x1, int y1, int t, int on, int off) {
    if (y0 == y1) {
      for (int x = x0; x <= x1; x += on + off) Fill(x, y0, std::min(on, x1 - x + 1), t);
    } else {
      for (int y = y0; y <= y1; y += on + off) Fill(x0, y, t, std::min(on, y1 - y + 1));
    }
  }
};

inline TYR::ITYRRect TR(int l, int t, int r, int b) {
  TYR::ITYRRect x;
  x.Set2(l, t, r, b);
  return x;
}

// A grid of cols x rows cells of size cw x ch at (x0, y0), lines t thick.
inline void Grid(TblPage& p, int x0, int y0, int cols, int rows, int cw, int ch, int t) {
  for (int r = 0; r <= rows; ++r) p.Fill(x0, y0 + r * ch, cols * cw + t, t);
  for (int c = 0; c <= cols; ++c) p.Fill(x0 + c * cw, y0, t, rows * ch + t);
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TYRInitVelko(nullptr, nullptr, 0, 0);
    engine = static_cast<TYRTableEngine*>(ITYRTableEngine::Create(nullptr));
    ASSERT_NE(engine, nullptr);
  }
  void TearDown() override {
    if (engine != nullptr) {
      engine->ClearTblInf();
      delete engine;
    }
    TYRTermVelko();
  }
  // A bare table record to exercise the primitives.
  TYR_TABLECTL* BareTable(int w, int h) {
    auto* t = static_cast<TYR_TABLECTL*>(engine->Alloc(sizeof(TYR_TABLECTL)));
    t->alone = static_cast<TYR_AloneLine*>(engine->Alloc(sizeof(TYR_AloneLine) * kTYRMaxAloneLines));
    t->hLines = static_cast<_TYR_lineList*>(engine->Alloc(sizeof(_TYR_lineList)));
    t->vLines = static_cast<_TYR_lineList*>(engine->Alloc(sizeof(_TYR_lineList)));
    t->width = static_cast<int16_t>(w);
    t->height = static_cast<int16_t>(h);
    t->cosine = 10000;
    engine->SetTblInf(t);
    return t;
  }
  TYRTableEngine* engine = nullptr;
};
