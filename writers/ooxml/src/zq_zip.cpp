// The packager over libzip. libzip writes the archive to a new file beside
// the final path and renames it when zip_close succeeds; on any failure
// the archive is discarded and the final path keeps its old content.
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "zqooxml/zq_zip.h"

namespace {

namespace fs = std::filesystem;

// The regular files below the folder, relative, with "/" separators.
std::vector<std::string> FilesBelow(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_regular_file(st)) files.push_back(it->path().lexically_relative(folder).generic_string());
  }
  return ec ? std::vector<std::string>{} : files;
}

std::vector<std::string> InPackageOrder(std::vector<std::string> files, const std::vector<std::string>& order) {
  std::sort(files.begin(), files.end());
  std::vector<std::string> leading = {"[Content_Types].xml"};
  leading.insert(leading.end(), order.begin(), order.end());
  std::vector<std::string> out;
  for (const std::string& name : leading) {
    auto it = std::find(files.begin(), files.end(), name);
    if (it == files.end()) continue;
    out.push_back(*it);
    files.erase(it);
  }
  out.insert(out.end(), files.begin(), files.end());
  return out;
}

}  // namespace

int ZqZip(const char* zipPath, const char* folder) { return ZqZip(zipPath, folder, {}); }

int ZqZip(const char* zipPath, const char* folder, const std::vector<std::string>& partOrder) {
  if (zipPath == nullptr || folder == nullptr || *zipPath == 0) return ZQZIP_EARGUMENT;
  const fs::path root(folder);
  const std::vector<std::string> files = InPackageOrder(FilesBelow(root), partOrder);
  if (files.empty()) return ZQZIP_EARGUMENT;

  int error = 0;
  zip_t* archive = zip_open(zipPath, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) return ZQZIP_EWRITE;
  for (const std::string& name : files) {
    const std::string full = (root / name).string();
    zip_source_t* source = zip_source_file(archive, full.c_str(), 0, -1);
    if (source == nullptr) {
      zip_discard(archive);
      return ZQZIP_EWRITE;
    }
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      zip_discard(archive);
      return ZQZIP_EWRITE;
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0) {
      zip_discard(archive);
      return ZQZIP_EWRITE;
    }
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return ZQZIP_EWRITE;
  }
  return ZQZIP_OK;
}
