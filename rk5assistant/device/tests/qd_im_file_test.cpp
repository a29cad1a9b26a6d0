#include "device/qd_im_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "linked_files.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "qd_im_fixture.h"
#include "umask_calls.h"

namespace {

// Runs a fixed ImageMagick command on one of our own test paths and returns
// its output.
std::string RunTool(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

class QdImFile : public QdImFixture {
 protected:
  void SetUp() override {
    dir_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "qdim");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    platform::DeleteTree(dir_);
    QdImFixture::TearDown();
  }
  // The pixels ImageMagick reads from the file, top row first, as RGB bytes.
  static std::string ReadRgb(const std::string& path) {
    return RunTool("convert '" + path + "' -depth 8 rgb:- 2>/dev/null");
  }
  // The RGB bytes of a record, top row first.
  static std::string RecordRgb(QD_IM_IMAGE* image) {
    std::string out;
    for (int32_t y = 0; y < image->height; ++y) {
      const uint8_t* row = Row(image, y);
      for (int32_t x = 0; x < image->width; ++x) {
        if (image->bits == 24) {
          out += static_cast<char>(row[3 * x + 2]);
          out += static_cast<char>(row[3 * x + 1]);
          out += static_cast<char>(row[3 * x]);
        } else {
          uint8_t v = image->bits == 8 ? row[x] : ((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0);
          out.append(3, static_cast<char>(v));
        }
      }
    }
    return out;
  }
  // A test page: 37 x 23 (odd width, so rows are padded), blocks of a few
  // colours that differ between top and bottom so that a flipped page is
  // seen. Colour edges fall on even positions, so that JPEG's halved colour
  // resolution does not blur them.
  QD_IM_IMAGE* Page(int32_t bits) {
    QD_IM_IMAGE* image = Mapped(37, 23, bits, 300.0f);
    image->yResolution = 150.0f;
    for (int32_t y = 0; y < 23; ++y) {
      uint8_t* row = Row(image, y);
      for (int32_t x = 0; x < 37; ++x) {
        int k = (x / 8 + y / 8) % 5;
        if (bits == 24) {
          row[3 * x] = static_cast<uint8_t>(k * 60);
          row[3 * x + 1] = static_cast<uint8_t>(y < 12 ? 200 : 10);
          row[3 * x + 2] = static_cast<uint8_t>(255 - k * 50);
        } else if (bits == 8) {
          row[x] = static_cast<uint8_t>(k * 60 + y / 2);
        } else if ((x + y) % 3 == 0) {
          row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
      }
    }
    return image;
  }
  std::string dir_;
};

TEST_F(QdImFile, FilesRoundTripPixelsAndResolution) {
  struct {
    int32_t type, encoderValue;
    const char* ext;
    const char* compression;  // as identify names it, or ""
    int tolerance;  // of the mean difference; lossless formats must match exactly
    bool resolution;  // GIF has no resolution of its own
  } formats[] = {
      {QDIM_TYPE_BMP, 0, "bmp", "", 0, true},
      {QDIM_TYPE_PNG, 0, "png", "", 0, true},
      {QDIM_TYPE_TIFF, QDIM_TIFF_LZW, "tif", "LZW", 0, true},
      {QDIM_TYPE_TIFF, QDIM_TIFF_NONE, "tif", "None", 0, true},
      {QDIM_TYPE_GIF, 0, "gif", "", 0, false},
      {QDIM_TYPE_JPEG, 95, "jpg", "JPEG", 10, true},
  };
  for (int32_t bits : {24, 8, 1}) {
    QD_IM_IMAGE* image = Page(bits);
    std::string expected = RecordRgb(image);
    for (const auto& f : formats) {
      std::string path = dir_ + "/page" + std::to_string(bits) + "." + f.ext;
      SCOPED_TRACE(path);
      ASSERT_EQ(QdIm_SaveImageFile(path.c_str(), f.encoderValue, image, f.type), 0);
      std::string got = ReadRgb(path);
      ASSERT_EQ(got.size(), expected.size());
      if (f.tolerance == 0) {
        EXPECT_TRUE(got == expected);
      } else {
        long total = 0;
        for (size_t i = 0; i < got.size(); ++i) total += std::abs(int(uint8_t(got[i])) - int(uint8_t(expected[i])));
        EXPECT_LE(total / static_cast<long>(got.size()), f.tolerance);
      }
      std::string info = RunTool("identify -units PixelsPerInch -format '%w %h %C %[fx:round(resolution.x)] "
                             "%[fx:round(resolution.y)]' '" + path + "'");
      std::string size = "37 23 ";
      EXPECT_EQ(info.rfind(size, 0), 0u) << info;
      if (f.compression[0] != '\0') {
        EXPECT_NE(info.find(f.compression), std::string::npos) << info;
      }
      if (f.resolution) {
        EXPECT_NE(info.find(" 300 150"), std::string::npos) << info;
      }
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0044, 0044 & ~0u) << "saved files are readable like other files";
    }
  }
}

TEST_F(QdImFile, ManyColoursAreQuantisedForGif) {
  QD_IM_IMAGE* image = Mapped(64, 64, 24);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      uint8_t* p = Row(image, y) + 3 * x;
      p[0] = static_cast<uint8_t>(4 * x), p[1] = static_cast<uint8_t>(4 * y), p[2] = 128;
    }
  std::string path = dir_ + "/many.gif";
  ASSERT_EQ(QdIm_SaveImageFile(path.c_str(), 0, image, QDIM_TYPE_GIF), 0);
  std::string got = ReadRgb(path);
  std::string expected = RecordRgb(image);
  ASSERT_EQ(got.size(), expected.size());
  long total = 0;
  for (size_t i = 0; i < got.size(); ++i) total += std::abs(int(uint8_t(got[i])) - int(uint8_t(expected[i])));
  EXPECT_LT(total / static_cast<long>(got.size()), 8);
}

TEST_F(QdImFile, FailuresLeaveAnExistingFileAlone) {
  QD_IM_IMAGE* image = Page(24);
  std::string path = dir_ + "/keep.tif";
  std::ofstream(path) << "old";
  struct {
    const char* path;
    int32_t encoderValue, type, status;
  } cases[] = {
      {path.c_str(), 0, 5, QDIM_STS_PARAM_ERR},
      {path.c_str(), 0, -1, QDIM_STS_PARAM_ERR},
      {path.c_str(), 99, QDIM_TYPE_TIFF, QDIM_STS_FILE_ERR},               // no such compression
      {path.c_str(), QDIM_TIFF_CCITT4, QDIM_TYPE_TIFF, QDIM_STS_FILE_ERR},  // fax needs 1 bit
      {"", 0, QDIM_TYPE_PNG, QDIM_STS_PARAM_ERR},
  };
  for (const auto& c : cases) EXPECT_EQ(QdIm_SaveImageFile(c.path, c.encoderValue, image, c.type), c.status);
  std::string missing = dir_ + "/no/such/folder/x.png";
  EXPECT_EQ(QdIm_SaveImageFile(missing.c_str(), 0, image, QDIM_TYPE_PNG), QDIM_STS_FILE_ERR);
  QdIm_UnmappingViewImage(image);
  EXPECT_EQ(QdIm_SaveImageFile(path.c_str(), 0, image, QDIM_TYPE_PNG), QDIM_STS_PARAM_ERR);
  std::string data;
  ASSERT_TRUE(platform::ReadWholeFile(path, &data));
  EXPECT_EQ(data, "old");
  EXPECT_EQ(RunTool("ls -A '" + dir_ + "'"), "keep.tif\n");  // no work files left
}

// A folder on a FAT volume keeps no permission bits: the file is saved
// there all the same.
TEST_F(QdImFile, AFolderOnAFatVolumeTakesTheFile) {
  QD_IM_IMAGE* image = Page(24);
  platform::testing::ActAsFatVolume(dir_);
  const std::string path = dir_ + "/stick.png";
  EXPECT_EQ(QdIm_SaveImageFile(path.c_str(), 0, image, QDIM_TYPE_PNG), QDIM_STS_SUCCESS);
  platform::testing::ActAsFatVolume("");
  EXPECT_EQ(RunTool("ls -A '" + dir_ + "'"), "stick.png\n");
  EXPECT_EQ(ReadRgb(path), RecordRgb(image));
}

// A folder sync that fails after the new file took the name (an I/O error)
// fails the save; the whole new file stays.
TEST_F(QdImFile, AFailedFolderSyncFailsTheSaveAndKeepsTheFile) {
  QD_IM_IMAGE* image = Page(24);
  const std::string path = dir_ + "/synced.png";
  std::ofstream(path) << "old";
  platform::testing::FailFolderSyncs(EIO);
  EXPECT_EQ(QdIm_SaveImageFile(path.c_str(), 0, image, QDIM_TYPE_PNG), QDIM_STS_FILE_ERR);
  platform::testing::FailFolderSyncs(0);
  EXPECT_EQ(RunTool("ls -A '" + dir_ + "'"), "synced.png\n");
  EXPECT_EQ(ReadRgb(path), RecordRgb(image));
}

// A saved image keeps the mode of the file it replaces (never its set-user
// bit) and a new one takes the umask, which is never changed to read it. A
// name that is a link (or a link to one) stays one: the file it leads to
// takes the image; a loop of links is refused.
TEST_F(QdImFile, ASaveKeepsTheModeAndTheLinksOfTheFileItReplaces) {
  QD_IM_IMAGE* image = Page(24);
  const mode_t mask = ::umask(022);
  const struct {
    int existing;  // -1 for no file
    mode_t umask;
    unsigned expected;
  } cases[] = {{0600, 022, 0600}, {0640, 077, 0640}, {04755, 022, 0755}, {-1, 027, 0640}, {-1, 077, 0600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.existing) + ", umask " + std::to_string(c.umask));
    const std::string path = dir_ + "/page.jpg";
    ::unlink(path.c_str());
    if (c.existing >= 0) {
      std::ofstream(path) << "old";
      ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.existing)), 0);
    }
    ::umask(c.umask);
    const int calls = umasktest::UmaskCalls();
    EXPECT_EQ(QdIm_SaveImageFile(path.c_str(), 90, image, QDIM_TYPE_JPEG), QDIM_STS_SUCCESS);
    EXPECT_EQ(umasktest::UmaskCalls(), calls);
    ::umask(022);
    EXPECT_EQ(linktest::ModeOf(path), c.expected);
  }
  ::umask(mask);

  const linktest::LinkedFile f = linktest::MakeLinkedFile(dir_, "page.png", "old", 0640);
  for (const std::string& name : {f.link, f.chain}) {
    std::ofstream(f.target) << "old";
    EXPECT_EQ(QdIm_SaveImageFile(name.c_str(), 0, image, QDIM_TYPE_PNG), QDIM_STS_SUCCESS) << name;
    EXPECT_EQ(ReadRgb(f.target), RecordRgb(image)) << name;
  }
  EXPECT_EQ(QdIm_SaveImageFile(f.loop.c_str(), 0, image, QDIM_TYPE_PNG), QDIM_STS_FILE_ERR);
  EXPECT_EQ(linktest::ModeOf(f.target), 0640u);
  EXPECT_EQ(linktest::LinkChanges(f), "");
}

