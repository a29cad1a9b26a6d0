// ZqTXT: the page text in reading order.
#include "region_text.h"
#include "writer_jobs.h"
#include "zq/zqtxt.h"

namespace {

zqtxt::WriterJobs g_jobs;

std::u16string PageText(const _APL_REGN* first) {
  std::u16string page;
  for (const _APL_REGN* r = first; r != nullptr; r = r->next) {
    std::u16string block;
    if (zqtxt::IsText(*r)) {
      for (const std::u16string& line : zqtxt::ChainLines(static_cast<const _TYR_CandInf*>(r->recogPr)))
        block += line + u'\n';
    } else if (zqtxt::IsTable(*r)) {
      for (const auto& row : zqtxt::TableRows(*r)) {
        for (size_t k = 0; k < row.size(); ++k) block += (k == 0 ? u"" : u"\t") + row[k];
        block += u'\n';
      }
    }
    // Regions without text are skipped, so they add no blank lines. A block already ends in a line
    // end; the one added before the next block makes the blank line between them.
    if (block.empty()) continue;
    if (!page.empty()) page += u'\n';
    page += block;
  }
  return page;
}

}  // namespace

int TyrSaveTextInit(int handle, const char* path, int variant) {
  // Checked before Open, so an unknown variant creates no staging file.
  if (variant != 0 && variant != 1) return ZQTXT_EARGUMENT;
  return g_jobs.Open(handle, path, variant == 0 ? zqtxt::Encoding::kUtf8Lf : zqtxt::Encoding::kCp932CrLf);
}

int TyrSaveTextFile(int handle, _APL_REGN* first) {
  return g_jobs.With(handle, [&](zqtxt::WriterJob& job) {
    if (first == nullptr) return ZQTXT_EARGUMENT;
    std::u16string text = PageText(first);
    // The count is read before it goes up: the first page sees 0 and gets no form feed, later
    // pages start with one, and none follows the last page.
    if (job.pages++ > 0) text.insert(0, u"\f");
    return zqtxt::WriteText(job, text) ? 0 : ZQTXT_EFILE;
  });
}

int TyrSaveTextTerminate(int handle) { return g_jobs.Close(handle); }
