// The edit fields as a user types and pastes into them: the byte limit in
// code page 932, the name and path filters and the number rules.
#include <QClipboard>
#include <QFocusEvent>
#include <QTest>

#include "controls/num_edit.h"
#include "controls/tests/controls_fixture.h"
#include "controls/text_edit.h"
#include "platform/codepage.h"

namespace {

using EditsTest = ControlsTest;

QString Sjis(std::string_view bytes) {
  const std::u16string wide = platform::Cp932ToUtf16(bytes);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

// Types the text a character at a time, as a keyboard (or an input method
// committing one character) would.
void Type(QWidget* edit, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, c.unicode() < 0x80 ? QChar(c).toUpper().unicode() : Qt::Key_unknown,
                    Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
  }
}

void Paste(QWidget* edit, const QString& text) {
  QApplication::clipboard()->setText(text);
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

void LoseFocus(QWidget* edit) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(edit, &out);
}

TEST_F(EditsTest, ByteCutNeverSplitsADoubleByteCharacter) {
  struct Case {
    int held;
    std::string insert;
    int max;
    int expected;
  } cases[] = {
      {31, "\x8A\xBF", 32, 0},              // one byte free: the character waits
      {30, "\x8A\xBF", 32, 2},              // two free: it goes in
      {0, std::string(40, 'a'), 32, 32},    // a long text is cut at the limit
      {0, std::string(31, 'a') + "\x8A\xBF" + std::string(7, 'b'), 32, 31},
      {0, "\xB1\x8A\xBF", 2, 1},            // half-width katakana is one byte
      {0, "\xB1\x8A\xBF", 3, 3},
      {40, "a", 32, 0},                     // already over: nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(LimitedInsertBytes(c.held, c.insert, c.max), c.expected) << c.held << " " << c.max;
}

TEST_F(EditsTest, TypingAndPastingStopAtTheByteLimit) {
  CLimitEdit edit;
  edit.SetByteLimit(32);

  edit.setText(QString(31, 'a'));
  Type(&edit, Sjis("\x8A\xBF"));
  EXPECT_EQ(edit.text(), QString(31, 'a'));
  QTest::keyClick(&edit, Qt::Key_Backspace);
  Type(&edit, Sjis("\x8A\xBF") + "z");
  EXPECT_EQ(edit.text(), QString(30, 'a') + Sjis("\x8A\xBF"));
  EXPECT_EQ(edit.ByteLength(), 32);

  edit.clear();
  Paste(&edit, QString(40, 'x'));
  EXPECT_EQ(edit.text(), QString(32, 'x'));

  edit.clear();
  Paste(&edit, QString(31, 'x') + Sjis("\x8A\xBF\x8A\xBF") + "yy");
  EXPECT_EQ(edit.text(), QString(31, 'x'));

  // The selection that the paste replaces does not count.
  edit.setText(QString(32, 'x'));
  edit.setSelection(0, 4);
  Paste(&edit, Sjis("\x93\xFA\x96\x7B") + "abc");
  EXPECT_EQ(edit.text(), Sjis("\x93\xFA\x96\x7B") + QString(28, 'x'));
  edit.undo();
  EXPECT_EQ(edit.text(), QString(32, 'x'));

  // Without the limit, the field is a plain edit.
  CLimitEdit plain;
  Paste(&plain, QString(40, 'x'));
  EXPECT_EQ(plain.text().size(), 40);
}

TEST_F(EditsTest, NameFieldDropsQuotesAndTabsWhenLeft) {
  CTextEdit name;
  name.SetByteLimit(32);
  Type(&name, "a\"b");
  EXPECT_EQ(name.text(), "ab");
  Paste(&name, "c\"d\te");
  EXPECT_EQ(name.text(), "abc\"d\te");
  LoseFocus(&name);
  EXPECT_EQ(name.text(), "abcde");

  name.setReadOnly(true);
  Type(&name, "xyz");
  Paste(&name, "xyz");
  EXPECT_EQ(name.text(), "abcde");
}

TEST_F(EditsTest, PathFieldRefusesWhatAFileNameCannotHold) {
  CPathEdit path;
  Type(&path, "/home/a\"*<>?|b c");
  EXPECT_EQ(path.text(), "/home/ab c");
  // Pasted text keeps them until the field is left; there is no length limit.
  const QString longName = "/" + QString(300, 'n');
  path.clear();
  Paste(&path, longName + "<x>|?");
  EXPECT_EQ(path.text(), longName + "<x>|?");
  LoseFocus(&path);
  EXPECT_EQ(path.text(), longName + "x");
}

TEST_F(EditsTest, NumberFieldFollowsItsRules) {
  struct Case {
    int places;
    int minus;
    const char* typed;  // '#' pastes the rest of the text over the field
    const char* expected;
  } cases[] = {
      {0, 0, "12a.-3", "123"},
      {1, 0, "12.5", "12.5"},
      {1, 0, "1.2.3", "1.23"},        // a second point is refused
      {1, 0, ".5", "5"},              // a leading point goes back to the last text
      {0, 1, "-12", "-12"},
      {0, 1, "1-2", "12"},            // a minus after the start goes back
      {0, 1, "--3", "-3"},
      {1, 1, "-1.5", "-1.5"},
      {0, 1, "7#1-2", "7"},           // pasted "1-2" goes back to "7"
      {1, 0, "7#.5", "7"},
      {0, 0, "7#abc", "abc"},         // a paste is not filtered by keys
  };
  for (const Case& c : cases) {
    CNumEdit edit;
    edit.SetDecimalPlaces(c.places);
    edit.SetAllowMinus(c.minus);
    const QString typed = QString::fromLatin1(c.typed);
    const qsizetype hash = typed.indexOf('#');
    Type(&edit, typed.left(hash < 0 ? typed.size() : hash));
    if (hash >= 0) {
      edit.selectAll();
      Paste(&edit, typed.mid(hash + 1));
    }
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.expected)) << c.typed;
  }
}

}  // namespace
