// The per-pixel shading rule: how a face's gains and black offset follow
// from its shading reference lines. Shared by the device library, which
// applies it to the lines it reads, and the simulated scanner, which encodes
// its image stream through its inverse.
#pragma once
#include <cstdint>

// Which reference lines a horizontal resolution code uses: the 600-dpi
// (0) or 300-dpi (1) lines, every step-th pixel.
struct QdDvShadeSource {
  int resolution;
  int step;
};
QdDvShadeSource QdDv_ShadeSource(int32_t resolutionCode);
// The reference kinds (0 red, 1 green, 2 blue, 3 grey) behind the three
// gains of a light setting: its own colours for "Color", else the one kind
// of the light for all three.
void QdDv_ShadeKinds(int32_t light, int kinds[3]);
// The gains (units of 1/4096) and the black offset of one pixel from its
// three white levels and its black level. False when a white level is not
// above the black (the gain is then that of white 255). A black of 0xFF
// marks an unusable pixel: gains 0 and offset 0xFF.
bool QdDv_ShadePixel(const int white[3], int black, int16_t gain[3], uint8_t* offset);
// The shaded level of a raw byte: (raw - offset) x gain / 4096, toward zero,
// held to 0..255.
inline int QdDv_ShadeValue(int raw, int offset, int gain) {
  int v = (raw - offset) * gain / 4096;
  return v < 0 ? 0 : (v > 255 ? 255 : v);
}
