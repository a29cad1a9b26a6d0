// Candidate lines and documents: their XML written, checked by xmllint,
// read back; the list reader's numbering; the text of lines.
#include <fstream>
#include <iterator>
#include <string>

#include <rapidxml/rapidxml_print.hpp>

#include "engine/TYRCandInfFactory.h"
#include "engine/TYRCandLine.h"
#include "engine/tests/engine_fixture.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRXml.h"

using namespace enginetest;

namespace {
// Builds chains of characters with known boxes and holds the factory that the XML readers need to
// make records.
class CandDoc : public ::testing::Test {
 protected:
  // Set takes a width and a height, while the tests compare against left, top, right and bottom. A
  // character at x 0 and y 10 thus covers 0, 10, 20, 40.
  _TYRCandInf* Char(char16_t code, int x, int y = 10, int w = 20, int h = 30) {
    auto* r = new _TYRCandInf(code);
    r->Set(x, y, w, h);
    return r;
  }
  // Characters are 20 wide and start 25 apart, so three of them begin at 0, 25 and 50 and end at
  // 70. An empty text gives a null chain.
  _TYRCandInf* Chars(std::u16string_view codes, int x = 0, int y = 10) {
    _TYRCandInf* head = nullptr;
    _TYRCandInf* tail = nullptr;
    for (char16_t c : codes) {
      _TYRCandInf* r = Char(c, x, y);
      x += 25;
      if (head == nullptr) head = r;
      else tail->PutNext(r);
      tail = r;
    }
    return head;
  }
  static std::string Print(const TYRXmlDocument& doc) {
    std::string text;
    rapidxml::print(std::back_inserter(text), doc, 0);
    return text;
  }
  // xmllint's verdict on the text ("" when well-formed).
  static std::string Lint(const std::string& text, const char* name) {
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // on disk before xmllint opens it.
    const std::string path = Folder() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return RunTool("xmllint --noout " + path);
  }
  static std::u16string Codes(const _TYRCandInf* r) {
    std::u16string s;
    for (; r != nullptr; r = r->GetNextCand()) s += r->GetCode(0);
    return s;
  }
  // The next line is fetched before the delete, because the link is gone with the line. Deleting a
  // line does not delete its followers.
  static void DeleteLines(TYRCandLine* line) {
    while (line != nullptr) {
      TYRCandLine* next = line->GetNextLine();
      delete line;
      line = next;
    }
  }
  TYRCandInfFactory factory;
};
}  // namespace

