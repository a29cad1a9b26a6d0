// Checks of a written package by the tools that read such files: Python's
// zipfile test, unzip's test, xmllint on every XML part, and the element
// order and integer values that the Office Open XML schemas require
// (schema_order.py).
#pragma once
#include <string>
#include <vector>

namespace zqtest {

// The entry names of a zip file in their stored order.
std::vector<std::string> PackageEntries(const std::string& zipPath);
// The bytes of one entry.
std::string PackageEntry(const std::string& zipPath, const std::string& name);
// Empty when every check passes, else what failed.
std::string CheckPackage(const std::string& zipPath);
// Empty when every part keeps the schemas' element order and integer
// values, else the faults.
std::string CheckSchemaOrder(const std::string& zipPath);
// Empty when xmllint reads the file without complaint, else its output.
std::string CheckXml(const std::string& path);

}  // namespace zqtest
