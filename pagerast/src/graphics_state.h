// The graphics state of the compositor (matrix and fill colour) and its
// stack of saved states.
#pragma once
#include <cstdint>
#include <vector>

#include "pdf_objects.h"

struct CPDFGraphicsState {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  uint32_t color = 0;  // red in the low byte, green, blue
  // Each component times 255, truncated, low byte kept.
  void SetColor(double red, double green, double blue) {
    auto byte = [](double v) { return static_cast<uint32_t>(TruncToInt(v * 255)) & 0xFF; };
    color = byte(red) | byte(green) << 8 | byte(blue) << 16;
  }
};

class CPDFGraphicsStateStack {
 public:
  CPDFGraphicsState& Current() { return m_current; }
  void Push() { m_saved.push_back(m_current); }
  void Pop() {
    if (m_saved.empty()) return;
    m_current = m_saved.back();
    m_saved.pop_back();
  }
  size_t Depth() const { return m_saved.size(); }

 private:
  CPDFGraphicsState m_current;
  std::vector<CPDFGraphicsState> m_saved;
};
