// Sheet images of the simulated scanner: the PNG reader costs the page it
// reads, not the file's text chunks, and refuses a page its data cannot
// hold before the pixels are allocated.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "sim/sim_sheet.h"

namespace {
std::string Chunk(const char* type, const std::string& data) {
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  const std::string body = std::string(type, 4) + data;
  const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  return be32(static_cast<uint32_t>(data.size())) + body + be32(crc);
}

std::string Deflated(const std::string& raw) {
  std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
  uLongf n = static_cast<uLongf>(packed.size());
  compress2(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  packed.resize(n);
  return packed;
}

// A grey PNG of w x h (rows of zeros, the data given) with extra chunks
// before the image data.
std::string GreyPng(uint32_t w, uint32_t h, const std::string& extra, const std::string& idat) {
  const std::string ihdr{static_cast<char>(w >> 24), static_cast<char>(w >> 16), static_cast<char>(w >> 8),
                         static_cast<char>(w),       static_cast<char>(h >> 24), static_cast<char>(h >> 16),
                         static_cast<char>(h >> 8),  static_cast<char>(h),       8, 0, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + extra + Chunk("IDAT", idat) + Chunk("IEND", "");
}

// Loads the file in a child process: the growth of its resident memory
// in MB over the test's, and whether the image loaded.
std::pair<long, bool> LoadInChild(const std::string& path) {
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    std::string error;
    _exit(SimLoadImage(path, &error) ? 0 : 1);
  }
  int status = 0;
  rusage child{};
  if (pid < 0 || wait4(pid, &status, 0, &child) != pid || !WIFEXITED(status)) return {-1, false};
  return {(child.ru_maxrss - self.ru_maxrss) / 1024, WEXITSTATUS(status) == 0};
}
}  // namespace

TEST(SimSheetImage, TextChunksAreSkippedAndDataBoundsThePage) {
  const std::string dir = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "simsheet");
  ASSERT_FALSE(dir.empty());
  auto write = [&](const char* name, const std::string& bytes) {
    const std::string path = platform::JoinPath(dir, name);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  };
  // 30 zTXt chunks of 4 MB each, 4 KB apiece in the file.
  std::string texts;
  const std::string comment = std::string("Comment\0\0", 9) + Deflated(std::string(4 << 20, '\0'));
  for (int k = 0; k < 30; ++k) texts += Chunk("zTXt", comment);
  const auto [grown, loaded] = LoadInChild(write("texts.png", GreyPng(64, 64, texts, Deflated(std::string(65 * 64, '\0')))));
  EXPECT_TRUE(loaded);
  EXPECT_LT(grown, 32);
  // 12000 x 12000 in a few bytes of data: refused before the pixels.
  std::string error;
  EXPECT_EQ(SimLoadImage(write("big.png", GreyPng(12000, 12000, "", Deflated(std::string(12001, '\0')))), &error), nullptr);
  EXPECT_NE(error.find("larger than its data"), std::string::npos) << error;
  platform::DeleteTree(dir);
}
