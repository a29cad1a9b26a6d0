// The simulated scanner's device side: takes the host's frames and answers
// them as the scanner does. This part keeps the log of what the host sent;
// the answers to the commands are added by the responder.
#pragma once
#include <string>
#include <vector>

class SimScanner {
 public:
  virtual ~SimScanner() = default;
  // Handles one frame from the host; returns the frames to send back, in order.
  virtual std::vector<std::string> OnHostFrame(const std::string& frame);
  // Every frame the host sent, oldest first.
  const std::vector<std::string>& CommandLog() const { return log_; }
  void ClearCommandLog() { log_.clear(); }

 protected:
  std::vector<std::string> log_;
};
