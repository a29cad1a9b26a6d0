// TYRMng: the manager object every engine holds. It keeps the two switches
// of the colour sampling (IEngineImpColor.cpp): the bi-level palette switch
// (off: a 1-bit page answers black or white from the white-on-black areas
// instead of its palette) and the current-image switch (on: rectangles are
// sampled under the current 1-bit image, off: under the binary image), and
// the figure recogniser it owns (null until figure recognition made one).
// Lives as a member of its engine.
#pragma once
#include "platform/export.h"
#include "velko/core/TYRObject.h"

class DLL_EXPORT TYRMng : public TYRObject {
 public:
  TYRMng() = default;
  TYRMng(const TYRMng& other) = default;
  TYRMng& operator=(const TYRMng& other) = default;
  ~TYRMng() override = default;

  bool m_bBiLevelPalette = false;
  bool m_bCurrentImage = true;
  void* m_pRecogFig = nullptr;
};
