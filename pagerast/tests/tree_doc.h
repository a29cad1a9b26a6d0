// A document with a two-level page tree (a root over Pages kids of 3 and 2
// pages) whose pages each draw one small one-bit image; page k's image has
// the byte k in its top row, so a delivered page tells which page it is.
#pragma once
#include <string>

#include "pdf_fixture.h"

namespace pagerast_test {

// Objects: 1 catalog, 2 root, 3 and 4 the Pages kids, 5..9 the pages,
// 10..14 their contents, 15..19 their images, 20 Info.
inline PdfBuilder TreeDoc() {
  PdfBuilder pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 5 /MediaBox [0 0 8 2] >>");
  pdf.Add("<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R 7 0 R] /Count 3 >>");
  pdf.Add("<< /Type /Pages /Parent 2 0 R /Kids [8 0 R 9 0 R] /Count 2 >>");
  for (int k = 1; k <= 5; ++k)
    pdf.Add("<< /Type /Page /Parent " + std::string(k <= 3 ? "3" : "4") + " 0 R /Contents " + std::to_string(9 + k) +
            " 0 R /Resources << /XObject << /Im0 " + std::to_string(14 + k) + " 0 R >> >> >>");
  const std::string content = "q 8 0 0 2 0 0 cm /Im0 Do Q";
  for (int k = 1; k <= 5; ++k) pdf.AddStream("<< /Length " + std::to_string(content.size()) + " >>", content);
  for (int k = 1; k <= 5; ++k) {
    std::string data{static_cast<char>(k), static_cast<char>(0xF0)};
    pdf.AddStream("<< /Type /XObject /Subtype /Image /Width 8 /Height 2 /ColorSpace /DeviceGray "
                  "/BitsPerComponent 1 /Length 2 >>",
                  data);
  }
  pdf.Add("<< /Producer (tree test) >>");
  return pdf;
}

inline const char* kTreeTrailer = "/Root 1 0 R /Info 20 0 R";

}  // namespace pagerast_test
