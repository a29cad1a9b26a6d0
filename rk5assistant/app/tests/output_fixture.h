// A job store, a profile store and a page output host over the test's
// folders, with job 0 saving into "<test>/out" as "Scan" with the JPEG
// format and no suffix, and helpers that make a run's temporary files.
#pragma once
#include <memory>

#include "app/launch_app.h"
#include "app/launch_job_manager.h"
#include "app/page_output.h"
#include "app/tests/app_fixture.h"
#include "settings/profile_manager.h"
#include "settings/tests/default_profile_file.h"

class OutputRun : public AppFolders {
 protected:
  void SetUp() override {
    AppFolders::SetUp();
    app_.ProfileName = P("config/Rk5Assistant.ini");
    app_.ProgramFolder = P("program");
    jobs_ = std::make_unique<CLaunchJobManager>(app_.ProfileName);
    ASSERT_TRUE(WriteDefaultProfileFile(P("config/Rk5AssistantProfile.ini")));
    profiles_ = std::make_unique<CProfileManager>(P("config/Rk5AssistantProfile.ini"));
    host_.Jobs = jobs_.get();
    host_.Profiles = profiles_.get();
    job_ = jobs_->GetJob(0);
    job_->AceFoldarPath = P("out");
    job_->SaveFileName = "Scan";
    job_->FileFormat = 3;
    job_->PrefixType = 2;
    job_->StartUp = 0;
    ASSERT_EQ(mkdir(P("out").c_str(), 0755), 0);
  }
  const ProfileInfo* Profile() { return profiles_->GetCurrentInfo(0); }
  // The run's temporary file n, holding its own text.
  std::string TempFile(int n) {
    std::string path;
    EXPECT_EQ(MakeTempFilePath(&path, n, job_), 0);
    return path;
  }
  void MakeRun(int files) {
    for (int n = 0; n < files; ++n) Touch(TempFile(n), "page" + std::to_string(n));
    host_.FileCounter = files;
  }

  CLaunchAppApp app_;
  std::unique_ptr<CLaunchJobManager> jobs_;
  std::unique_ptr<CProfileManager> profiles_;
  PageOutputHost host_;
  CLaunchJobInfo* job_ = nullptr;
};
