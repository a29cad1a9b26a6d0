// The engine as the utility drives it: the simulator program in another
// process, fed from image files, reached over its socket.
#include <cstring>

#include "device/qd_im_file.h"
#include "scan/tests/scan_test_env.h"

namespace {

// Writes a grey image as a PNG file with its resolution.
bool WritePng(const std::string& path, const SimImage& image) {
  QD_IM_IMAGE* record = QdIm_NewImage();
  bool ok = record && QdIm_AllocImageFM(record, image.width, image.height, 8, static_cast<float>(image.dpi),
                                        static_cast<float>(image.dpi), 0) == 0 &&
            QdIm_MappingViewImage(record, 0, 0) == 0;
  if (ok) {
    const int32_t row = QdIm_RowBytes(image.width, 8);
    for (int y = 0; y < image.height; ++y)  // bottom-up rows
      std::memcpy(record->data + static_cast<size_t>(image.height - 1 - y) * row,
                  &image.pixels[static_cast<size_t>(y) * image.width], image.width);
    ok = QdIm_SaveImageFile(path.c_str(), 0, record, QDIM_TYPE_PNG) == 0;
  }
  if (record) QdIm_DeleteImage(record);
  return ok;
}

class ScanProcessTest : public ScanTestBase {
 protected:
  // Starts the simulator program with its command-line sheets and points the settings at it.
  bool StartSimulator(const std::string& socketName, std::vector<std::string> sheets) {
    QdIoSettings settings;
    settings.simulatorSocket = socketName;
    QdCommIo_SetSettings(settings);
    std::vector<std::string> argv = {"rk5scannersim", "--socket", socketName, "--keep-parent", "--sheets"};
    argv.insert(argv.end(), sheets.begin(), sheets.end());
    return Spawn(argv) > 0 && WaitForFile(QdCommIo_SimulatorSocketPath());
  }
  // Runs the program in its control mode; its exit code.
  int Control(const std::string& socketName, std::vector<std::string> fields) {
    std::vector<std::string> argv = {"rk5scannersim", "--socket", socketName, "--control"};
    argv.insert(argv.end(), fields.begin(), fields.end());
    return Reap(Spawn(argv));
  }
};

TEST_F(ScanProcessTest, SimulatorProgramSheetsAreScannedOverTheSocket) {
  auto a = PatternImage(1654, 2339, 1, 200, 5), b = PatternImage(1654, 2339, 1, 200, 6);
  const std::string pathA = Path("a.png"), pathB = Path("b.png");
  ASSERT_TRUE(WritePng(pathA, *a));
  ASSERT_TRUE(WritePng(pathB, *b));
  ASSERT_TRUE(StartSimulator("sim-scan", {pathA, pathB}));
  OpenEngine();
  RK5_SCAN_PARAM param = ScanParam(2, 1, 210, 297);
  ScanRun run = Run(param);
  ASSERT_EQ(run.pages.size(), 2u);
  EXPECT_EQ(run.endFlag, 1);
  const int left = static_cast<int>(0.5 + 0.5 * 2495) - 1654 / 2, top = 47;
  EXPECT_LE(Difference(run.pages[0], *a, param, left, top), 2);
  EXPECT_LE(Difference(run.pages[1], *b, param, left, top), 2);
  EXPECT_TRUE(window_.Errors().empty());

  // A sheet added while the program runs, in batch feeding.
  ASSERT_EQ(Control("sim-scan", {"sheet", pathB}), 0);
  run = Run(ScanParam(2, 1, 210, 297, 0, 1));
  ASSERT_EQ(run.pages.size(), 1u);
  EXPECT_LE(Difference(run.pages[0], *b, param, left, top), 2);
  EXPECT_NE(Control("sim-scan", {"fault", "melted"}), 0);
}

}  // namespace
