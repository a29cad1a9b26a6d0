// Where the main window goes: its saved top-left corner with the width of
// its mode, moved back inside the virtual screen (all monitors together)
// when it would pass the right or bottom edge or lie left of or above it,
// for example after a monitor was removed.
#pragma once
#include "platform/wintypes.h"

struct ScreenArea {
  int left = 0, top = 0, width = 0, height = 0;
};

// The window's rectangle: `saved` gives the left and top; right and bottom
// follow from width and height. A window larger than the screen keeps its
// left or top edge on the screen's.
RECT PlaceWindowRect(const RECT& saved, int width, int height, const ScreenArea& screen);
