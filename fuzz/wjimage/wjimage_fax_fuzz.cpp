// The CCITT decoders over any bytes, and a T.6 round trip: the input taken
// as a bilevel page is coded and decoded again and must come back bit for
// bit. The first 6 bytes choose the page size, the coding and the order.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "dib_internal.h"
#include "fax_codec.h"

using namespace wjimage;

namespace {
void RoundTrip(const uint8_t* data, size_t size, int width) {
  int stride = (width + 7) / 8;
  int rows = static_cast<int>(size / static_cast<size_t>(stride));
  if (rows == 0) return;
  if (rows > 256) rows = 256;
  std::vector<BYTE> coded;
  EncodeMMRImage(data, coded, width, stride, rows);
  BITMAPINFOHEADER* img =
      DecodeFaxImage(static_cast<unsigned>(rows), reinterpret_cast<const char*>(coded.data()), coded.size(),
                     static_cast<unsigned>(width), 3, 0);
  if (!img) abort();
  for (int y = 0; y < rows; ++y) {
    const BYTE* got = DibRowFromTop(img, y);
    const BYTE* want = data + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x)
      if (((got[x >> 3] ^ want[x >> 3]) >> (7 - (x & 7))) & 1) abort();
  }
  FreeDIB(img);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  unsigned width = 1 + ((data[0] | (data[1] << 8)) & 0x1FFF);  // 1 .. 8192
  unsigned rows = 1 + ((data[2] | (data[3] << 8)) & 0x3FF);    // 1 .. 1024
  int coding = data[4] & 3;
  int fillOrder = data[4] & 4 ? 1 : 0;
  int kind = data[5] & 3;
  const uint8_t* body = data + 6;
  size_t len = size - 6;
  if (kind == 0) {
    // A memory block into a new image (raw rows, T.4 1-D/2-D, T.6).
    FreeDIB(DecodeFaxImage(rows, reinterpret_cast<const char*>(body), len, width, coding, fillOrder));
  } else if (kind == 1) {
    // A TIFF strip (MH, T.4, T.6) into the middle rows of a page.
    BITMAPINFOHEADER* img = AllocDIB(1, static_cast<int>(width), static_cast<int>(rows + 4));
    if (img) {
      static const int kCompression[] = {kCompressionMH, kCompressionT4, kCompressionT4, kCompressionT6};
      (void)DecodeCCITTStrip(body, len, img, 2, static_cast<int>(rows), kCompression[coding], fillOrder, coding == 2);
      FreeDIB(img);
    }
  } else {
    RoundTrip(body, len, static_cast<int>(width % 2048) + 1);
  }
  return 0;
}
