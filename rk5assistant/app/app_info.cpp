// The application record and the list's position keys.
#include "app/app_info.h"

#include "app/app_utils.h"
#include "platform/profile.h"
#include "settings/section_names.h"

namespace {
// Keeps application records in the settings file as two linked parts: numbered positions under
// "APP_DATA" that hold names, and one section per name that holds the record. A reader goes from
// position to name with ReadAppListEntry, then from name to record with LoadAppInfo. Saving and
// loading build the section name through the same helper, so both reach the same section.
std::string SectionOf(const std::string& name) { return EncodeSectionName("APP_" + name); }
}  // namespace

std::string AppInfo::ResolvePath() const { return ResolveAppPath(AppPath); }

int AppInfo::Save(const std::string& file) const {
  if (file.empty()) return 2;
  const std::string section = SectionOf(Name);
  // The chain stops at the first failed write, so a result of 2 can leave the earlier keys already
  // written.
  const bool ok = platform::WriteProfileString(file, section, "Name", Name) &&
                  platform::WriteProfileString(file, section, "Type", std::to_string(Type)) &&
                  platform::WriteProfileString(file, section, "AppPath", AppPath) &&
                  platform::WriteProfileString(file, section, "CommandLine", CommandLine) &&
                  platform::WriteProfileString(file, section, "AppStartingType", std::to_string(AppStartingType));
  return ok ? 0 : 2;
}

int LoadAppInfo(const std::string& file, const std::string& name, AppInfo* info) {
  const std::string section = SectionOf(name);
  // The stored name replaces whatever the record held, so a section without a "Name" key gives an
  // empty Name although the result is still 0.
  info->Name = platform::GetProfileString(file, section, "Name");
  info->Type = platform::GetProfileInt(file, section, "Type", 0);
  info->AppPath = platform::GetProfileString(file, section, "AppPath");
  info->CommandLine = platform::GetProfileString(file, section, "CommandLine");
  info->AppStartingType = platform::GetProfileInt(file, section, "AppStartingType", 0);
  return 0;
}

std::string ReadAppListEntry(const std::string& file, int position) {
  if (file.empty()) return {};
  return platform::GetProfileString(file, "APP_DATA", std::to_string(position));
}

int WriteAppListEntry(const std::string& file, int position, const std::string& name) {
  if (file.empty()) return 2;
  return platform::WriteProfileString(file, "APP_DATA", std::to_string(position), name) ? 0 : 2;
}
