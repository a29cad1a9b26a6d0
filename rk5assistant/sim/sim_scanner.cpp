// The simulated scanner's command log.
#include "sim/sim_scanner.h"

std::vector<std::string> SimScanner::OnHostFrame(const std::string& frame) {
  log_.push_back(frame);
  return {};
}
