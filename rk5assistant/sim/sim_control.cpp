// Control commands of the simulator program.
#include "sim/sim_control.h"

#include <cstring>

namespace {

struct FaultName {
  const char* name;
  SimSheetFault fault;
};
constexpr FaultName kFaults[] = {
    {"jam", SimSheetFault::Jam},          {"toolong", SimSheetFault::TooLong},
    {"pulledout", SimSheetFault::PulledOut}, {"cover", SimSheetFault::CoverOpen},
    {"timeout", SimSheetFault::Timeout},  {"short", SimSheetFault::ShortStream},
};

// Bytes from 0x80 up pass, so file names in UTF-8 are accepted.
bool Printable(const std::string& s) {
  for (unsigned char ch : s)
    if (ch < 0x20 || ch == 0x7F) return false;
  return true;
}

}  // namespace

// Compares exactly four bytes, so kSimControlPrefix has to be four characters long; the parser
// likewise starts its fields at 4.
bool SimIsControlFrame(const std::string& frame) { return frame.compare(0, 4, kSimControlPrefix) == 0; }

// On failure *error is set and *out may already hold a kind and arguments, so it is to be used
// only after true.
bool SimParseControl(const std::string& frame, SimControl* out, std::string* error) {
  *out = SimControl{};
  if (frame.size() > kSimControlMaxFrame) return *error = "command too long", false;
  if (!SimIsControlFrame(frame)) return *error = "not a control command", false;
  std::vector<std::string> fields;
  size_t pos = 4;
  for (;;) {
    // The command name counts as a field too, so the arguments can number one less than the limit.
    if (fields.size() == kSimControlMaxFields) return *error = "too many fields", false;
    const size_t end = frame.find('\n', pos);
    // A newline at the end adds an empty field: "button" followed by a newline has one argument
    // and is refused, as button takes none.
    fields.push_back(frame.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (!Printable(fields.back())) return *error = "control characters in a field", false;
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  const std::string& name = fields[0];
  out->args.assign(fields.begin() + 1, fields.end());
  const size_t n = out->args.size();
  auto want = [&](size_t lo, size_t hi) {
    if (n >= lo && n <= hi) return true;
    *error = "wrong number of fields for " + name;
    return false;
  };
  if (name == "sheet") {
    out->kind = SimControlKind::Sheet;
    if (!want(1, 2)) return false;
    for (const std::string& path : out->args)
      if (path.empty()) return *error = "empty file name", false;
    return true;
  }
  // The comma operator stores the kind first and then returns what want says, so a wrong field
  // count still fails.
  if (name == "button") return out->kind = SimControlKind::Button, want(0, 0);
  if (name == "sheets") return out->kind = SimControlKind::Sheets, want(0, 0);
  if (name == "log") return out->kind = SimControlKind::Log, want(0, 0);
  if (name == "clearlog") return out->kind = SimControlKind::ClearLog, want(0, 0);
  if (name == "cover") {
    out->kind = SimControlKind::Cover;
    if (!want(1, 1)) return false;
    if (out->args[0] != "open" && out->args[0] != "closed") return *error = "cover: open or closed", false;
    return true;
  }
  if (name == "fault") {
    out->kind = SimControlKind::Fault;
    if (!want(1, 1)) return false;
    for (const FaultName& f : kFaults) {
      if (out->args[0] == f.name) {
        out->fault = f.fault;
        return true;
      }
    }
    return *error = "unknown fault", false;
  }
  *error = "unknown command";
  return false;
}

// Expects a control that SimParseControl accepted: args[0] is read without a check for sheet and
// cover. Each answer starts with "ok" or "error", and details follow after a newline.
std::string SimRunControl(SimDevice& device, const SimControl& control) {
  switch (control.kind) {
    case SimControlKind::Sheet: {
      SimSheet sheet;
      std::string error;
      // The sheet is made before the scanner is entered, so a picture that fails to load leaves
      // the feeder unchanged.
      if (!SimMakeSheet(control.args[0], control.args.size() > 1 ? control.args[1] : "", &sheet, &error))
        return "error\n" + error;
      device.WithScanner([&](SimScanner& s) { s.AddSheet(std::move(sheet)); });
      return "ok";
    }
    case SimControlKind::Button: device.WithScanner([](SimScanner& s) { s.PressButton(); }); return "ok";
    case SimControlKind::Cover:
      device.WithScanner([&](SimScanner& s) { s.SetCoverOpen(control.args[0] == "open"); });
      return "ok";
    case SimControlKind::Fault:
      device.WithScanner([&](SimScanner& s) { s.InjectSheetFault(control.fault); });
      return "ok";
    case SimControlKind::Sheets:
      return "ok\n" + std::to_string(device.WithScanner([](SimScanner& s) { return s.Sheets(); }));
    case SimControlKind::ClearLog: device.WithScanner([](SimScanner& s) { s.ClearCommandLog(); }); return "ok";
    case SimControlKind::Log: {
      // The latest commands, as many as fit an answer of 64 KB; bytes outside
      // printable ASCII are shown as '?'.
      std::vector<std::string> log = device.WithScanner([](SimScanner& s) { return s.CommandLog(); });
      std::string text;
      // Walks from the newest command back and inserts each in front, so the answer reads oldest
      // first.
      for (size_t i = log.size(); i-- > 0;) {
        std::string line = log[i].substr(0, 256);
        for (char& ch : line)
          if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7E) ch = '?';
        // Stopping at the first line that does not fit keeps the log free of gaps. A full line
        // takes 257 bytes with its newline, so 255 of them (65535 bytes) fit.
        if (text.size() + line.size() + 1 > 65536) break;
        text.insert(0, "\n" + line);
      }
      return "ok" + text;
    }
  }
  return "error\nunknown command";
}

// Parse errors and failures while running come back in the same "error" form, so the sender need
// only look at how the answer begins. A frame that does not parse never reaches the device.
std::string SimHandleControlFrame(SimDevice& device, const std::string& frame) {
  SimControl control;
  std::string error;
  if (!SimParseControl(frame, &control, &error)) return "error\n" + error;
  return SimRunControl(device, control);
}
