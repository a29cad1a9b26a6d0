/*
 * Fills the parameter object with its integer defaults during construction, so the keys are
 * registered before the constructor returns; the destructor adds no work of its own.
 */
#include "jchar/charseg/TYRJCharParam.h"

TYRJCharParam::TYRJCharParam() {
  SetParamInt("Image Param", "CheckOriginalImageSize", 1);
  SetParamInt("OCR Engine Param", "CheckPathSubCallMax", 0);
  SetParamInt("OCR Engine Param", "CheckPathTimeMax", 0);
  SetParamInt("OCR Engine Param", "CheckPathLogLevel", 0);
  SetParamInt("OCR Engine Param", "UseFerunEngine", 1);
  SetParamInt("OCR Engine Param", "LineCutoutOverlapDot", 0);
  SetParamInt("OCR Engine Param", "LineCutoutDontcareSlopeAngle", 0);
}

TYRJCharParam::~TYRJCharParam() = default;