TEST_F(CandDoc, LineWritesItsHeadRectAndNumberedCharsAndReadsBack) {
  _TYRCandInf* chars = Chars(u"\u65E5<&");
  chars->clr = 0x00FF0000;
  chars->GetNextCand()->clr = 0x000000FF;
  TYRCandLine line(chars, 0x1F, TYR_DIR_HORIZONTAL);
  EXPECT_EQ(line.GetLength(), 3);
  // The line's own rectangle is the union of its characters' boxes.
  EXPECT_TRUE(line == TYR::ITYRRect(0, 10, 70, 40));

  TYRXmlDocument doc;
  // The nodes belong to the document's memory pool, so the document has to outlive each pointer
  // taken from it.
  auto* node = static_cast<TYRXmlNode*>(line.ToXml(&doc, nullptr));
  EXPECT_STREQ(node->name(), "TYRString");
  EXPECT_STREQ(node->first_attribute()->name(), "dir");
  EXPECT_STREQ(node->first_attribute("dir")->value(), "H");
  EXPECT_STREQ(node->first_attribute("attr")->value(), "0000001f");
  EXPECT_STREQ(node->first_node()->name(), "TYRRect");
  TYRXmlNode* c = node->first_node("TYRChar");
  // Colours are written in two lengths: 0x00FF0000 as the six digits ff0000, but 0x000000FF as the
  // four digits 00ff. The reader must take both, which the read back below checks.
  EXPECT_STREQ(c->first_attribute("clr")->value(), "ff0000");
  EXPECT_STREQ(c->next_sibling()->first_attribute("clr")->value(), "00ff");
  EXPECT_STREQ(c->first_attribute("inf")->value(), "a000");
  int n = 0;
  for (; c != nullptr; c = c->next_sibling("TYRChar"), ++n) {
    // The number is added after the character has written its own attributes, so it comes last,
    // and it counts from 0.
    EXPECT_STREQ(c->last_attribute()->name(), "No");
    EXPECT_EQ(std::stoi(c->last_attribute()->value()), n);
  }
  EXPECT_EQ(n, 3);

  const std::string text = Print(doc);
  // The markup characters of the text must be escaped, or the file would not be well-formed.
  EXPECT_NE(text.find(">&lt;</Cand>"), std::string::npos) << text;
  EXPECT_NE(text.find(">&amp;</Cand>"), std::string::npos);
  EXPECT_NE(text.find(">\xE6\x97\xA5</Cand>"), std::string::npos);  // 日 in UTF-8
  EXPECT_EQ(Lint(text, "line.xml"), "");

  // RapidXML parses in place: it changes the buffer, and the nodes point into it. The copy
  // therefore has to stay alive and untouched as long as the document is used.
  std::string copy = text;
  TYRXmlDocument in;
  in.parse<0>(copy.data());
  TYRCandLine back;
  back.SetCandFactory(&factory);
  back.FromXml(in.first_node());
  EXPECT_EQ(back.Direction(), TYR_DIR_HORIZONTAL);
  EXPECT_EQ(back.GetAttribute(), 0x1Fu);
  EXPECT_TRUE(back == TYR::ITYRRect(0, 10, 70, 40));
  EXPECT_EQ(back.GetLength(), 3);
  EXPECT_EQ(Codes(back.GetChars()), u"\u65E5<&");
  EXPECT_EQ(back.GetChars()->clr, 0x00FF0000);
  EXPECT_EQ(back.GetChars()->GetNextCand()->clr, 0x000000FF);
  EXPECT_TRUE(*back.GetChars()->GetNextCand() == TYR::ITYRRect(25, 10, 45, 40));
}

TEST_F(CandDoc, DocumentWritesLinesApartOrJoined) {
  auto* first = new TYRCandLine(Chars(u"AB"), 6, TYR_DIR_VERTICAL);
  // The second line lies lower, from 50 to 80, so that the joined rectangle differs from that of
  // either line.
  auto* second = new TYRCandLine(Chars(u"C", 0, 50), 6, TYR_DIR_VERTICAL);
  first->PutNext(second);
  // The document does not take over the lines; the test deletes them itself at the end.
  TYRCandDoc doc(first);

  TYRXmlDocument kept;
  auto* node = static_cast<TYRXmlNode*>(doc.ToXml(&kept, nullptr));
  EXPECT_STREQ(node->name(), "TYRDocument");
  TYRXmlNode* s = node->first_node("TYRString");
  EXPECT_STREQ(s->first_attribute("dir")->value(), "V");
  // Lines are numbered from 0 in their last attribute, just as characters are within a line.
  EXPECT_STREQ(s->last_attribute()->value(), "0");
  EXPECT_STREQ(s->next_sibling("TYRString")->last_attribute()->value(), "1");
  EXPECT_EQ(s->next_sibling("TYRString")->next_sibling(), nullptr);
  EXPECT_EQ(Lint(Print(kept), "kept.xml"), "");

  doc.SetKeepLine(false);
  TYRXmlDocument joined;
  // The second argument names the root element; with null, as above, it is TYRDocument.
  node = static_cast<TYRXmlNode*>(doc.ToXml(&joined, u"Block"));
  EXPECT_STREQ(node->name(), "Block");
  s = node->first_node();
  EXPECT_EQ(s->next_sibling(), nullptr);
  int n = 0;
  for (TYRXmlNode* c = s->first_node(); c != nullptr; c = c->next_sibling(), ++n) {
    // In the joined form the characters are numbered through over both lines, so C is 2 and does
    // not start again at 0. The rectangle follows after the characters, whereas a single line
    // writes it first.
    if (n < 3) {
      EXPECT_STREQ(c->name(), "TYRChar");
      EXPECT_EQ(std::stoi(c->last_attribute()->value()), n);
    } else {
      EXPECT_STREQ(c->name(), "TYRRect");
      EXPECT_STREQ(c->first_attribute("h")->value(), "70");  // 10 to 80: both lines
    }
  }
  EXPECT_EQ(n, 4);

  // Read back joined: one line of all three characters.
  std::string text = Print(kept);
  // The source is the text with two separate lines, so the joining is done by the reader here and
  // not by the writer.
  TYRXmlDocument in;
  in.parse<0>(text.data());
  TYRCandDoc read;
  read.SetCandFactory(&factory);
  read.SetKeepLine(false);
  read.FromXml(in.first_node());
  // The lines that were read are handed to the caller, who deletes them.
  TYRCandLine* lines = read.GetLines();
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->GetNextLine(), nullptr);
  EXPECT_EQ(lines->GetLength(), 3);
  EXPECT_EQ(Codes(lines->GetChars()), u"ABC");
  EXPECT_EQ(lines->Bottom(), 80);
  DeleteLines(lines);
  DeleteLines(first);
}

