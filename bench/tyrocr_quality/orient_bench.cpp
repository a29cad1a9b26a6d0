// tyrocr_orient_bench PAGE_DIR [NAME_FILTER]
//
// Page orientation on every page that set_pages.py wrote into PAGE_DIR,
// fed in the four ways round: the page is turned clockwise by 0 to 3
// quarters and the Japanese engine judges it. Prints one row a page and
// turn: the averages of the trials turned by 0, 90, 180 and 270 degrees,
// the turn the engine chose, whether it was clearly best and right, and
// the milliseconds the judgement took; at the end the count of right,
// wrong and undecided judgements, and the narrowest ratios between the
// right orientation's average and the best wrong one's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/IEngineFamily.h"
#include "engine/native/TYRRotateAuto.h"
#include "native_page_bench.h"

int main(int argc, char** argv) {
  NativePageBench bench;
  if (!bench.Start(argc, argv)) return 2;
  // The page turned clockwise by k quarters, and the turn that undoes it.
  const tagTYRRotateDirection turn[4] = {TYR_ROTATE_NONE, TYR_ROTATE_90, TYR_ROTATE_180, TYR_ROTATE_270};
  const tagTYRRotateDirection back[4] = {TYR_ROTATE_NONE, TYR_ROTATE_270, TYR_ROTATE_180, TYR_ROTATE_90};
  // The trial slot (0, 90, 180, 270 degrees) that reads the page upright.
  const int uprightSlot[4] = {0, 1, 2, 3};
  std::printf("%-30s %4s %6s %6s %6s %6s %4s %-9s %7s %7s\n", "page", "turn", "a0", "a90", "a180", "a270", "dir",
              "judged", "ratio", "ms");
  int right = 0, wrong = 0, undecided = 0;
  double narrowest = 1e9;
  std::string narrowestPage;
  for (const std::string& name : bench.Pages()) {
    for (int k = 0; k < 4; ++k) {
      bench.SetPage(name);
      if (k != 0) bench.engine->RotateManual(turn[k]);
      const auto start = std::chrono::steady_clock::now();
      TYROrientation o;
      try {
        o = ITYRRotateAuto::Judge(bench.native);
      } catch (...) {
        std::printf("%-30s %4d failed\n", name.c_str(), k * 90);
        continue;
      }
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      // The right trial's average against the best of the others.
      const int upright = o.averages[uprightSlot[k]];
      int other = 10000;
      for (int s = 0; s < 4; ++s)
        if (s != uprightSlot[k]) other = std::min(other, o.averages[s]);
      const double ratio = upright > 0 ? static_cast<double>(other) / upright : 0;
      const char* judged = !o.decided ? "undecided" : o.direction == back[k] ? "right" : "WRONG";
      if (!o.decided) ++undecided;
      else if (o.direction == back[k]) ++right;
      else ++wrong;
      if (ratio < narrowest) narrowest = ratio, narrowestPage = name + " " + std::to_string(k * 90);
      std::printf("%-30s %4d %6d %6d %6d %6d %4d %-9s %7.3f %7.1f\n", name.c_str(), k * 90, o.averages[0],
                  o.averages[1], o.averages[2], o.averages[3], static_cast<int>(o.direction), judged, ratio, ms);
      std::fflush(stdout);
    }
  }
  std::printf("right %d, wrong %d, undecided %d; narrowest ratio %.3f (%s)\n", right, wrong, undecided, narrowest,
              narrowestPage.c_str());
  return 0;
}
