// Taking CCITT-coded data into a CDIB as its original image.
#include <cstdlib>
#include "fax_codec.h"
#include "wjimage/cdib.h"
#include "dib_internal.h"
#include "last_error.h"

using namespace wjimage;

int CDIB::SetFAXObject(char* data, CSize& size, int coding, int option, _RESOLUTION& res) {
  if (!data) {
    ErrorMessage(kErrDecode);
    return 0;
  }
  unsigned width = static_cast<uint16_t>(size.cx), rows = static_cast<uint16_t>(size.cy);
  // The caller gives no length: the decoder reads the data up to the last
  // byte that the page's rows need and no further.
  BITMAPINFOHEADER* img = DecodeFaxImage(rows, data, kUnknownLength, width, coding, option);
  if (!img) {
    ErrorMessage(LastError());
    return 0;
  }
  AdoptOriginal(img, res, false, false);
  return 1;
}
