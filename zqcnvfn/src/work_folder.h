// The process's private work root: a folder of its own (mode 0700) in the
// user's private temporary folder named "ZqDoc-<process id>-…", made on
// first use after the roots of processes that are gone were removed;
// empty when none can be made. Job folders lie below it.
#pragma once
#include <filesystem>

namespace zqcnv {
std::filesystem::path ProcessWorkRoot();
}
