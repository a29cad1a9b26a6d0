// What the annotation property sheets edit, without widgets: the values a
// sheet starts with for an object, and what OK does with them.
#pragma once
#include "ann_objects.h"

class CDIB;

// The rectangle sheet ("プロパティ": line page and fill page) and the shape
// sheet of the other classes ("Shape Properties": weight and None).
struct AnnPropertyModel {
  bool rectSheet = false;
  int width = 0;  // line width, or the shape page's weight
  int kind = 0;   // pen style 0 solid, 1 dash, 2 dot
  bool none = false;  // no fill
  COLORREF penColour = 0;  // the foreground colour (the outline's)

  static AnnPropertyModel For(const CAnnDrawObj& object);
  // OK: the values go to the object (and, for the line page, to every
  // selected object of its image).
  void Apply(CAnnDrawObj& object) const;
};
