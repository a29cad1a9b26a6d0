// The notification icon's menu while a modal box is open.
#include "ui/views/tray_menu_filter.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>
#include <cstring>

namespace {
// Qt's window of the icon in an X notification area.
constexpr char kTrayIconWindow[] = "QSystemTrayIconSys";
constexpr uint32_t kRightButton = 3;

// A button press of the X Input extension (version 2), as xcb hands it on:
// the protocol's device event with xcb's full sequence number after its
// first 32 bytes. Only the fields read here.
struct XiButtonPress {
  uint8_t responseType;  // XCB_GE_GENERIC
  uint8_t extension;     // the extension's major opcode
  uint16_t sequence;
  uint32_t length;
  uint16_t eventType;  // 4: XI_ButtonPress
  uint16_t deviceId;
  uint32_t time;
  uint32_t detail;  // the button
  xcb_window_t root, event, child;
  uint32_t fullSequence;
  int32_t rootX, rootY;  // 16.16 fixed point
};
constexpr uint16_t kXiButtonPress = 4;

// The major opcode of the X Input extension on Qt's connection; 0 when
// there is none.
uint8_t XInputOpcode() {
  static const uint8_t opcode = [] {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return uint8_t(0);
    const char name[] = "XInputExtension";
    xcb_query_extension_reply_t* reply =
        xcb_query_extension_reply(connection, xcb_query_extension(connection, std::strlen(name), name), nullptr);
    const uint8_t found = reply && reply->present ? reply->major_opcode : 0;
    free(reply);
    return found;
  }();
  return opcode;
}

// The window and the root position of a right-button press, from a core
// or an X Input event; false for any other event.
bool RightPress(const void* message, xcb_window_t* window, QPoint* root) {
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const uint8_t type = event->response_type & 0x7F;
  if (type == XCB_BUTTON_PRESS) {
    const auto* press = static_cast<const xcb_button_press_event_t*>(message);
    if (press->detail != kRightButton) return false;
    *window = press->event;
    *root = QPoint(press->root_x, press->root_y);
    return true;
  }
  if (type != XCB_GE_GENERIC) return false;
  const auto* press = static_cast<const XiButtonPress*>(message);
  if (press->eventType != kXiButtonPress || press->detail != kRightButton || press->extension == 0 ||
      press->extension != XInputOpcode())
    return false;
  *window = press->event;
  *root = QPoint(press->rootX >> 16, press->rootY >> 16);
  return true;
}
}  // namespace

TrayMenuFilter::TrayMenuFilter(QMenu* menu) : menu_(menu) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
}

TrayMenuFilter::~TrayMenuFilter() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool TrayMenuFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !menu_ || !QApplication::activeModalWidget()) return false;
  xcb_window_t window = 0;
  QPoint root;
  if (!RightPress(message, &window, &root)) return false;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() != kTrayIconWindow || !top->testAttribute(Qt::WA_WState_Created) || top->winId() != window)
      continue;
    const qreal ratio = top->devicePixelRatioF() > 0 ? top->devicePixelRatioF() : 1.0;
    menu_->popup(QPoint(qRound(root.x() / ratio), qRound(root.y() / ratio)));
    return true;
  }
  return false;
}
