// How the main window opens the settings dialog of a job slot: modal over
// the owner, on the profile file, with the job panel's paper-rename table
// (old and new names, the count in use, its capacity; the editor never
// appends beyond it), on the slot's current profile as the caller holds it
// (null: as the file holds it). The caller reloads its stores afterwards.
// Answers QDialog::Accepted when the dialog stored the slot's settings,
// Rejected when it could not open, kSettingsNotStored when the file did
// not take its close (the dialog said so): *unstored then holds the slot's
// settings as the dialog left them, for the caller to store later.
#pragma once
#include <string>

struct ProfileInfo;
struct RK5_SCAN_CONTEXT;
class QWidget;

int OpenSettingsDialog(RK5_SCAN_CONTEXT* context, int slot, const std::string& profileFile, QWidget* owner,
                       std::string* oldNames, std::string* newNames, int* count, int capacity = 40,
                       const ProfileInfo* current = nullptr, ProfileInfo* unstored = nullptr);
