// The simulated scanner's answers to the commands.
#include "sim/sim_scanner.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns each host frame into the frames the scanner sends back, and makes image data on demand. An
// ordinary command is logged, matched against the waiting faults and then answered by a chain of
// tests; settings are stored in members that the next sheet's stream picks up. A scan command is
// answered at once. It then either adds an end-of-page frame directly or starts a state machine,
// which NextStreamFrame steps through from the lines to the end of page and on to idle or the next
// sheet.
constexpr char kDisconnect[] = "Disconnect";
// Result fields of the scanner's warnings. The first character carries the
// condition (the host folds the second away when it judges and words a
// device status): 'e' front cover open, 'f' no paper, 'Q' paper jam.
constexpr char kCoverOpen[] = "e0";
constexpr char kNoPaper[] = "f0";
constexpr char kJam[] = "Q0";

std::string Reply(const std::string& cmd, const char* result, const std::string& data) {
  return cmd.substr(0, 2) + result + data;
}

// Parses "<prefix><digit>[,<digit>...]" with exactly the given number of digits.
bool Digits(const std::string& cmd, size_t prefix, int count, int* out) {
  // The prefix is only skipped, so callers compare its text themselves. "REw,2,3" with prefix 4
  // and count 2 gives 2 and 3.
  size_t pos = prefix;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      if (pos >= cmd.size() || cmd[pos] != ',') return false;
      ++pos;
    }
    if (pos >= cmd.size() || cmd[pos] < '0' || cmd[pos] > '9') return false;
    out[i] = cmd[pos++] - '0';
  }
  // Anything left over is refused, so "DS12" fails where one digit is expected.
  return pos == cmd.size();
}

// Highest byte first; bits above 24 are dropped. 0x012345 becomes the bytes 01 23 45.
void Be24(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>((v >> 16) & 0xFF));
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
  s->push_back(static_cast<char>(v & 0xFF));
}

}  // namespace

SimScanner::SimScanner() {
  for (int r = 0; r < 2; ++r) {
    const size_t n = r == 0 ? 7488 : 3744;
    for (int face = 0; face < 2; ++face) {
      for (int kind = 0; kind < 5; ++kind) {
        std::vector<uint8_t>& line = shading[r][face][kind];
        line.resize(n);
        // Kind 4 gives levels 30 to 36; kinds 0 to 3 give 190 to 202 up to 205 to 217, all within
        // a byte.
        for (size_t p = 0; p < n; ++p)
          line[p] = static_cast<uint8_t>(kind == 4 ? 30 + (p % 7) : 190 + kind * 5 + (p % 13));
      }
    }
  }
  for (int i = 0; i < 20; ++i) mainte[i] = {static_cast<uint8_t>(i), 0, 0, 0};
}

int SimScanner::LineWidth(int code) {
  static const int kWidths[] = {7488, 3744, 2496, 1872, 1248};
  return code >= 0 && code <= 4 ? kWidths[code] : 0;
}

int SimScanner::SheetLines() const {
  static const int kDpi[] = {600, 300, 200, 150, 100, 400};
  int dpi = resolutionY >= 0 && resolutionY <= 5 ? kDpi[resolutionY] : 200;
  // Multiplies before dividing, with 25.4 mm per inch written as 254/10, and rounds down: 297 mm
  // at 200 dpi is 594000 / 254 = 2338 lines.
  return static_cast<int>(static_cast<long>(sheetLengthMm_) * dpi * 10 / 254);
}

std::optional<SimFault> SimScanner::TakeFault(const std::string& cmd) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    // A fault waiting for another command is passed over and stays queued, so it does not hold up
    // those behind it.
    if (it->command.empty() || cmd.compare(0, 2, it->command) == 0) {
      SimFault f = *it;
      faults_.erase(it);
      return f;
    }
  }
  return std::nullopt;
}

