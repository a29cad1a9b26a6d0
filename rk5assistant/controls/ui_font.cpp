/*
 * Builds a font from an ordered family list; Qt takes the first one installed, with the sans-serif
 * hint guiding any substitute.
 */
#include "controls/ui_font.h"

#include <QStringList>

QFont UiGothicFont(int pixelSize, int weight) {
  QFont font;
  font.setFamilies(QStringList{QStringLiteral("MS UI Gothic"), QStringLiteral("IPAPGothic"),
                               QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP")});
  font.setPixelSize(pixelSize);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setStyleHint(QFont::SansSerif);
  return font;
}
