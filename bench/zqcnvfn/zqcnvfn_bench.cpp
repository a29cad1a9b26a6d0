// Converts page images into one searchable PDF (the scanner utility's
// format 10) through the conversion driver, the engine recognising every
// page, and prints the pages per second. The images are loaded before the
// clock starts; the engine's start is timed on its own.
// Usage: zqcnvfn_bench OUTPUT.pdf IMAGE...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/TYREngine.h"
#include "engine/TYRFlat.h"
#include "platform/codepage.h"
#include "platform/global_memory.h"
#include "wjimage/cdib.h"
#include "zqcnvfn/zqcnvfn.h"

namespace {

// Loads every image into locked memory, starts the engine, then feeds the pages one by one through
// a single conversion job. For each page the bitmap is set on the engine, converted and detached
// again. The first non-zero result ends the page loop, yet the job, the engine and the page memory
// are still released before the exit code is chosen.
double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A page image as a locked packed DIB carrying its resolution.
struct Page {
  HGLOBAL memory = nullptr;
  BITMAPINFOHEADER* dib = nullptr;
};

// On success the block stays locked, because main uses the dib pointer until it unlocks and frees
// the memory at its end.
bool Load(const char* path, Page* page) {
  CDIB image;
  std::string in = path;
  if (!image.LoadDIBObject(in.data(), 1)) return false;
  page->memory = image.GetDIB();
  page->dib = page->memory != nullptr ? static_cast<BITMAPINFOHEADER*>(GlobalLock(page->memory)) : nullptr;
  if (page->dib == nullptr) return false;
  const _RESOLUTION res = image.GetDIBResolution();
  // Unit 3 counts dots per centimetre; other units are taken as dots per inch. Adding 127, half of
  // 254, rounds to nearest: 300 dpi gives 3000127 / 254 = 11811.
  auto perMetre = [&](int v) { return res.unit == 3 ? v * 100 : (v * 10000 + 127) / 254; };
  // A resolution already in the header wins; only a missing one is filled in.
  if (page->dib->biXPelsPerMeter <= 0 && res.x > 0) page->dib->biXPelsPerMeter = perMetre(res.x);
  if (page->dib->biYPelsPerMeter <= 0 && res.y > 0) page->dib->biYPelsPerMeter = perMetre(res.y);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zqcnvfn_bench OUTPUT.pdf IMAGE...\n");
    return 2;
  }
  std::vector<Page> pages(argc - 2);
  for (int i = 2; i < argc; ++i) {
    if (!Load(argv[i], &pages[i - 2])) {
      std::fprintf(stderr, "zqcnvfn_bench: cannot load %s\n", argv[i]);
      return 1;
    }
  }
  auto start = std::chrono::steady_clock::now();
  void* handleOfEngine = nullptr;
  if (TYRGetEngine(&handleOfEngine, TYR_LANG_JAPANESE, 0, nullptr, nullptr) != 0 || handleOfEngine == nullptr) {
    std::fprintf(stderr, "zqcnvfn_bench: the engine cannot start\n");
    return 1;
  }
  auto* engine = static_cast<TYR::TYREngine*>(handleOfEngine);
  const double engineStart = Since(start);

  start = std::chrono::steady_clock::now();
  int job = -1;
  int rc = TYRInitConvert(&job, platform::Utf8ToUtf16(argv[1]).c_str(), ZQCNV_FORMAT_PDF, nullptr);
  if (rc == 0) rc = TYRSetPDFQuality(job, 80);
  for (size_t p = 0; rc == 0 && p < pages.size(); ++p) {
    BITMAPINFOHEADER* dib = pages[p].dib;
    try {
      engine->SetBmp(dib, nullptr);
    } catch (...) {
      rc = -1;
      break;
    }
    // The sides must fit in 16 bits, so at most 32767 pixels. A top-down DIB has a negative
    // height, hence the abs.
    _TYR_RECT area{0, 0, static_cast<int16_t>(dib->biWidth), static_cast<int16_t>(std::abs(dib->biHeight))};
    rc = TYRDoConvertCS(job, engine, &area, static_cast<int>(p), true, 0, dib);
    try {
      // Detaches the page from the engine; an exception here leaves the conversion's own result in
      // rc.
      engine->SetBmp(nullptr, nullptr);
    } catch (...) {
    }
  }
  // job keeps its initial -1 if no job was opened. A job that was opened is ended even after a
  // failed page, and the earlier error is the one kept.
  if (job >= 0) {
    const int finished = TYRTerminateConvert(job, nullptr);
    if (rc == 0) rc = finished;
  }
  // Taken after the job has ended, so finishing the output counts in the pages per second.
  const double seconds = Since(start);
  // Released ahead of the pages, so the bitmaps outlive the engine that was given them.
  TYRReleaseEngine(handleOfEngine);
  for (Page& page : pages) {
    GlobalUnlock(page.memory);
    GlobalFree(page.memory);
  }
  if (rc != 0) {
    std::fprintf(stderr, "zqcnvfn_bench: conversion failed with 0x%X\n", static_cast<unsigned>(rc));
    return 1;
  }
  std::printf("engine start %.3f s; %zu pages in %.3f s: %.2f pages/s\n", engineStart, pages.size(), seconds,
              pages.size() / seconds);
  return 0;
}
