// The coded bytes of a JPEG stream: what a frame's blocks must fit in.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/jpeg_bounds.h"

namespace {
// The coded bytes counted from the start of a stream written to a file.
int64_t Coded(const std::string& stream, unsigned restartInterval = 0) {
  const std::string dir = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "jpegbytes");
  const std::string path = platform::JoinPath(dir, "s.jpg");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -2;
  std::fwrite(stream.data(), 1, stream.size(), f);
  std::fclose(f);
  const int fd = open(path.c_str(), O_RDONLY);
  const int64_t coded = platform::JpegCodedBytes(fd, 0, restartInterval);
  close(fd);
  platform::DeleteTree(dir);
  return coded;
}

std::string S(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}
}  // namespace

// Counted: the data of every scan, a stuffed 0xFF as its two bytes.
// Not counted: restart markers, fill bytes, the segments between scans
// (tables, comments, the next scan's header), what follows a restart
// marker in a scan without an interval, and whatever follows the end of
// the image, also when the end is missing.
TEST(JpegBounds, CodedBytesAreTheScansDataUpToTheEnd) {
  const std::string data = S({1, 2, 3, 0xFF, 0x00, 4});  // 6 bytes
  const std::string comment = S({0xFF, 0xFE, 0x00, 0x06}) + "abcd";
  const std::string sos = S({0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 63, 0});
  const std::string eoi = S({0xFF, 0xD9});
  const struct {
    const char* what;
    std::string stream;
    int64_t coded;
    unsigned restartInterval = 0;
  } cases[] = {
      {"one scan", data + eoi, 6},
      {"zeros after the end", data + eoi + std::string(100000, '\0'), 6},
      {"no end", data + std::string(10, 'x'), 16},
      {"restart markers and fill", data + S({0xFF, 0xD0}) + data + S({0xFF, 0xFF, 0xD7}) + eoi, 12, 4},
      // Without a restart interval libjpeg ends the scan at a restart
      // marker and skips what follows it up to the next marker.
      {"a restart marker without an interval", data + S({0xFF, 0xD0}) + std::string(5000, 'j') + eoi, 6},
      {"an interval set between scans", data + S({0xFF, 0xDD, 0, 4, 0, 9}) + sos + data + S({0xFF, 0xD1}) + data + eoi,
       18},
      {"two scans with a comment between", data + comment + std::string(5, 'g') + sos + data + eoi, 12},
      {"a segment longer than the file", data + S({0xFF, 0xC4, 0xFF, 0xFF}) + "xy", 6},
      {"a length below two", data + S({0xFF, 0xC4, 0x00, 0x01}) + data + eoi, 6},
  };
  for (const auto& c : cases) EXPECT_EQ(Coded(c.stream, c.restartInterval), c.coded) << c.what;
}
