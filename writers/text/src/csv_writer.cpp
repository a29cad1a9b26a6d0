// ZqCSV: the cells of the page's tables as CSV records, and the lines of
// its text regions as records of one field, in reading order.
#include "region_text.h"
#include "writer_jobs.h"
#include "zq/zqtxt.h"

namespace {

zqtxt::WriterJobs g_jobs;

std::u16string Field(const std::u16string& text) {
  // Text without a comma, quote or line end goes out bare. Otherwise it is wrapped in quotes and
  // each inner quote doubled: a"b becomes "a""b".
  if (text.find_first_of(u",\"\r\n") == std::u16string::npos) return text;
  std::u16string quoted = u"\"";
  for (char16_t c : text) {
    if (c == u'"') quoted += u'"';
    quoted += c;
  }
  return quoted + u'"';
}

std::u16string PageRecords(const _APL_REGN* first) {
  std::u16string records;
  for (const _APL_REGN* r = first; r != nullptr; r = r->next) {
    if (zqtxt::IsText(*r)) {
      // Records end in a plain LF here; WriteText turns it into CR LF. An empty line inside a
      // region still gives an empty record.
      for (const std::u16string& line : zqtxt::ChainLines(static_cast<const _TYR_CandInf*>(r->recogPr)))
        records += Field(line) + u"\n";
    } else if (zqtxt::IsTable(*r)) {
      for (const auto& row : zqtxt::TableRows(*r)) {
        for (size_t k = 0; k < row.size(); ++k) records += (k == 0 ? u"" : u",") + Field(row[k]);
        records += u'\n';
      }
    }
  }
  return records;
}

}  // namespace

int TyrSaveCsvInit(int handle, const char* path) {
  return g_jobs.Open(handle, path, zqtxt::Encoding::kUtf8CrLf);
}

int TyrSaveCsvSave(int handle, _APL_REGN* first) {
  return g_jobs.With(handle, [&](zqtxt::WriterJob& job) {
    if (first == nullptr) return ZQTXT_EARGUMENT;
    std::u16string text = PageRecords(first);
    // Counted before the write, so a job whose only write failed closes with ZQTXT_EFILE and not
    // as a job without pages. A null page is not counted.
    ++job.pages;
    return zqtxt::WriteText(job, text) ? 0 : ZQTXT_EFILE;
  });
}

int TyrSaveCsvTerminate(int handle) { return g_jobs.Close(handle); }