std::vector<std::string> SimScanner::OnHostFrame(const std::string& frame) {
  // Handled before the log and the fault search, so a disconnect uses up no fault.
  if (frame == kDisconnect) {
    ++disconnects_;
    return {};
  }
  log_.push_back(frame);
  if (frame == "CA") {  // the cancel is never answered
    cancelSeen_ = true;
    OnCancel();
    return {};
  }
  std::optional<SimFault> fault = TakeFault(frame);
  const std::string ack = std::string(1, static_cast<char>(kAck)) + "0";
  if (fault) {
    // These faults return before Respond runs, so the command changes no setting and feeds no
    // sheet.
    switch (fault->kind) {
      case SimFaultKind::Nak: return {std::string(1, static_cast<char>(kNak)) + fault->arg.substr(0, 1)};
      case SimFaultKind::LoneAck: return {std::string(1, static_cast<char>(kAck))};
      case SimFaultKind::NoAck: return {};
      default: break;
    }
  }
  char nak = 0;
  std::vector<std::string> after;
  std::string response = Respond(frame, &nak, &after);
  // A refusal is sent alone, and a fault already taken for this command is spent without effect.
  if (nak) return {std::string(1, static_cast<char>(kNak)) + nak};
  if (response.empty() && calibration.silent) return {};
  // The command has taken effect by now; these faults alter only what the host is told.
  if (fault) {
    switch (fault->kind) {
      case SimFaultKind::NoResponse: return {ack};
      case SimFaultKind::WrongEcho: response.replace(0, 2, "XX"); break;
      case SimFaultKind::ShortReply: response.resize(static_cast<size_t>(fault->count)); break;
      case SimFaultKind::ExtraBytes: response.append(static_cast<size_t>(fault->count), 'E'); break;
      // With arg "e0", the response "ST000" becomes "STe00".
      case SimFaultKind::DeviceStatus: response.replace(2, 2, fault->arg.substr(0, 2)); break;
      case SimFaultKind::Replace: response = fault->arg; break;
      default: break;
    }
  }
  std::vector<std::string> out = {ack, response};
  for (std::string& f : after) out.push_back(std::move(f));
  return out;
}

void SimScanner::LoadSheets(int count, int lengthMm) {
  feeder_.clear();
  for (int i = 0; i < count; ++i) {
    SimSheet sheet;
    sheet.lengthMm = lengthMm;
    sheet.stream = false;
    feeder_.push_back(sheet);
  }
}

std::string SimScanner::RespondScan(std::vector<std::string>* after) {
  // The cover is tested before the feeder, so it is what an open, empty scanner reports. Neither
  // refusal uses up an injected sheet fault.
  if (coverOpen_) return Reply("SF", kCoverOpen, "0,");
  if (feeder_.empty()) return Reply("SF", kNoPaper, "0,");
  cancelSeen_ = false;
  if (!feeder_.front().stream) {
    // A sheet without image data: its end-of-page response follows at once.
    SimSheet sheet = std::move(feeder_.front());
    feeder_.pop_front();
    ++feedCount;
    mainte[0].count = (mainte[0].count + 1) & 0xFFFFFF;
    sheetLengthMm_ = static_cast<int>(sheet.lengthMm);
    // The sheet's own fault wins over the injected one, which is cleared either way.
    const SimSheetFault fault = sheet.fault != SimSheetFault::None ? sheet.fault : nextFault_;
    nextFault_ = SimSheetFault::None;
    // The override is used once and replaces the jam branch as well, so jammed_ keeps its value.
    if (endOfPage_) {
      after->push_back(*endOfPage_);
      endOfPage_.reset();
    } else if (fault == SimSheetFault::Jam) {
      jammed_ = true;
      after->push_back(Reply("SF", kJam, "3"));
    } else {
      char tail[32];
      // The first digit is '1' while more sheets wait. With one left, resolution code 2 both ways
      // and 297 mm, the tail is "12496,02338" and a carriage return.
      std::snprintf(tail, sizeof tail, "%c%04d,%05d\r", feeder_.empty() ? '0' : '1', LineWidth(resolutionX),
                    SheetLines());
      after->push_back(Reply("SF", "00", tail));
    }
    return Reply("SF", "00", "0,");
  }
  StartSheet();
  return Reply("SF", "00", "0,");
}

