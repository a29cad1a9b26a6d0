// The device context interface and the stand-in screen's default font.
#include "zqdocument/gdi.h"

#include <cstring>

CZqDocDC::~CZqDocDC() = default;

namespace zqdoc {
void GetScreenDefaultFont(LOGFONTA* font) {
  // The screen's stock font: a normal-weight Japanese face of 16 pixels.
  *font = LOGFONTA{};
  font->lfHeight = 16;
  font->lfWeight = FW_NORMAL;
  font->lfCharSet = SHIFTJIS_CHARSET;
  std::strcpy(font->lfFaceName, "System");
}
}  // namespace zqdoc
