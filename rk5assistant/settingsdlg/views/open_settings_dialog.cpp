/*
 * Builds the dialog on the stack, runs its modal loop only when it is Ready(), and copies the
 * working profile out before the dialog is destroyed.
 */
#include "settingsdlg/views/open_settings_dialog.h"

#include <QCoreApplication>

#include "settingsdlg/views/settings_dialog.h"

int OpenSettingsDialog(RK5_SCAN_CONTEXT* context, int slot, const std::string& profileFile, QWidget* owner,
                       std::string* oldNames, std::string* newNames, int* count, int capacity,
                       const ProfileInfo* current, ProfileInfo* unstored) {
  PaperRenameList renames{oldNames, newNames, count, capacity};
  // The rename table goes on only when both name arrays and the counter are given; otherwise the
  // dialog gets null.
  const bool haveRenames = oldNames != nullptr && newNames != nullptr && count != nullptr;
  int result = QDialog::Rejected;
  {
    CSettingsDlg dialog(context, slot, profileFile, haveRenames ? &renames : nullptr, owner, current);
    if (dialog.Ready()) result = dialog.exec();
    if (result == kSettingsNotStored && unstored != nullptr) *unstored = dialog.Model().Working();
  }
  QCoreApplication::processEvents();  // one idle pass
  return result;
}
