#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/qd_im_convert.h"
#include "device/qd_im_image.h"
#include "platform/folders.h"
#include "qd_im_fixture.h"

namespace {

using QdImImage = QdImFixture;

TEST_F(QdImImage, AllocationChecksItsArgumentsAndLeavesTheRecordUnmapped) {
  QD_IM_IMAGE* image = QdIm_NewImage();
  images_.push_back(image);
  EXPECT_EQ(image->file, -1);
  EXPECT_EQ(image->mapping, nullptr);
  struct {
    int32_t width, height, bits;
  } bad[] = {{0, 10, 8}, {10, 0, 8}, {-1, 10, 8}, {10, 10, 4}, {10, 10, 32}, {10, 10, 0}};
  for (const auto& c : bad) {
    EXPECT_EQ(QdIm_AllocImageFM(image, c.width, c.height, c.bits, 200, 200, 0), QDIM_STS_PARAM_ERR)
        << c.width << "x" << c.height << "x" << c.bits;
    EXPECT_EQ(image->file, -1);
  }
  // Rows padded to 4 bytes: 13 pixels of 24 bits take 40 bytes, of 1 bit 4.
  ASSERT_EQ(QdIm_AllocImageFM(image, 13, 7, 24, 300, 150, 0), 0);
  EXPECT_EQ(image->bufferSize, 7 * 40);
  EXPECT_EQ(image->viewBase, nullptr);
  EXPECT_EQ(image->xResolution, 300.0f);
  EXPECT_EQ(image->yResolution, 150.0f);
  EXPECT_EQ(QdIm_RowBytes(13, 1), 4);
  EXPECT_EQ(QdIm_RowBytes(13, 8), 16);
  // The backing file is private: made in the private temporary folder, never
  // visible there once made, and open for reading and writing.
  ASSERT_NE(image->fileName, nullptr);
  EXPECT_EQ(std::strncmp(image->fileName, (platform::GetPrivateTempFolder() + "/Rk5").c_str(),
                         platform::GetPrivateTempFolder().size() + 4),
            0);
  EXPECT_NE(::access(image->fileName, F_OK), 0);
  // A page too large for an int32 buffer is a mapping failure.
  EXPECT_EQ(QdIm_AllocImageFM(image, 60000, 60000, 24, 600, 600, 0), QDIM_STS_MEMORY_ERR);
  // An explicit buffer size wins over the geometry.
  ASSERT_EQ(QdIm_AllocImageFM(image, 10, 10, 8, 200, 200, 5000), 0);
  EXPECT_EQ(image->bufferSize, 5000);
}

TEST_F(QdImImage, ViewsAreCheckedAgainstTheMapping) {
  QD_IM_IMAGE* image = QdIm_NewImage();
  images_.push_back(image);
  EXPECT_EQ(QdIm_MappingViewImage(image, 0, 0), QDIM_STS_PARAM_ERR);  // no mapping yet
  int32_t page = static_cast<int32_t>(::sysconf(_SC_PAGESIZE));
  ASSERT_EQ(QdIm_AllocImageFM(image, 1000, 50, 24, 200, 200, 0), 0);  // 150000 bytes
  struct {
    int32_t size, offset, status;
  } cases[] = {
      {0, image->bufferSize, QDIM_STS_PARAM_ERR},   // offset at the end
      {-1, 0, QDIM_STS_PARAM_ERR},
      {0, -page, QDIM_STS_PARAM_ERR},
      {image->bufferSize - page + 1, page, QDIM_STS_PARAM_ERR},  // beyond the end
      {100, 1, QDIM_STS_MEMORY_ERR},                 // not on a page boundary
      {image->bufferSize - page, page, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QdIm_MappingViewImage(image, c.size, c.offset), c.status) << c.size << "@" << c.offset;
    if (c.status != 0) {
      EXPECT_EQ(image->viewBase, nullptr);
    }
  }
  EXPECT_EQ(image->mappedSize, image->bufferSize - page);
  // A mapped record refuses a second view.
  EXPECT_EQ(QdIm_MappingViewImage(image, 0, 0), QDIM_STS_PARAM_ERR);
  EXPECT_EQ(QdIm_UnmappingViewImage(image), 0);
  EXPECT_EQ(QdIm_UnmappingViewImage(image), 0);
  EXPECT_EQ(image->data, nullptr);
  EXPECT_EQ(image->mappedSize, 0);
}

TEST_F(QdImImage, WindowsShareTheFileAndGrowingKeepsTheRows) {
  QD_IM_IMAGE* image = Mapped(100, 100, 8);
  std::memset(image->data, 0x5A, 100 * 100);
  ASSERT_EQ(QdIm_UnmappingViewImage(image), 0);
  int file = image->file;
  // Growing the page while it is read keeps the file and what it holds.
  ASSERT_EQ(QdIm_ReAllocImageFM(image, 100, 8, 300, 0), 0);
  EXPECT_EQ(image->file, file);
  EXPECT_EQ(image->bufferSize, 30000);
  int32_t page = static_cast<int32_t>(::sysconf(_SC_PAGESIZE));
  ASSERT_EQ(QdIm_MappingViewImage(image, page, 0), 0);
  EXPECT_EQ(image->data[page - 1], 0x5A);
  image->data[0] = 1;
  ASSERT_EQ(QdIm_UnmappingViewImage(image), 0);
  ASSERT_EQ(QdIm_MappingViewImage(image, 0, 0), 0);
  EXPECT_EQ(image->data[0], 1);
  EXPECT_EQ(image->data[100 * 100 - 1], 0x5A);
  EXPECT_EQ(image->data[30000 - 1], 0);
  EXPECT_EQ(QdIm_ReAllocImageFM(image, 100, 5, 300, 0), QDIM_STS_PARAM_ERR);
  QD_IM_IMAGE* empty = QdIm_NewImage();
  images_.push_back(empty);
  EXPECT_EQ(QdIm_ReAllocImageFM(empty, 10, 8, 10, 0), QDIM_STS_PARAM_ERR);
}

TEST_F(QdImImage, TheBackingFileNeverOutlivesTheProcess) {
  QD_IM_IMAGE* image = QdIm_NewImage();
  ASSERT_EQ(QdIm_AllocImageFM(image, 64, 64, 24, 200, 200, 0), 0);
  ASSERT_EQ(QdIm_MappingViewImage(image, 0, 0), 0);
  struct stat st {};
  ASSERT_EQ(::fstat(image->file, &st), 0);
  EXPECT_EQ(st.st_nlink, 0u);  // already gone from the folder
  EXPECT_EQ(QdIm_DeleteImage(image), 0);
}

TEST_F(QdImImage, IncreaseFMLeavesTheResultInTheFirstRecord) {
  QD_IM_IMAGE* image = Mapped(5, 3, 8);
  QD_IM_IMAGE* work = Mapped(5, 3, 24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) Row(image, y)[x] = static_cast<uint8_t>(10 * y + x);
  int imageFile = image->file;
  int workFile = work->file;
  ASSERT_EQ(QdIm_IncreaseBit8to24FM(image, work), 0);
  EXPECT_EQ(image->bits, 24);
  EXPECT_EQ(image->file, workFile);
  EXPECT_EQ(work->file, imageFile);
  EXPECT_EQ(image->data, image->viewBase);
  EXPECT_EQ(work->data, work->viewBase);
  EXPECT_EQ(image->bufferSize, 3 * 16);
  EXPECT_EQ(work->bufferSize, 3 * 8);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      for (int i = 0; i < 3; ++i) EXPECT_EQ(Row(image, y)[3 * x + i], 10 * y + x);
  // The work record keeps the old grey buffer.
  EXPECT_EQ(work->data[2 * 8 + 4], 4);  // top row, x 4, stored last
  // A work record too small for 24-bit rows, or unmapped, is refused.
  QD_IM_IMAGE* grey = Mapped(5, 3, 8);
  QD_IM_IMAGE* small = Mapped(5, 3, 8);
  EXPECT_EQ(QdIm_IncreaseBit8to24FM(grey, small), QDIM_STS_PARAM_ERR);
  QdIm_UnmappingViewImage(small);
  EXPECT_EQ(QdIm_IncreaseBit8to24FM(grey, small), QDIM_STS_PARAM_ERR);
  EXPECT_EQ(QdIm_IncreaseBit8to24FM(image, work), QDIM_STS_BIT_ERR);
  EXPECT_EQ(grey->bits, 8);
}

TEST_F(QdImImage, FinishFMRefusesRecordsThatDoNotHoldEachOthersViews) {
  QD_IM_IMAGE* a = Mapped(4, 4, 8);
  QD_IM_IMAGE* b = Mapped(4, 4, 8);
  EXPECT_EQ(QdIm_FinishFM(a, b), QDIM_STS_MEMORY_ERR);
}

TEST_F(QdImImage, SwapDataMapsTheImageAgainWhenItsMappingIsTooSmall) {
  QD_IM_IMAGE* work = Mapped(4, 4, 8);     // 16 bytes
  QD_IM_IMAGE* image = Mapped(4, 4, 24);   // 48 bytes
  image->bufferSize = 4096;  // more than the mapping it receives from work
  ASSERT_EQ(SwapData(work, image), 0);
  EXPECT_EQ(image->viewBase, nullptr);
  ASSERT_EQ(QdIm_MappingViewImage(image, 0, 0), 0);
  EXPECT_EQ(image->mappedSize, 4096);
  image->data[4095] = 7;  // inside the new mapping
}

}  // namespace