// Needs a sheet in the feeder; both callers test for one first.
void SimScanner::StartSheet() {
  SimSheet sheet = std::move(feeder_.front());
  feeder_.pop_front();
  ++feedCount;
  mainte[0].count = (mainte[0].count + 1) & 0xFFFFFF;
  SimStreamSetup setup;
  // Side, light and resolution are copied now, so a change made while this sheet is being sent
  // shows from the next sheet on.
  setup.side = side;
  setup.light[0] = light[0];
  setup.light[1] = light[1];
  setup.resolutionX = resolutionX;
  setup.resolutionY = resolutionY;
  setup.background = background;
  setup.shading = shading;
  lines_ = std::make_shared<const SimSheetStream>(sheet, setup);
  const int lines = lines_->Lines();
  streamFault_ = sheet.fault != SimSheetFault::None ? sheet.fault : nextFault_;
  nextFault_ = SimSheetFault::None;
  double lengthMm = sheet.front ? sheet.front->height / sheet.front->dpi * 25.4 : sheet.lengthMm;
  int cut = lines;
  // maxLength is in tenths of a millimetre and 0 turns the check off. The 5 allows half a
  // millimetre: with 2970, a sheet of 297.4 mm passes and one of 298 mm is stopped.
  if (streamFault_ == SimSheetFault::None && maxLength > 0 && lengthMm * 10 > maxLength + 5) {
    // Longer than the host allowed: stopped once the allowed length has passed.
    streamFault_ = SimSheetFault::TooLong;
    // For 5000 lines, maxLength 2970 and a 400 mm sheet this gives 5000 * 297 / 431.7, so 3439
    // lines are sent.
    cut = static_cast<int>(lines * (maxLength / 10.0) / (lengthMm + 31.7));
  }
  const char* result = nullptr;
  switch (streamFault_) {
    // The jam is set as the sheet is fed, before any line is read, and lasts until "CE". An opened
    // cover stays open until SetCoverOpen closes it.
    case SimSheetFault::Jam: result = kJam, jammed_ = true; break;
    case SimSheetFault::TooLong: result = "S0"; break;
    case SimSheetFault::PulledOut: result = "b0"; break;
    case SimSheetFault::CoverOpen: result = kCoverOpen, coverOpen_ = true; break;
    default: break;
  }
  // Keeps a cut already worked out from the length; other failing sheets stop halfway.
  if (result && cut == lines) cut = lines / 2;
  if (streamFault_ == SimSheetFault::ShortStream) cut = lines - lines / 10;
  nextLine_ = 0;
  endLine_ = cut;
  pending_.clear();
  if (result) {
    endFrame_ = Reply("SF", result, "3");
  } else {
    char tail[32];
    std::snprintf(tail, sizeof tail, "%c%04d,%05d\r", feeder_.empty() ? '0' : '1', lines_->Width(), lines);
    endFrame_ = Reply("SF", "00", tail);
  }
  // Replaces only the end frame; the cut and the fault's other effects stay.
  if (endOfPage_) {
    endFrame_ = *endOfPage_;
    endOfPage_.reset();
  }
  // Decided when the sheet is fed, so a sheet added to an empty feeder during the transfer does
  // not follow on its own.
  afterEnd_ = (scanControl == 1 && !result && !feeder_.empty()) ? Stream::NextSheet : Stream::Idle;
  stream_ = Stream::Lines;
}

void SimScanner::EndWithoutSheet(std::string endFrame) {
  lines_.reset();
  // Equal line numbers keep the Lines state from using lines_, which is null now.
  nextLine_ = endLine_ = 0;
  pending_.clear();
  endFrame_ = std::move(endFrame);
  afterEnd_ = Stream::Idle;
  stream_ = Stream::Lines;
}

void SimScanner::ResetStream() {
  lines_.reset();
  pending_.clear();
  stream_ = afterEnd_ = Stream::Idle;
}

