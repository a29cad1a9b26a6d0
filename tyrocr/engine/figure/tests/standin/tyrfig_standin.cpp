// A stand-in figure recogniser for the bridge's tests. It answers every
// rectangle with the same three shapes (count, then kind and corners of
// each), refuses a rectangle with a negative left side with code 77, holds
// each call a few milliseconds and counts how many calls overlap. Built
// without the colour entry (TYRFIG_NO_COLOUR) it lacks one of the three
// entries the bridge needs.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

struct StandinRect {
  int32_t left, top, right, bottom;
};
struct StandinImage {
  unsigned char* bits;
  int32_t width, height, bytesPerRow;
};

namespace {
std::atomic<int> g_active{0};
std::atomic<int> g_maxActive{0};
std::atomic<int> g_calls{0};
std::atomic<int> g_frees{0};
std::atomic<int> g_lastWidth{0};
void* g_fromImage = nullptr;
void* g_fromRect = nullptr;
}  // namespace

extern "C" {
__attribute__((visibility("default"))) int TYRFigRecog(const StandinImage* image, StandinRect* rect, short** info) {
  int now = ++g_active;
  for (int seen = g_maxActive.load(); now > seen && !g_maxActive.compare_exchange_weak(seen, now);) {
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  ++g_calls;
  g_lastWidth = image != nullptr ? image->width : -1;
  int result = 0;
  if (rect == nullptr || rect->left < 0) {
    result = 77;
  } else {
    auto* out = static_cast<short*>(std::malloc(16 * sizeof(short)));
    const short shapes[16] = {3,
                              1, static_cast<short>(rect->left), static_cast<short>(rect->top),
                              static_cast<short>(rect->right), static_cast<short>(rect->bottom),
                              2, 5, 5, 25, 25,
                              3, 10, 10, 20, 20};
    for (int i = 0; i < 16; ++i) out[i] = shapes[i];
    *info = out;
  }
  --g_active;
  return result;
}

__attribute__((visibility("default"))) int TYRFreeFigInf(short* info) {
  ++g_frees;
  std::free(info);
  return 0;
}

#ifndef TYRFIG_NO_COLOUR
__attribute__((visibility("default"))) void TYRSetExColorFig(void* fromImage, void* fromRect) {
  g_fromImage = fromImage;
  g_fromRect = fromRect;
}
#endif

// What the tests read back.
__attribute__((visibility("default"))) int StandinMaxActive() { return g_maxActive; }
__attribute__((visibility("default"))) int StandinCalls() { return g_calls; }
__attribute__((visibility("default"))) int StandinFrees() { return g_frees; }
__attribute__((visibility("default"))) int StandinLastWidth() { return g_lastWidth; }
__attribute__((visibility("default"))) void* StandinFromImage() { return g_fromImage; }
__attribute__((visibility("default"))) void* StandinFromRect() { return g_fromRect; }
}
