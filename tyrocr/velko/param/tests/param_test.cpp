/*
 * Checks TYRParam against real ini files in a private dictionary folder. The parameter table and
 * the file path are shared by the whole process, so keys and values from one test are still there
 * in the next. The tests therefore register the keys again through EngineParams, and those that
 * depend on file contents write the file and then call SetPath or a setter to have it read. A test
 * that moves the path or the working directory has to put it back.
 */
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/VelkoInit.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/param/TYRParam.h"
#include "velko/testing/PrivateFolderEnvironment.h"

namespace {
// The dictionary folder of this test, fixed before anything reads it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(
    new PrivateFolderEnvironment("paramdict-", {"TYR_DICT_DIR", "TYR_LOG_PATH"}));
const std::string& Dict() { return PrivateFolderEnvironment::Folder(); }

// The engine's parameter object, as the segmenter registers it.
class EngineParams : public TYRParam {
 public:
  // The base constructor has already set the path, so each registration reads the dictionary
  // folder's file. In a later test this also puts keys missing from that file back to the defaults
  // given here.
  EngineParams() {
    SetParamInt("Image Param", "CheckOriginalImageSize", 1);
    for (const char* key : {"CheckPathSubCallMax", "CheckPathTimeMax", "CheckPathLogLevel", "LineCutoutOverlapDot",
                            "LineCutoutDontcareSlopeAngle"})
      SetParamInt("OCR Engine Param", key, 0);
    SetParamInt("OCR Engine Param", "UseFerunEngine", 1);
  }
};

// ASSERT_TRUE needs a void function, and a failure leaves only this helper; the calling test goes
// on.
void WriteIni(const std::string& folder, const std::string& text) {
  ASSERT_TRUE(platform::WriteFileAtomic(folder + "/tyrparam.ini", text));
}
}  // namespace

TEST(VelkoParam, DefaultsFileValuesAndRereading) {
  // Without a file, the values checked first can only be the registered defaults.
  std::remove((Dict() + "/tyrparam.ini").c_str());
  EngineParams params;
  EXPECT_EQ(std::string(TYRParam::s_strInitPath), Dict() + "/tyrparam.ini");
  EXPECT_EQ(params.GetParamInt("UseFerunEngine"), 1);
  EXPECT_EQ(params.GetParamInt("CheckOriginalImageSize"), 1);
  EXPECT_EQ(params.GetParamInt("NobodyRegisteredThis"), static_cast<int>(0x80000000u));
  EXPECT_EQ(params.GetParamDbl("NobodyRegisteredThis"), INI_KEY_NOT_FOUND_DBL);
  EXPECT_STREQ(params.GetParamStr("NobodyRegisteredThis"), "");

  WriteIni(Dict(), "[OCR Engine Param]\r\nUseFerunEngine=0\r\nLineCutoutOverlapDot=2\r\n");
  EXPECT_EQ(params.GetParamInt("UseFerunEngine"), 1);  // the file is read on registration or SetPath only
  TYRParam::SetPath(nullptr);
  EXPECT_EQ(params.GetParamInt("UseFerunEngine"), 0);
  EXPECT_EQ(params.GetParamInt("LineCutoutOverlapDot"), 2);

  // LineCutoutOverlapDot is left out this time, so the read falls back on the 2 taken from the
  // previous file.
  WriteIni(Dict(), "[OCR Engine Param]\r\nUseFerunEngine=1\r\n");
  TYRParam::SetPath(nullptr);
  EXPECT_EQ(params.GetParamInt("UseFerunEngine"), 1);
  EXPECT_EQ(params.GetParamInt("LineCutoutOverlapDot"), 2);  // the current value is the default
}

