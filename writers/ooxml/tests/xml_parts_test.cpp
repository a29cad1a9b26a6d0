// Element trees, part files, content types, relationships and the two
// property parts.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <regex>
#include <tuple>

#include <gtest/gtest.h>

#include "package_checks.h"
#include "platform/codepage.h"
#include "test_support.h"
#include "zq/zqcnvmng.h"
#include "zqooxml/ooxml_object.h"
#include "zqooxml/ooxml_properties.h"

namespace {

// The bytes an element writes.
std::string Written(CZqOOXMLElement& element, const zqtest::TestFolder& folder) {
  // Close comes before the read so that the file on disk is complete. The checks are EXPECT
  // because the fatal ASSERT forms cannot stand in a function that returns a value.
  const std::string path = folder.File("element.xml");
  CZqOOXMLFile file;
  EXPECT_EQ(file.Open(path.c_str(), nullptr), 1);
  EXPECT_EQ(element.Write(&file), 1);
  EXPECT_EQ(file.Close(), 1);
  return zqtest::ReadFile(path);
}

std::string Cp932(const char* utf8) { return platform::Utf8ToCp932(utf8); }

TEST(XmlElement, WritesEscapedTextAsUtf8) {
  zqtest::TestFolder folder;
  // Texts go in as code page 932 and come out as UTF-8, so the expected strings spell UTF-8 bytes.
  // The literal with controls is split because a hex escape runs on through following hex digits:
  // \x01b would be the one character 0x1B.
  struct Case {
    std::string text;  // code page 932
    std::string expected;
  } cases[] = {
      {"", "<a/>"},
      {"5<6 & 7>2", "<a>5&#60;6 &#38; 7&#62;2</a>"},
      {"say \"hi\"", "<a>say &#34;hi&#34;</a>"},
      {Cp932("ＭＳ"), "<a>\xEF\xBC\xAD\xEF\xBC\xB3</a>"},
      {Cp932("表示"), "<a>\xE8\xA1\xA8\xE7\xA4\xBA</a>"},  // a trail byte of 0x5C stays in its character
      {Cp932("ｱ"), "<a>\xEF\xBD\xB1</a>"},
      {"a\x01" "b\x1F" "c\td", "<a>abc\td</a>"},  // controls XML cannot carry are left out
  };
  for (const Case& c : cases) {
    CZqOOXMLElement a("a");
    a.SetText(c.text.c_str());
    EXPECT_EQ(Written(a, folder), c.expected) << c.text;
  }
}

TEST(XmlElement, WritesAttributesInOrderAndChildrenOnTheirOwnLines) {
  zqtest::TestFolder folder;
  CZqOOXMLElement root("w:root");
  root.SetAttribute("b", "1");
  root.SetAttribute("a", 7);
  root.SetAttribute("b", "x&\"<y>");  // replaces, keeps its place
  root.SetText("ignored beside children");
  root.AddChildText("c", "one");
  root.AddChild("d");
  EXPECT_EQ(Written(root, folder), "<w:root b=\"x&#38;&#34;&#60;y&#62;\" a=\"7\">\n<c>one</c>\n<d/>\n</w:root>");
  EXPECT_EQ(root.FindChild("d"), 1);
  // Names are compared with case, and -1 means no match. The valid indexes here are 0 and 1; one
  // past the end and a negative one throw instead of giving null.
  EXPECT_EQ(root.FindChild("D"), -1);
  EXPECT_STREQ(root.GetChild(0)->GetText(), "one");
  EXPECT_THROW(root.GetChild(2), CInvalidArgException);
  EXPECT_THROW(root.GetChild(-1), CInvalidArgException);
  root.RemoveAll();
  EXPECT_EQ(root.GetChildCount(), 0);
}

TEST(XmlPart, SavesTheDeclarationAndRootsAndLeavesNoFileOnFailure) {
  zqtest::TestFolder folder;
  CZqOOXMLObject part;
  part.AddElement("r")->AddChildText("t", "x");
  const std::string path = folder.File("part.xml");
  ASSERT_EQ(part.Save(path.c_str()), 1);
  EXPECT_EQ(zqtest::ReadFile(path),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<r>\n<t>x</t>\n</r>");
  EXPECT_EQ(zqtest::CheckXml(path), "");
  // One root was added, so 1 is the first index out of range.
  EXPECT_THROW(part.GetElement(1), CInvalidArgException);
  EXPECT_EQ(part.Save(nullptr), 0);
  // Save does not create folders: a path below a missing one comes back as 0, not as an exception.
  EXPECT_EQ(part.Save(folder.File("missing/part.xml").c_str()), 0);

  // A write that fails half-way (the file size limit) leaves no part.
  const std::string big = folder.File("big.xml");
  // This text alone is eight times the 1024-byte limit set below, so the part cannot fit.
  part.GetElement(0)->AddChildText("t", std::string(8192, 'x').c_str());
  // The limit applies to a whole process, and an ordinary process cannot raise a lowered hard
  // limit again, so a child takes it and the test process keeps its own.
  const pid_t child = fork();
  if (child == 0) {
    // By default SIGXFSZ ends the process at the limit. Ignored, it lets the write return an
    // error, which is the path Save has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    // The child reports through its exit code, 0 when Save failed and the file is gone. _exit
    // skips the exit handlers and stdio buffers copied from the parent, which would otherwise take
    // effect twice.
    _exit(part.Save(big.c_str()) == 0 && access(big.c_str(), F_OK) != 0 ? 0 : 1);
  }
  // Starts at -1 so that a failed fork or wait fails the test: WIFEXITED is false for that value.
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The return value is the number used in the Id, 1 for rId1. The call refused before AddRoot uses
// up no number.
TEST(XmlPart, RelationshipsAreNumberedInTheOrderAdded) {
  CZqOOXMLRelationships rels;
  EXPECT_EQ(rels.AddRelationship(kOOXMLRelOfficeDocument, "word/document.xml"), -1);  // no root yet
  CZqOOXMLElement* root = rels.AddRoot();
  EXPECT_EQ(rels.AddRelationship(kOOXMLRelExtendedProperties, "/docProps/app.xml"), 1);
  EXPECT_EQ(rels.AddRelationship(kOOXMLRelCoreProperties, "/docProps/core.xml"), 2);
  EXPECT_EQ(rels.AddRelationship(kOOXMLRelOfficeDocument, "word/document.xml"), 3);
  ASSERT_EQ(root->GetChildCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(root->GetChild(i)->GetAttribute("Id"), ("rId" + std::to_string(i + 1)).c_str());
  EXPECT_STREQ(root->GetChild(2)->GetAttribute("Target"), "word/document.xml");
  EXPECT_STREQ(root->GetAttribute("xmlns"), kOOXMLNsRelationships);
}

// Defaults stay ahead of the overrides whatever order they come in; a
// picture extension is listed once whatever its case, with the content
// type readers expect of it.
TEST(XmlPart, ContentTypesStartWithTheFixedEntriesAndKeepDefaultsFirst) {
  CZqOOXMLContentTypes types;
  EXPECT_EQ(types.AddOverride("/word/document.xml", "application/x-test"), 1);
  EXPECT_EQ(types.AddDefault("bin", "application/x-bin"), 1);
  // Eight calls add five entries: jpg and Png match JPG and png, the first spelling stays, and
  // jpeg is an extension of its own. The empty extension returns 1 but adds nothing.
  for (const char* ext : {"JPG", "jpg", "png", "Png", "emf", "jpeg", "xyz", ""}) EXPECT_EQ(types.AddImageDefault(ext), 1);
  CZqOOXMLElement* root = types.GetElement(0);
  EXPECT_STREQ(root->GetName(), "Types");
  EXPECT_STREQ(root->GetAttribute("xmlns"), kOOXMLNsContentTypes);
  // In document order: bin follows the two fixed defaults although it was added after an override,
  // and the fixed docProps overrides come before the one added here.
  const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
      {"Default", "rels", "application/vnd.openxmlformats-package.relationships+xml"},
      {"Default", "xml", "application/xml"},
      {"Default", "bin", "application/x-bin"},
      {"Default", "JPG", "image/jpeg"},
      {"Default", "png", "image/png"},
      {"Default", "emf", "image/x-emf"},
      {"Default", "jpeg", "image/jpeg"},
      {"Default", "xyz", "application/octet-stream"},
      {"Override", "/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml"},
      {"Override", "/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"},
      {"Override", "/word/document.xml", "application/x-test"}};
  ASSERT_EQ(root->GetChildCount(), int(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& [tag, name, type] = expected[i];
    CZqOOXMLElement* e = root->GetChild(int(i));
    EXPECT_STREQ(e->GetName(), tag.c_str());
    // A default is keyed by its extension, an override by its part name.
    EXPECT_STREQ(e->GetAttribute(tag == "Default" ? "Extension" : "PartName"), name.c_str());
    EXPECT_STREQ(e->GetAttribute("ContentType"), type.c_str());
  }
}

_ZqCNVMNGINFO EmptyInfo() {
  _ZqCNVMNGINFO info{};
  return info;
}

TEST(PropertyParts, CorePropertiesAlwaysHoldTheirElements) {
  zqtest::TestFolder folder;
  const std::string path = folder.File("core.xml");
  _ZqCNVMNGINFO info = EmptyInfo();
  CZqOOXMLCoreProperties core;
  ASSERT_EQ(core.Save(path.c_str(), &info), ZQOOXML_PROPS_OK);
  EXPECT_EQ(zqtest::CheckXml(path), "");
  const std::string xml = zqtest::ReadFile(path);
  // Searching from the previous hit checks presence and order together, since an element that came
  // too early is not found again. The two dates lack a closing bracket because a type attribute
  // follows the name.
  const char* order[] = {"<dc:title/>", "<dc:subject/>", "<dc:description/>", "<cp:keywords/>",
                         "<cp:category/>", "<dc:creator/>", "<cp:lastModifiedBy/>", "<dcterms:created",
                         "<dcterms:modified"};
  size_t at = 0;
  for (const char* element : order) {
    const size_t found = xml.find(element, at);
    ASSERT_NE(found, std::string::npos) << element;
    at = found;
  }
  // The \1 makes the closing tag repeat the opening name, and the zone must be a signed offset, so
  // a time ending in Z would not count. The loop above has already found both names, hence two
  // matches.
  const std::regex stamp(
      R"(<dcterms:(created|modified) xsi:type="dcterms:W3CDTF">\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d</dcterms:\1>)");
  EXPECT_EQ(std::distance(std::sregex_iterator(xml.begin(), xml.end(), stamp), std::sregex_iterator()), 2);
  for (const char* ns : {"xmlns:cp=", "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"",
                         "xmlns:dcterms=\"http://purl.org/dc/terms/\"", "xmlns:dcmitype=", "xmlns:xsi="})
    EXPECT_NE(xml.find(ns), std::string::npos) << ns;

  // The title goes in as code page 932 and the file is UTF-8, so the result can be compared with
  // the plain literal.
  info.title = Cp932("請求書 <2026> & 控え");
  info.creator = "Ann";
  ASSERT_EQ(core.Save(path.c_str(), &info), ZQOOXML_PROPS_OK);
  const std::string named = zqtest::ReadFile(path);
  EXPECT_NE(named.find("<dc:title>請求書 &#60;2026&#62; &#38; 控え</dc:title>"), std::string::npos);
  EXPECT_NE(named.find("<dc:creator>Ann</dc:creator>"), std::string::npos);
  // A null path has a code of its own; a path that cannot be created gives the general failure.
  EXPECT_EQ(core.Save(nullptr, &info), ZQOOXML_PROPS_NULL_PATH);
  EXPECT_EQ(core.Save(folder.File("missing/core.xml").c_str(), &info), ZQOOXML_PROPS_FAILED);
}

TEST(PropertyParts, ExtendedPropertiesHoldOnlyWhatIsSet) {
  zqtest::TestFolder folder;
  const std::string path = folder.File("app.xml");
  _ZqCNVMNGINFO info = EmptyInfo();
  CZqOOXMLExtendedProperties app;
  ASSERT_EQ(app.Save(path.c_str(), &info), ZQOOXML_PROPS_OK);
  // Compared whole: with nothing set the root closes itself, and a page count left at its starting
  // value writes no Pages element.
  EXPECT_EQ(zqtest::ReadFile(path),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Properties xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\" "
            "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\"/>");
  info.application = "ZqOOXMLWord";
  info.company = "Co";
  app.m_nPages = 3;
  ASSERT_EQ(app.Save(path.c_str(), &info), ZQOOXML_PROPS_OK);
  const std::string xml = zqtest::ReadFile(path);
  // The match runs from the end of the root's start tag to its closing tag, so it also proves that
  // these three are its sole children, in this order.
  EXPECT_NE(xml.find(">\n<Application>ZqOOXMLWord</Application>\n<Company>Co</Company>\n<Pages>3</Pages>\n"
                     "</Properties>"),
            std::string::npos);
  EXPECT_EQ(xml.find("Manager"), std::string::npos);
  EXPECT_EQ(zqtest::CheckXml(path), "");
  EXPECT_EQ(app.Save(nullptr, &info), ZQOOXML_PROPS_NULL_PATH);
}

}  // namespace
