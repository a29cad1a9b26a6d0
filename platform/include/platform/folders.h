// The special folders of the system, mapped onto Linux.
#pragma once
#include <string>

namespace platform {

// $XDG_CONFIG_HOME, else ~/.config.
std::string GetAppDataFolder();
// The suite's per-user state folder (logs, crash reports, the scanner
// utility's run folders and the pages they keep):
// $XDG_STATE_HOME/lumidesk, else ~/.local/state/lumidesk, made with mode
// 0700; the private temporary folder when it cannot be made.
std::string GetStateFolder();
// The state folder GetStateFolder makes, whether or not it can be made.
std::string GetStateFolderPath();
// $XDG_DOCUMENTS_DIR, else $HOME.
std::string GetDocumentsFolder();
// $XDG_PICTURES_DIR, else $HOME.
std::string GetPicturesFolder();
// $XDG_DESKTOP_DIR, else $HOME.
std::string GetDesktopFolder();
// A private per-user folder (mode 0700) under $TMPDIR or /tmp, made on first
// use. It is refused (empty result) when it exists but is a link or belongs
// to another user.
std::string GetPrivateTempFolder();
// A private per-user runtime folder for sockets and lock files:
// $XDG_RUNTIME_DIR/lumidesk, else the private temporary folder.
std::string GetRuntimeFolder();
// The folder of the running program.
std::string GetProgramFolder();
// The path and folder of the library or program that holds the address.
std::string GetModulePath(const void* addressInModule);
std::string GetModuleFolder(const void* addressInModule);

// Joins two path pieces with one "/".
std::string JoinPath(const std::string& a, const std::string& b);
// Makes a folder with mode 0700 unless it exists; false when it cannot, or
// when the existing path is not a folder.
bool MakePrivateFolder(const std::string& path);

}  // namespace platform
