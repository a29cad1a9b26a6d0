// The application's settings file (a user-editable INI) as the scanner
// utility reads it: the job store loads the ten jobs (looking up their
// programs through the application list and the installation's registry
// file, which get the same bytes), and every job's texts, folder and file
// names are made as the job panel and a run make them. Only slot 0 is
// written back, so that an input costs a few file rewrites.
#include <cstdint>
#include <string>

#include "../common/fuzz_file.h"
#include "app/file_naming.h"
#include "app/launch_app.h"
#include "app/launch_job_manager.h"
#include "app/page_output.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "settings/profile_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFolder& folder = FuzzFolder::Get();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string file = folder.Named("Rk5Assistant.ini");
  platform::ProfileTakenUp(file);  // each input is read as at a start, whatever an earlier one left
  if (!platform::WriteFileAtomic(file, text) || !platform::WriteFileAtomic(folder.Named("Rk5Registry.ini"), text))
    return 0;
  CLaunchAppApp app;
  app.ProfileName = file;
  app.ProgramFolder = folder.Path();

  CLaunchJobManager store(file);
  PageOutputHost host;  // no store: names are made without writing the job back
  ProfileInfo profile;
  size_t total = 0;
  for (int slot = 0; slot < JOB_SLOT_COUNT; ++slot) {
    CLaunchJobInfo* job = store.GetJob(slot);
    if (!job) continue;
    job->GetStartUp();
    total += job->GetFileFormatText().size() + job->GetCompressText().size() + job->ApplicationPath.size();
    total += MakeFileNameExample(job, 0).size() + ForceJobExtension("x", job).size();
    if (job->AceFoldarPath != "<Temporary>") {
      std::string base;
      MakeDestinationBase(job, &profile, &base);
      total += base.size() + MakeNameSuffix(job, host, slot, slot).size();
    }
  }
  if (total > 1000000) __builtin_trap();  // every text is bounded whatever the values
  store.SaveJob(0);
  return 0;
}
