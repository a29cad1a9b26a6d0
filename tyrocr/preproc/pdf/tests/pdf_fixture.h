// Test helpers for the PDF pre-processing: a thread set up for the engine,
// 24-bit and 8-bit pages with coloured blocks for letters, a threshold
// binarisation of them (top row first, bits on the engine's manager, as the
// pre-processing takes them over) and region lists.
#pragma once
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "preproc/pdf/PdfPreProc.h"
#include "velko/core/IMem.h"
#include "velko/core/VelkoInit.h"
#include "velko/image/TYRDib.h"
#include "velko/testing/EngineTest.h"

struct Rgb8 {
  int r, g, b;
};

class PdfTest : public EngineThreadTest {
 protected:
  void TearDown() override {
    for (BITMAPINFOHEADER* p : pages) TYR2MemFree(p);
    EngineThreadTest::TearDown();
  }

  // A bottom-up page of one colour at 300 dpi.
  BITMAPINFOHEADER* Page(int w, int h, Rgb8 fill, int bits = 24) {
    BITMAPINFOHEADER* p = TYRCreateDIBArea(mem, w, h, bits);
    p->biXPelsPerMeter = p->biYPelsPerMeter = 11811;
    pages.push_back(p);
    Fill(p, 0, 0, w, h, fill);
    return p;
  }
  static unsigned char* At(BITMAPINFOHEADER* p, int x, int y) {
    const int row = p->biHeight > 0 ? p->biHeight - 1 - y : y;
    return GetDIBBitsPtr(p) + static_cast<ptrdiff_t>(row) * TYRDibLineBytes(p) + x * (p->biBitCount / 8);
  }
  static Rgb8 Get(BITMAPINFOHEADER* p, int x, int y) {
    const unsigned char* q = At(p, x, y);
    if (p->biBitCount == 8) return {q[0], q[0], q[0]};
    return {q[2], q[1], q[0]};
  }
  static void Fill(BITMAPINFOHEADER* p, int x, int y, int w, int h, Rgb8 c) {
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx) {
        unsigned char* q = At(p, xx, yy);
        if (p->biBitCount == 8) {
          q[0] = static_cast<unsigned char>(c.r);
        } else {
          q[0] = static_cast<unsigned char>(c.b), q[1] = static_cast<unsigned char>(c.g),
          q[2] = static_cast<unsigned char>(c.r);
        }
      }
  }
  // A word: `n` letters of 8 x 12 pixels, 4 apart.
  static void Word(BITMAPINFOHEADER* p, int x, int y, int n, Rgb8 c) {
    for (int i = 0; i < n; ++i) Fill(p, x + 12 * i, y, 8, 12, c);
  }
  // Black where the luma is below 128.
  tagTYR_IMAGE* Binarise(BITMAPINFOHEADER* p) {
    const int w = p->biWidth;
    const int h = std::abs(p->biHeight);
    binary.width = w;
    binary.height = h;
    binary.bytesPerRow = (w + 31) / 32 * 4;
    binary.bits = static_cast<unsigned char*>(mem->MemAlloc(static_cast<unsigned>(binary.bytesPerRow * h)));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgb8 c = Get(p, x, y);
        if (c.r * 299 + c.g * 587 + c.b * 114 < 128000)
          binary.bits[y * binary.bytesPerRow + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
      }
    return &binary;
  }
  // A region list (kinds as the driver writes them; direction 1).
  const _APL_REGN* Regions(const std::vector<std::vector<int>>& rows) {
    regions.assign(rows.size(), _APL_REGN{});
    for (size_t i = 0; i < rows.size(); ++i) {
      regions[i].rect = {static_cast<int16_t>(rows[i][0]), static_cast<int16_t>(rows[i][1]),
                         static_cast<int16_t>(rows[i][2]), static_cast<int16_t>(rows[i][3])};
      regions[i].attr.kind = static_cast<int16_t>(rows[i][4]);
      regions[i].attr.direction = 1;
      regions[i].next = i + 1 < rows.size() ? &regions[i + 1] : nullptr;
    }
    return regions.empty() ? nullptr : regions.data();
  }
  static bool MaskBit(const _TYR_MONO_IMAGE_ENTRY& e, int u, int v) {
    return (e.bits[static_cast<size_t>(v) * e.stride + u / 8] >> (7 - u % 8)) & 1;
  }

  std::vector<BITMAPINFOHEADER*> pages;
  std::vector<_APL_REGN> regions;
  tagTYR_IMAGE binary;
};
