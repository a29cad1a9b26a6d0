// The lock of the settings file Rk5Assistant.ini, shared by every program
// and run of the user that uses it (the resident program, runs without
// windows, the dialogs; on a network home, those of other machines too):
// the lock file ".Rk5Assistant.lock" in the settings folder, beside the
// file. Every write of the settings file reads it, changes it and writes it
// whole, so each one takes the lock (platform/profile.h); a sequence
// number is taken and stored under it, and the job store writes a record
// under it. The lock file is never removed.
#pragma once
#include <functional>
#include <string>

inline constexpr const char* kSettingsLockName = ".Rk5Assistant.lock";

// The lock file of a settings file: kSettingsLockName in its folder (the
// folder of the file a link names, where the settings file is a link).
std::string SettingsLockFile(const std::string& settingsFile);
// Guards the settings file with its lock: a write that cannot have the
// lock is not made, and the error log says why. Guarding it again changes
// nothing. Both settings files (Rk5Assistant.ini, Rk5AssistantProfile.ini)
// share the lock of their folder.
void GuardSettingsFile(const std::string& settingsFile);
// A program's start, from the settings files' installation to its stores'
// loading: once a take of the lock waited the whole wait for another
// holder, the start's later takes fail at once (nothing is written), so
// that a start waits once. The end gives the takes their wait again.
void BeginSettingsStart();
void EndSettingsStart();
// The wait of the takes of the lock (kSettingsLockWaitMs; tests shorten it).
void SetSettingsLockWait(int waitMs);
// Told true before a wait for the lock held elsewhere, false after it (the
// windows show a busy cursor meanwhile); an empty function ends it.
void SetSettingsWaitIndicator(std::function<void(bool waiting)> indicator);
// The line of a message that says why the settings file's lock could not
// be had: held elsewhere for the whole wait, or the folder that cannot be
// locked and the reason.
std::string SettingsLockProblem(const std::string& settingsFile, int error);
// The line of a message that says that the settings file cannot be read,
// naming it and the reason; empty while it can be read (or is not there).
std::string SettingsReadProblem(const std::string& settingsFile);
// Why a write of the settings file was not made: the file cannot be read,
// the lock was held elsewhere, or the write's error; empty for 0 when the
// file can be read.
std::string SettingsWriteProblem(const std::string& settingsFile, int error);
// The lines a message adds below its first line when a settings file did
// not take a write: the file, then why (SettingsWriteProblem).
std::string SettingsNotStoredLines(const std::string& settingsFile, int error);
// Why a folder or file could not be made or written (an errno), for a
// message: "書き込みの権限がありません" and the like.
std::string FileErrorReason(int error);
// Why a file could not be read (an errno): "読み取りの権限がありません" ...
std::string FileReadReason(int error);
