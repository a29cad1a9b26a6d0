// What the three save entries share: the work folder a save uses.
#pragma once
#include <string>

struct _ZqCNVMNGINFO;

// The work folder of an entry of the given kind ("DOCX", "XLSX", "PPTX"),
// ending in "/": with a temporary folder in the record, that folder plus
// the kind, made with one level when missing (the level above must
// exist); else the private temporary folder plus "ZqOOXML/<kind>", made
// level by level. A folder that cannot be made shows when the package is
// saved into it.
std::string MakeEntryWorkFolder(const _ZqCNVMNGINFO* info, const char* kind);
