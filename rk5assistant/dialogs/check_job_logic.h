// The check of a job against the application it starts: the three built-in
// filing and card applications accept only some scan and file settings.
// The rules work on copies of the job and its profile; the dialog shows
// what each application accepts and the new values, marked "*" where they
// differ from the caller's. Texts are code page 932.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "app/launch_job_info.h"
#include "settings/profile_info.h"

// Applies the application's rules to the job and profile; true when any
// setting changed.
bool ApplyAppRules(CLaunchJobInfo& job, ProfileInfo& profile);

class CCheckJobLogic {
 public:
  // Takes copies of the caller's job and profile and applies the rules.
  CCheckJobLogic(const CLaunchJobInfo& job, const ProfileInfo& profile);

  bool NeedsChange() const { return changed_; }
  // "<name>で起動するには…" with the job's application name.
  std::string MessageText() const;
  // What the application accepts for scan type, paper, scan mode,
  // resolution, blank-page removal, file format and image quality.
  std::array<std::string, 7> AcceptedTexts() const;
  // The new values in the same order, "*" before those that change.
  std::array<std::string, 7> NewValueTexts() const;
  const std::string& ApplicationName() const { return job_.ApplicationName; }
  const CLaunchJobInfo& Job() const { return job_; }
  const ProfileInfo& Profile() const { return profile_; }

 private:
  CLaunchJobInfo original_, job_;
  ProfileInfo originalProfile_, profile_;
  bool changed_ = false;
};

// 0 when the job needs no change (nothing is shown), 1 when the user
// confirmed and the job and profile took the new values, 2 when the user
// cancelled (nothing changed). ask shows the dialog and answers IDOK or
// IDCANCEL.
int CheckJobForApp(CLaunchJobInfo* job, ProfileInfo* profile,
                   const std::function<int(const CCheckJobLogic&)>& ask);
