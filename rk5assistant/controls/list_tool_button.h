// The small picture buttons above the lists of the application list and the
// paper-size editor: new entry, delete, one place up, one place down. Each
// shows its picture (no text) and a tooltip, and takes the focus when it is
// clicked (a field left for it is finished first).
#pragma once
#include <QToolButton>

enum class ListTool { New, Delete, Up, Down };

QToolButton* MakeListToolButton(ListTool tool, const QString& tip, QWidget* parent);
