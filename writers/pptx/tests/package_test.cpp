// The presentation package: parts, ids and relationships, media, the
// slide size and what a failed save leaves.
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "package_checks.h"
#include "platform/file_faults.h"
#include "test_support.h"
#include "zq/zqcnvmng.h"
#include "zqdocument/document.h"
#include "zqpptx/pptx_document.h"

namespace fs = std::filesystem;

namespace {

// Returns the first capture group of each match, in text order, so a pattern needs at least one
// group. No match gives an empty list, which then fails the comparison with the expected one.
std::vector<std::string> All(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  // The iterators keep a pointer to the expression, so it has to be a named object that outlives
  // the loop.
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

// Saves the document into folder/out.pptx, every part checked.
std::string SaveChecked(CZqOOXMLPowerPointDocument& doc, const zqtest::TestFolder& folder) {
  const std::string work = folder.File("work");
  // What an interrupted save left there is not packed, nor in the way.
  fs::create_directories(work + "/ppt/media");
  fs::create_directories(work + "/ppt/slides");
  // This is the name a save gives the first picture of the first slide, so a stale file that got
  // packed would show up in the picture test. No test makes a ninth slide, so slide9.xml would
  // stand out in the full entry list of ZeroSlides.
  zqtest::WriteFile(work + "/ppt/media/slide1_1.png", "stale");
  zqtest::WriteFile(work + "/ppt/slides/slide9.xml", "<stale/>");
  EXPECT_EQ(doc.SetTempFolder((work + "/").c_str()), 1);
  EXPECT_EQ(doc.GetTempFolder(), work);  // kept without the trailing separator
  const std::string out = folder.File("out.pptx");
  EXPECT_EQ(doc.Save(out.c_str()), 1);
  EXPECT_EQ(zqtest::CheckPackage(out), "");
  // The save's own folder goes with it; what others left is not its to remove.
  EXPECT_EQ(zqtest::ReadFile(work + "/ppt/media/slide1_1.png"), "stale");
  // The iterator does not descend, so the one entry counted is the ppt folder made above; anything
  // the save left beside it would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 1);
  return out;
}

TEST(PowerPointPackage, ZeroSlides) {
  zqtest::TestFolder folder;
  CZqOOXMLPowerPointDocument doc;
  const std::string out = SaveChecked(doc, folder);
  // The whole list is compared, order included, so an extra part fails as surely as a missing one.
  EXPECT_EQ(zqtest::PackageEntries(out),
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/app.xml", "docProps/core.xml",
                                      "ppt/presentation.xml", "ppt/_rels/presentation.xml.rels",
                                      "ppt/slideMasters/_rels/slideMaster1.xml.rels",
                                      "ppt/slideMasters/slideMaster1.xml", "ppt/theme/theme1.xml"}));
  const std::string presentation = zqtest::PackageEntry(out, "ppt/presentation.xml");
  EXPECT_NE(presentation.find("<p:sldIdLst/>"), std::string::npos);
  EXPECT_NE(presentation.find("<p:sldSz cx=\"11328400\" cy=\"8037513\"/>"), std::string::npos);
  EXPECT_NE(zqtest::PackageEntry(out, "ppt/slideMasters/slideMaster1.xml").find("<p:sldLayoutIdLst/>"), std::string::npos);
  // Without slides two relationships remain. Slides take the ids from rId2 on and push the theme
  // back, to rId5 when there are three.
  EXPECT_EQ(All(zqtest::PackageEntry(out, "ppt/_rels/presentation.xml.rels"), "Target=\"[^\"]*\" Id=\"(rId\\d+)\""),
            (std::vector<std::string>{"rId1", "rId2"}));
  EXPECT_NE(zqtest::PackageEntry(out, "ppt/theme/theme1.xml").find("name=\"\xE6\xA8\x99\xE6\xBA\x96\xE3\x83\x87"),
            std::string::npos);
}

