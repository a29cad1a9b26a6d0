// TYRJCharParam: the engine's one parameter object (TYRParam.h), made once
// by the process start-up and published as g_pParamInstance. It registers
// the keys of "Image Param" and "OCR Engine Param" with their defaults;
// registration takes each value from tyrparam.ini when the file has it.
//   "CheckOriginalImageSize"       1  refuse images over the size class
//   "CheckPathSubCallMax"          0  step limit of the best-path search
//   "CheckPathTimeMax"             0  time limit (ms) of the best-path search
//   "CheckPathLogLevel"            0  progress lines of the best-path search
//   "UseFerunEngine"               1  network-backed hand-written digits
//   "LineCutoutOverlapDot"         0  extra stop rule of the line grouping
//   "LineCutoutDontcareSlopeAngle" 0  line slopes below this (1/100 degree)
//                                     read as level
#pragma once
#include "velko/param/TYRParam.h"

class DLL_EXPORT TYRJCharParam : public TYRParam {
 public:
  TYRJCharParam();
  ~TYRJCharParam() override;
};
