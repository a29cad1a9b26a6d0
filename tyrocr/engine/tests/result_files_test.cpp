// Result files: the three files of a page through the engine, their
// heads, escapes, detail attributes and spans, and where they may be made.
#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ResultXML.h"
#include "engine/tests/engine_fixture.h"
#include "platform/codepage.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/debug/ITYRDebug.h"

using namespace enginetest;

namespace {
// Binary mode keeps the bytes as written, so byte-order marks can be compared. A file that can't
// be opened gives an empty string, which then fails the caller's comparisons.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// UTF-16LE bytes after a byte-order mark, as UTF-8.
std::string FromUtf16(const std::string& bytes) {
  // Starts at byte 2 without looking at the mark, so a test that cares checks it separately. Each
  // pair is low byte first: 87 65 becomes 0x6587. The casts to unsigned char stop bytes of 0x80
  // and above from sign-extending into the high half.
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  return platform::Utf16ToUtf8(text);
}

// Gives full paths in whatever order readdir returns them; a folder that can't be opened gives an
// empty list. An empty suffix matches every name with the prefix.
std::vector<std::string> FilesNamed(const std::string& folder, const std::string& prefix, const std::string& suffix) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      // The size test must come before the subtraction, which would wrap round for a name shorter
      // than the suffix.
      if (n.rfind(prefix, 0) == 0 && n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.push_back(folder + "/" + n);
    }
    closedir(d);
  }
  return names;
}

// The defaults are the look the tests expect back: size 4000 is 40px in the HTML, colour 0 is
// black, effects 0 is plain. The caller owns the result, unless it goes to WritePage, which
// deletes it.
_TYRCandInf* Char(char16_t code, int x, int size = 4000, int colour = 0, int effects = 0) {
  auto* r = new _TYRCandInf(code);
  r->Set(x, 5, 30, 40);
  r->inf = 0;  // full width
  r->sz = size;
  r->clr = colour;
  r->eff = effects;
  return r;
}

// Writes characters through a writer opened at path (detail as asked).
void WritePage(const std::string& path, bool detail, const std::vector<_TYRCandInf*>& chars, int w = 640,
               int h = 480) {
  ResultXML writer;
  writer.SetDetail(detail);
  // Open takes writable char pointers, hence the copy of the path and the array for the name. The
  // angle brackets in the name exercise the escaping in the XML head.
  std::string p = path;
  char name[] = "page<1>";
  writer.Open(p.data(), name, w, h);
  ASSERT_TRUE(writer.IsReady());
  TYR::ITYRRect region(0, 0, 100, 50);
  writer.OpenRegion(&region, 0);
  for (_TYRCandInf* r : chars) {
    writer.Put(r);
    delete r;
  }
  writer.PutCR();
  writer.CloseRegion();
  writer.Close();
  EXPECT_FALSE(writer.IsReady());
}
}  // namespace

class ResultFiles : public EngineTest {};

