// The application check of a job.
#include "dialogs/check_job_logic.h"

#include "app/message_service.h"
#include "settings/setting_texts.h"
#include "settings/settings_text.h"

namespace {
enum AppKind { APP_OTHER, APP_FILING, APP_POSTCARD, APP_CARD };

// Matches the whole name exactly, in code page 932 as the job holds it. Another name is APP_OTHER,
// to which ApplyAppRules applies no rule.
AppKind KindOf(const std::string& name) {
  if (name == SettingsText("Filoquick")) return APP_FILING;
  if (name == SettingsText("はがき Filoquick")) return APP_POSTCARD;
  if (name == SettingsText("Velto! Cardwise")) return APP_CARD;
  return APP_OTHER;
}

// Raises *changed but never clears it, so one flag collects the result of several calls.
template <class T>
void Set(T& field, const T& value, bool* changed) {
  if (field == value) return;
  field = value;
  *changed = true;
}

// The quality's text, an out-of-range value read as the middle one.
std::string CompressText(CLaunchJobInfo job) {
  // job is a copy, so the caller's job keeps its stored value.
  job.Compress = job.GetCompress();
  return job.GetCompressText();
}

std::string Marked(const std::string& text, bool differs) { return differs ? "*" + text : text; }
}  // namespace

bool ApplyAppRules(CLaunchJobInfo& job, ProfileInfo& profile) {
  // Must come before the test of StartUp, which relies on the corrected value; this correction
  // does not count as a change.
  job.GetStartUp();  // a value outside 0..2 becomes 0
  if (job.StartUp != 1) return false;
  bool changed = false;
  const AppKind kind = KindOf(job.ApplicationName);
  if (kind == APP_FILING) {
    // Formats up to 2 are replaced, by 4 for scan mode 0 and by 3 otherwise; higher ones stay.
    if (job.FileFormat <= 2) Set(job.FileFormat, profile.ScanMode == 0 ? 4 : 3, &changed);
  } else if (kind == APP_POSTCARD || kind == APP_CARD) {
    // Must come before the blank-skip rule, which tests for scan type 1: a profile with ScanType 2
    // and BlankSkip 1 ends with 1 and 0. In the other order BlankSkip would stay 1.
    if (profile.ScanType == 2) Set(profile.ScanType, 1, &changed);
    Set(profile.PaperName, SettingsText(kind == APP_POSTCARD ? "はがきタテ" : "名刺タテ"), &changed);
    if (profile.ScanMode != 1 && profile.ScanMode != 2) Set(profile.ScanMode, 1, &changed);
    if (profile.Resolution != 0 && profile.Resolution != 1) Set(profile.Resolution, 1, &changed);
    if (profile.ScanType == 1 && profile.BlankSkip == 1) Set(profile.BlankSkip, 0, &changed);
    Set(job.FileFormat, 3, &changed);
    if (job.Compress == 3 || job.Compress == 4) Set(job.Compress, 2, &changed);
  }
  return changed;
}

// The originals stay untouched for the comparison in NewValueTexts; the rules alter the second
// pair of copies.
CCheckJobLogic::CCheckJobLogic(const CLaunchJobInfo& job, const ProfileInfo& profile)
    : original_(job), job_(job), originalProfile_(profile), profile_(profile) {
  changed_ = ApplyAppRules(job_, profile_);
}

std::string CCheckJobLogic::MessageText() const {
  return "<" + job_.ApplicationName + ">" +
         SettingsText("で起動するには\n以下の項目の変更が必要です。\n各設定を推奨値に変更し、保存します。");
}

std::array<std::string, 7> CCheckJobLogic::AcceptedTexts() const {
  const char* all = "すべて設定可能";
  std::array<const char*, 7> texts = {all, all, all, all, all, all, all};
  switch (KindOf(job_.ApplicationName)) {
    case APP_FILING:
      // Index 5 is the file format; the order must match that of NewValueTexts.
      texts[5] = "「PDF」以外";
      break;
    case APP_POSTCARD:
    case APP_CARD:
      texts = {"片面 / 両面",
               KindOf(job_.ApplicationName) == APP_POSTCARD ? "「はがきタテ」のみ" : "「名刺タテ」のみ",
               "カラー / グレースケール",
               "300 / 600dpi",
               "両面時は「なし」のみ",
               "「JPEG」のみ",
               "最低(1)～中(3)"};
      break;
    case APP_OTHER:
      break;
  }
  std::array<std::string, 7> out;
  for (size_t n = 0; n < texts.size(); ++n) out[n] = SettingsText(texts[n]);
  return out;
}

// Marks by stored values, not by texts. Compression goes through GetCompress on both sides, so a
// raw value out of range is not marked merely for being corrected.
std::array<std::string, 7> CCheckJobLogic::NewValueTexts() const {
  const ProfileInfo& was = originalProfile_;
  return {Marked(GetScanTypeText(profile_), profile_.ScanType != was.ScanType),
          Marked(profile_.PaperName, profile_.PaperName != was.PaperName),
          Marked(GetScanModeText(profile_), profile_.ScanMode != was.ScanMode),
          Marked(GetResolutionText(profile_), profile_.Resolution != was.Resolution),
          Marked(GetBlankSkipText(profile_), profile_.BlankSkip != was.BlankSkip),
          Marked(job_.GetFileFormatText(), job_.FileFormat != original_.FileFormat),
          Marked(CompressText(job_), job_.GetCompress() != original_.GetCompress())};
}

int CheckJobForApp(CLaunchJobInfo* job, ProfileInfo* profile,
                   const std::function<int(const CCheckJobLogic&)>& ask) {
  if (!job || !profile) return 0;
  CCheckJobLogic logic(*job, *profile);
  if (!logic.NeedsChange()) return 0;
  // An empty ask function counts as a cancel. The caller's objects are written after IDOK alone,
  // so results 0 and 2 leave both as they were.
  if (!ask || ask(logic) != IDOK) return 2;
  *job = logic.Job();
  *profile = logic.Profile();
  return 1;
}
