// tyrocr_skew_bench PAGE_DIR [NAME_FILTER]
//
// The skew of every page that set_pages.py wrote into PAGE_DIR, measured
// by the engine's detector (a layout and a segmentation of the page turned
// by the best candidate) and by the quick measure of the components'
// centres, on the Japanese engine's page image. Prints one row a page: the
// angle it was turned by (from its name; 0 for the straight pages), both
// measures in degrees with their errors, and the milliseconds each took;
// at the end the largest errors and the total times.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/IEngineFamily.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "jchar/layout/TYRLayout.h"
#include "preproc/skew/TYRDetSkew.h"
#include "preproc/skew/TextSkew.h"
#include "velko/image/ITYRImage.h"
#include "native_page_bench.h"

namespace {

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The angle a page was turned by (degrees, counter-clockwise positive) as
// its name tells: "-a4skew-p06" 0.6, "-a4skew-m10" -1.0, "-hor-skew" 0.6,
// "-vforms-skew" -0.6; 0 otherwise.
double Turned(const std::string& name) {
  const size_t a4 = name.find("-a4skew-");
  if (a4 != std::string::npos) {
    const std::string tag = name.substr(a4 + 8);
    const double v = std::atoi(tag.c_str() + 1) / 10.0;
    return tag[0] == 'm' ? -v : v;
  }
  if (name.find("-hor-skew") != std::string::npos) return 0.6;
  if (name.find("-vforms-skew") != std::string::npos) return -0.6;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  NativePageBench bench;
  if (!bench.Start(argc, argv)) return 2;
  IEngineORG* native = bench.native;
  std::printf("%-28s %6s %8s %7s %7s %8s %7s %7s %6s\n", "page", "turned", "detector", "error", "ms", "quick", "error",
              "ms", "boxes");
  double worstOld = 0, worstNew = 0, msOld = 0, msNew = 0;
  for (const std::string& name : bench.Pages()) {
    bench.SetPage(name);
    ITYRImage10* image = native->GetImage();
    const tagTYR_IMAGE* page = image->GetCurrentImage();
    // The detector as the engine makes it: its segmenter and a layout
    // analyser of its own.
    TYRLayout layout(TYR_LAYOUT_AUTO, false, 100);
    TYRDetSkew detector(static_cast<TYRJCharSeg*>(native->GetCharSeg()), &layout);
    auto start = std::chrono::steady_clock::now();
    double old = 0;
    try {
      old = detector.DetectSkew(image, nullptr) * 180 / M_PI;
    } catch (...) {
      old = NAN;
    }
    const double oldMs = Ms(start);
    start = std::chrono::steady_clock::now();
    const TextSkewResult quick = MeasureTextSkew(native->GetMemory(), *page, native->GetSkewMaxLimit());
    const double newMs = Ms(start);
    const double deg = quick.radians * 180 / M_PI, truth = Turned(name);
    const double eOld = old - truth, eNew = deg - truth;
    std::printf("%-28s %6.2f %8.3f %7.3f %7.1f %8.3f %7.3f %7.1f %6d%s\n", name.c_str(), truth, old, eOld, oldMs, deg,
                eNew, newMs, quick.components, quick.found ? "" : "  (none)");
    std::fflush(stdout);
    worstOld = std::max(worstOld, std::fabs(eOld));
    worstNew = std::max(worstNew, std::fabs(eNew));
    msOld += oldMs;
    msNew += newMs;
  }
  std::printf("largest error: detector %.3f, quick %.3f degrees; time: detector %.0f ms, quick %.0f ms\n", worstOld,
              worstNew, msOld, msNew);
  return 0;
}
