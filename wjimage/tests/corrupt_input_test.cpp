// Damaged files of every format must be refused or read without touching
// memory outside the buffers (the sanitizers watch every run).
#include <gtest/gtest.h>
#include <fstream>
#include "file_fixture.h"

using namespace wjtest;

namespace {
class CorruptInput : public FileFixture {};
}  // namespace

// Nothing is asserted about the damaged loads: a refused page and a decoded one both pass, and a
// run fails only by crashing or through the sanitizers.
TEST_F(CorruptInput, MutatedFilesOfEveryFormat) {
  CDIB dib;
  _RESOLUTION r{200, 200, 2};
  struct Source {
    int code;
    int bits;
    const char* name;
  } sources[] = {{1, 1, "a.tif"}, {1, 8, "b.tif"}, {1, 24, "c.tif"}, {2, 8, "d.bmp"}, {3, 4, "e.pcx"},
                 {4, 8, "f.dcx"},  {5, 24, "g.jpg"}, {6, 1, "h.tif"}, {3, 24, "i.pcx"}};
  for (const Source& s : sources) {
    dib.SetDIBPointer(s.bits == 1 ? BitmapDib(ScannedPage(61, 23)) : MakeImage(s.bits, 61, 23), r);
    std::string path = Path(s.name);
    ASSERT_EQ(dib.StoreFile(const_cast<char*>(path.c_str()), s.code), 1) << s.name;
    std::ifstream in(path, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), {});
    unsigned seed = 12345;
    // The fixed seed, restarted for each source, repeats the same edits on every run, so a failure
    // can be reproduced. The shift drops the low bits, which repeat after a short period.
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int round = 0; round < 80; ++round) {
      std::string bytes = original;
      int edits = 1 + static_cast<int>(rnd() % 6);
      for (int k = 0; k < edits; ++k) {
        size_t at = rnd() % bytes.size();
        if (at < 2) at = 2;  // keep the format's first bytes
        bytes[at] = static_cast<char>(rnd());
      }
      // Rounds 9, 19 and so on up to 79 also lose their tail; at least 2 bytes remain, at most one
      // less than the original had.
      if (round % 10 == 9) bytes.resize(2 + rnd() % (bytes.size() - 2));  // truncated
      std::string damaged = Path(std::string("x") + s.name);
      std::ofstream(damaged, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      {
        CDIB load;
        unsigned long pages = load.GetTotalPage(const_cast<char*>(damaged.c_str()));
        // The count is read from damaged bytes, so it is capped at 4 while still unsigned long; a
        // huge value cast straight to int could turn negative.
        for (int page = 1; page <= 2 && page <= static_cast<int>(std::min(pages, 4ul)); ++page)
          load.LoadDIBObject(const_cast<char*>(damaged.c_str()), page);
      }
    }
  }
}