TEST_F(ResultFiles, APageWritesThreeFilesOnlyWithTheResultSwitch) {
  ITYRDebug* log = TYRThreadBlock::m_pLogger;
  ASSERT_NE(log, nullptr);
  Dib page(TYRCreateDIBArea(mem, 64, 48, 8));
  engine->SetTrailerOfResult("off");
  engine->SetBmp(page.p, nullptr);
  engine->Reset();
  EXPECT_TRUE(FilesNamed(Folder(), "Res-", "-off").empty());

  // The logger's level is the switch: 0x200 alone, as in the next test, makes the files, and the
  // added 0x800 goes with detail mode. It is set before SetBmp because the writer is already open
  // when that call returns.
  log->SetLevel(0xA00);  // result files in detail mode, no log lines
  engine->SetTrailerOfResult("pageA");
  engine->SetBmp(page.p, nullptr);
  auto* writer = static_cast<IResultXML*>(engine->GetResultXML());
  ASSERT_TRUE(writer->IsReady());
  for (char16_t c : std::u16string(u"\u6587<&A")) {
    _TYRCandInf* r = Char(c, 10);
    writer->Put(r);
    delete r;
  }
  writer->PutCR();
  engine->Reset();
  log->SetLevel(0);
  EXPECT_FALSE(writer->IsReady());

  // The suffix matches the text file alone, since the other two names go on with .xml and .html.
  // One match therefore means one page was written, and its path is the stem of all three.
  const std::vector<std::string> text = FilesNamed(Folder(), "Res-", "-pageA");
  ASSERT_EQ(text.size(), 1u);
  for (const char* ext : {"", ".xml", ".html"}) {
    struct stat st {};
    // lstat looks at the entry itself and would not follow a link. The mode must be exactly read
    // and write for the owner, nothing for others.
    ASSERT_EQ(lstat((text[0] + ext).c_str(), &st), 0) << ext;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << ext;
  }
  const std::string plain = ReadFile(text[0]);
  ASSERT_GE(plain.size(), 2u);
  EXPECT_EQ(plain.substr(0, 2), "\xFF\xFE");
  // The text file holds full-width forms of the ASCII characters, while the XML keeps the code as
  // put (003c) and the HTML shows a plain A.
  EXPECT_EQ(FromUtf16(plain), "文＜＆Ａ\n");
  // With --noout xmllint prints only complaints, so empty output means well formed. The HTML goes
  // through the same XML parser, so its tags must be closed too, as in <br/>.
  EXPECT_EQ(RunTool("xmllint --noout " + text[0] + ".xml"), "");
  EXPECT_EQ(RunTool("xmllint --noout " + text[0] + ".html"), "");
  const std::string xml = ReadFile(text[0] + ".xml");
  EXPECT_EQ(xml.rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n", 0), 0u);
  EXPECT_NE(xml.find("<TYRCode CodePage=\"UTF16\" x=\"0\" y=\"0\" w=\"64\" h=\"48\">\n<TYRFileName>pageA</TYRFileName>"),
            std::string::npos);
  EXPECT_NE(xml.find(" Code=\"003c\">&lt;<Nominee"), std::string::npos) << xml;
  EXPECT_NE(xml.find(" rgb=\"000000\" fs=\"4000\" bd=\"f\""), std::string::npos);
  const std::string html = FromUtf16(ReadFile(text[0] + ".html"));
  EXPECT_NE(html.find("<title>Ocr Result</title>"), std::string::npos);
  EXPECT_NE(html.find("文&lt;&amp;A<br/>\n</span>\n</body>\n</html>\n"), std::string::npos) << html;
}

TEST_F(ResultFiles, WithoutAWriterResultFilesAreOff) {
  ITYRDebug* log = TYRThreadBlock::m_pLogger;
  Dib page(TYRCreateDIBArea(mem, 16, 16, 8));
  engine->SetResultXML(nullptr);
  log->SetLevel(0x200);
  engine->SetTrailerOfResult("nowriter");
  engine->SetBmp(page.p, nullptr);
  engine->CloseResultFile();
  engine->Reset();
  log->SetLevel(0);
  EXPECT_TRUE(FilesNamed(Folder(), "Res-", "-nowriter").empty());

  // A trailer with a folder in it still names files in the result folder.
  ResultXML writer;  // the caller's: the engine does not delete it
  engine->SetResultXML(&writer);
  log->SetLevel(0x200);
  engine->SetTrailerOfResult("../up");
  engine->SetBmp(page.p, nullptr);
  engine->Reset();
  log->SetLevel(0);
  // The writer is a local, so it is detached before it goes out of scope; otherwise the engine
  // would keep a dangling pointer.
  engine->SetResultXML(nullptr);
  // The slash of "../up" has become an underscore, which leaves one plain file name inside the
  // folder.
  EXPECT_EQ(FilesNamed(Folder(), "Res-", ".._up").size(), 1u);

  std::u16string message;
  // 127 characters is the longest trailer accepted; 128 is refused with code 2.
  EXPECT_EQ(CodeOf([&] { engine->SetTrailerOfResult(std::string(128, 'x').c_str()); }, &message), 2);
  EXPECT_EQ(message, u"IEngineImp::SetTrailerOfResult, specified string is too long.");
  engine->SetTrailerOfResult(std::string(127, 'x').c_str());
}

TEST(ResultWriter, HeadWithoutASizeAndTheEscapesOfEveryFile) {
  const std::string path = Folder() + "/nosize";
  // A width of 0 is enough to count as no size: although the height is 480, the head gets the
  // placeholders @@1 to @@4 for all four numbers.
  WritePage(path, false, {Char(u'>', 0), Char(u'"', 1), Char(u'\'', 2), Char(0x3042, 3)}, 0, 480);
  const std::string xml = ReadFile(path + ".xml");
  EXPECT_NE(xml.find("x=\"@@1\" y=\"@@2\" w=\"@@3\" h=\"@@4\">\n<TYRFileName>page&lt;1&gt;</TYRFileName>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<TYRRegion x=\"0\" y=\"0\" w=\"100\" h=\"50\" type=\"texth\">\n"), std::string::npos);
  EXPECT_NE(xml.find("Code=\"003e\">&gt;</TYRChar>"), std::string::npos);
  EXPECT_NE(xml.find("Code=\"0022\">&quot;</TYRChar>"), std::string::npos);
  EXPECT_NE(xml.find("Code=\"0027\">&apos;</TYRChar>"), std::string::npos);
  EXPECT_NE(xml.find("Code=\"3042\">\xE3\x81\x82</TYRChar>"), std::string::npos);
  // A line break is stored as a character with code 000a and an empty body.
  EXPECT_NE(xml.find("Code=\"000a\"></TYRChar>\n</TYRRegion>\n\n</TYRCode>\n"), std::string::npos);
  EXPECT_EQ(xml.find("Nominee"), std::string::npos);  // not in detail mode
  EXPECT_EQ(RunTool("xmllint --noout " + path + ".xml"), "");
  const std::string html = FromUtf16(ReadFile(path + ".html"));
  EXPECT_NE(html.find("&gt;&quot;&apos;あ<br/>"), std::string::npos) << html;
  EXPECT_EQ(FromUtf16(ReadFile(path)), "＞＂＇あ\n");
}

TEST(ResultWriter, DetailNomineesAndSpans) {
  const std::string path = Folder() + "/detail";
  _TYRCandInf* many = Char(u'A', 0);
  // Entry 0 keeps the A, and entries 1 to 9 become B to J, which makes the ten nominees counted
  // below.
  for (int i = 1; i < 10; ++i) many->cand[i].Set(static_cast<uint16_t>(u'A' + i), static_cast<uint16_t>(i));
  _TYRCandInf* space = Char(u' ', 1);
  _TYRCandInf* same = Char(u'B', 2);                    // same look: same span
  // 0x0D sets bits 1, 4 and 8 and leaves 2 clear, matching the single "f" among bd, it, ud and st
  // in the XML.
  _TYRCandInf* red = Char(u'C', 3, 4000, 0x0000FF, 0x0D);  // new span: red, bold, both lines
  _TYRCandInf* doubled1 = Char(u'D', 4, 4000, 0, 0x100);
  _TYRCandInf* doubled2 = Char(u'E', 5, 4000, 0, 0x100);  // doubled size is stored: a new span again
  _TYRCandInf* voiced = Char(0x30AC, 6);                 // ガ as half-width
  voiced->inf = 0x2000;
  WritePage(path, true, {many, space, same, red, doubled1, doubled2, voiced});

  const std::string xml = ReadFile(path + ".xml");
  size_t first = xml.find("Code=\"0041\"");
  ASSERT_NE(first, std::string::npos);
  // Cut at the line's end, so that nominees of the following characters are not counted.
  const std::string line = xml.substr(first, xml.find('\n', first) - first);
  size_t nominees = 0;
  for (size_t p = line.find("<Nominee"); p != std::string::npos; p = line.find("<Nominee", p + 1)) ++nominees;
  EXPECT_EQ(nominees, 10u);
  // The nominee carries the full-width code ff21 although the character's own Code is 0041, and
  // its value is padded with a space to four places.
  EXPECT_NE(line.find("<Nominee cd=\"ff21\" vl=\" 100\" />"), std::string::npos) << line;
  const size_t sp = xml.find("Code=\"0020\"");
  // A space gets no nominees, even in detail mode.
  EXPECT_EQ(xml.substr(sp, xml.find('\n', sp) - sp).find("Nominee"), std::string::npos);
  EXPECT_NE(xml.find(" rgb=\"0000ff\" fs=\"4000\" bd=\"t\" it=\"f\" ud=\"t\" st=\"t\""), std::string::npos);
  EXPECT_NE(xml.find("Code=\"30ac\">\xE3\x82\xAC<Nominee cd=\"30ac\""), std::string::npos) << xml;
  EXPECT_EQ(RunTool("xmllint --noout " + path + ".xml"), "");

  const std::string html = FromUtf16(ReadFile(path + ".html"));
  EXPECT_EQ(RunTool("xmllint --noout " + path + ".html"), "");
  // Red sits in the lowest byte of the colour: the XML prints the number as it is, 0000ff, and the
  // HTML reverses the bytes to #ff0000.
  EXPECT_NE(html.find("40px;\">A B</span><span style=\"color: #ff0000;font-size: 40px;font-weight: bold;"
                      "text-decoration: underline line-through;\">C</span>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("font-size: 80px;\">D</span><span style=\"color: #000000;font-size: 80px;\">E"),
            std::string::npos)
      << html;
  // The half-width voiced katakana takes two units in the text.
  EXPECT_EQ(FromUtf16(ReadFile(path)), "Ａ　ＢＣＤＥｶﾞ\n");
}

TEST(ResultWriter, FilesAreNeverMadeThroughALinkNorInAFolderOthersMayWrite) {
  const std::string target = Folder() + "/victim.txt";
  const std::string path = Folder() + "/linked";
  { std::ofstream(target) << "keep"; }
  // Only the .xml name is taken by a link, yet the writer as a whole must stay unready.
  ASSERT_EQ(symlink(target.c_str(), (path + ".xml").c_str()), 0);
  ResultXML writer;
  std::string p = path;
  char name[] = "n";
  writer.Open(p.data(), name, 1, 1);
  EXPECT_FALSE(writer.IsReady());
  EXPECT_EQ(ReadFile(target), "keep");

  const std::string shared = Folder() + "/shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  // mkdir's mode is reduced by the umask, so chmod is needed to make the folder really writable by
  // everyone.
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  std::string q = shared + "/page";
  writer.Open(q.data(), name, 1, 1);
  EXPECT_FALSE(writer.IsReady());
  EXPECT_TRUE(FilesNamed(shared, "page", "").empty());

  // Disabled: nothing opens.
  writer.Enable(false);
  // This folder accepts files in the tests above, so only Enable(false) can be what keeps the
  // writer from opening.
  std::string r = Folder() + "/disabled";
  writer.Open(r.data(), name, 1, 1);
  EXPECT_FALSE(writer.IsReady());
}
