// Silences a window's widgets before its own members are destroyed. A
// window torn down while one of its fields has the focus makes the field
// lose it, and the field's signals (editingFinished) would reach handlers
// that read members or stores already gone; call this first thing in the
// window's destructor.
#pragma once
#include <QObject>

inline void QuietChildrenForTeardown(QObject* window) {
  for (QObject* child : window->findChildren<QObject*>()) child->blockSignals(true);
}