void SimScanner::OnCancel() {
  char tail[32];
  std::snprintf(tail, sizeof tail, "4%04d,%05d\r", LineWidth(resolutionX), 0);
  switch (stream_) {
    case Stream::Lines:  // the sheet in the paper path is ejected unread
      lines_.reset();
      // No further lines are made, so lines_ is not used again. Bytes left in pending_ still go
      // out ahead of the new end frame.
      endLine_ = nextLine_;
      endFrame_ = Reply("SF", "00", tail);
      afterEnd_ = Stream::Idle;
      break;
    case Stream::EndOfPage:  // this sheet is complete; no further sheet is fed
      // The end frame still to be read normally announces another sheet, so an empty transfer and
      // status '4' are sent in that sheet's place.
      if (afterEnd_ == Stream::NextSheet) afterEnd_ = Stream::CancelNext;
      break;
    case Stream::NextSheet: stream_ = Stream::CancelNext; break;
    case Stream::Stalled: ResetStream(); break;
    default: break;
  }
}

bool SimScanner::NextStreamFrame(std::string* frame) {
  constexpr size_t kTransfer = 65536;
  // States that yield no frame themselves go round again; false comes only from Idle and Stalled.
  for (;;) {
    switch (stream_) {
      case Stream::Idle:
      case Stream::Stalled: return false;
      case Stream::NextSheet:
        // Cover and feeder are tested again because either may have changed since the last sheet
        // was fed.
        if (coverOpen_) {
          EndWithoutSheet(Reply("SF", kCoverOpen, "3"));
        } else if (feeder_.empty()) {
          char tail[32];
          std::snprintf(tail, sizeof tail, "4%04d,%05d\r", LineWidth(resolutionX), 0);
          EndWithoutSheet(Reply("SF", "00", tail));
        } else {
          StartSheet();
        }
        continue;
      case Stream::CancelNext: {
        char tail[32];
        std::snprintf(tail, sizeof tail, "4%04d,%05d\r", LineWidth(resolutionX), 0);
        EndWithoutSheet(Reply("SF", "00", tail));
        continue;
      }
      case Stream::Lines:
        while (pending_.size() < kTransfer && nextLine_ < endLine_) lines_->AppendLine(nextLine_++, &pending_);
        if (pending_.size() >= kTransfer) {
          frame->assign(pending_, 0, kTransfer);
          pending_.erase(0, kTransfer);
          // One full transfer gets through before the silence. A sheet that never fills a transfer
          // does not stall.
          if (streamFault_ == SimSheetFault::Timeout) stream_ = Stream::Stalled;
          return true;
        }
        *frame = std::move(pending_);  // the last transfer: shorter, maybe empty
        // A moved-from string has no guaranteed content, so it is emptied before the next sheet
        // appends to it.
        pending_.clear();
        lines_.reset();
        stream_ = Stream::EndOfPage;
        return true;
      case Stream::EndOfPage:
        *frame = endFrame_;
        stream_ = afterEnd_;
        return true;
    }
  }
}

