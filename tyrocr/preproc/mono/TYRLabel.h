// Connected-component labelling of a 1-bit image: the 8-connected groups of
// black pixels of an area, found in one pass over its rows from the black
// runs of each row, one _OUTBOX per group. The boxes live in a MemBlk that
// the labeller makes (and deletes) or that the caller gives (and keeps);
// they stay valid until DeleteAll or the block array goes. The labeller
// reads the image's bits, which must outlive it.
#pragma once
#include <cstdint>
#include "preproc/mono/MemBlk.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

struct _BLACKRUN;

// One connected group; coordinates are image coordinates, x1 and y1
// inclusive. The start point is the left end of the run that made the box.
struct _OUTBOX {
  int16_t sx;  // -1: merged into another box (never reaches a caller)
  int16_t sy;
  int16_t x0;
  int16_t y0;
  int16_t x1;
  int16_t y1;
  _BLACKRUN* runs;  // used while labelling only
  _OUTBOX* next;    // next box of the result; null at the end
};

// One black run of a row (private to the labeller).
struct _BLACKRUN {
  int16_t sx;
  int16_t ex;  // inclusive
  _OUTBOX* box;
  _BLACKRUN* next;
  uint8_t connected;
};

class DLL_EXPORT ITYRLabel : public TYRThreadHeapAlloc {
 public:
  virtual ~ITYRLabel() = default;
  // Labels the area; boxes gets the first box (null when the area holds no
  // black pixel). Returns true. The parts of the area outside the image are
  // ignored.
  virtual bool GetRect(const TYR::ITYRRect& area, _OUTBOX** boxes) = 0;
  // Frees the boxes of every earlier GetRect.
  virtual void DeleteAll() = 0;
  virtual int Width() = 0;
  virtual int Height() = 0;

  // A labeller over the image on mem, with a block array of its own. The
  // caller deletes it.
  static ITYRLabel* CreateLabeler(IMem* mem, const tagTYR_IMAGE* image);
};

class DLL_EXPORT TYRLabel : public TYRObject, public ITYRLabel {
 public:
  static constexpr int kMaxRuns = 4700;

  // boxes null: the labeller makes a block array and deletes it.
  TYRLabel(const tagTYR_IMAGE* image, MemBlk<_OUTBOX>* boxes);
  TYRLabel(const TYRLabel&) = delete;
  TYRLabel& operator=(const TYRLabel&) = delete;
  ~TYRLabel() override;

  bool GetRect(const TYR::ITYRRect& area, _OUTBOX** boxes) override;
  void DeleteAll() override;
  int Width() override { return m_nWidth; }
  int Height() override { return m_nHeight; }

  using TYRObject::operator new;
  using TYRObject::operator delete;

 protected:
  virtual void dummy() {}

 private:
  int FindRuns(int y, int x0, int x1, _BLACKRUN* runs) const;
  void ConnectRow(int y, _BLACKRUN* prev, int np, _BLACKRUN* cur, int nc);
  _OUTBOX* NewBox(_BLACKRUN* c, int y);
  void Merge(_OUTBOX* into, _OUTBOX* from);

  const uint8_t* m_pBits;
  int32_t m_nBytesPerRow;
  int32_t m_nWidth;
  int32_t m_nHeight;
  _BLACKRUN m_Runs[2][kMaxRuns];
  MemBlk<_OUTBOX>* m_pBoxes;
  bool m_bOwnBoxes;
  _OUTBOX* m_pFirst = nullptr;
  _OUTBOX* m_pLast = nullptr;
};

// The bounding rectangle of a box chain: the smallest x0 and y0, the largest
// x1 + 1 and y1 + 1 (right and bottom exclusive); empty for no chain.
DLL_EXPORT void TyrGetBoxListRect(const _OUTBOX* boxes, TYR::ITYRRect* rect);
