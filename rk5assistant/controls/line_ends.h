// The end of a paragraph in a label that wraps its text: a Japanese text
// may break between any two characters, so a paragraph could end in a line
// of one or two characters ("い。" alone under a full line). Word joiners
// (U+2060, invisible) between its last characters keep them together, so
// that its last line holds at least that many (a whole "ください。"),
// whatever the label's width and font. Header only: the calibration
// program's windows use it too.
#pragma once
#include <QString>
#include <QStringList>

inline QString KeepLineEndsTogether(const QString& text, int characters = 5) {
  QStringList paragraphs = text.split('\n');
  for (QString& paragraph : paragraphs) {
    int glued = 1;
    for (int i = paragraph.size() - 1; i > 0 && glued < characters; --i) {
      if (paragraph[i].isLowSurrogate() || paragraph[i - 1].isSpace() || paragraph[i].isSpace()) continue;
      paragraph.insert(i, QChar(0x2060));
      ++glued;
    }
  }
  return paragraphs.join('\n');
}
