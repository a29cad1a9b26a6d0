// caffe::Blob: shapes and data of the network's arrays.
#include "caffe/Blob.h"

#include <cstring>
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

namespace caffe {

Blob::Blob() : m_pMemory(GetMemory()) { Reshape(1, 1, 28, 28); }

// Data() hands out a non-const pointer, hence the cast. With m_bOwns at 0, FreeData only drops the
// pointer. Note that num comes third here but first in SetShape.
Blob::Blob(int channels, const float* data, int num, int height, int width)
    : m_pMemory(GetMemory()), m_pData(const_cast<float*>(data)), m_bOwns(0) {
  SetShape(num, channels, height, width);
}

Blob::Blob(EmptyTag) : m_pMemory(GetMemory()) {}

Blob* Blob::Empty() { return new Blob(EmptyTag{}); }

Blob::~Blob() { FreeData(); }

// Clearing the pointer matters in Reshape: if SetShape then throws, the destructor finds null and
// does not free the old block twice.
void Blob::FreeData() {
  if (m_bOwns != 0 && m_pData != nullptr) m_pMemory->MemAlignedFree(m_pData);
  m_pData = nullptr;
}

void Blob::SetShape(int num, int channels, int height, int width) {
  // A num of 0 counts as 1 in the limit, because the stride below still comes from the size of one
  // sample.
  const int64_t sample = int64_t{channels} * height * width;
  if (num < 0 || channels < 0 || height < 0 || width < 0 || sample * (num == 0 ? 1 : num) > (1 << 26))
    TYR_THROW(2, u"caffe::Blob::Reshape");
  m_nNum = num;
  m_nChannels = channels;
  m_nHeight = height;
  m_nWidth = width;
  m_nCount = static_cast<int32_t>(sample * num);
  // For example, 20 samples of 1 x 5 x 5 give count 500, stride 32 and length 640.
  m_nStride = PaddedLength(static_cast<int>(sample));
  m_nLength = m_nStride * num;
}

void Blob::Reshape(int num, int channels, int height, int width) {
  FreeData();
  m_bOwns = 1;
  SetShape(num, channels, height, width);
  const unsigned bytes = static_cast<unsigned>(m_nLength) * sizeof(float);
  m_pData = static_cast<float*>(m_pMemory->MemAlignedAlloc(bytes));
  std::memset(m_pData, 0, bytes);
}

}  // namespace caffe
