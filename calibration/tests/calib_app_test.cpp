/*
 * Checks the calibration tool in two ways. The plain tests call the command-line reader, the
 * parameter listing, the default file name and the status messages directly, with no scanner. The
 * CalibProgram tests run the built program as a child process and judge it by its exit code, its
 * output and the files it leaves. The child inherits the test's environment, so SetUp arranges
 * folders and variables before a tool is started; tests that need a scanner call StartSim first,
 * which waits for the simulator's socket.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "calibration/calib_app.h"
#include "device/qd_io_lock.h"
#include "platform/codepage.h"
#include "sim/sim_calibration.h"
#include "sim/tests/sim_test_env.h"

// Handed to posix_spawn below, so the tool sees the variables set with setenv; POSIX leaves this
// declaration to the program.
extern char** environ;

namespace {

// A name after /Save is optional: "/Side:F" there is read as the next option, while "/tmp/c.dat"
// is taken as the name although it starts with a slash too. /Load wins over a later /Save, whose
// name is dropped as well. Of several /Side options the last one counts and gives a single notice.
TEST(CalibCommandLine, Options) {
  struct {
    std::vector<std::string> args;
    bool save, load;
    std::string saveName, loadName;
    // 0 stands for both faces, 1 for the front, 2 for the back.
    int side;
    bool background;
    // Compared whole and in order. The /DispPrm row expects none, although its /Side:B alone would
    // give one.
    std::vector<std::string> notices;
  } cases[] = {
      {{"/Save", "/Side:F"}, true, false, "", "", 1, true, {"表面のみに指定されています。"}},
      {{"/save", "out.dat", "/NOCHECKBG"}, true, false, "out.dat", "", 0, false, {"背景チェックが無効になっています。"}},
      {{"/Load", "in.dat", "/Save", "x.dat"}, false, true, "", "in.dat", 0, true, {}},
      {{"/Side:B", "/Side:F", "/Side:B"}, false, false, "", "", 2, true, {"裏面のみに指定されています。"}},
      {{"/Save", "/tmp/c.dat", "/Side:f"}, true, false, "/tmp/c.dat", "", 1, true, {"表面のみに指定されています。"}},
      {{"/Save", "/DispPrm", "/Side:B"}, true, false, "", "", 2, true, {}},
  };
  for (const auto& c : cases) {
    CCalibrationLogic logic;
    std::vector<std::string> notices;
    std::string listing;
    logic.showMessage = [&](const CalibMessage& m) { notices.push_back(m.text); };
    logic.showText = [&](const std::string&, const std::string& text) { listing = text; };
    logic.ReadCommandLine(c.args);
    EXPECT_EQ(logic.saveRequested, c.save) << c.args[0];
    EXPECT_EQ(logic.loadRequested, c.load) << c.args[0];
    EXPECT_EQ(logic.saveName, c.saveName) << c.args[0];
    EXPECT_EQ(logic.loadName, c.loadName) << c.args[0];
    EXPECT_EQ(logic.param.nSide, c.side) << c.args[0];
    EXPECT_EQ(logic.param.bCheckBackground != 0, c.background) << c.args[0];
    EXPECT_EQ(notices, c.notices) << c.args[0];
    EXPECT_EQ(listing.empty(), !logic.dispPrm);
    if (logic.dispPrm) EXPECT_NE(listing.find("  対象面"), std::string::npos);
  }
}

TEST(CalibCommandLine, ListingLinesUpItsValuesInCodePage932Columns) {
  QD_DV_CALIB_PARAM param;
  ASSERT_EQ(QdDv_GetDefaultCalibrationParam(&param), 0);
  // The columns are counted in code page 932 bytes; in UTF-8 a full-width character takes three
  // bytes and the offsets below would not hold.
  const std::string sjis = platform::Utf8ToCp932(QdDv_CalibrationParamText(param));
  EXPECT_LT(sjis.size(), 4098u);
  // Labels are padded to 32 bytes of code page 932 (two for a full-width
  // character, one for a half-width one), so the colons line up.
  for (const char* label : {"対象面", "差の制限値オーバ数の制限数", "ﾀﾞｲﾅﾐｯｸﾚﾝｼﾞ制限値"}) {
    // The line break and the indent tie the match to the start of a line, so the same words inside
    // another label are not found.
    const std::string prefix = "\r\n  " + platform::Utf8ToCp932(label);
    const size_t at = sjis.find(prefix);
    ASSERT_NE(at, std::string::npos) << label;
    // Skips CR LF (2), the indent (2) and the label field (32). "対象面" fills 6 of those 32 bytes,
    // so 26 bytes of padding follow before the colon.
    EXPECT_EQ(sjis.substr(at + 2 + 2 + 32, 1), ":") << label;
  }
}

// The name holds the current time, so the test compares its length and its fixed ends, not the
// digits.
TEST(CalibCommandLine, DefaultSaveNameBesideTheProgram) {
  const std::string name = CCalibrationLogic::DefaultSaveName("/opt/calib");
  ASSERT_EQ(name.size(), std::string("/opt/calib/_YYMMDD-HHMMSS.dat").size());
  EXPECT_EQ(name.rfind("/opt/calib/_", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".dat");
}

TEST(CalibMessages, Levels) {
  struct {
    int32_t status;
    int level;
    // An empty string demands a message without text; it does not mean that any text will do.
    const char* contains;
  } cases[] = {
      {0, 0, ""},
      {0x2031F001, 2, ""},
      {0x20016530, 0, "前面カバーが開いています。"},  // only the first result character counts
      {0x20313011, 3, "裏面の光源OFFのサンプリングバラツキ\r\n\r\n  コード（0x20313011）"},
      {0x20210002, 3, "スキャナが接続されていません。"},
      {0x12345678, 3, "コード（0x12345678）"},
  };
  for (const auto& c : cases) {
    CalibMessage m = CalibStatusMessage(c.status);
    EXPECT_EQ(m.level, c.level) << std::hex << c.status;
    if (*c.contains) EXPECT_NE(m.text.find(c.contains), std::string::npos) << m.text;
    else EXPECT_TRUE(m.text.empty()) << m.text;
  }
  // rfind from position 0 is a prefix test: the general failure line has to come before the
  // detail.
  EXPECT_EQ(CalibStatusMessage(0x20313030).text.rfind("キャリブレーションに失敗しました。\r\n", 0), 0u);
}

// The program against the simulator program, as a user runs it.
class CalibProgram : public SimTestEnv {
 protected:
  void SetUp() override {
    SimTestEnv::SetUp();
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    setenv("XDG_STATE_HOME", Path("state").c_str(), 1);  // the tool's error log
    // With either variable set, the tool would open its dialog and waitpid would wait until
    // somebody closed it.
    unsetenv("DISPLAY");  // the command-line path
    unsetenv("WAYLAND_DISPLAY");
    // Has to match kAssistantSettings in the tool's main, which looks for the file below its
    // application data folder.
    const std::string folder = Path("Tavrel/Lumidesk W RD-K47");
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a tool reads it. The socket name has to equal the one StartSim passes.
    std::ofstream(folder + "/Rk5Assistant.ini") << "[Device]\r\nSimulatorSocket=calsim\r\n";
  }
  void TearDown() override {
    unsetenv("XDG_STATE_HOME");
    SimTestEnv::TearDown();
  }
  bool StartSim(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {"rk5scannersim", "--socket", "calsim", "--keep-parent"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    if (Spawn(argv) <= 0) return false;
    // These settings belong to the test process; they let it work out the socket path to wait for.
    // The tool gets the same name from the settings file.
    QdIoSettings settings;
    settings.simulatorSocket = "calsim";
    QdCommIo_SetSettings(settings);
    return WaitForFile(QdCommIo_SimulatorSocketPath());
  }
  // Runs the tool to its end; its output lands in out.
  int RunTool(std::vector<std::string> args, std::string* out = nullptr) {
    const pid_t pid = StartTool(std::move(args));
    // -1 stands for a tool that could not be started or was ended by a signal; an exit status lies
    // between 0 and 255.
    return pid > 0 ? FinishTool(pid, out) : -1;
  }
  // Starts the tool with its output going to a file; its process id.
  pid_t StartTool(std::vector<std::string> args) {
    const std::string program = platform::JoinPath(platform::GetProgramFolder(), "rk5calibrationtool");
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    // The pointers refer to the strings in args, so args must not change from here until the
    // spawn; the program name was inserted before for that reason.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string outPath = Path("tool.out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC empties the file on each start, so a run's output holds nothing from the run before.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error joins the same file, which is why messages and the usage text are found in
    // out. This has to follow the open, since it copies descriptor 1 as it then stands.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
  }
  std::string ToolOutput() { return Read(Path("tool.out")); }
  int FinishTool(pid_t pid, std::string* out) {
    int status = 0;
    // The output is read after the exit because text still buffered in the tool reaches the file
    // when it ends.
    waitpid(pid, &status, 0);
    if (out) *out = ToolOutput();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Read(const std::string& path) {
    std::string bytes;
    platform::ReadWholeFile(path, &bytes);
    return bytes;
  }
};

TEST_F(CalibProgram, SecondCopyEndsQuietly) {
  // The test itself plays the first copy by holding the lock under the name the tool uses; it is
  // released when the test returns.
  std::unique_ptr<QdIoLock> first(QdIoLock::AcquireFile("LumideskRD-K47 CalibrationApp"));
  ASSERT_TRUE(first);
  ASSERT_TRUE(StartSim());
  // Starts non-empty, so the comparison with "" shows that the output was really read and was
  // empty.
  std::string out = "x";
  EXPECT_EQ(RunTool({"/Save", Path("a.dat")}, &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_FALSE(platform::FileExists(Path("a.dat")));
}

// A start whose instance lock cannot be made (no runtime folder, no
// temporary folder to make one in) is no second copy: it says why, logs
// it and ends with 1, touching nothing.
TEST_F(CalibProgram, AStartWithoutItsFoldersSaysWhyAndFails) {
  // Nothing can be created below a plain file, whatever rights the user has, so both folders fail
  // even for root.
  std::ofstream(Path("not-a-folder")) << "x";
  const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
  const char* oldTmp = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointers from getenv; afterwards these are used just
  // to tell set from unset.
  const std::string keptRuntime = oldRuntime ? oldRuntime : "", keptTmp = oldTmp ? oldTmp : "";
  setenv("XDG_RUNTIME_DIR", Path("not-a-folder/run").c_str(), 1);
  setenv("TMPDIR", Path("not-a-folder/tmp").c_str(), 1);
  std::string out;
  const int status = RunTool({"/Save", Path("a.dat")}, &out);
  if (oldRuntime) setenv("XDG_RUNTIME_DIR", keptRuntime.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
  if (oldTmp) setenv("TMPDIR", keptTmp.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("キャリブレーションツールを起動できませんでした。実行時フォルダを作成できません"), std::string::npos) << out;
  EXPECT_NE(out.find(Path("not-a-folder/run")), std::string::npos) << out;
  // The log is written in code page 932 and has to be converted before the search.
  EXPECT_NE(platform::Cp932ToUtf8(Read(Path("state/lumidesk/rk5calibrationtool.log"))).find("起動できませんでした"),
            std::string::npos);
  EXPECT_FALSE(platform::FileExists(Path("a.dat")));
}

// Without a window the listing is printed and nothing goes to the scanner
// (none is there: the program would fail to open it); an argument that is
// no option gets the usage, status 2, before anything else.
TEST_F(CalibProgram, ListingAndUsageEndWithoutTheScanner) {
  std::string out;
  EXPECT_EQ(RunTool({"/DispPrm", "/Side:F"}, &out), 0) << out;
  EXPECT_NE(out.find("キャリブレーションパラメータ一覧"), std::string::npos) << out;
  EXPECT_NE(out.find("対象面"), std::string::npos) << out;
  EXPECT_EQ(out.find("進捗"), std::string::npos) << out;
  EXPECT_EQ(out.find("表面のみに指定されています。"), std::string::npos) << out;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"/Save", "a.dat", "extra"}, {"/Side:X"}}) {
    EXPECT_EQ(RunTool(args, &out), 2) << args.back();
    // The usage has to be the very first output, with no message ahead of it.
    EXPECT_EQ(out.rfind("usage: rk5calibrationtool", 0), 0u) << out;
  }
  EXPECT_FALSE(platform::FileExists(Path("a.dat")));
}

TEST_F(CalibProgram, SaveThenCalibrateFindsTheSensor) {
  ASSERT_TRUE(StartSim({"--calib-sensor", "0.6", "0.95", "5", "12"}));
  std::string out;
  ASSERT_EQ(RunTool({"/Save", Path("before.dat")}, &out), 0) << out;
  EXPECT_EQ(Read(Path("before.dat")).size(), 112792u) << out;
  EXPECT_NE(out.find("進捗： 50% 光源点灯時間調整決定"), std::string::npos) << out;
  EXPECT_NE(out.find("結果：正常に終了しました。"), std::string::npos) << out;
  // The second run saves what the first one found before calibrating again.
  ASSERT_EQ(RunTool({"/Save", Path("after.dat"), "/Side:F"}, &out), 0) << out;
  const std::string bytes = Read(Path("after.dat"));
  int32_t registers[24];
  QD_DV_RAW_SHADE shade[2][2];
  ASSERT_TRUE(QdCalib_ParseFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr, registers, shade));
  SimCalibration sensor;
  // Rebuilds the simulated sensor from the same four values as the --calib-sensor option, giving
  // the true gain and offset of each pixel to compare with.
  sensor.SetSensor(0.6, 0.95, 5, 12);
  for (int f = 0; f < 2; ++f) {
    const QD_DV_RAW_SHADE& raw = shade[0][f];
    std::vector<double> scale;
    // The saved level less its offset should be the sensor's gain times one factor common to the
    // face. The range keeps 7200 of the 7488 pixels, leaving out 144 at each end.
    for (int x = 144; x < 7344; ++x) scale.push_back((raw.pData[3][x] - raw.pData[4][x]) / sensor.gain[f][x]);
    // The factor is not known beforehand, so the median ratio is taken; a few bad pixels cannot
    // shift it and hide themselves.
    std::nth_element(scale.begin(), scale.begin() + scale.size() / 2, scale.end());
    const double k = scale[scale.size() / 2];
    int worst = 0, offsets = 0;
    for (int x = 144; x < 7344; ++x) {
      offsets += raw.pData[4][x] != sensor.offset[f][x];
      // Adding 0.5 before the cut rounds to the nearest level, so a deviation of 2.4 counts as 2
      // and passes, while 2.5 counts as 3 and fails.
      worst = std::max(worst, static_cast<int>(std::abs(raw.pData[3][x] - raw.pData[4][x] - k * sensor.gain[f][x]) + 0.5));
    }
    EXPECT_EQ(offsets, 0) << f;
    EXPECT_LE(worst, 2) << f;
  }
}

TEST_F(CalibProgram, FaultsKeepThePreviousFile) {
  struct {
    const char* name;
    std::vector<std::string> sim;
    // Whether the save was finished before the fault struck. A fault while reading leaves the 8
    // bytes of "previous"; one in the later adjustment leaves a full new file, though the exit
    // code is 1 in both cases.
    bool saved;
    const char* message;
  } cases[] = {
      {"NAK while reading the registers", {"--calib-nak-at", "3"}, false, "コード（0x20312103）"},
      {"silent while reading the registers", {"--calib-silent-after", "10"}, false, "コード（0x2021000f）"},
      {"silent in the LED adjustment", {"--calib-silent-after", "200"}, true, "結果：異常が発生しました。"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(StartSim(c.sim)) << c.name;
    const std::string path = Path("calib.dat");
    std::ofstream(path) << "previous";
    std::string out;
    EXPECT_EQ(RunTool({"/Save", path}, &out), 1) << c.name;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.name << "\n" << out;
    EXPECT_EQ(Read(path).size(), c.saved ? 112792u : 8u) << c.name;
    // The last child is the simulator, as StartTool does not enter the tool in children_. It has
    // to be gone before the next row starts another one on the same socket name.
    kill(children_.back(), SIGTERM);
    Reap(children_.back());
  }
}

TEST_F(CalibProgram, TerminationStopsTheCalibrationAndEndsWithStatusOne) {
  ASSERT_TRUE(StartSim());
  // Started without waiting, since the signal must arrive during the run. The tool flushes after
  // each progress line, so the loop below can see it in the file.
  const pid_t tool = StartTool({});
  ASSERT_GT(tool, 0);
  // Once the calibration runs, the program is asked to end.
  for (int waited = 0; waited < 60000 && ToolOutput().find("進捗：") == std::string::npos; waited += 10)
    platform::Sleep(10);
  // A signal before the calibration began would make the tool skip it and print no result line,
  // which is checked below.
  ASSERT_EQ(kill(tool, SIGTERM), 0);
  std::string out;
  // A cancelled calibration alone would give 2; the signal turns it into 1. A tool killed outright
  // would show as -1.
  EXPECT_EQ(FinishTool(tool, &out), 1) << out;
  EXPECT_NE(out.find("結果：キャンセルしました。"), std::string::npos) << out;
  EXPECT_NE(out.find("終了の指示（SIGTERM）を受けたため、キャリブレーションを中止しました。"), std::string::npos) << out;
  std::string log;
  platform::ReadWholeFile(platform::JoinPath(dir_, "state/lumidesk/rk5calibrationtool.log"), &log);
  EXPECT_NE(platform::Cp932ToUtf8(log).find("キャリブレーションを中止しました"), std::string::npos) << log;
}

}  // namespace
