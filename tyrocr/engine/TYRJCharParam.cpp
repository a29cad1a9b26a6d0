/*
 * Constructing the parameter object stores 1 for the page-image size check.
 */
#include "engine/TYRJCharParam.h"

TYRJCharParam::TYRJCharParam() { SetParamInt("Image Param", "CheckOriginalImageSize", 1); }

TYRJCharParam::~TYRJCharParam() = default;
