// The consumables check after a scanning job: the scanner's feed counter
// against its last maintenance record, and the reminder to replace the feed
// roller and pad once more than 50000 sheets went through since. The
// reminder box belongs to the windows (or a test): it is reached through
// MaintenanceReminder. The switch that silences it for one maintenance is
// kept in the settings file, section "WarningMessage".
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

struct RK5_SCAN_CONTEXT;

inline constexpr uint32_t kMaintenanceSheetLimit = 50000;

class MaintenanceReminder {
 public:
  virtual ~MaintenanceReminder() = default;
  // Shows the reminder (caption, text, information icon, OK alone, check
  // box cleared); true when it ended with OK and the box checked.
  virtual bool ShowReminder(const std::string& caption, const std::string& text) = 0;
};

// The answer of a check whose counters could not be written (errno says
// why): the settings file keeps what it held.
inline constexpr int kMaintenanceNotWritten = -2;

// The decision on the two counters read from the scanner. 0, or
// kMaintenanceNotWritten.
int CheckMaintenanceCounts(uint32_t totalFeed, uint32_t lastMainteFeed, const std::string& settingsFile,
                           MaintenanceReminder* reminder, time_t now = std::time(nullptr));
// Reads both counters from the context's open device and decides; 0, -1
// when the device cannot be asked, or kMaintenanceNotWritten.
int CheckMaintenanceWarning(RK5_SCAN_CONTEXT* context, const std::string& settingsFile, MaintenanceReminder* reminder);
