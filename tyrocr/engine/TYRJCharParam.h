// TYRJCharParam: the engine's parameter object (TYRParam.h), made once by
// the process start-up and published as g_pParamInstance. It registers the
// page-image check "CheckOriginalImageSize" (section "Image Param",
// default 1: page images larger than the size class allows are refused).
#pragma once
#include "velko/param/TYRParam.h"

class DLL_EXPORT TYRJCharParam : public TYRParam {
 public:
  TYRJCharParam();
  ~TYRJCharParam() override;
};
