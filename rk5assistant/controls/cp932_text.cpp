/*
 * Both directions go through UTF-16 with explicit lengths, so a zero byte or character inside the
 * text does not end it early.
 */
#include "controls/cp932_text.h"

#include "platform/codepage.h"

QString FromCp932(std::string_view bytes) {
  const std::u16string wide = platform::Cp932ToUtf16(bytes);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string ToCp932(const QString& text) {
  return platform::Utf16ToCp932(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}