std::string SimScanner::Respond(const std::string& cmd, char* nak, std::vector<std::string>* after) {
  const std::string two = cmd.substr(0, 2);
  int d[3] = {0, 0, 0};
  // Reason '2' refuses a known command with malformed or out-of-range parameters. Settings are
  // stored only after these checks, so a refusal leaves them unchanged.
  auto bad = [&] {
    *nak = '2';
    return std::string();
  };
  if (cmd == "SF") return RespondScan(after);
  if (cmd == "CE") {
    jammed_ = false;
    // Ends the silence of a time-out fault; a stream still running goes on.
    if (stream_ == Stream::Stalled) ResetStream();
    return Reply(cmd, "00", ",");
  }
  if (cmd == "ST") {
    // An open cover outranks a jam. A jam alone gives "ST002", with a normal result field.
    const char state = coverOpen_ ? '1' : (jammed_ ? '2' : '0');
    return Reply(cmd, coverOpen_ ? kCoverOpen : "00", std::string(1, state));
  }
  if (two == "DS") {
    if (!Digits(cmd, 2, 1, d)) return bad();
    // A raw byte, not a digit: paper and a button press together give 0x11.
    char sensor = static_cast<char>((!feeder_.empty() ? 0x01 : 0) | (buttonLatched_ ? 0x10 : 0));
    buttonLatched_ = false;
    return Reply(cmd, "00", std::string(",") + sensor);
  }
  if (cmd == "RIr,06") {
    std::string data = ",";
    Be24(&data, feedCount);
    return Reply(cmd, "00", data);
  }
  if (cmd == "RIr,07") {
    std::string data;
    // Each record takes 7 bytes with its comma, 140 for all 20.
    for (const SimMainteRecord& m : mainte) {
      data += ',';
      data += static_cast<char>(m.value1);
      data += static_cast<char>(m.value2);
      data += static_cast<char>(m.value3);
      Be24(&data, m.count);
    }
    return Reply(cmd, "00", data);
  }
  if (cmd == "ID") return Reply(cmd, "00", "," + id);
  if (cmd == "MN") return Reply(cmd, "00", "," + modelName);
  if (cmd == "SN") return Reply(cmd, "00", "," + serialNo);
  if (cmd == "HV") return Reply(cmd, "00", "," + hardware);
  if (cmd == "DI") return Reply(cmd, "00", std::string(",") + deviceInfo);
  if (two == "FV") {
    if (!Digits(cmd, 2, 1, d) || d[0] > 1) return bad();
    return Reply(cmd, "00", "," + firmware[d[0]][0] + "," + firmware[d[0]][1]);
  }
  if (two == "SV") {
    if (!Digits(cmd, 2, 3, d) || d[0] > 1 || d[1] > 4 || d[2] > 1) return bad();
    // The command names face, kind and resolution, but the array starts with resolution: "SV1,4,0"
    // reads shading[0][1][4], 7488 bytes.
    const std::vector<uint8_t>& line = shading[d[2]][d[0]][d[1]];
    return Reply(cmd, "00", "," + std::string(line.begin(), line.end()));
  }
  if (two == "BR") {
    if (!Digits(cmd, 4, 1, d) || cmd.compare(0, 4, "BRw,") != 0 || d[0] > 2) return bad();
    side = d[0];
    return Reply(cmd, "00", "," + std::to_string(d[0]));
  }
  if (two == "SC") {
    if (!Digits(cmd, 4, 1, d) || cmd.compare(0, 4, "SCw,") != 0 || d[0] > 1) return bad();
    scanControl = d[0];
    return Reply(cmd, "00", "," + std::to_string(d[0]));
  }
  if (two == "FL") {
    int mx = 0, mn = 0, used = 0;
    // The fixed size and the position from %n together rule out leftover text: "FLw,2970,0700" is
    // 13 long and sets 2970 and 700.
    if (cmd.size() != 13 || std::sscanf(cmd.c_str(), "FLw,%4d,%4d%n", &mx, &mn, &used) != 2 || used != 13) return bad();
    maxLength = mx;
    minLength = mn;
    return Reply(cmd, "00", cmd.substr(3));
  }
  if (two == "LC") {
    if (!Digits(cmd, 4, 2, d) || cmd.compare(0, 4, "LCw,") != 0 || d[0] > 1 || d[1] > 4) return bad();
    light[d[0]] = d[1];
    // Only the second digit is returned: "LCw,1,3" sets light[1] and answers "LC00,3".
    return Reply(cmd, "00", "," + std::to_string(d[1]));
  }
  if (two == "RE") {
    // The limits match the tables in LineWidth and SheetLines, with five and six entries.
    if (!Digits(cmd, 4, 2, d) || cmd.compare(0, 4, "REw,") != 0 || d[0] > 4 || d[1] > 5) return bad();
    resolutionX = d[0];
    resolutionY = d[1];
    return Reply(cmd, "00", "," + std::to_string(d[0]) + "," + std::to_string(d[1]));
  }
  std::string reply;
  // Asked last, so the commands above take precedence; it can queue further frames or set a NAK
  // reason itself.
  if (calibration.Handle(cmd, shading, &reply, after, nak)) return reply;
  *nak = '1';  // a command the scanner does not know
  return {};
}
