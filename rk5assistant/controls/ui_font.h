// The dialogs' user-interface face, a proportional Gothic, at a pixel size
// and weight (100 to 900). The Windows face name comes first; the installed
// Japanese faces stand in for it.
#pragma once
#include <QFont>

QFont UiGothicFont(int pixelSize, int weight);