TEST_F(QdImFile, CcittTiffOfABlackAndWhitePage) {
  QD_IM_IMAGE* image = Page(1);
  std::string path = dir_ + "/fax.tif";
  ASSERT_EQ(QdIm_SaveImageFile(path.c_str(), QDIM_TIFF_CCITT4, image, QDIM_TYPE_TIFF), 0);
  EXPECT_EQ(ReadRgb(path), RecordRgb(image));
}

TEST_F(QdImFile, BitmapHeaderAndEncoders) {
  struct {
    int32_t bits;
    int colours;
  } cases[] = {{24, 0}, {8, 256}, {1, 2}};
  for (const auto& c : cases) {
    QD_IM_IMAGE* image = Mapped(37, 5, c.bits);
    BITMAPINFO* info = nullptr;
    ASSERT_EQ(QdIm_CreateDIBInfo(image, &info), 0);
    EXPECT_EQ(info->bmiHeader.biSize, 40u);
    EXPECT_EQ(info->bmiHeader.biHeight, 5);
    EXPECT_EQ(info->bmiHeader.biBitCount, c.bits);
    EXPECT_EQ(info->bmiHeader.biSizeImage, static_cast<DWORD>(5 * QdIm_RowBytes(37, c.bits)));
    EXPECT_EQ(info->bmiHeader.biClrUsed, static_cast<DWORD>(c.colours));
    EXPECT_EQ(info->bmiHeader.biXPelsPerMeter, 0);
    if (c.colours == 256) {
      EXPECT_EQ(info->bmiColors[200].rgbGreen, 200);
    }
    if (c.colours == 2) {
      EXPECT_EQ(info->bmiColors[1].rgbReserved, 255);
    }
    std::free(info);
  }
  QD_IM_IMAGE image{};
  image.bits = 4;
  BITMAPINFO* info = nullptr;
  EXPECT_EQ(QdIm_CreateDIBInfo(&image, &info), QDIM_STS_BIT_ERR);
  int32_t encoder = -1;
  EXPECT_EQ(QdIm_GetEncoderClsid("image/tiff", &encoder), 4);
  EXPECT_EQ(encoder, 4);
  EXPECT_EQ(QdIm_GetEncoderClsid("image/x-icon", &encoder), -1);
}

}  // namespace
