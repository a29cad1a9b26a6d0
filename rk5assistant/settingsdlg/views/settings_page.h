// A page of the settings dialog: edits the working profile directly, tells
// the dialog after every change and reloads itself from the profile when
// the dialog says the profile changed.
#pragma once
#include <QWidget>
#include <functional>

#include "settings/profile_info.h"

class SettingsPage : public QWidget {
 public:
  SettingsPage(ProfileInfo* working, QWidget* parent) : QWidget(parent), working_(working) {}
  virtual void UpdateFromProfile() = 0;
  // The page changed the working profile.
  std::function<void()> Changed;

 protected:
  void NotifyChanged() {
    if (Changed) Changed();
  }
  ProfileInfo* working_;
};
