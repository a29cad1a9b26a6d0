// TextSkew: a quick measure of how far the text of a bi-level page is
// turned, from the centres of its character-sized connected components. The
// centres of a line of text (or of a column) lie on one straight line: over
// the angles within the limit, the one whose projection stacks the centres
// most sharply (the largest sum of squared counts in bins a few pixels
// wide, across the page for lines and down it for columns, added) is the
// skew, searched coarse to fine. A few milliseconds on a
// whole page at 300 dpi, where the detector's line-by-line measure needs a
// layout and a segmentation of the page.
#pragma once
#include "velko/core/IMem.h"
#include "velko/image/TYRImageDesc.h"

struct TextSkewResult {
  bool found = false;  // enough components and a clear best angle inside the limit
  double radians = 0;  // the page's skew, as TYRDetSkew::DetectSkew gives it
  int components = 0;  // the components measured
};

// The skew of the page within +-limit radians (at most 0.1, about 5.7
// degrees), measured on `page`.
DLL_EXPORT TextSkewResult MeasureTextSkew(IMem* mem, const tagTYR_IMAGE& page, double limit);
