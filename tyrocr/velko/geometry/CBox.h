// CBox: the box list of the colour converters: text boxes to binarise on
// their own, picture and figure areas taken from the layout, and boxes
// whose text was judged light on dark. The list owns its OCRBOX boxes
// (singly linked, made on the list's memory manager) and deletes them with
// itself. Positions count from 0. A copy made by the copy constructor
// shares the boxes (the engine never copies a box list).
#pragma once
#include <cstdint>
#include "velko/geometry/TYRRect.h"

class DLL_EXPORT OCRBOX : public TYRRect {
 public:
  // Takes the rectangle (null: empty); kind 1, not checked, not reversed.
  explicit OCRBOX(const TYR::ITYRRect* r);
  ~OCRBOX() override;

  bool reversed = false;   // text judged light on dark
  OCRBOX* next = nullptr;  // following box of the list
  int32_t kind = 1;        // 1 text box, -2 picture or figure area, others: colour segmentation
  bool check = false;      // takes part in the reverse judgement
};

class DLL_EXPORT CBox : public TYRObject {
 public:
  static constexpr int kText = 1;
  static constexpr int kPictureArea = -2;

  CBox() = default;
  CBox(const CBox&) = default;
  CBox& operator=(const CBox&) = default;
  ~CBox() override;

  bool IsEdited() const { return m_bEdited; }
  void ResetEdited() { m_bEdited = false; }
  int GetCount() const { return m_nCount; }
  OCRBOX* GetHead() const { return m_pHead; }
  // The box at c, or the last box when c lies beyond it; null for c = -1
  // and for an empty list; c < -1 raises TYRException code 2 "CBox::GetAt".
  OCRBOX* GetAt(int c) const;
  OCRBOX* GetTail() const { return GetAt(0x7FFFFFFF); }

  // Links a new box after position c (-1 or an empty list: first; beyond
  // the last: last). c < -1 raises code 2 "CBox::AddBoxAt". A checked text
  // box marks the list edited.
  void AddBoxAt(int c, const TYR::ITYRRect& r, int kind, bool check);
  // Nothing when a box with the same edges exists; otherwise first.
  void AddToHead(const TYR::ITYRRect& r, int kind, bool check);
  // After the first box when r includes an existing box, else last.
  void AddToTail(const TYR::ITYRRect& r, int kind, bool check);
  // Deletes the first box with the same edges: 0; 2 when there is none;
  // the code of an engine exception raised on the way.
  int RemoveBoxAt(const TYR::ITYRRect& r);
  // Raises TYRWarning code 2 "CBox::DeleteBoxAt0" for c not below the
  // count, "CBox::DeleteBoxAt1" when no box stands at c.
  void DeleteBoxAt(int c);
  // Deletes the first box without marking the list edited.
  void RemoveHead();
  void RemoveAll();

  // One box per region of a layout region chain (anything with the
  // rectangle members, a 16-bit `kind` and a `next` pointer, such as
  // TYR::tagTYRRegn): kind -1 skipped, pictures (2) and figures (4) as
  // unchecked boxes of kind -2, every other kind as a checked text box.
  template <class Region>
  void SetRegion(const Region* chain) {
    for (const Region* r = chain; r != nullptr; r = r->next) AddRegionBox(*r, r->kind);
  }
  void AddRegionBox(const TYR::ITYRRect& r, int regionKind);

  // 1 when the point lies in an odd number of reversed boxes, else 0.
  int InReverseRect(int x, int y) const;

 protected:
  // Unlinks and deletes one box (after `before`, or the head).
  void DeleteAfter(OCRBOX* before, bool markEdited);
  bool IncludesABox(const TYR::ITYRRect& r) const;
  virtual void dummy() {}

  bool m_bEdited = false;
  int32_t m_nCount = 0;
  OCRBOX* m_pHead = nullptr;
};
