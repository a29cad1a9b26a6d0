// The simulated scanner's image stream and the control commands of the
// simulator program.
#include <gtest/gtest.h>

#include "sim/sim_control.h"
#include "sim/sim_device.h"

namespace {

// Configures a grey front-only scan and sends the scan request.
std::vector<std::string> StartScan(SimScanner& s, const char* resolution = "REw,4,4") {
  // The settings go out before SF and their replies are dropped, so the caller gets only SF's own
  // reply. Image data is not in it and has to be fetched with NextStreamFrame.
  for (const char* cmd : {"BRw,1", "LCw,0,1", resolution}) s.OnHostFrame(cmd);
  return s.OnHostFrame("SF");
}

// The loop goes by the return value, not the content, so an empty frame is kept in the list; the
// check for the empty transfer depends on that.
std::vector<std::string> Drain(SimScanner& s) {
  std::vector<std::string> frames;
  std::string frame;
  while (s.NextStreamFrame(&frame)) frames.push_back(frame);
  return frames;
}

}  // namespace

// 1024 lines of 7488 bytes (600 dpi) fill exactly 117 transfers: an empty
// transfer marks the end before the end-of-page response.
TEST(SimStream, TransfersOf65536BytesEndWithAShortOne) {
  SimScanner s;
  SimSheet sheet;
  // 1024 lines at 600 dpi are 43.35 mm, so the sheet is 11.65 mm long: the expected line count
  // holds only if 31.7 mm is added to a sheet's length.
  sheet.lengthMm = 1024 * 25.4 / 600 - 31.7;
  s.AddSheet(sheet);
  sheet.lengthMm = 21.64;
  s.AddSheet(sheet);
  EXPECT_EQ(StartScan(s, "REw,0,0").size(), 2u);  // acknowledgement and response only
  std::vector<std::string> frames = Drain(s);
  // 117 full frames, the empty one and the response make 119. ASSERT leaves the test on a
  // mismatch, before the fixed indexes below could run past the vector.
  ASSERT_EQ(frames.size(), 119u);
  for (int i = 0; i < 117; ++i) EXPECT_EQ(frames[i].size(), 65536u);
  EXPECT_EQ(frames[117], "");
  EXPECT_EQ(frames[118], "SF001" "7488,01024\r");  // one sheet more in the feeder
  // A cancel ends the next sheet at once with sheet status '4'.
  StartScan(s);
  std::string first;
  ASSERT_TRUE(s.NextStreamFrame(&first));
  s.OnHostFrame("CA");
  frames = Drain(s);
  ASSERT_EQ(frames.size(), 2u);
  // A cancelled sheet counts no lines but still reports its line width, 1248 at StartScan's
  // default resolution.
  EXPECT_EQ(frames[1], "SF004" "1248,00000\r");
}

TEST(SimStream, BatchFeedingSendsTheSheetsOneAfterAnother) {
  SimScanner s;
  s.OnHostFrame("SCw,1");
  SimSheet sheet;
  // With the added 31.7 mm this is 53.34 mm or 2.1 inches: 210 lines at 100 dpi, where a line has
  // a sixth of the 7488 bytes at 600 dpi.
  sheet.lengthMm = 21.64;
  for (int i = 0; i < 3; ++i) s.AddSheet(sheet);
  s.InjectSheetFault(SimSheetFault::None);
  StartScan(s);
  std::vector<std::string> ends;
  for (const std::string& f : Drain(s))
    if (f.compare(0, 2, "SF") == 0) ends.push_back(f);
  // One SF request brings all three sheets; the digit before the width is 1 while another sheet
  // waits and 0 after the last.
  EXPECT_EQ(ends, (std::vector<std::string>{"SF001" "1248,00210\r", "SF001" "1248,00210\r", "SF000" "1248,00210\r"}));
  EXPECT_EQ(s.Sheets(), 0);
}

TEST(SimControl, CommandsAreParsedWithinTheirBounds) {
  struct {
    std::string frame;
    bool ok;
    SimControlKind kind;
    size_t args;
  } cases[] = {
      {"sim:sheet\n/tmp/a.png", true, SimControlKind::Sheet, 1},
      {"sim:sheet\n/tmp/a b.png\n/tmp/c.png", true, SimControlKind::Sheet, 2},
      {"sim:sheet", false, SimControlKind::Sheet, 0},
      {"sim:sheet\n", false, SimControlKind::Sheet, 1},
      {"sim:sheet\na\nb\nc", false, SimControlKind::Sheet, 0},
      {"sim:button", true, SimControlKind::Button, 0},
      {"sim:button\nx", false, SimControlKind::Button, 1},
      {"sim:cover\nopen", true, SimControlKind::Cover, 1},
      {"sim:cover\najar", false, SimControlKind::Cover, 1},
      {"sim:fault\njam", true, SimControlKind::Fault, 1},
      {"sim:fault\nmelted", false, SimControlKind::Fault, 1},
      {"sim:log", true, SimControlKind::Log, 0},
      {"sim:sheets", true, SimControlKind::Sheets, 0},
      {"sim:format", false, SimControlKind::Sheets, 0},
      {"SF", false, SimControlKind::Sheets, 0},
      {std::string("sim:sheet\n/tmp/\x01.png"), false, SimControlKind::Sheet, 1},
      {"sim:sheet\n" + std::string(9000, 'a'), false, SimControlKind::Sheets, 0},
  };
  // For rejected rows the kind and argument count in the table are not compared; they only have to
  // leave an error text.
  for (const auto& c : cases) {
    SimControl control;
    std::string error;
    EXPECT_EQ(SimParseControl(c.frame, &control, &error), c.ok) << c.frame.substr(0, 40);
    if (c.ok) {
      EXPECT_EQ(control.kind, c.kind) << c.frame;
      EXPECT_EQ(control.args.size(), c.args) << c.frame;
    } else {
      EXPECT_FALSE(error.empty()) << c.frame.substr(0, 40);
    }
  }
}

TEST(SimControl, CommandsActOnTheScanner) {
  SimDevice device;
  EXPECT_EQ(SimHandleControlFrame(device, "sim:fault\njam"), "ok");
  EXPECT_EQ(SimHandleControlFrame(device, "sim:button"), "ok");
  EXPECT_EQ(SimHandleControlFrame(device, "sim:sheets"), "ok\n0");
  EXPECT_EQ(SimHandleControlFrame(device, "sim:sheet\n/nonexistent/a.png").compare(0, 6, "error\n"), 0);
  device.WithScanner([](SimScanner& s) { s.OnHostFrame("ST"); });
  // ST is the sole entry although four control frames came before it, so those must stay out of
  // the log.
  EXPECT_EQ(SimHandleControlFrame(device, "sim:log"), "ok\nST");
  EXPECT_EQ(SimHandleControlFrame(device, "sim:cover\nopen"), "ok");
  EXPECT_EQ(device.WithScanner([](SimScanner& s) { return s.OnHostFrame("ST"); })[1], "STe01");
}