TEST_F(CandDoc, ListReaderOrdersByNumberDropsRepeatsAndNumbersByPosition) {
  // The cases in turn: numbers out of order are sorted; of two characters with the number 0 the
  // first stays; without numbers the position in the file counts; a number too large for an int
  // still sorts behind -5; and a line without characters is empty, not an error.
  struct Case {
    const char* xml;
    std::u16string order;
  } cases[] = {
      {"<S dir='H' attr='0'><TYRChar No='2'><Cand No='0' cd='0043' sv='1'/></TYRChar>"
       "<TYRChar No='0'><Cand No='0' cd='0041' sv='1'/></TYRChar>"
       "<TYRChar No='1'><Cand No='0' cd='0042' sv='1'/></TYRChar></S>",
       u"ABC"},
      {"<S dir='H'><TYRChar No='0'><Cand No='0' cd='0041' sv='1'/></TYRChar>"
       "<TYRChar No='0'><Cand No='0' cd='0042' sv='1'/></TYRChar></S>",
       u"A"},
      {"<S dir='H'><TYRChar><Cand No='0' cd='0041' sv='1'/></TYRChar>"
       "<TYRChar><Cand No='0' cd='0042' sv='1'/></TYRChar></S>",
       u"AB"},
      {"<S dir='H'><TYRChar No='99999999999999999999'><Cand No='0' cd='0042' sv='1'/></TYRChar>"
       "<TYRChar No='-5'><Cand No='0' cd='0041' sv='1'/></TYRChar></S>",
       u"AB"},
      {"<S dir='H'><TYRRect x='1' y='2' w='3' h='4'/></S>", u""},
  };
  for (const Case& k : cases) {
    // The parser writes into its input, so the literal is copied into a string first.
    std::string text = k.xml;
    TYRXmlDocument in;
    in.parse<0>(text.data());
    TYRCandLine line;
    line.SetCandFactory(&factory);
    line.FromXml(in.first_node());
    EXPECT_EQ(Codes(line.GetChars()), k.order) << k.xml;
    EXPECT_EQ(line.GetLength(), static_cast<int>(k.order.size()));
  }
}

