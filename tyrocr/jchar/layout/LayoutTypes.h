// The records of the layout analyser. All of them live in the analyser's one
// work area (see TYRLayout.h) for the length of one RecogLayout: they are
// taken from fixed pools by counting and dropped by unlinking, never freed
// one by one, so they are plain records without constructors.
//
// Coordinates are pixels of the reduced page image; right and bottom are
// exclusive (right = left + width).
#pragma once
#include <cstdint>

// The caller's choice of writing direction.
enum tagTYRLayoutMode : int32_t {
  TYR_LAYOUT_AUTO = 0,  // measured
  TYR_LAYOUT_HORI = 1,  // horizontal text only
  TYR_LAYOUT_VERT = 2,  // vertical text only
};

namespace layout {

// Kinds of boxes and regions.
constexpr int16_t kKindNone = -1;
constexpr int16_t kKindHori = 0;
constexpr int16_t kKindVert = 1;
constexpr int16_t kKindPicture = 2;  // regions; boxes re-marked by diagram inspection
constexpr int16_t kKindTable = 3;
constexpr int16_t kKindDiagram = 4;  // boxes: diagram; regions: figure
constexpr int16_t kKindRuleH = 5;    // boxes: horizontal rule; regions: ruled line
constexpr int16_t kKindRuleV = 6;
constexpr int16_t kKindReversed = 0x80;  // added to 0 or 1: white-on-black text
constexpr int16_t kKindText2 = 16;       // kinds after ChangeAttribute
constexpr int16_t kKindTable2 = 19;

// Bits of layout mode 2.
constexpr uint16_t kMode2Given = 0x8000;
constexpr uint16_t kMode2Vertical = 0x4000;
constexpr uint16_t kMode2Columns = 0x2000;
constexpr uint16_t kMode2ChangeAttr = 0x0001;

// Pool sizes of the work area.
constexpr int kMaxBoxes = 88000;
constexpr int kMaxRegions = 2000;
constexpr int kMaxCharInfs = 2000;
constexpr int kMaxOrders = 2000;
constexpr int kMaxPairs = 16000;
// Most regions one level of the public list may hold.
constexpr int kMaxPublicRegions = 1499;

// A rectangle of the reduced image.
struct LayRect {
  int32_t left, top, right, bottom, width, height;

  void Set2(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
    width = r - l;
    height = b - t;
  }
  // Union of both rectangles.
  void Add(const LayRect& o) {
    Set2(left < o.left ? left : o.left, top < o.top ? top : o.top, right > o.right ? right : o.right,
         bottom > o.bottom ? bottom : o.bottom);
  }
  bool Overlaps(const LayRect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  bool Contains(const LayRect& o) const {
    return o.left >= left && o.top >= top && o.right <= right && o.bottom <= bottom;
  }
};

struct _BOXLIS;

// One black run of one image row (or column, for the vertical rules).
struct _PIXINF {
  _BOXLIS* box;
  _PIXINF* next;  // next run of the same box's chain
  int16_t x0;     // first pixel
  int16_t x1;     // last pixel (inclusive)
  bool joined;
};

// The runs of one row.
struct _PIXHEAD {
  _PIXINF* runs;
  int32_t count;
  int32_t cursor;  // first run not yet passed
};

// One box: a traced component, or the union of merged ones.
struct _BOXLIS : LayRect {
  _BOXLIS* next;
  _BOXLIS* prev;
  int16_t kind;
  int16_t count;  // components merged into it
  int32_t black;  // black pixels
  int16_t size;   // shorter side; for a text line its extent across the line
  int16_t hgap;
  int16_t vgap;
  _PIXINF* runs;    // run chain while tracing
  _BOXLIS* rules;   // rule list of a diagram while it is inspected
  _BOXLIS* merged;  // tracing: the box this one was absorbed into
  // Scratch of the pixel-box merge.
  int16_t nearGap;
  int16_t nearKind;
  int16_t nearExtent;
};

// The five box lists of one pass.
struct _PIXREC {
  _BOXLIS* list[5];  // character, diagram, horizontal rule, vertical rule, tiny
};
enum : int { kListChar = 0, kListDiag = 1, kListRuleH = 2, kListRuleV = 3, kListTiny = 4 };

// Character information of one text region.
struct _CHARINF {
  int16_t direction;  // 0 horizontal, 1 vertical
  int16_t charSize;
  int16_t lineGap;  // -1 while the region has one line
  int16_t lines;
};

// Writing direction and the distances that scale the merges.
struct _DOCINFO {
  int16_t direction;  // 0 horizontal, 1 vertical
  int16_t charSize;
  int16_t lineGap;
  int16_t charGap;
};

// An internal region.
struct _REGN : LayRect {
  _REGN* next;
  _REGN* prev;
  LayRect body;
  _CHARINF* charInf;
  _REGN* parent;
  _REGN* child;
  int16_t kind;
};

// One ordered region of the reading order.
struct _ORDER {
  int16_t group;  // band or column group, -1 when made
  int16_t below;  // regions that have this one as their nearest on the reading side
  int16_t above;  // regions still preceding this one; -1 once visited
  int16_t order;  // position within the group, -1 when made
  _REGN* regn;
};

// Doubly linked list helpers over a head pointer (records with next/prev).
template <class T>
inline void ListPushHead(T*& head, T* e) {
  e->prev = nullptr;
  e->next = head;
  if (head) head->prev = e;
  head = e;
}
template <class T>
inline void ListUnlink(T*& head, T* e) {
  if (e->prev) e->prev->next = e->next;
  if (e->next) e->next->prev = e->prev;
  if (head == e) head = e->next;
  e->next = e->prev = nullptr;
}
template <class T>
inline void ListAppend(T*& head, T* e) {
  e->next = nullptr;
  if (!head) {
    e->prev = nullptr;
    head = e;
    return;
  }
  T* t = head;
  while (t->next) t = t->next;
  t->next = e;
  e->prev = t;
}
// Joins list b after list a; returns the head.
template <class T>
inline T* ListConcat(T* a, T* b) {
  if (!a) return b;
  if (b) {
    T* t = a;
    while (t->next) t = t->next;
    t->next = b;
    b->prev = t;
  }
  return a;
}
template <class T>
inline int ListCount(const T* head) {
  int n = 0;
  for (; head; head = head->next) ++n;
  return n;
}

}  // namespace layout
