// Colours, picture content types and numbers.
#include "zqooxml/ooxml_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>

// Turns values into the text that OOXML parts hold: colours into RRGGBB digits, picture extensions
// into content types, and doubles into short numbers.
std::string OOXMLColorHex(COLORREF color) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
  return text;
}

std::string OOXMLLower(std::string text) {
  // Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters stay intact.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string OOXMLImageContentType(const std::string& extension) {
  const std::string ext = OOXMLLower(extension);
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe") return "image/jpeg";
  if (ext == "tif" || ext == "tiff") return "image/tiff";
  if (ext == "png" || ext == "gif" || ext == "bmp") return "image/" + ext;
  if (ext == "emf" || ext == "wmf") return "image/x-" + ext;
  return "application/octet-stream";
}

std::string OOXMLShortestNumber(double value) {
  if (!std::isfinite(value)) return "0";
  if (value == 0) return "0";  // also for -0
  char text[40];
  // Without a precision, to_chars gives the shortest text that reads back as the same double, with
  // a point in any locale. It writes no ending zero, hence the length from r.ptr.
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}
