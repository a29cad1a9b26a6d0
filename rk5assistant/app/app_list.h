// The application list of the settings file, as far as the job store needs
// it: the four built-in entries written on the first start and the lookup
// of an application's program path by its name.
#pragma once
#include <string>

// The three built-in filing and card applications (code page 932).
bool IsBuiltInAppName(const std::string& name);
// Writes "ListCount", "APP_DATA" and the four built-in "APP_" sections.
void WriteDefaultApps(const std::string& file);
// The registered application's program path, resolved; empty when unknown.
std::string GetAppPathByName(const std::string& name);