TEST(PowerPointPackage, SlideLayoutAndThemeIdsOfThreeSlides) {
  zqtest::TestFolder folder;
  CZqOOXMLPowerPointDocument doc;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(doc.AddSlide(), i);
  EXPECT_EQ(doc.GetSlide(3), nullptr);
  const std::string out = SaveChecked(doc, folder);
  const std::string presentation = zqtest::PackageEntry(out, "ppt/presentation.xml");
  // The format allows slide ids from 256 up, so the first slide gets the lowest one.
  EXPECT_EQ(All(presentation, "<p:sldId id=\"(\\d+)\""), (std::vector<std::string>{"256", "257", "258"}));
  EXPECT_EQ(All(presentation, "<p:sldId id=\"\\d+\" r:id=\"(rId\\d+)\""), (std::vector<std::string>{"rId2", "rId3", "rId4"}));
  const std::string rels = zqtest::PackageEntry(out, "ppt/_rels/presentation.xml.rels");
  // The patterns rely on the attributes being written in the order Type, Target, Id; another order
  // would be valid XML but match nothing here.
  EXPECT_EQ(All(rels, "Type=\"[^\"]*\" Target=\"([^\"]+)\" Id=\"rId5\""), (std::vector<std::string>{"theme/theme1.xml"}));
  EXPECT_EQ(All(rels, "Type=\"[^\"]*\" Target=\"([^\"]+)\" Id=\"rId3\""), (std::vector<std::string>{"slides/slide2.xml"}));
  const std::string master = zqtest::PackageEntry(out, "ppt/slideMasters/slideMaster1.xml");
  // Layout ids may not be below 2147483648; these start one above that.
  EXPECT_EQ(All(master, "<p:sldLayoutId id=\"(\\d+)\""),
            (std::vector<std::string>{"2147483649", "2147483650", "2147483651"}));
  // The master numbers its relationships separately: the theme is rId4 here but rId5 in the
  // presentation's own list.
  EXPECT_EQ(All(zqtest::PackageEntry(out, "ppt/slideMasters/_rels/slideMaster1.xml.rels"), "Type=\"[^\"]*\" Target=\"([^\"]+)\" Id=\"rId4\""),
            (std::vector<std::string>{"../theme/theme1.xml"}));
  // The group stops at the dot of the extension and takes in masters, layouts and slides alike.
  // Each layout is listed just before its slide.
  EXPECT_EQ(All(zqtest::PackageEntry(out, "[Content_Types].xml"), "PartName=\"/ppt/(slide\\w*/\\w+)"),
            (std::vector<std::string>{"slideMasters/slideMaster1", "slideLayouts/slideLayout1", "slides/slide1",
                                      "slideLayouts/slideLayout2", "slides/slide2", "slideLayouts/slideLayout3",
                                      "slides/slide3"}));
}

TEST(PowerPointPackage, PicturesBecomeMediaWithOneDefaultPerExtension) {
  zqtest::TestFolder folder;
  // Each file holds its own name as its content, so comparing the bytes of a media entry tells
  // which picture landed there.
  for (const char* name : {"a.png", "b.png", "c.JPG"}) zqtest::WriteFile(folder.File(name), name);
  CZqOOXMLPowerPointDocument doc;
  CZqOOXMLPowerPointSlide* slide = doc.GetSlide(doc.AddSlide());
  for (const char* name : {"a.png", "b.png", "c.JPG"})
    slide->GetImage(slide->AddImage(CRect(0, 0, 100, 100)))->SetImageFilePath(folder.File(name).c_str());
  const std::string out = SaveChecked(doc, folder);
  // The two png files share one entry, and JPG keeps the case of the file name.
  EXPECT_EQ(All(zqtest::PackageEntry(out, "[Content_Types].xml"), "<Default Extension=\"(\\w+)\""),
            (std::vector<std::string>{"rels", "xml", "png", "JPG"}));
  EXPECT_EQ(zqtest::PackageEntry(out, "ppt/media/slide1_1.png"), "a.png");
  // The number counts the pictures of the slide, not those of one extension, so the third picture
  // is slide1_3 although it is the only JPG.
  EXPECT_EQ(zqtest::PackageEntry(out, "ppt/media/slide1_3.JPG"), "c.JPG");
  // Picture n has the relationship rId(n + 1): the second is rId3, and the third is embedded as
  // rId4 below.
  EXPECT_EQ(All(zqtest::PackageEntry(out, "ppt/slides/_rels/slide1.xml.rels"), "Type=\"[^\"]*\" Target=\"([^\"]+)\" Id=\"rId3\""),
            (std::vector<std::string>{"../media/slide1_2.png"}));
  EXPECT_NE(zqtest::PackageEntry(out, "ppt/slides/slide1.xml").find("r:embed=\"rId4\""), std::string::npos);
}

