/*
 * Runs command-line tools over a finished zip package and joins what they report into one string,
 * which stays empty when nothing failed. CheckPackage drives the rest: it tests the archive twice,
 * extracts the XML parts one at a time for xmllint, then appends the schema check. Failures
 * accumulate instead of stopping the run, so one call can report several.
 */
#include "package_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "test_support.h"

namespace zqtest {

std::vector<std::string> PackageEntries(const std::string& zipPath) {
  std::vector<std::string> names;
  std::istringstream lines(RunTool({"unzip", "-Z1", zipPath}).output);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

std::string PackageEntry(const std::string& zipPath, const std::string& name) {
  std::string pattern;  // unzip reads "[" as the start of a wildcard class
  // A class holding just "[" matches that character itself, so "[Content_Types].xml" is asked for
  // as "[[]Content_Types].xml".
  for (char c : name) pattern += c == '[' ? std::string("[[]") : std::string(1, c);
  return RunTool({"unzip", "-p", zipPath, pattern}).output;
}

std::string CheckXml(const std::string& path) {
  ToolResult r = RunTool({"xmllint", "--noout", path});
  // Output counts as a failure even with status 0, so a mere warning fails the part.
  return r.status == 0 && r.output.empty() ? std::string() : "xmllint " + path + ": " + r.output;
}

std::string CheckPackage(const std::string& zipPath) {
  std::string failures;
  ToolResult py = RunTool({"python3", "-m", "zipfile", "-t", zipPath});
  if (py.status != 0) failures += "zipfile: " + py.output;
  ToolResult unzip = RunTool({"unzip", "-t", zipPath});
  if (unzip.status != 0 || unzip.output.find("No errors detected") == std::string::npos)
    failures += "unzip: " + unzip.output;
  // xmllint is given a path, so each part in turn overwrites this one file beside the package; it
  // is removed after the loop.
  const std::string scratch = zipPath + ".part";
  for (const std::string& name : PackageEntries(zipPath)) {
    if (name.size() < 4 || (name.substr(name.size() - 4) != ".xml" && name.substr(name.size() - 5) != ".rels"))
      continue;
    WriteFile(scratch, PackageEntry(zipPath, name));
    failures += CheckXml(scratch);
  }
  std::remove(scratch.c_str());
  return failures + CheckSchemaOrder(zipPath);
}

std::string CheckSchemaOrder(const std::string& zipPath) {
  const char* source = std::getenv("TYR_SOURCE_DIR");
  // Without the variable the scripts are looked up from the current directory.
  const std::string folder = std::string(source != nullptr ? source : ".") + "/writers/";
  ToolResult r = RunTool({"/usr/bin/python3", folder + "ooxml/tests/schema_order.py", zipPath});
  std::string faults = r.status == 0 ? std::string() : "schema order: " + r.output;
  // A word-processing package goes through python-docx as well, which
  // refuses sizes and alignments the schema does not allow.
  const std::vector<std::string> entries = PackageEntries(zipPath);
  if (std::find(entries.begin(), entries.end(), "word/document.xml") != entries.end()) {
    ToolResult docx = RunTool({"/usr/bin/python3", folder + "docx/tests/read_docx.py", zipPath});
    if (docx.status != 0) faults += "python-docx: " + docx.output;
  }
  return faults;
}

}  // namespace zqtest
