// File names of the writer libraries that a job loads from the driver's
// own folder only: the text and CSV writers, the PDF writer, the three
// Office writers and the outside XPS writer. Tests name fixtures of their
// own; the folder rule stays.
#pragma once
#include <string>

namespace zqcnv {
struct WriterNames {
  std::string text;
  std::string csv;
  std::string pdf = "libzqpdf.so";
  std::string word = "libzqooxmlword.so";
  std::string excel = "libzqooxmlexcel.so";
  std::string powerPoint = "libzqooxmlpowerpoint.so";
  std::string xps = "libzqxps.so";
};
void SetWriterNames(const WriterNames& names);
// The names in force; read under the table lock.
const WriterNames& CurrentWriterNames();
}  // namespace zqcnv