namespace {

// Sets up a fault in a child process: 0 when it is in place, 77 when it
// cannot be made here.
using FaultSetUp = int (*)();

int FileSizeLimit() {
  signal(SIGXFSZ, SIG_IGN);  // as the program does
  const struct rlimit limit = {1 << 20, 1 << 20};
  return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? 0 : 77;
}

// A private 1 MB file system as the temporary folder (needs the right to
// mount in a mount namespace of its own).
int FullDisk() {
  char folder[] = "/tmp/qdim-full-XXXXXX";
  if (!mkdtemp(folder)) return 77;
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", folder, "tmpfs", 0, "size=1m") != 0) {
    rmdir(folder);
    return 77;
  }
  setenv("TMPDIR", folder, 1);
  return 0;
}

}  // namespace

// A page buffer the disk cannot hold is refused when it is made (written
// later through its mapping, a sparse file on a full disk faults (SIGBUS)
// and a file-size limit raises SIGXFSZ), and one that cannot grow keeps
// its buffer.
TEST(QdImImageSpace, BuffersTheDiskCannotHoldAreRefusedWhenMade) {
  const struct {
    const char* name;
    FaultSetUp setUp;
    int32_t status;  // each told as such, not as memory that is short
  } cases[] = {{"file-size limit", FileSizeLimit, QDIM_STS_FILE_TOO_LARGE}, {"full disk", FullDisk, QDIM_STS_DISK_FULL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int ready = c.setUp();
      if (ready != 0) _exit(ready);
      QD_IM_IMAGE* image = QdIm_NewImage();
      const int32_t status = QdIm_AllocImageFM(image, 2000, 1000, 24, 200, 200, 0);  // 6 MB
      if (status == QDIM_STS_SUCCESS) {
        if (QdIm_MappingViewImage(image, 0, 0) != 0) _exit(3);
        std::memset(image->data, 0x80, static_cast<size_t>(image->mappedSize));  // faults without the space
        _exit(2);
      }
      if (status != c.status) _exit(4);
      // A buffer that cannot grow keeps what it had, and its geometry.
      QD_IM_IMAGE* small = QdIm_NewImage();
      if (QdIm_AllocImageFM(small, 100, 100, 8, 200, 200, 0) != QDIM_STS_SUCCESS) _exit(5);
      if (QdIm_ReAllocImageFM(small, 2000, 24, 1000, 0) != c.status) _exit(6);
      if (small->width != 100 || small->bits != 8 || QdIm_MappingViewImage(small, 0, 0) != 0) _exit(7);
      small->data[small->mappedSize - 1] = 1;
      _exit(0);
    }
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 77) {
      std::printf("  (%s: cannot be set up here)\n", c.name);
      continue;
    }
    EXPECT_TRUE(WIFEXITED(wstatus)) << "killed by signal " << (WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0);
    EXPECT_EQ(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, 0);
  }
}
