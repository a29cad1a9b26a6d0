// The notification icon's menu while a box or dialog of the program is
// modal. On an X notification area the icon is a window of the program,
// which a modal box blocks as it blocks every other window: the icon's right
// click would be dropped. This filter sees that click before Qt drops it and
// opens the menu itself (a menu is never blocked). Where the notification
// area shows the menu itself (over D-Bus) it has nothing to do. Installed
// for the life of the object.
#pragma once
#include <QAbstractNativeEventFilter>

class QMenu;

class TrayMenuFilter : public QAbstractNativeEventFilter {
 public:
  explicit TrayMenuFilter(QMenu* menu);
  ~TrayMenuFilter() override;
  TrayMenuFilter(const TrayMenuFilter&) = delete;
  TrayMenuFilter& operator=(const TrayMenuFilter&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QMenu* menu_;
};