// An inch is 914400 EMU, so the upper limit is 56 x 914400 = 51206400. The cases try each limit
// and the value just outside it, zero, and a size in between that must pass unchanged.
TEST(PowerPointPackage, SlideSidesAreClampedToOneTo56Inches) {
  const struct {
    uint32_t set, stored;
  } cases[] = {{914399, 914400}, {914400, 914400}, {51206400, 51206400}, {51206401, 51206400}, {0, 914400}, {7562087, 7562087}};
  CZqOOXMLPowerPointDocument doc;
  for (const auto& c : cases) {
    doc.SetSlideWidth(c.set);
    doc.SetSlideHeight(c.set);
    EXPECT_EQ(doc.GetSlideWidth(), c.stored) << c.set;
    EXPECT_EQ(doc.GetSlideHeight(), c.stored) << c.set;
  }
}

// A folder sync that fails after the presentation took the output's name
// (an I/O error) fails the save with the entry's code; the whole new
// presentation stays.
TEST(PowerPointPackage, AFailedFolderSyncFailsTheSaveAndKeepsTheWholePresentation) {
  zqtest::TestFolder folder;
  const std::string out = folder.File("synced.pptx");
  zqtest::WriteFile(out, "earlier");
  CZqDocDocument empty;
  _ZqCNVMNGINFO info{};
  // The fault stays on until it is set back to 0, which has to happen before another test saves.
  // The check between is an EXPECT, which does not leave the test, so the reset is reached.
  platform::testing::FailFolderSyncs(EIO);
  EXPECT_EQ(ZqCNVMNGSavePPTXFromZqDoc(out.c_str(), &empty, &info, nullptr, 0), ZQCNVMNG_SAVE_FAILED_OTHER);
  platform::testing::FailFolderSyncs(0);
  // The earlier content was plain text and no package, so passing this check also shows that the
  // new file took its place.
  EXPECT_EQ(zqtest::CheckPackage(out), "");
}

TEST(PowerPointPackage, AFailedSaveKeepsWhatTheOutputHeld) {
  zqtest::TestFolder folder;
  const std::string out = folder.File("kept.pptx");
  zqtest::WriteFile(out, "earlier");
  // A slide that cannot be written (its picture is gone) fails the save.
  CZqOOXMLPowerPointDocument doc;
  CZqOOXMLPowerPointSlide* slide = doc.GetSlide(doc.AddSlide());
  // The picture file is never created, so setting the path goes through and the failure comes with
  // the save.
  slide->GetImage(slide->AddImage(CRect(0, 0, 5, 5)))->SetImageFilePath(folder.File("gone.png").c_str());
  fs::create_directories(folder.File("work"));
  doc.SetTempFolder(folder.File("work").c_str());
  EXPECT_EQ(doc.Save(out.c_str()), 0);
  EXPECT_EQ(doc.GetLastError(), PPT_ERR_IMAGE);
  EXPECT_EQ(zqtest::ReadFile(out), "earlier");
  // The work folder was empty before the save and is removed with it, even on failure. In
  // SaveChecked it holds files of others and stays.
  EXPECT_FALSE(fs::exists(folder.File("work")));
  // An output folder that cannot be written to: error 5, nothing lost.
  if (::geteuid() != 0) {
    // Root may write whatever the mode says, so this part runs for other users only. Mode 0500
    // still lets the folder be read and entered but no file be made in it; 0700 is put back before
    // the output is read again.
    CZqOOXMLPowerPointDocument plain;
    ::chmod(folder.Path().c_str(), 0500);
    EXPECT_EQ(plain.Save(out.c_str()), 0);
    ::chmod(folder.Path().c_str(), 0700);
    EXPECT_EQ(plain.GetLastError(), PPT_ERR_OUTPUT);
    EXPECT_EQ(zqtest::ReadFile(out), "earlier");
  }
  CZqOOXMLPowerPointDocument intoFolder;
  // A folder already bearing the output's name cannot be replaced by a file, which gives the same
  // error as a folder without write permission.
  fs::create_directories(folder.File("dir.pptx"));
  EXPECT_EQ(intoFolder.Save(folder.File("dir.pptx").c_str()), 0);
  EXPECT_EQ(intoFolder.GetLastError(), PPT_ERR_OUTPUT);
  // The folder must exist when it is set. The refusal replaces the picture error that doc still
  // held from its failed save.
  EXPECT_EQ(doc.SetTempFolder(folder.File("missing").c_str()), 0);
  EXPECT_EQ(doc.GetLastError(), PPT_ERR_ARGUMENT);
}

}  // namespace
