// Taking CCITT-coded data into a CDIB as its original image.
#include <cstdlib>
#include "fax_codec.h"
#include "platform/global_memory.h"
#include "wjimage/cdib.h"
#include "wjimage/dib.h"
#include "wjimage/errors.h"

using namespace wjimage;

int CDIB::SetFAXObject(char* data, CSize& size, int coding, int option, _RESOLUTION& res) {
  if (!data) {
    ErrorMessage(kErrDecode);
    return 0;
  }
  unsigned width = static_cast<uint16_t>(size.cx), rows = static_cast<uint16_t>(size.cy);
  // The data's length: its global block when it is one, else the raw size
  // of the page (coded data are never longer than that in practice).
  size_t len = GlobalSize(GlobalHandle(data));
  if (len == 0) len = static_cast<size_t>((width + 7) / 8) * rows;
  BITMAPINFOHEADER* img = DecodeFaxImage(rows, data, len, width, coding, option);
  if (!img) {
    ErrorMessage(LastError());
    return 0;
  }
  AdoptOriginal(img, res, false, false);
  return 1;
}
