// Shared helpers of the window tests that run on a real X server (through
// tools/run-on-x-server.sh): outside tools, pointer clicks through the
// server, and a window's screenshot against the widget's own rendering.
#pragma once

#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTextLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace xscreen {

// Runs a tool to its end, at most 10 s; out, when given, gets its output.
inline bool RunTool(const QString& program, const QStringList& args, QString* out = nullptr) {
  QProcess p;
  p.start(program, args);
  const bool ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (out) *out = QString::fromLocal8Bit(p.readAllStandardOutput());
  return ok;
}

// A pointer click (button 1 left, 3 right) at a point of a widget, by
// default its centre.
inline bool Click(QWidget* w, int button = 1, QPoint at = QPoint(-1, -1)) {
  if (at.x() < 0) at = w->rect().center();
  const QPoint g = w->mapToGlobal(at);
  return RunTool("xdotool", {"mousemove", QString::number(g.x()), QString::number(g.y()), "sleep", "0.2", "click",
                             QString::number(button)});
}

// The window as the X server shows it (saved as screens/NAME.png), against
// the widget's own rendering: at most 0.5 % of the pixels may differ by
// more than 40 levels, and the window must show marks (text, frames,
// pictures) on more than 1 % of it for the comparison to mean something.
inline void ExpectLooksRendered(QWidget* w, const QString& name) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000)) << name.toStdString();
  QTest::qWait(300);  // let the last paint reach the server
  const QString shot = "screens/" + name + ".png";
  ASSERT_TRUE(RunTool("import", {"-window", QString::number(w->winId()), shot})) << name.toStdString();
  const QImage screen = QImage(shot).convertToFormat(QImage::Format_RGB32);
  const QImage reference = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  reference.save("screens/" + name + "-reference.png");
  ASSERT_EQ(screen.size(), reference.size()) << name.toStdString();
  int differing = 0, marks = 0;
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x) {
      const QRgb a = screen.pixel(x, y), b = reference.pixel(x, y);
      differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                             std::abs(qBlue(a) - qBlue(b))}) > 40;
      marks += qGray(b) < 128;
    }
  EXPECT_LE(differing, screen.width() * screen.height() / 200) << name.toStdString();
  EXPECT_GT(marks, screen.width() * screen.height() / 100) << name.toStdString();
}

// The wrapped labels of a window whose paragraph ends in a line of one or
// two characters (a lone "い。"), laid out as the label lays its text out.
inline std::vector<std::string> LoneLineEnds(QWidget* window) {
  std::vector<std::string> lone;
  for (QLabel* l : window->findChildren<QLabel*>()) {
    if (!l->isVisibleTo(window) || !l->wordWrap() || l->text().isEmpty()) continue;
    const int width = l->contentsRect().width() - 2 * l->margin() - 2 * std::max(l->indent(), 0);
    for (const QString& paragraph : l->text().split('\n')) {
      QTextLayout layout(paragraph, l->font());
      QTextOption option;
      option.setWrapMode(QTextOption::WordWrap);
      layout.setTextOption(option);
      layout.beginLayout();
      int lastLength = 0, lines = 0;
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lastLength = 0;
        for (QChar c : paragraph.mid(line.textStart(), line.textLength())) lastLength += c != QChar(0x2060);
        ++lines;
      }
      layout.endLayout();
      if (lines > 1 && lastLength <= 2) lone.push_back(paragraph.toStdString());
    }
  }
  return lone;
}

}  // namespace xscreen
