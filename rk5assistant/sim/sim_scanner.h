// The simulated scanner's device side: answers every command of the device
// library as the scanner does (an acknowledgement frame, then the response:
// echo, result field, data), with a feeder, a scan switch, device
// information, counters, shading reference data and injected faults. It
// never answers "CA". Owned by its SimDevice, which serialises all calls.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

enum class SimFaultKind {
  Nak,           // a NAK frame with the reason arg[0]; no response
  LoneAck,       // the single byte 0x06; no response
  NoAck,         // silence: the host's acknowledgement read times out
  NoResponse,    // the acknowledgement, then silence
  WrongEcho,     // the response echoes "XX"
  ShortReply,    // the response cut to count bytes
  ExtraBytes,    // count bytes appended to the response
  DeviceStatus,  // the result field becomes arg (two characters)
  Replace,       // the response is arg exactly
};

struct SimFault {
  SimFaultKind kind;
  std::string command;  // the two letters it waits for; empty for the next command
  std::string arg;
  int count = 0;
};

struct SimMainteRecord {
  uint8_t value1 = 0, value2 = 0, value3 = 0;
  uint32_t count = 0;  // 24 bits
};

class SimScanner {
 public:
  static constexpr uint8_t kAck = 0x06;
  static constexpr uint8_t kNak = 0x15;

  SimScanner();
  virtual ~SimScanner() = default;

  // Handles one frame from the host; returns the frames to send back, in order.
  std::vector<std::string> OnHostFrame(const std::string& frame);
  // Every command the host sent, oldest first ("Disconnect" is not one).
  const std::vector<std::string>& CommandLog() const { return log_; }
  void ClearCommandLog() { log_.clear(); }

  // Faults wait in order; each applies once, to the first command it matches.
  void QueueFault(SimFault fault) { faults_.push_back(std::move(fault)); }

  // The feeder, the switch and the cover.
  void LoadSheets(int count, int lengthMm = 297) {
    sheets_ = count;
    sheetLengthMm_ = lengthMm;
  }
  int Sheets() const { return sheets_; }
  void PressButton() { buttonLatched_ = true; }  // seen by the next sensor read
  void SetCoverOpen(bool open) { coverOpen_ = open; }
  void JamNextSheet() { jamNext_ = true; }
  // The next end-of-page response is these bytes exactly.
  void OverrideEndOfPage(std::string frame) { endOfPage_ = std::move(frame); }
  bool CancelSeen() const { return cancelSeen_; }
  // How many times the host said "Disconnect" (the pipe device's close).
  int Disconnects() const { return disconnects_; }

  // Device information answers.
  std::string id = std::string("LUMIDESK RD-K47 SIMULATED SCANNER 01").substr(0, 36);
  std::string modelName = "RD-K47";
  std::string serialNo = "K47000123";
  std::string firmware[2][2] = {{"1.20", "0315"}, {"2.05", "0001"}};  // FV0 and FV1, two fields each
  std::string hardware = "A01";
  char deviceInfo = '3';
  // Counters.
  uint32_t feedCount = 0;
  SimMainteRecord mainte[20];
  // Shading reference lines: [sensor resolution][face][kind], 7488 or 3744 bytes.
  std::vector<uint8_t> shading[2][2][5];
  // The configuration the host last sent.
  int side = 0, scanControl = 0, maxLength = 0, minLength = 0, light[2] = {0, 0}, resolutionX = 2, resolutionY = 2;

  // Pixels of a line for a horizontal resolution code, lines of a sheet.
  static int LineWidth(int resolutionCode);
  int SheetLines() const;

 protected:
  // The raw image frames of one sheet, sent between the scan request's
  // response and the end-of-page response (none yet).
  virtual std::vector<std::string> SheetImageFrames() { return {}; }

 private:
  // The response to a command; an empty optional means a refusal with the NAK reason.
  std::string Respond(const std::string& cmd, char* nakReason, std::vector<std::string>* after);
  std::string RespondScan(std::vector<std::string>* after);
  std::optional<SimFault> TakeFault(const std::string& cmd);

  std::vector<std::string> log_;
  std::deque<SimFault> faults_;
  int sheets_ = 0;
  int sheetLengthMm_ = 297;
  bool buttonLatched_ = false;
  bool coverOpen_ = false;
  bool jamNext_ = false;
  bool jammed_ = false;
  bool cancelSeen_ = false;
  int disconnects_ = 0;
  std::optional<std::string> endOfPage_;
};
