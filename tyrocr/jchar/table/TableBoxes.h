// The connected components of a table area through the engine's labeller:
// a BoxSet owns one labeller (with its own box array) over the page image;
// the boxes (_OUTBOX, inclusive right and bottom) live until the set is
// destroyed.
#pragma once
#include "preproc/mono/TYRLabel.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

namespace tbl {

using Box = _OUTBOX;

class BoxSet {
 public:
  BoxSet(IMem* mem, const TYR::tagTYR_IMAGE* image) : m_label(ITYRLabel::CreateLabeler(mem, image)) {}
  ~BoxSet() { delete m_label; }
  BoxSet(const BoxSet&) = delete;
  BoxSet& operator=(const BoxSet&) = delete;
  // Labels the area and returns the first box (null when there is none).
  Box* Label(const TYR::ITYRRect& area) {
    m_first = nullptr;
    if (m_label == nullptr || !m_label->GetRect(area, &m_first)) m_first = nullptr;
    return m_first;
  }
  Box* First() const { return m_first; }
  ITYRLabel* Labeller() const { return m_label; }

 private:
  ITYRLabel* m_label;
  Box* m_first = nullptr;
};

// Whether pixel (x, y) of a 1-bit image is black (no bounds check).
inline bool Black(const TYR::tagTYR_IMAGE& im, int x, int y) {
  return (im.bits[static_cast<size_t>(y) * im.bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1;
}

}  // namespace tbl
