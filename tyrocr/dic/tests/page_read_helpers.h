// Helpers of the tests that set small pages and read them end to end with
// the shipped dictionaries: a scratch folder that goes with the test, and
// the text of a page as a caller reads it, without line ends and spaces.
#pragma once
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "dic/tests/flat_page_reader.h"
#include "dic/tests/rendered_page.h"

namespace renderedpage {

// A scratch folder that goes with the test (empty when none could be made).
struct Scratch {
  std::string dir;
  Scratch() {
    char d[] = "/tmp/pagereadXXXXXX";
    dir = mkdtemp(d) != nullptr ? d : "";
  }
  ~Scratch() {
    if (!dir.empty()) RunTool({"rm", "-rf", dir});
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

// The page read through the flat interface by the Japanese engine with the
// shipped dictionaries, on a thread of its own, line ends and spaces left
// out; a reading error fails the test.
inline std::u16string ReadPageText(const std::string& bmp) {
  setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
  FlatReading r;
  std::thread([&] { r = ReadThroughFlat(bmp, nullptr, 0, TYR_LANG_JAPANESE); }).join();
  EXPECT_TRUE(r.error.empty()) << r.error;
  std::u16string text;
  for (char16_t c : r.text)
    if (c != u'\n' && c != u'\r' && c != u' ' && c != u'\u3000') text += c;
  return text;
}

}  // namespace renderedpage
