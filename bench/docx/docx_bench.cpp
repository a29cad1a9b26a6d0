// A 20-page recognised document written as a word-processing package
// through the conversion driver: 20 A4 pages at 300 dpi of printed
// Japanese (Noto Sans CJK, 11 points, 30 lines each, drawn with FreeType
// before the clock starts) are recognised page by page into one docx job;
// the end of the job then writes the package. Prints both times and their
// ratio; the target is a writing time under a tenth of the recognition.
// Usage: docx_bench OUTPUT.docx [FORMAT (26 placed, 27 flowing; 27)] [PAGES]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_text.h"
#include "engine/TYREngine.h"
#include "engine/TYRFlat.h"
#include "platform/codepage.h"
#include "platform/global_memory.h"
#include "zqcnvfn/zqcnvfn.h"

namespace {

// A4 is 210 × 297 mm, which at 300 dot/inch comes to 2480 × 3508 pixels.
constexpr int kWidth = 2480, kHeight = 3508, kDpi = 300;
const char* const kFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char32_t* const kTexts[] = {
    U"本日の会議は午後三時から第二会議室で始まります。資料は事前に配布しておりますので、各自ご確認ください。",
    U"新しい事務所は駅から歩いて五分の場所にあります。ご不明な点がございましたら、担当者までお問い合わせください。",
    U"文字認識の技術は紙の書類を電子化するために広く使われている。画像から行と段落を見つけ、読む順序を決める。",
};

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A bottom-up 8-bit grey DIB of one page, in global memory.
BITMAPINFOHEADER* DrawPage(int index) {
  // Rows of a DIB are padded to a multiple of 4 bytes; 2480 already is one, so the stride equals
  // the width here.
  const uint32_t stride = (kWidth + 3u) & ~3u;
  // Header of 40 bytes, palette of 256 entries of 4 bytes, then the rows.
  const size_t size = 40 + 1024 + size_t(stride) * kHeight;
  // Only the locked pointer is kept; whoever frees the page gets the handle back through
  // GlobalHandle.
  auto* dib = static_cast<BITMAPINFOHEADER*>(GlobalLock(GlobalAlloc(GMEM_MOVEABLE, size)));
  if (dib == nullptr) return nullptr;
  std::memset(dib, 0, 40);
  dib->biSize = 40;
  dib->biWidth = kWidth;
  dib->biHeight = kHeight;
  dib->biPlanes = 1;
  dib->biBitCount = 8;
  dib->biSizeImage = stride * kHeight;
  // Dots per inch to pixels per metre, rounded: 300 gives 3000127 / 254 = 11811.
  dib->biXPelsPerMeter = dib->biYPelsPerMeter = (kDpi * 10000 + 127) / 254;
  auto* bytes = reinterpret_cast<uint8_t*>(dib);
  // The block is not zeroed on allocation, so the fourth byte of each grey entry is cleared by
  // hand.
  for (int i = 0; i < 256; ++i) std::memset(bytes + 40 + 4 * i, i, 3), bytes[40 + 4 * i + 3] = 0;
  uint8_t* rows = bytes + 40 + 1024;
  std::memset(rows, 255, size_t(stride) * kHeight);
  // Points to pixels, truncated: 11 * 300 / 72 = 45.
  const int pixels = 11 * kDpi / 72;
  // Base lines run from 300 to 3200 in steps of 100, which makes the 30 lines. The right limit is
  // one character short of the margin, as a glyph may still start just below it.
  const bool drawn = bench::DrawText(kFont, pixels, kTexts[index % 3], {200, kWidth - 200 - pixels, 300, 300 + 30 * 100, 100},
                                     false, [&](int x, int y, int a) {
                                       if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
                                       // The bottom row is stored first, so y = 0 lands in row
                                       // 3507.
                                       uint8_t& p = rows[size_t(kHeight - 1 - y) * stride + x];
                                       // Coverage becomes darkness (255 gives ink 0); the minimum
                                       // keeps the darker value where glyphs overlap.
                                       p = static_cast<uint8_t>(std::min<int>(p, 255 - a));
                                     });
  if (!drawn) {
    GlobalUnlock(GlobalHandle(dib));
    GlobalFree(GlobalHandle(dib));
    return nullptr;
  }
  return dib;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: docx_bench OUTPUT.docx [FORMAT] [PAGES]\n");
    return 2;
  }
  const int format = argc > 2 ? std::atoi(argv[2]) : 27;
  const int count = argc > 3 ? std::atoi(argv[3]) : 20;
  std::vector<BITMAPINFOHEADER*> pages;
  for (int p = 0; p < count; ++p) {
    pages.push_back(DrawPage(p));
    if (pages.back() == nullptr) {
      std::fprintf(stderr, "docx_bench: cannot draw with %s\n", kFont);
      return 1;
    }
  }
  void* handleOfEngine = nullptr;
  if (TYRGetEngine(&handleOfEngine, TYR_LANG_JAPANESE, 0, nullptr, nullptr) != 0 || handleOfEngine == nullptr) {
    std::fprintf(stderr, "docx_bench: the engine cannot start\n");
    return 1;
  }
  auto* engine = static_cast<TYR::TYREngine*>(handleOfEngine);
  // Stays negative unless a job is opened, which decides below whether there is one to end.
  int job = -1;
  int rc = TYRInitConvert(&job, platform::Utf8ToUtf16(argv[1]).c_str(), format, nullptr);
  double recognising = 0;
  for (int p = 0; rc == 0 && p < count; ++p) {
    const auto start = std::chrono::steady_clock::now();
    try {
      engine->SetBmp(pages[p], nullptr);
    } catch (...) {
      // Leaving the loop, not the program, lets the job, the engine and the pages still be
      // released.
      rc = -1;
      break;
    }
    // The rectangle takes 16-bit coordinates; both page sizes fit below 32767.
    _TYR_RECT area{0, 0, static_cast<int16_t>(kWidth), static_cast<int16_t>(kHeight)};
    rc = TYRDoConvertCS(job, engine, &area, p, true, 0, pages[p]);
    // Detaches the page from the engine; an exception here is dropped so that rc keeps the result
    // of the conversion.
    try {
      engine->SetBmp(nullptr, nullptr);
    } catch (...) {
    }
    recognising += Since(start);
  }
  const auto start = std::chrono::steady_clock::now();
  // An opened job is ended even after a failed page, and the first error wins over the one from
  // ending it.
  if (job >= 0) {
    const int finished = TYRTerminateConvert(job, nullptr);
    if (rc == 0) rc = finished;
  }
  const double writing = Since(start);
  TYRReleaseEngine(handleOfEngine);
  for (BITMAPINFOHEADER* page : pages) {
    GlobalUnlock(GlobalHandle(page));
    GlobalFree(GlobalHandle(page));
  }
  if (rc != 0) {
    std::fprintf(stderr, "docx_bench: conversion failed with 0x%X\n", static_cast<unsigned>(rc));
    return 1;
  }
  const double ratio = writing / recognising;
  std::printf("format %d, %d pages: recognition %.3f s, writing the package %.3f s (end of job), ratio %.4f: %s\n",
              format, count, recognising, writing, ratio, ratio < 0.1 ? "under a tenth" : "NOT under a tenth");
  // A missed target exits with 1, just as a failure does; wrong usage gives 2.
  return ratio < 0.1 ? 0 : 1;
}
