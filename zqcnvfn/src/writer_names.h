// File names of the writer libraries that a job loads from the driver's
// own folder only: the outside text and CSV writers and the PDF writer.
// Tests name fixtures of their own; the folder rule stays.
#pragma once
#include <string>

namespace zqcnv {
struct WriterNames {
  std::string text;
  std::string csv;
  std::string pdf = "libzqpdf.so";
};
void SetWriterNames(const WriterNames& names);
// The names in force; read under the table lock.
const WriterNames& CurrentWriterNames();
}  // namespace zqcnv
