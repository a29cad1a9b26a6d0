// caffe::Blob: a four-dimensional float array (num x channels x height x
// width) of the digit network. Each sample is padded to a multiple of eight
// floats (the stride) so that the inner loops read whole 256-bit vectors; the
// padding stays 0. A blob either owns its data (32-byte aligned, from the
// memory manager of the thread that made it) or points at outside floats (the
// weight file in memory), which it never frees.
#pragma once
#include <cstdint>
#include "platform/export.h"
#include "velko/core/TYRObject.h"

namespace caffe {

class DLL_EXPORT Blob : public TYRObject {
 public:
  // The network's input: 1 x 1 x 28 x 28, owned and zero-filled.
  Blob();
  // A weight or bias blob over outside floats (not owned).
  Blob(int channels, const float* data, int num, int height, int width);
  // An empty blob (all fields 0, owns data), shaped later by Reshape.
  static Blob* Empty();
  ~Blob() override;
  Blob(const Blob&) = delete;
  Blob& operator=(const Blob&) = delete;

  // Sets the shape and allocates length zero-filled, 32-byte aligned floats.
  void Reshape(int num, int channels, int height, int width);

  float* Data() const { return m_pData; }
  int Num() const { return m_nNum; }
  int Channels() const { return m_nChannels; }
  int Height() const { return m_nHeight; }
  int Width() const { return m_nWidth; }
  int Count() const { return m_nCount; }
  int Stride() const { return m_nStride; }
  int Length() const { return m_nLength; }
  bool OwnsData() const { return m_bOwns != 0; }

  // Padded floats of one sample of the given element count.
  static int PaddedLength(int count) { return (count + 7) / 8 * 8; }

 private:
  struct EmptyTag {};
  explicit Blob(EmptyTag);
  void SetShape(int num, int channels, int height, int width);
  void FreeData();

  IMem* m_pMemory = nullptr;
  float* m_pData = nullptr;
  int32_t m_nNum = 0;
  int32_t m_nChannels = 0;
  int32_t m_nHeight = 0;
  int32_t m_nWidth = 0;
  int32_t m_nCount = 0;
  int32_t m_nStride = 0;
  int32_t m_nLength = 0;
  uint8_t m_bOwns = 1;
};

}  // namespace caffe
