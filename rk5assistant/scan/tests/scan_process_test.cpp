// The engine as the utility drives it: the simulator program in another
// process, fed from image files, reached over its socket.
#include "scan/tests/scan_test_env.h"

namespace {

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
  // Pages are cut to the clip rectangle, the sheet's area.
  EXPECT_LE(Difference(run.pages[0], *a, param, 0, 0), 2);
  EXPECT_LE(Difference(run.pages[1], *b, param, 0, 0), 2);
  EXPECT_TRUE(window_.Errors().empty());

  // A sheet added while the program runs, in batch feeding.
  ASSERT_EQ(Control("sim-scan", {"sheet", pathB}), 0);
  run = Run(ScanParam(2, 1, 210, 297, 0, 1));
  ASSERT_EQ(run.pages.size(), 1u);
  EXPECT_LE(Difference(run.pages[0], *b, param, 0, 0), 2);
  EXPECT_NE(Control("sim-scan", {"fault", "melted"}), 0);
}

}  // namespace
