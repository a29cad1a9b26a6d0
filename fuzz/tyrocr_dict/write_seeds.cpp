// Writes the seed inputs of the dictionary fuzz targets below a corpus
// folder: dictionary/, dictionary_zul/ and user_dictionary/ (made when
// missing). Usage: dict_fuzz_seeds <corpus folder>, normally fuzz/corpus.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jchar/DictionaryFormat.h"
#include "jchar/tests/DicBuilder.h"

namespace {

// Counts seeds that could not be written, so one failure does not stop the rest and main can still
// return 1 at the end.
int g_failures = 0;

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state and flush pushes out buffered bytes, so this
  // one test catches both open and write errors.
  if (!out.flush()) {
    std::fprintf(stderr, "dict_fuzz_seeds: cannot write %s\n", path.c_str());
    ++g_failures;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dict_fuzz_seeds <corpus folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  // Passing an error code keeps create_directories from throwing; a folder that could not be made
  // shows up when Write fails to open its file.
  std::error_code ec;
  for (const char* sub : {"dictionary", "dictionary_zul", "user_dictionary"})
    std::filesystem::create_directories(folder + "/" + sub, ec);
  const std::string recog = std::string(folder) + "/dictionary/";
  const std::string zul = std::string(folder) + "/dictionary_zul/";
  dictest::RecognitionDic d;
  d.classes = {{u'A', 0x8}, {u'1', 0x4}, {u'あ', 0x100}, {u'ー', 0x200}, {u'、', 0x2}};
  d.variants = {{u'ー', 0, 3}};
  d.kana = {2};
  Write(recog + "host", dictest::Build(d));
  d.variants.push_back({u'あ', 0, dicfile::kWornAlternate | 2});  // a worn alternate of あ
  Write(recog + "host-worn-alternate", dictest::Build(d));
  // Each seed builds on the state the last one left in d, so the worn variant must go before the
  // next build, while otherOrder stays set for both remaining files.
  d.variants.pop_back();
  d.otherOrder = true;
  Write(recog + "other-order", dictest::Build(d));
  d.post = {1, 2, 3, 4, 5, 6, 7, 8};
  d.variants.push_back({u'、', 0, 4});
  d.variantCapacity = 1;
  Write(recog + "other-order-post-full", dictest::Build(d));

  dictest::ZulDic z;
  Write(zul + "version3", dictest::BuildZul(z));
  z.versionWord = false;
  z.sjisCodes = {0x30, 0x41, 0x61, 0x82A0, 0x8341, 0x88EA};
  // Matches the six codes listed above.
  z.catSize = 6;
  Write(zul + "version0", dictest::BuildZul(z));

  // User pattern dictionaries: the current form and the two older ones.
  const std::string user = std::string(folder) + "/user_dictionary/";
  // Makes two records filled with 0x11 that begin with their code. The Shift-JIS form puts 0x8341
  // (ア) first and 0x41 (A) second, the reverse of the Unicode form.
  auto records = [](int size, bool sjisOther) {
    std::vector<uint8_t> data;
    for (uint16_t code : {sjisOther ? uint16_t{0x8341} : uint16_t{u'A'}, sjisOther ? uint16_t{0x41} : uint16_t{u'ア'}}) {
      std::vector<uint8_t> r(static_cast<size_t>(size), 0x11);
      dictest::Put16(r, 0, code, sjisOther);
      data.insert(data.end(), r.begin(), r.end());
    }
    return data;
  };
  dictest::UserDicImage now;
  now.data = records(568, false);
  now.index = {{u'A', 1, 0}, {u'ア', 1, 1}, {0xFFF0, 0, 2}};
  now.times = {{0, 0, 10}, {1, 1, 20}};
  Write(user + "current", now.Bytes());
  dictest::UserDicImage old = now;
  old.magic = 0x85585885u;
  old.keyVersion = old.recVersion = 0;
  old.other = true;
  old.data = records(564, true);
  // Entries ascend by code while the last field follows record order: 0x41 is record 1 and 0x8341
  // record 0.
  old.index = {{0x41, 1, 1}, {0x8341, 1, 0}, {0xFFF0, 0, 2}};
  old.times = {{1, 0, 100}, {0, 1, 200}};
  old.tail = {0, 0, 0, 8, 0, 0, 0, 5, 0, 0, 0, 6};
  Write(user + "old564", old.Bytes());
  old.versionBlock = false;
  // Index and times carry over from the 564-byte form, which works because the records keep their
  // order.
  old.data = records(560, true);
  old.tail = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 10};
  Write(user + "old560", old.Bytes());
  return g_failures == 0 ? 0 : 1;
}