TEST(VelkoParam, SectionsDoublesAndTexts) {
  EngineParams params;
  // The same keys stand in both sections with different values, so each result shows which section
  // was read.
  WriteIni(Dict(),
           "[Other]\r\nLineCutoutOverlapDot=5\r\nRatio=\r\nName=abc\r\n"
           "[OCR Engine Param]\r\nLineCutoutOverlapDot=2\r\nRatio=0.25\r\nName=def\r\n");
  TYRParam::SetPath(nullptr);
  // Registered again under another section: read there, but the entry keeps
  // its first section for later reads.
  TYRParam::SetParamInt("Other", "LineCutoutOverlapDot", 0);
  EXPECT_EQ(params.GetParamInt("LineCutoutOverlapDot"), 5);
  // This read goes by the entry's stored section, which is still the first one, so the value turns
  // from 5 back to 2.
  TYRParam::SetPath(nullptr);
  EXPECT_EQ(params.GetParamInt("LineCutoutOverlapDot"), 2);

  TYRParam::SetParamDbl("Other", "Ratio", 1.5);  // empty text: the default
  EXPECT_EQ(params.GetParamDbl("Ratio"), 1.5);
  TYRParam::SetParamDbl("OCR Engine Param", "Ratio", 1.5);
  EXPECT_EQ(params.GetParamDbl("Ratio"), 0.25);

  TYRParam::SetParamStr("Other", "Name", "none");
  EXPECT_STREQ(params.GetParamStr("Name"), "abc");
  TYRParam::SetParamStr("OCR Engine Param", "Name", "none");  // a text takes the new section
  // The second read is what proves the stored section was replaced: had "Other" been kept, the
  // name would be "abc" again.
  TYRParam::SetPath(nullptr);
  EXPECT_STREQ(params.GetParamStr("Name"), "def");
  // Neither section nor key is in the file, so the default becomes the value.
  TYRParam::SetParamStr("Nowhere", "Fallback", "dflt");
  EXPECT_STREQ(params.GetParamStr("Fallback"), "dflt");
}

TEST(VelkoParam, EmptyFolderMeansTheCurrentFolder) {
  EngineParams params;
  // A folder of its own below the dictionary folder, so its ini file does not overwrite the one
  // there.
  std::string here = platform::CreateUniqueFolder(Dict(), "cwd-");
  WriteIni(here, "[Image Param]\r\nCheckOriginalImageSize=0\r\n");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The path built from an empty folder is relative and is resolved when the file is read, so the
  // directory must change before SetPath.
  ASSERT_EQ(chdir(here.c_str()), 0);
  TYRParam::SetPath("");
  EXPECT_STREQ(TYRParam::s_strInitPath, "./tyrparam.ini");
  EXPECT_EQ(params.GetParamInt("CheckOriginalImageSize"), 0);
  ASSERT_EQ(chdir(old), 0);
  // Points the shared path back at the dictionary folder, since the relative one would follow the
  // working directory.
  TYRParam::SetPath(nullptr);
}

TEST(VelkoParam, DebugLogValuesListsKeysInOrder) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  EngineParams params;
  ITYRDebug* log = TYRGetConstObject()->GetLogger();
  std::string path = Dict() + "/params.log";
  log->SetLevel(0x42);
  log->SetOutput(path.c_str());
  params.DebugLogValues();
  // Takes the log off the file before it is read back. The cast picks the FILE overload, as a bare
  // null would also fit the path version.
  log->SetOutput(static_cast<FILE*>(nullptr));
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(path, &text));
  size_t at = text.find("Current values of Control Parameters\x81\x46\n");
  ASSERT_NE(at, std::string::npos) << text;
  size_t image = text.find("\tkey=CheckOriginalImageSize, value=");
  size_t ferun = text.find("\tkey=UseFerunEngine, value=");
  size_t cut = text.find("\tkey=LineCutoutOverlapDot, value=");
  // Positions are compared rather than the whole text, because keys registered by earlier tests
  // may be listed as well.
  EXPECT_LT(at, image);
  EXPECT_LT(image, cut);  // "CheckOriginal..." < "LineCutout..." < "UseFerun..."
  EXPECT_LT(cut, ferun);
  TYRTermVelko();
}
