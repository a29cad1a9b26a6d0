// Thickening and thinning of black along run lengths, and the turning of a
// white-on-black block into black on white.
#include <algorithm>
#include <memory>

#include "preproc/mono/MonoBits.h"
#include "preproc/mono/MonoOps.h"
#include "preproc/mono/TYRRunLen.h"

namespace {
// The run array stores a run longer than 32767 pixels as several entries of
// one sign; these helpers join them back into one run. Reads the run at p
// (p not at a line's 0) and moves p past it; positive black, negative white.
int NextRun(const int16_t*& p) {
  const bool black = *p > 0;
  int length = 0;
  for (; *p != 0 && (*p > 0) == black; ++p) length += black ? *p : -*p;
  return black ? length : -length;
}

// Calls f(line, position, length, black) for every run of `lines` lines of
// a run array (positions from 0 at the line's first pixel).
template <class F>
void WalkRuns(const int16_t* runs, int lines, F&& f) {
  for (int line = 0; line < lines; ++line) {
    int pos = 0;
    while (*runs != 0) {
      const int n = NextRun(runs);
      f(line, pos, n > 0 ? n : -n, n > 0);
      pos += n > 0 ? n : -n;
    }
    ++runs;  // the 0 ending the line
  }
}

// The rectangle to work on, or null when the arguments give 2.
bool Area(const tagTYR_IMAGE* image, const TYR::ITYRRect* rect, TYR::ITYRRect& area) {
  if (image == nullptr || image->bits == nullptr || image->bytesPerRow <= 1) return false;
  area = rect != nullptr ? *rect : TYR::ITYRRect(0, 0, image->width, image->height);
  return area.Width() > 0 && area.Height() > 0;
}

// No run of the area is longer than its longer side, so more thinning
// rounds than that change nothing; a square reaching further than the
// image's longer side covers no more of it. n is held there (a huge n would
// otherwise loop for ever or overflow the square's edges).
int Rounds(const TYR::ITYRRect& area, int n) { return std::min(n, std::max(area.Width(), area.Height())); }
int Reach(const tagTYR_IMAGE& image, int n) { return std::min(n, std::max(image.width, image.height)); }

std::unique_ptr<TYRRunLen> RunsFor(const TYR::ITYRRect& area) {
  return std::unique_ptr<TYRRunLen>(new TYRRunLen(area.Width(), area.Height()));
}

void Square(tagTYR_IMAGE& image, int x, int y, int dx, int dy) {
  mono::PaintRect(image, x - dx, y - dy, x + dx + 1, y + dy + 1, true);
}

// Expansion along the column runs (vertical) or the row runs; the squares
// reach n pixels across and along (or only along, for one direction).
void Expand(tagTYR_IMAGE& image, const TYR::ITYRRect& a, const int16_t* runs, bool columns, int across, int along) {
  WalkRuns(runs, columns ? a.Width() : a.Height(), [&](int line, int pos, int length, bool black) {
    if (!black) return;
    if (columns) {
      const int x = a.Left() + line;
      Square(image, x, a.Top() + pos, across, along);
      Square(image, x, a.Top() + pos + length - 1, across, along);
    } else {
      const int y = a.Top() + line;
      Square(image, a.Left() + pos, y, along, across);
      Square(image, a.Left() + pos + length - 1, y, along, across);
    }
  });
}

// Clears the first and last pixel of every black run.
void Trim(tagTYR_IMAGE& image, const TYR::ITYRRect& a, const int16_t* runs, bool columns) {
  WalkRuns(runs, columns ? a.Width() : a.Height(), [&](int line, int pos, int length, bool black) {
    if (!black) return;
    for (int p : {pos, pos + length - 1}) {
      const int x = columns ? a.Left() + line : a.Left() + p;
      const int y = columns ? a.Top() + p : a.Top() + line;
      if (x >= 0 && x < image.width && y >= 0 && y < image.height) mono::ClearPixel(image, x, y);
    }
  });
}
}  // namespace

int TYR2ImageExpansion(tagTYR_IMAGE* image, const TYR::ITYRRect* rect, int n) {
  TYR::ITYRRect a;
  if (!Area(image, rect, a)) return 2;
  n = Reach(*image, n);
  auto rl = RunsFor(a);
  const int16_t* cols = rl->VertRunlen(image, &a);
  const int16_t* rows = rl->HoriRunlen(image, &a);
  Expand(*image, a, cols, true, n, n);
  Expand(*image, a, rows, false, n, n);
  return 0;
}

int TYR2ImageExpansion1Dir(tagTYR_IMAGE* image, const TYR::ITYRRect* rect, int n, bool horizontal) {
  TYR::ITYRRect a;
  if (!Area(image, rect, a)) return 2;
  n = Reach(*image, n);
  auto rl = RunsFor(a);
  if (horizontal)
    Expand(*image, a, rl->HoriRunlen(image, &a), false, 0, n);
  else
    Expand(*image, a, rl->VertRunlen(image, &a), true, 0, n);
  return 0;
}

int TYR2ImageContraction(tagTYR_IMAGE* image, const TYR::ITYRRect* rect, int n) {
  TYR::ITYRRect a;
  if (!Area(image, rect, a)) return 2;
  n = Rounds(a, n);
  auto rl = RunsFor(a);
  for (int round = 0; round < n; ++round) {
    const int16_t* cols = rl->VertRunlen(image, &a);
    const int16_t* rows = rl->HoriRunlen(image, &a);
    Trim(*image, a, cols, true);
    Trim(*image, a, rows, false);
  }
  return 0;
}

int TYR2ImageContraction1Dir(tagTYR_IMAGE* image, const TYR::ITYRRect* rect, int n, bool horizontal) {
  TYR::ITYRRect a;
  if (!Area(image, rect, a)) return 2;
  n = Rounds(a, n);
  auto rl = RunsFor(a);
  for (int round = 0; round < n; ++round) {
    if (horizontal)
      Trim(*image, a, rl->HoriRunlen(image, &a), false);
    else
      Trim(*image, a, rl->VertRunlen(image, &a), true);
  }
  return 0;
}

int ImageReverseForSironuki(tagTYR_IMAGE* image, const TYR::ITYRRect& rect) {
  if (image == nullptr || image->bits == nullptr || rect.Width() <= 0 || rect.Height() <= 0) return 0;
  auto rl = RunsFor(rect);
  const int16_t* cols = rl->VertRunlen(image, &rect);
  const int16_t* rows = rl->HoriRunlen(image, &rect);
  TyrReversePartRect(image, rect);
  // The white runs at both ends of each line were margins: white again.
  auto restore = [&](const int16_t* runs, bool columns) {
    const int lines = columns ? rect.Width() : rect.Height();
    const int span = columns ? rect.Height() : rect.Width();
    for (int line = 0; line < lines; ++line) {
      const int first = *runs != 0 ? NextRun(runs) : 0;
      int last = first;
      while (*runs != 0) last = NextRun(runs);
      ++runs;
      const int l = columns ? rect.Left() + line : rect.Left();
      const int t = columns ? rect.Top() : rect.Top() + line;
      if (first < 0) {
        if (columns)
          mono::PaintRect(*image, l, t, l + 1, t - first, false);
        else
          mono::PaintRect(*image, l, t, l - first, t + 1, false);
      }
      if (last < 0 && -last < span) {
        if (columns)
          mono::PaintRect(*image, l, rect.Bottom() + last, l + 1, rect.Bottom(), false);
        else
          mono::PaintRect(*image, rect.Right() + last, t, rect.Right(), t + 1, false);
      }
    }
  };
  restore(cols, true);
  restore(rows, false);
  return 0;
}
