// The lock of the settings file Rk5Assistant.ini, shared by every program
// and run of the user that uses it (the resident program, runs without
// windows, the dialogs; on a network home, those of other machines too):
// the lock file ".Rk5Assistant.lock" in the settings folder, beside the
// file. Every write of the settings file reads it, changes it and writes it
// whole, so each one takes the lock (platform/profile.h); a sequence
// number is taken and stored under it, and the job store writes a record
// under it. The lock file is never removed.
#pragma once
#include <string>

inline constexpr const char* kSettingsLockName = ".Rk5Assistant.lock";

// The lock file of a settings file: kSettingsLockName in its folder.
std::string SettingsLockFile(const std::string& settingsFile);
// Guards the settings file with its lock: a write that cannot have the
// lock is not made, and the error log says why. Guarding it again changes
// nothing.
void GuardSettingsFile(const std::string& settingsFile);
// The line of a message that says why the settings file's lock could not
// be had: held elsewhere for the whole wait, or the folder that cannot be
// locked and the reason.
std::string SettingsLockProblem(const std::string& settingsFile, int error);
// Why a folder or file could not be made or written (an errno), for a
// message: "書き込みの権限がありません" and the like.
std::string FileErrorReason(int error);
