// The network reading of one box: square work image, black part, network.
#include "jchar/smart/HandDnnReader.h"

#include <algorithm>
#include <vector>
#include "jchar/smart/HandDnnInput.h"
#include "preproc/mono/RowHelpers.h"
#include "velko/core/TYRException.h"

// Reads one box of a page as a digit, a dot or a space. Read copies the clipped box into its own
// work image, shrinks a rectangle to the black part there, and runs the network only if that part
// is big enough. The result is then moved back to page coordinates. The network is built once here
// and reused by each Read, which overwrites its input.
HandDnnReader::HandDnnReader(const void* weights, size_t size) : m_pNet(new caffe::Net(weights, size)) {}

HandDnnReader::~HandDnnReader() { delete m_pNet; }

namespace {

// Does no bounds check; Read clips the box to the page first.
bool PageBlack(const TYR::tagTYR_IMAGE& page, int x, int y) {
  return (page.bits[static_cast<size_t>(y) * page.bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
}

}  // namespace

TYR::tagITYRCandInf* HandDnnReader::Read(const TYR::tagTYR_IMAGE& page, const TYR::ITYRRect& box,
                                         ICandFactory* factory) {
  // The box within the page.
  const int X = std::max(box.Left(), 0), Y = std::max(box.Top(), 0);
  // A box wholly off the page gives zero here, not a negative size, and ends as a space.
  const int w = std::max(std::min(box.Right(), page.width) - X, 0);
  const int h = std::max(std::min(box.Bottom(), page.height) - Y, 0);
  // A square white work image with the box at (8e + 8, (s - h) / 2 + 1).
  const int s = std::max(w, h);
  // Rounded up so that the box starts on a byte boundary with at least (s - w) / 2 + 8 white
  // columns before it. For a 10 x 30 box, e is 2 and bx is 24.
  const int e = ((s - w) / 2 + 7) / 8;
  TYR::tagTYR_IMAGE work;
  work.width = s + 16 * e + 16;
  work.height = s + 2;
  work.bytesPerRow = (work.width + 31) / 32 * 4;
  std::vector<unsigned char> bits(static_cast<size_t>(work.bytesPerRow) * work.height, 0);
  work.bits = bits.data();
  const int bx = 8 * e + 8, by = (s - h) / 2 + 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (PageBlack(page, X + x, Y + y))
        bits[static_cast<size_t>(by + y) * work.bytesPerRow + (bx + x) / 8] |=
            static_cast<unsigned char>(0x80 >> ((bx + x) % 8));

  TYR::tagITYRCandInf* record = factory != nullptr ? factory->Create() : nullptr;
  if (record == nullptr) TYR_THROW(1, u"TYRHand::RecogNum - 2");
  TYR::ITYRRect c(bx, by, bx + w, by + h);
  if (w == 0 || h == 0 || !TyrGetCircumRect(&work, &c)) {
    record->Set2(0, 0, 0, 0);
    record->inf |= TYR::tagITYRCandInf::kHankaku;
    record->cand[0].Set(32, 0);
    return record;
  }
  // Both sides must be small: a thin stroke of 2 x 12 still goes to the network.
  if (c.Width() <= 4 && c.Height() <= 4) {
    record->cand[0].Set(46, 100);
  } else {
    caffe::Blob* input = m_pNet->InputBlob();
    HandDnnResample(work, HandDnnSquareAround(c.Left(), c.Top(), c.Width(), c.Height()), input->Data());
    const float* scores = m_pNet->Forward()->Data();
    ++m_nRuns;
    HandDnnSetDigits(scores, record);
  }
  record->inf |= TYR::tagITYRCandInf::kHankaku;
  // Subtracting bx and by undoes the shift into the work image.
  const int left = X + c.Left() - bx, top = Y + c.Top() - by;
  record->Set2(left, top, left + c.Width(), top + c.Height());
  return record;
}
