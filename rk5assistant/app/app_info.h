// One entry of the application list in the settings file: the record, its
// section "APP_<name>" and the list's position keys in "APP_DATA". Texts
// are code page 932 as stored. The functions take the settings file's path;
// an empty path stands for a missing application object.
#pragma once
#include <string>

struct AppInfo {
  std::string Name;
  int Type = 0;  // 0 built-in, 1 registered by the user
  std::string AppPath;
  std::string CommandLine;
  int AppStartingType = 0;

  // The program path with a registry reference resolved.
  std::string ResolvePath() const;
  // Writes the five keys into the section of the record's name. 0, or 2
  // without a file or when a write fails.
  int Save(const std::string& file) const;
};

// Reads the record of the name's section (defaults "" and 0). Always 0.
int LoadAppInfo(const std::string& file, const std::string& name, AppInfo* info);
// The name at a position of "APP_DATA"; "" when missing or without a file.
std::string ReadAppListEntry(const std::string& file, int position);
// Writes the name at a position of "APP_DATA". 0, or 2 without a file or
// when the write fails.
int WriteAppListEntry(const std::string& file, int position, const std::string& name);
