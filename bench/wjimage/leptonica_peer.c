/* The peer of the grey-page benchmarks: the same operations done by
   Leptonica on an 8-bit page, each result made and destroyed. */
#include <leptonica/allheaders.h>
#include <string.h>
#include "leptonica_peer.h"

void* LeptGreyPage(const unsigned char* grey, int width, int height) {
  PIX* pix = pixCreate(width, height, 8);
  if (!pix) return NULL;
  for (int y = 0; y < height; ++y) {
    l_uint32* line = pixGetData(pix) + (size_t)y * (size_t)pixGetWpl(pix);
    for (int x = 0; x < width; ++x) SET_DATA_BYTE(line, x, grey[(size_t)y * (size_t)width + (size_t)x]);
  }
  return pix;
}

void LeptFreePage(void* page) {
  PIX* pix = (PIX*)page;
  pixDestroy(&pix);
}

static int Done(PIX* out) {
  if (!out) return 0;
  pixDestroy(&out);
  return 1;
}

int LeptFloydSteinberg(void* page) { return Done(pixDitherToBinary((PIX*)page)); }

int LeptRotate(void* page, float degrees) {
  /* Area mapping is Leptonica's interpolated rotation, the bilinear one. */
  return Done(pixRotate((PIX*)page, degrees * 3.14159265f / 180.0f, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0));
}

int LeptMedian3(void* page) { return Done(pixMedianFilter((PIX*)page, 3, 3)); }

void LeptQuiet(void) { setMsgSeverity(L_SEVERITY_NONE); }
