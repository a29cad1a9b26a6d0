#include "preproc/mono/TYRRunLen.h"

#include <algorithm>

#include "preproc/mono/MonoBits.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

namespace {
IMem* ManagerOf(const TYRObject* object) {
  return object->GetMemory() != nullptr ? object->GetMemory() : IMem::Create();
}

// Appends entries to a run buffer without passing its capacity.
class RunWriter {
 public:
  RunWriter(int16_t* buffer, int capacity) : p_(buffer), left_(capacity) {}
  // A run of n pixels (n > 0), black or white; split when above 32767.
  void Run(int n, bool black) {
    while (n > 0) {
      const int part = std::min(n, 32767);
      Put(static_cast<int16_t>(black ? part : -part));
      n -= part;
    }
  }
  void End() { Put(0); }

 private:
  void Put(int16_t v) {
    if (left_ <= 0) TYR_THROW(2, u"run length buffer is too small");
    *p_++ = v;
    --left_;
  }
  int16_t* p_;
  int left_;
};
}  // namespace

TYRRunLenA::TYRRunLenA(int capacity) : TYRRunLenA(capacity, capacity) {}

TYRRunLenA::TYRRunLenA(int capacity, int entries) : m_nCapacity(std::max(capacity, 0)), m_pRuns(nullptr) {
  m_pRuns = static_cast<int16_t*>(
      ManagerOf(this)->MemAlloc(static_cast<unsigned>(std::max(entries, 1)) * sizeof(int16_t)));
}

TYRRunLenA::~TYRRunLenA() { TYR2MemFree(m_pRuns); }

const int16_t* TYRRunLenA::HoriRunlen(const tagTYR_IMAGE* image, const TYR::ITYRRect* rect) {
  // A rectangle without width still writes its rows, each as an empty line.
  if (image == nullptr || rect == nullptr || rect->Height() <= 0) return m_pRuns;
  RunWriter out(m_pRuns, m_nCapacity);
  const int left = rect->Left();
  const int right = rect->Right();
  // The part of each row that lies in the image; the rest is white.
  const int in0 = std::clamp(left, 0, image->width);
  const int in1 = std::clamp(right, 0, image->width);
  for (int y = rect->Top(); y < rect->Bottom(); ++y) {
    int x = left;  // first pixel not yet written
    if (y >= 0 && y < image->height && in0 < in1) {
      const uint8_t* row = mono::Row(*image, y);
      mono::ForEachBlackRun(row, in0, in1, [&](int s, int e) {
        if (s > x) out.Run(s - x, false);
        out.Run(e - s + 1, true);
        x = e + 1;
      });
    }
    if (right > x) out.Run(right - x, false);
    out.End();
  }
  return m_pRuns;
}

namespace {
// (w + 14) x (h + 5) entries; sizes whose two buffers would not fit in one
// block raise code 2.
int FormCapacity(int w, int h) {
  const int64_t c = static_cast<int64_t>(std::max(w, 0) + 14) * (std::max(h, 0) + 5);
  if (c > 0x1FFFFFFF / 2) TYR_THROW(2, u"TYRRunLen: image too large");
  return static_cast<int>(c);
}
}  // namespace

TYRRunLen::TYRRunLen(int w, int h) : TYRRunLenA(FormCapacity(w, h), 2 * FormCapacity(w, h)) {
  m_pVRuns = m_pRuns + m_nCapacity;
}

TYRRunLen::~TYRRunLen() = default;

const int16_t* TYRRunLen::VertRunlen(const tagTYR_IMAGE* image, const TYR::ITYRRect* rect) {
  if (image == nullptr || rect == nullptr || rect->Height() <= 0) return nullptr;
  RunWriter out(m_pVRuns, m_nCapacity);
  for (int x = rect->Left(); x < rect->Right(); ++x) {
    const bool column = x >= 0 && x < image->width;
    int length = 0;
    bool black = false;
    for (int y = rect->Top(); y < rect->Bottom(); ++y) {
      const bool b = column && y >= 0 && y < image->height && mono::GetPixel(*image, x, y);
      if (length > 0 && b != black) {
        out.Run(length, black);
        length = 0;
      }
      black = b;
      ++length;
    }
    out.Run(length, black);
    out.End();
  }
  return m_pVRuns;
}

TYRObject* TYRGetRunLen(IMem* mem, const int16_t** runs, const tagTYR_IMAGE* image, int x, int y, int w, int h) {
  if (runs != nullptr) *runs = nullptr;
  auto* object = new (mem) TYRRunLenA();
  try {
    const TYR::ITYRRect rect(x, y, x + w, y + h);
    const int16_t* array = object->HoriRunlen(image, &rect);
    if (runs != nullptr) *runs = array;
  } catch (...) {
    delete object;
    throw;
  }
  return object;
}

void TYRFreeRunLen(IMem* object) { delete reinterpret_cast<TYRObject*>(object); }
