// The text and CSV back-ends: writer libraries outside the system, loaded
// from the driver's own folder when a job of their format starts and freed
// when it ends. Their three entries are C++ functions bound by their
// mangled names for exactly these signatures.
#include <mutex>

#include "conv_ctrl.h"
#include "job_table.h"
#include "platform/dynload.h"
#include "writer_names.h"

namespace zqcnv {
namespace {

using TextInit = int (*)(int, const char*, int);
using CsvInit = int (*)(int, const char*);
using PageEntry = int (*)(int, _APL_REGN*);
using TermEntry = int (*)(int);

// Mangled names of TyrSaveTextInit(int, const char*, int), TyrSaveTextFile(int,
// _APL_REGN*), TyrSaveTextTerminate(int) and the CSV writer's three.
constexpr const char* kTextEntries[3] = {"_Z15TyrSaveTextInitiPKci", "_Z15TyrSaveTextFileiP9_APL_REGN",
                                         "_Z20TyrSaveTextTerminatei"};
constexpr const char* kCsvEntries[3] = {"_Z14TyrSaveCsvInitiPKc", "_Z14TyrSaveCsvSaveiP9_APL_REGN",
                                        "_Z19TyrSaveCsvTerminatei"};

WriterNames g_names{"libzqtxt.so", "libzqcsv.so"};

int Page(const WriterBinding& w, int handle, _APL_REGN* regions) {
  if (w.entries[1] == nullptr) return ZQCNV_ERR_ENTRY;
  return reinterpret_cast<PageEntry>(w.entries[1])(handle, regions);
}

int Finish(WriterBinding* w, int handle) {
  std::lock_guard<platform::CriticalSection> lock(TableLock());
  if (w->entries[2] == nullptr) return ZQCNV_ERR_ENTRY;
  int result = reinterpret_cast<TermEntry>(w->entries[2])(handle);
  platform::FreeLibrary(w->module);
  w->Clear();
  return result;
}

}  // namespace

void SetWriterNames(const WriterNames& names) {
  std::lock_guard<platform::CriticalSection> lock(TableLock());
  g_names = names;
}

const WriterNames& CurrentWriterNames() { return g_names; }

int BindWriter(WriterBinding* w, const std::string& file, const char* const* entries, int count) {
  if (w->module != nullptr) return ZQCNV_ERR_ALREADY_LOADED;
  HMODULE module = LoadWriterLibrary(file);
  if (module == nullptr) return ZQCNV_ERR_FORMAT_OR_LIBRARY;
  for (int i = 0; i < count; ++i) {
    void* entry = platform::GetProcAddress(module, entries[i]);
    if (entry == nullptr) {
      platform::FreeLibrary(module);
      w->Clear();
      return ZQCNV_ERR_ENTRY;
    }
    w->entries[i] = entry;
  }
  w->module = module;
  return 0;
}

int CConvCtrl::InitTextConvert(const std::string& path, int variant) {
  std::lock_guard<platform::CriticalSection> lock(TableLock());
  if (int r = BindWriter(&textWriter, g_names.text, kTextEntries, 3); r != 0) return r;
  return reinterpret_cast<TextInit>(textWriter.entries[0])(handle, path.c_str(), variant);
}

int CConvCtrl::ExecTextConvert(_APL_REGN* regions) { return Page(textWriter, handle, regions); }

int CConvCtrl::TermTextConvert() { return Finish(&textWriter, handle); }

int CConvCtrl::InitCsvConvert(const std::string& path) {
  std::lock_guard<platform::CriticalSection> lock(TableLock());
  if (int r = BindWriter(&csvWriter, g_names.csv, kCsvEntries, 3); r != 0) return r;
  return reinterpret_cast<CsvInit>(csvWriter.entries[0])(handle, path.c_str());
}

int CConvCtrl::ExecCsvConvert(_APL_REGN* regions) { return Page(csvWriter, handle, regions); }

int CConvCtrl::TermCsvConvert() { return Finish(&csvWriter, handle); }

}  // namespace zqcnv
