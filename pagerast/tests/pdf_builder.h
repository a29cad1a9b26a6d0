// PDF files assembled from object bodies with a correct cross-reference
// table, and Flate coding, for the rasteriser's tests and benchmarks.
#pragma once
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pagerast_test {

// Builds "%PDF-1.4" files: object n is objects[n - 1]; a body that starts
// with "<<" and has stream data is written as a stream.
class PdfBuilder {
 public:
  int Add(const std::string& body) {
    objects.push_back(body);
    return static_cast<int>(objects.size());
  }
  int AddStream(const std::string& dict, const std::string& data) {
    return Add(dict + "\nstream\n" + data + "\nendstream");
  }
  void Set(int n, const std::string& body) { objects[n - 1] = body; }
  // trailer is the inside of the trailer dictionary.
  std::string Build(const std::string& trailer) const {
    std::string out = "%PDF-1.4\n%" + std::string(padding, 'x') + "\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
      char line[32];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " " + trailer + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
  }
  std::vector<std::string> objects;
  size_t padding = 1100;  // a comment's bytes after the header line
};

inline std::string Deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
  out.resize(size);
  return out;
}

}  // namespace pagerast_test
