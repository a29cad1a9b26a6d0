// Shared set-up of the driver tests: the stand-in text and CSV writers, a
// private output folder, page images and reading back what the stand-in
// text writer received.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_engine.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "writer_names.h"
#include "zqcnvfn/zqcnvfn.h"

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zqcnv::SetWriterNames({"libzqtxt_fixture.so", "libzqcsv_fixture_partial.so"});
    folder_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "zqcnvfn-test-");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    zqcnv::SetWriterNames({"libzqtxt.so", "libzqcsv.so"});
    platform::DeleteTree(folder_.string());
  }

  std::filesystem::path Output(const std::string& name = "out.txt") const { return folder_ / name; }
  std::u16string Path16(const std::string& name = "out.txt") const {
    return platform::Utf8ToUtf16(Output(name).string());
  }

  // Starts a text job; fails the test when it cannot.
  int StartText(const std::string& name = "out.txt", int format = ZQCNV_FORMAT_TEXT) {
    int handle = -1;
    EXPECT_EQ(TYRInitConvert(&handle, Path16(name).c_str(), format, nullptr), 0);
    return handle;
  }

  // The lines the stand-in writer wrote.
  std::vector<std::string> Lines(const std::string& name = "out.txt") const {
    std::ifstream in(Output(name));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The lines that start with a prefix.
  std::vector<std::string> Lines(const std::string& name, const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : Lines(name))
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  // A page header of the given size, depth and pels per metre.
  static BITMAPINFOHEADER Page(int width = 640, int height = 480, int bits = 24, int pelsPerMetre = 11811) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biXPelsPerMeter = pelsPerMetre;
    h.biYPelsPerMeter = pelsPerMetre;
    return h;
  }

  std::filesystem::path folder_;
  FakeEngine engine_;
};

// A flat region list made in the test.
class FlatRegions {
 public:
  _TYR_FlatRegn* Add(int x, int y, int w, int h, int16_t kind, void* data = nullptr) {
    rects_.push_back(std::make_unique<_TYR_RECT>(_TYR_RECT{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}));
    auto r = std::make_unique<_TYR_FlatRegn>();
    *r = _TYR_FlatRegn{.rect = rects_.back().get(), .kind = kind, .data = data};
    if (!regions_.empty()) regions_.back()->next = r.get();
    regions_.push_back(std::move(r));
    return regions_.back().get();
  }
  const _TYR_FlatRegn* First() const { return regions_.empty() ? nullptr : regions_.front().get(); }

 private:
  std::vector<std::unique_ptr<_TYR_RECT>> rects_;
  std::vector<std::unique_ptr<_TYR_FlatRegn>> regions_;
};
