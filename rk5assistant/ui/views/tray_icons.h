// The program's icons, drawn rather than loaded: the window icon (2000),
// the notification icon of a usable scanner (2001) and of an unusable one
// (2002): a scanner in blue, or greyed with a red bar.
#pragma once
#include <QIcon>

QIcon MakeProgramIcon();
QIcon MakeTrayIcon(bool usable);
