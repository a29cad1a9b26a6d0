// The consumables check after a scanning job.
#include "job/maintenance_check.h"

#include "device/qd_cd_commands.h"
#include "device/status_level.h"
#include "platform/profile.h"
#include "scan/rk5_scan_context.h"
#include "settings/settings_text.h"

#include <cerrno>
#include <cstdlib>
#include <new>

namespace {

// Compares two counters read from the scanner and shows a replacement reminder when more than
// 50000 sheets lie between them. CheckMaintenanceWarning reads both counters and passes them to
// CheckMaintenanceCounts, which resets, reads or sets the stored switch through WriteCounters and
// the settings file.
constexpr const char* kSection = "WarningMessage";

// Writes both counters in one write of the settings file; false (errno
// set, ENOMEM when memory ran short) when the file keeps what it held.
bool WriteCounters(const std::string& file, long long day, long long count) {
  try {
    platform::ProfileBatch counters(file);
    const bool written = platform::WriteProfileString(file, kSection, "MeinteDay", std::to_string(day)) &&
                         platform::WriteProfileString(file, kSection, "MeinteCount", std::to_string(count));
    // Saved because Commit may change errno; a failed Commit returns with its own value instead.
    const int error = errno;
    if (!counters.Commit()) return false;
    errno = error;
    return written;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return false;
  }
}

// Warnings of the paper path count as success; levels 2 and 3 end the check.
bool Readable(int32_t status) {
  // Dropping the low 12 bits makes whole ranges pass: 0x20015003 becomes 0x20015000 and succeeds
  // whatever its level.
  const uint32_t s = static_cast<uint32_t>(status) & 0xFFFFF000u;
  if (status == 0 || s == 0x20015000u || s == 0x20016000u) return true;
  const int level = GetStatusLevel(status);
  return level != 2 && level != 3;
}

}  // namespace

int CheckMaintenanceCounts(uint32_t totalFeed, uint32_t lastMainteFeed, const std::string& settingsFile,
                           MaintenanceReminder* reminder, time_t now) {
  // The comparison keeps the unsigned subtraction from wrapping when the total is below the last
  // record.
  const uint32_t since = totalFeed > lastMainteFeed ? totalFeed - lastMainteFeed : 0;
  if (since <= kMaintenanceSheetLimit) {
    return WriteCounters(settingsFile, 0, 0) ? 0 : kMaintenanceNotWritten;
  }
  // A scanner without a maintenance count gets -1, because 0 is also what an absent or reset
  // MeinteCount reads as. With total 60000 and last 0, stored 0 differs from -1 and the reminder
  // shows; once silenced, -1 matches. A later maintenance changes the count, so the switch no
  // longer matches.
  const int mainte = lastMainteFeed == 0 ? -1 : static_cast<int>(lastMainteFeed);
  if (ReadProfileInt(settingsFile, kSection, "MeinteCount", 0) == mainte) return 0;
  if (!reminder) return 0;
  const bool silenced = reminder->ShowReminder(
      "フィードローラとパッドの交換",
      "フィードローラとパッドの耐用枚数を超えていますので交換してください。\n\nフィードローラとパッドは消耗品です。\n"
      "５万枚搬送ごと、または１年ごとに交換してください。");
  if (silenced) {
    char day[16] = {};
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(day, sizeof day, "%Y%m%d", &local);
    if (!WriteCounters(settingsFile, std::atoll(day), mainte)) return kMaintenanceNotWritten;
  }
  return 0;
}

int CheckMaintenanceWarning(RK5_SCAN_CONTEXT* context, const std::string& settingsFile, MaintenanceReminder* reminder) {
  if (!context || !context->device) return -1;
  uint32_t total = 0;
  if (!Readable(QdCd_GetRasFeedCount(context->device, &total))) return -1;
  QD_CD_MAINTE_INFO records[QD_CD_MAINTE_RECORDS] = {};
  // A failed reading returns before the decision, so the stored switch stays untouched.
  if (!Readable(QdCd_GetRasMainteInfo(context->device, records))) return -1;
  return CheckMaintenanceCounts(total, records[0].count, settingsFile, reminder);
}
