// The process's private work root: a folder of its own (mode 0700) in the
// user's private temporary folder, made on first use; empty when none can
// be made. Job folders lie below it.
#pragma once
#include <filesystem>

namespace zqcnv {
std::filesystem::path ProcessWorkRoot();
}
