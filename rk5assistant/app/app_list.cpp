// The built-in application list.
#include "app/app_list.h"

#include "app/app_info.h"
#include "app/app_utils.h"
#include "platform/profile.h"
#include "settings/section_names.h"
#include "settings/settings_text.h"

namespace {
// Fills a new settings file with a fixed application list and answers questions about application
// names. One table feeds both the writer and the name test, and its texts pass through
// SettingsText in both, so stored and compared names have the same form.
struct DefaultApp {
  const char* name;
  const char* path;
  int startingType;
};
constexpr DefaultApp kDefaultApps[] = {
    {"Filoquick", "<SOFTWARE\\Tavrel\\Filoquick\\Path>:InstPath:TVLFile.exe", 2},
    {"はがき Filoquick", "<SOFTWARE\\Tavrel\\はがき Filoquick\\Path>:InstPath:TVLPost.exe", 3},
    {"Velto! Cardwise", "<SOFTWARE\\Vantorsoft\\Applications\\Velto! Cardwise>:Path1:Cardwise.exe", 4},
    {"新規メール", "<>", 5},
};
}  // namespace

bool IsBuiltInAppName(const std::string& name) {
  // Only the first three rows count here, so the mail entry must stay last in the table.
  for (int n = 0; n < 3; ++n)
    if (name == SettingsText(kDefaultApps[n].name)) return true;
  return false;
}

void WriteDefaultApps(const std::string& file) {
  platform::ProfileBatch list(file);  // one write of the whole list
  int position = 0;
  for (const DefaultApp& app : kDefaultApps) {
    AppInfo info;
    info.Name = SettingsText(app.name);
    info.AppPath = SettingsText(app.path);
    info.AppStartingType = app.startingType;
    info.Save(file);
    WriteAppListEntry(file, position++, info.Name);
  }
  // After the loop position equals the number of entries: positions 0 to 3 give a count of 4.
  WritePrivateProfileInt(file, "ListCount", "Count", position);
}

std::string GetAppPathByName(const std::string& name) {
  std::string path;
  GetAppPath(name, &path);
  return path;
}
