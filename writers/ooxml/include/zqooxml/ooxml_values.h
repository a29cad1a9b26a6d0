// Values every Office writer writes the same way: colours, the content
// types of pictures, numbers as text, and the guard of a save entry.
#pragma once
#include <string>

#include "zqdocument/afx.h"
#include "zqooxml/file_size_signal.h"

// "RRGGBB" of a COLORREF (0x00BBGGRR), upper-case hexadecimal.
std::string OOXMLColorHex(COLORREF color);
// The content type of a picture part by its extension, in any case:
// "image/jpeg" for jpg, jpeg and jpe, "image/png", "image/gif",
// "image/bmp", "image/tiff" for tif and tiff, "image/x-emf",
// "image/x-wmf"; any other extension "application/octet-stream".
std::string OOXMLImageContentType(const std::string& extension);
// ASCII lower case.
std::string OOXMLLower(std::string text);
// The shortest decimal text that reads back as the same double
// ("3.14159265", "4e-07", "12"); "0" for NaN and infinities, which a
// package cannot carry.
std::string OOXMLShortestNumber(double value);

// What every save entry does around its work: a write past the file-size
// limit fails instead of ending the host (file_size_signal.h), and no
// exception leaves the library (one gives `failure`).
template <typename Body>
int OOXMLGuardedEntry(int failure, Body&& body) noexcept {
  try {
    IgnoreDefaultFileSizeSignal();
    return body();
  } catch (...) {
    return failure;
  }
}
