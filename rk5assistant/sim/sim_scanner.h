// The simulated scanner's device side: answers every command of the device
// library as the scanner does (an acknowledgement frame, then the response:
// echo, result field, data), with a feeder, a scan switch, device
// information, counters, shading reference data and injected faults. Each
// sheet of the feeder is sent as a raw line stream in transfers of 65536
// bytes (the last one shorter, empty when the stream fills the one before),
// followed by the end-of-page response; with batch feeding ("SCw,1") the next
// sheet follows on its own. The stream is made as the host reads it. It
// never answers "CA": a cancel ends the sheet being sent with sheet status
// '4'. Owned by its SimDevice, which serialises all calls.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <memory>
#include <vector>

#include "sim/sim_calibration.h"
#include "sim/sim_sheet.h"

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

  // The feeder, the switch and the cover. LoadSheets fills the feeder with
  // sheets that send no image stream, only their end-of-page response.
  void LoadSheets(int count, int lengthMm = 297);
  void AddSheet(SimSheet sheet) { feeder_.push_back(std::move(sheet)); }
  int Sheets() const { return static_cast<int>(feeder_.size()); }
  void ClearFeeder() { feeder_.clear(); }
  void PressButton() { buttonLatched_ = true; }  // seen by the next sensor read
  void SetCoverOpen(bool open) { coverOpen_ = open; }
  // The next sheet fed meets the fault.
  void InjectSheetFault(SimSheetFault fault) { nextFault_ = fault; }
  void JamNextSheet() { InjectSheetFault(SimSheetFault::Jam); }
  // The level of the background the sheet lies on.
  int background = 24;
  // The next transfer of the stream; false when the scanner has nothing to
  // send (no stream, or silent after a time-out fault).
  bool NextStreamFrame(std::string* frame);
  // Drops the stream (a new host connected).
  void ResetStream();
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

  // The calibration commands' registers, sheet transport and sensor.
  SimCalibration calibration;

  // Pixels of a line for a horizontal resolution code, lines of a sheet.
  static int LineWidth(int resolutionCode);
  int SheetLines() const;

 protected:
 private:
  // The response to a command; an empty optional means a refusal with the NAK reason.
  std::string Respond(const std::string& cmd, char* nakReason, std::vector<std::string>* after);
  std::string RespondScan(std::vector<std::string>* after);
  std::optional<SimFault> TakeFault(const std::string& cmd);
  // Feeds the first sheet of the feeder and prepares its stream.
  void StartSheet();
  // Ends the stream at once: an empty transfer, then the end-of-page frame.
  void EndWithoutSheet(std::string endFrame);
  void OnCancel();

  enum class Stream { Idle, Lines, EndOfPage, NextSheet, CancelNext, Stalled };

  std::vector<std::string> log_;
  std::deque<SimFault> faults_;
  std::deque<SimSheet> feeder_;
  SimSheetFault nextFault_ = SimSheetFault::None;
  int sheetLengthMm_ = 297;
  Stream stream_ = Stream::Idle;
  Stream afterEnd_ = Stream::Idle;
  std::shared_ptr<const SimSheetStream> lines_;
  SimSheetFault streamFault_ = SimSheetFault::None;
  int nextLine_ = 0;
  int endLine_ = 0;
  std::string pending_;
  std::string endFrame_;
  bool buttonLatched_ = false;
  bool coverOpen_ = false;
  bool jammed_ = false;
  bool cancelSeen_ = false;
  int disconnects_ = 0;
  std::optional<std::string> endOfPage_;
};