TEST_F(CandDoc, DirectionAndTheReadersPreconditions) {
  // The first letter decides, and just a capital H means horizontal. A small h and an empty value
  // both fall to vertical.
  for (auto [dir, expected] : {std::pair{"H", TYR_DIR_HORIZONTAL}, {"h", TYR_DIR_VERTICAL}, {"", TYR_DIR_VERTICAL},
                               {"Horizontal", TYR_DIR_HORIZONTAL}}) {
    std::string text = std::string("<TYRString dir='") + dir + "' attr='000000ff'/>";
    TYRXmlDocument in;
    in.parse<0>(text.data());
    TYRCandLine line;
    line.SetCandFactory(&factory);
    line.FromXml(in.first_node());
    EXPECT_EQ(line.Direction(), expected) << dir;
    // The attribute is read as hexadecimal, so 000000ff gives 255.
    EXPECT_EQ(line.GetAttribute(), 0xFFu);
  }
  TYRCandLine line(Chars(u"A"), 1, TYR_DIR_HORIZONTAL);
  std::u16string message;
  // The factory is checked before the node, so a null node without a factory is an error. Once a
  // factory is set, a null node is ignored and the line keeps the character it had.
  EXPECT_EQ(CodeOf([&] { line.FromXml(nullptr); }, &message), 2);
  EXPECT_EQ(message, u"you must specify Factory class before using TYRCandLine::FromXml()\n");
  TYRCandDoc doc;
  EXPECT_EQ(CodeOf([&] { doc.FromXml(nullptr); }), 2);
  line.SetCandFactory(&factory);
  line.FromXml(nullptr);
  EXPECT_EQ(line.GetLength(), 1);
}

TEST_F(CandDoc, TextOfLinesInFullWidthWithLineFeeds) {
  auto* first = new TYRCandLine(Chars(u"AB"), 0, TYR_DIR_HORIZONTAL);
  auto* second = new TYRCandLine(Chars(u"C"), 0, TYR_DIR_HORIZONTAL);
  first->PutNext(second);
  int length = -1;
  // Without a buffer the text is allocated for the caller, who frees it with TYR2MemFree. It runs
  // on through the following lines, with a line feed after each. The length leaves out the
  // terminator: A, B, feed, C, feed make 5.
  char16_t* text = first->GetString(nullptr, &length, true);
  EXPECT_EQ(std::u16string(text), u"\uFF21\uFF22\n\uFF23\n");
  EXPECT_EQ(length, 5);
  TYR2MemFree(text);

  char16_t buffer[8] = {u'x', u'x', u'x', u'x'};
  // With a buffer, the length goes in as its capacity, terminator included, and comes back as the
  // number of characters written. A capacity of 3 holds A and B, and one of 1 leaves room for the
  // terminator alone.
  length = 3;
  EXPECT_EQ(first->GetString(buffer, &length, true), buffer);
  EXPECT_EQ(std::u16string(buffer), u"\uFF21\uFF22");
  EXPECT_EQ(length, 2);
  length = 1;
  first->GetString(buffer, &length, false);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(length, 0);

  // A deep copy owns characters of its own.
  TYRCandLine copy(first);
  EXPECT_NE(copy.GetChars(), first->GetChars());
  EXPECT_EQ(Codes(copy.GetChars()), u"AB");
  // The lines are deleted one by one, as the first does not take the second with it.
  delete second;
  delete first;
}

TEST_F(CandDoc, OutsizedCoordinatesAreRefusedWhereTheyAreRead) {
  std::string text =
      "<TYRString dir='H'><TYRRect x='2147483647' y='-99999999999' w='2147483647' h='4'/>"
      "<TYRChar><Rect x='2147483647' y='0' w='2147483647' h='1'/><Cand No='0' cd='41' sv='0'/></TYRChar></TYRString>";
  TYRXmlDocument in;
  in.parse<0>(text.data());
  TYRCandLine line;
  line.SetCandFactory(&factory);
  // Stays 0 if nothing is thrown, which then fails the comparison at the end. Left plus width here
  // goes beyond the range of a 32-bit int, and the top does not even fit into one. The reader
  // answers with an exception instead of storing a wrapped rectangle.
  int code = 0;
  try {
    line.FromXml(in.first_node());
  } catch (const TYRException& e) {
    code = e.No();
  }
  EXPECT_EQ(code, 0x10003);
}
