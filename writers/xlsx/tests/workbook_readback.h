// Workbooks read back by their real consumers: openpyxl and LibreOffice.
#pragma once
#include <cstdlib>
#include <string>

#include "test_support.h"

namespace xlsxtest {

// openpyxl's reading: "sheet NAME", "REF=value" lines and "merge A1:B2"
// lines; with the tool's complaint when it cannot read the file. The
// system's Python, which has the distribution's openpyxl.
inline std::string OpenpyxlDump(const std::string& xlsx) {
  const std::string script = std::string(std::getenv("TYR_SOURCE_DIR")) + "/writers/xlsx/tests/read_workbook.py";
  zqtest::ToolResult r = zqtest::RunTool({"/usr/bin/python3", script, xlsx});
  return r.status == 0 ? r.output : "openpyxl failed: " + r.output;
}

// The first sheet as UTF-8 CSV by LibreOffice headless, or "" when it is not
// installed (the caller skips).
inline std::string LibreOfficeCsv(const std::string& xlsx, const std::string& folder) {
  if (!zqtest::Exists("/usr/bin/soffice")) return "";
  zqtest::ToolResult r = zqtest::RunTool({"/usr/bin/soffice", "--headless", "-env:UserInstallation=file://" + folder + "/profile",
                                          "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", folder, xlsx});
  const std::string base = xlsx.substr(xlsx.find_last_of('/') + 1);
  const std::string csv = folder + "/" + base.substr(0, base.rfind('.')) + ".csv";
  return zqtest::Exists(csv) ? zqtest::ReadFile(csv) : "soffice failed: " + r.output;
}

}  // namespace xlsxtest
