#include "app/file_naming.h"

#include <gtest/gtest.h>

#include "app/tests/output_fixture.h"
#include "platform/profile.h"

namespace {

using FileNaming = OutputRun;

// Each name takes its number from the store and stores the one after it.
TEST_F(FileNaming, SequenceNumbersWrapAndAreStoredByTheName) {
  job_->PrefixType = 1;
  job_->PrefixNumberDigit = 3;
  job_->PrefixNumberStart = 998;
  const char* expected[] = {"/Scan998.jpg", "/Scan999.jpg", "/Scan001.jpg", "/Scan002.jpg"};
  for (const char* name : expected) {
    std::string path;
    ASSERT_EQ(MakeDestinationPath(host_, job_, 0, 0, &path), 0);
    EXPECT_EQ(path, P("out") + name);
  }
  EXPECT_EQ(host_.UsedSequenceNumber, 2);
  EXPECT_EQ(job_->PrefixNumberStart, 3);
  EXPECT_EQ(platform::GetProfileString(app_.ProfileName, "ProgramData0", "PrefixNumberStart"), "3");

  struct {
    int digits, start;
    const char* suffix;
    int next;
  } cases[] = {
      {3, 999, "999", 0},     {0, 5, "005", 6}, {1, 9, "9", 0}, {4, 0, "0001", 2}, {9, 999999999, "999999999", 0},
      {2, 12345, "12345", 0},  // a start longer than the digits is used as it is
  };
  for (const auto& c : cases) {
    job_->PrefixNumberDigit = c.digits;
    job_->PrefixNumberStart = c.start;
    EXPECT_EQ(MakeNameSuffix(job_, host_, 0, 0), c.suffix) << c.start;
    EXPECT_EQ(job_->PrefixNumberStart, c.next) << c.start;
  }
  // A digit count from the file is bounded by the longest path written.
  job_->PrefixNumberDigit = 2000000000;
  EXPECT_EQ(MakeNameSuffix(job_, host_, 0, 0).size(), kMaxSavePathChars);
}

TEST_F(FileNaming, DateCounterFollowsTheHighestExistingName) {
  job_->PrefixType = 0;
  job_->PrefixDateTimePattern = 4;
  job_->FileFormat = 0;
  const std::string prefix = MakeDateTimePrefix(job_, At(2024, 1, 5));
  ASSERT_EQ(prefix, "2024-01-05-");
  struct {
    std::vector<std::string> existing;
    const char* next;
  } cases[] = {
      {{}, "Scan2024-01-05-0001.pdf"},
      {{"Scan2024-01-05-0001.pdf", "Scan2024-01-05-0002.pdf"}, "Scan2024-01-05-0003.pdf"},
      // Listing order does not matter; a gap is not filled.
      {{"Scan2024-01-05-0010.pdf", "Scan2024-01-05-0002.pdf", "Scan2024-01-05-0007.pdf"}, "Scan2024-01-05-0011.pdf"},
      // Another letter case counts as the same name.
      {{"SCAN2024-01-05-0004.PDF", "scan2024-01-05-0002.pdf"}, "Scan2024-01-05-0005.pdf"},
      // Names that only look alike do not count.
      {{"Scan2024-01-05-00a9.pdf", "Scan2024-01-05-00123.pdf", "Scan2024-01-05-0099.jpg", "Scan2024-01-06-0050.pdf",
        "XScan2024-01-05-0070.pdf"},
       "Scan2024-01-05-0001.pdf"},
      // The last counter: the existing name, for the collision rules.
      {{"Scan2024-01-05-0003.pdf", "Scan2024-01-05-9999.pdf"}, "Scan2024-01-05-9999.pdf"},
  };
  for (const auto& c : cases) {
    platform::DeleteTree(P("out"));
    ASSERT_EQ(mkdir(P("out").c_str(), 0755), 0);
    for (const std::string& name : c.existing) Touch(P("out/") + name);
    host_.DatePrefixes[3] = prefix;
    std::string path;
    ASSERT_EQ(MakeDestinationPath(host_, job_, 3, 0, &path), 0);
    EXPECT_EQ(path, P("out/") + c.next) << c.existing.size();
    EXPECT_EQ(host_.DatePrefixes[3], "");  // taken
  }
  // Two-digit counters of the long patterns.
  job_->PrefixDateTimePattern = 2;
  host_.DatePrefixes[0] = MakeDateTimePrefix(job_, At(2024, 1, 5, 13, 4, 5));
  Touch(P("out/Scan20240105-130405-07.pdf"));
  std::string path;
  ASSERT_EQ(MakeDestinationPath(host_, job_, 0, 0, &path), 0);
  EXPECT_EQ(path, P("out/Scan20240105-130405-08.pdf"));
  // A pattern outside the table fails the name.
  job_->PrefixDateTimePattern = 9;
  EXPECT_EQ(MakeDestinationPath(host_, job_, 0, 0, &path), -1);
}

TEST_F(FileNaming, BaseExtensionAndExamples) {
  std::string base;
  EXPECT_EQ(MakeDestinationBase(job_, Profile(), &base), 0);
  EXPECT_EQ(base, P("out/Scan.jpg"));
  EXPECT_EQ(MakeDestinationBase(job_, nullptr, &base), 2);
  job_->AceFoldarPath = P("out/");
  job_->SaveFileName = J("無題");
  EXPECT_EQ(MakeDestinationBase(job_, Profile(), &base), 0);
  EXPECT_EQ(base, P("out/無題.jpg"));
  job_->AceFoldarPath = "";
  EXPECT_EQ(MakeDestinationBase(job_, Profile(), &base), 2);

  job_->FileFormat = 0;
  EXPECT_EQ(ForceJobExtension("ABC.PDF", job_), "ABC.PDF.pdf");
  EXPECT_EQ(ForceJobExtension("/x/abc.pdf", job_), "/x/abc.pdf");
  EXPECT_EQ(ForceJobExtension("/x/abc", job_), "/x/abc.pdf");

  job_->PrefixType = 1;
  job_->PrefixNumberDigit = 3;
  job_->PrefixNumberStart = 1;
  EXPECT_EQ(MakeFileNameExample(job_), J("無題001"));
  job_->PrefixType = 0;
  job_->PrefixDateTimePattern = 4;
  EXPECT_EQ(MakeFileNameExample(job_, At(2016, 3, 5)), J("無題2016-03-05-0001"));
  job_->PrefixType = 2;
  EXPECT_EQ(MakeFileNameExample(job_), J("無題"));
}

}  // namespace
