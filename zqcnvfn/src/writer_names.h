// File names of the outside text and CSV writer libraries, looked up in
// the driver's own folder only. Tests name fixtures of their own; the
// folder rule stays.
#pragma once
#include <string>

namespace zqcnv {
struct WriterNames {
  std::string text;
  std::string csv;
};
void SetWriterNames(const WriterNames& names);
}  // namespace zqcnv
