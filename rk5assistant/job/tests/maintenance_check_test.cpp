// The consumables reminder: silent up to the sheet limit, shown one sheet
// past it until it is switched off for that maintenance, and again after a
// new maintenance.
#include <gtest/gtest.h>

#include "job/maintenance_check.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace {

class CountingReminder : public MaintenanceReminder {
 public:
  bool ShowReminder(const std::string& caption, const std::string&) override {
    captions.push_back(caption);
    return silence;
  }
  std::vector<std::string> captions;
  bool silence = false;
};

TEST(MaintenanceCheckTest, RemindsPastTheLimitUntilSwitchedOffForThatMaintenance) {
  const std::string dir = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "mainte");
  const std::string ini = platform::JoinPath(dir, "Rk5Assistant.ini");
  CountingReminder reminder;
  auto key = [&](const char* k) { return platform::GetProfileInt(ini, "WarningMessage", k, -5); };

  // At the limit: nothing shown, both keys reset.
  platform::WriteProfileString(ini, "WarningMessage", "MeinteCount", "77");
  EXPECT_EQ(CheckMaintenanceCounts(60000, 10000, ini, &reminder), 0);
  EXPECT_TRUE(reminder.captions.empty());
  EXPECT_EQ(key("MeinteCount"), 0);
  EXPECT_EQ(key("MeinteDay"), 0);

  // One sheet past it: shown after every job until OK with the box checked.
  EXPECT_EQ(CheckMaintenanceCounts(60001, 10000, ini, &reminder), 0);
  EXPECT_EQ(CheckMaintenanceCounts(60002, 10000, ini, &reminder), 0);
  EXPECT_EQ(reminder.captions.size(), 2u);
  EXPECT_EQ(reminder.captions[0], "フィードローラとパッドの交換");
  reminder.silence = true;
  EXPECT_EQ(CheckMaintenanceCounts(60003, 10000, ini, &reminder, 1765800000), 0);  // 2025-12-15 UTC
  EXPECT_EQ(key("MeinteCount"), 10000);
  EXPECT_GT(key("MeinteDay"), 20251200);
  EXPECT_EQ(CheckMaintenanceCounts(60004, 10000, ini, &reminder), 0);
  EXPECT_EQ(reminder.captions.size(), 3u);

  // A later maintenance brings it back.
  EXPECT_EQ(CheckMaintenanceCounts(120001, 20000, ini, &reminder), 0);
  EXPECT_EQ(reminder.captions.size(), 4u);
  // Never maintained: the switch is kept as -1.
  EXPECT_EQ(CheckMaintenanceCounts(50001, 0, ini, &reminder), 0);
  EXPECT_EQ(key("MeinteCount"), -1);
  platform::DeleteTree(dir);
}

}  // namespace
