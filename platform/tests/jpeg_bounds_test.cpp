// The coded bytes of a JPEG stream, what a frame's blocks must fit in, and
// the charge of libjpeg's work against the bytes it takes as data.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "jpeg_test_streams.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/jpeg_bounds.h"

namespace {
// The coded bytes counted from the start of a stream written to a file.
int64_t Coded(const std::string& stream, unsigned restartInterval = 0) {
  const std::string dir = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "jpegbytes");
  const std::string path = platform::JoinPath(dir, "s.jpg");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -2;
  std::fwrite(stream.data(), 1, stream.size(), f);
  std::fclose(f);
  const int fd = open(path.c_str(), O_RDONLY);
  const int64_t coded = platform::JpegCodedBytes(fd, 0, restartInterval);
  close(fd);
  platform::DeleteTree(dir);
  return coded;
}

std::string S(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}
}  // namespace

// Counted: the data of every scan, a stuffed 0xFF as its two bytes.
// Not counted: restart markers, fill bytes, the segments between scans
// (tables, comments, the next scan's header), what follows a restart
// marker in a scan without an interval, and whatever follows the end of
// the image, also when the end is missing.
TEST(JpegBounds, CodedBytesAreTheScansDataUpToTheEnd) {
  const std::string data = S({1, 2, 3, 0xFF, 0x00, 4});  // 6 bytes
  const std::string comment = S({0xFF, 0xFE, 0x00, 0x06}) + "abcd";
  const std::string sos = S({0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 63, 0});
  const std::string eoi = S({0xFF, 0xD9});
  const struct {
    const char* what;
    std::string stream;
    int64_t coded;
    unsigned restartInterval = 0;
  } cases[] = {
      {"one scan", data + eoi, 6},
      {"zeros after the end", data + eoi + std::string(100000, '\0'), 6},
      {"no end", data + std::string(10, 'x'), 16},
      {"restart markers and fill", data + S({0xFF, 0xD0}) + data + S({0xFF, 0xFF, 0xD7}) + eoi, 12, 4},
      // Without a restart interval libjpeg ends the scan at a restart
      // marker and skips what follows it up to the next marker.
      {"a restart marker without an interval", data + S({0xFF, 0xD0}) + std::string(5000, 'j') + eoi, 6},
      {"an interval set between scans", data + S({0xFF, 0xDD, 0, 4, 0, 9}) + sos + data + S({0xFF, 0xD1}) + data + eoi,
       18},
      {"two scans with a comment between", data + comment + std::string(5, 'g') + sos + data + eoi, 12},
      {"a segment longer than the file", data + S({0xFF, 0xC4, 0xFF, 0xFF}) + "xy", 6},
      {"a length below two", data + S({0xFF, 0xC4, 0x00, 0x01}) + data + eoi, 6},
  };
  for (const auto& c : cases) EXPECT_EQ(Coded(c.stream, c.restartInterval), c.coded) << c.what;
}

namespace {
struct Outcome {
  bool decoded = false, exceeded = false, backed = false;
  int64_t data = 0, coded = 0;
  unsigned rows = 0, height = 0;  // rows put out, of the page's
};
struct Err {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
void Jump(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Err*>(cinfo->err)->jump, 1); }
void Quiet(j_common_ptr) {}

// The stream written to a file of a new folder, opened for reading.
FILE* WrittenStream(const std::string& stream, std::string* dir) {
  *dir = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "jpegwork");
  const std::string path = platform::JoinPath(*dir, "s.jpg");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return nullptr;
  std::fwrite(stream.data(), 1, stream.size(), f);
  std::fclose(f);
  return std::fopen(path.c_str(), "rb");
}

// A decompressor whose errors jump back to the caller's setjmp.
void CreateJumping(jpeg_decompress_struct* c, Err* err) {
  c->err = jpeg_std_error(&err->mgr);
  err->mgr.error_exit = Jump;
  err->mgr.output_message = Quiet;
  jpeg_create_decompress(c);
}

// Decodes a stream through libjpeg with the work bound attached (and no
// check of the frame before it, so that the charge alone decides), given
// the coded bytes counted before decoding as the readers give them.
void DecodeBounded(const std::string& stream, Outcome* out) {
  std::string dir;
  FILE* f = WrittenStream(stream, &dir);
  ASSERT_NE(f, nullptr);
  jpeg_decompress_struct c;
  Err err;
  CreateJumping(&c, &err);
  platform::JpegWorkBound bound;
  jpeg_stdio_src(&c, f);
  bound.Attach(&c);
  std::vector<unsigned char> row;
  if (setjmp(err.jump) == 0) {
    jpeg_read_header(&c, TRUE);
    out->backed = platform::JpegStreamBacksFrame(c, f);
    out->coded = platform::JpegStreamCodedBytes(c, f);
    bound.Start(&c, 0, -1, out->coded);
    jpeg_start_decompress(&c);
    out->height = c.output_height;
    row.resize(size_t{c.output_width} * c.output_components);
    while (c.output_scanline < c.output_height) {
      JSAMPROW p = row.data();
      jpeg_read_scanlines(&c, &p, 1);
      out->rows = c.output_scanline;
    }
    bound.Finish(&c);
    jpeg_finish_decompress(&c);
    out->decoded = true;
  }
  out->exceeded = bound.Exceeded();
  out->data = bound.DataBytes();
  jpeg_destroy_decompress(&c);
  std::fclose(f);
  platform::DeleteTree(dir);
}

// A grey page with restart markers after every row of blocks and `junk`
// bytes before each, which libjpeg skips (the row is whole by then): a
// pattern, or white.
std::string JunkBeforeRestarts(int width, int height, size_t junk, bool white = false) {
  const std::string page = jpegtest::EncodeJpeg(
      width, height, 1, jpegtest::Coding::kOptimised, white ? 10 : 75,
      [white](int y, std::vector<unsigned char>& row) {
        for (size_t x = 0; x < row.size(); ++x)
          row[x] = white ? 255 : static_cast<unsigned char>((x * 7 + y * 3) & 0xFF);
      },
      (width + 7) / 8);
  std::string out;
  for (size_t i = 0; i < page.size(); ++i) {
    if (i + 1 < page.size() && static_cast<unsigned char>(page[i]) == 0xFF &&
        (static_cast<unsigned char>(page[i + 1]) & 0xF8) == 0xD0)
      out += std::string(junk, '\x55');
    out += page[i];
  }
  return out;
}
}  // namespace

// What libjpeg skips or makes up pays for nothing: a scan cut short (the
// rest filled with zeros), the bytes after a restart marker in a scan with
// no interval, a frame an arithmetic-coded stream's few bytes cannot fill,
// and 64 passes of a few bytes each end the decoding; pages whose data
// pays for them (valid all-zero data at two bits a block among them, and a
// few repeated passes) decode, and bytes skipped before restart markers are
// not counted as data.
TEST(JpegBounds, WorkIsChargedToTheDataLibjpegTakes) {
  const std::string white = jpegtest::WhiteJpeg(2048, 2048, 1, jpegtest::Coding::kBaseline);
  const std::string cut = white.substr(0, jpegtest::ScanDataStart(white) + 50) + "\xFF\xD9";
  const std::string progressive = jpegtest::WhiteJpeg(2048, 2048, 1, jpegtest::Coding::kProgressive);
  const struct {
    const char* what;
    std::string stream;
    bool decoded;
  } cases[] = {
      {"a scan cut short", cut, false},
      {"bytes after a restart marker", jpegtest::SkippedAfterRestart(2048, 2048, 2048 * 2048 / 512 + 4096), false},
      {"arithmetic coding", jpegtest::ForgeFrame(jpegtest::WhiteJpeg(16, 16, 1, jpegtest::Coding::kArithmetic), 2048,
                                                 2048),
       false},
      {"64 passes of a few bytes", jpegtest::RepeatFirstAcScan(progressive, 58), false},
      {"a few repeated passes", jpegtest::RepeatFirstAcScan(progressive, 16), true},
      {"a white page", white, true},
      {"a progressive page", progressive, true},
      {"valid all-zero data", jpegtest::ZeroDataJpeg(2048, 2048), true},
  };
  for (const auto& c : cases) {
    Outcome out;
    DecodeBounded(c.stream, &out);
    EXPECT_EQ(out.decoded, c.decoded) << c.what;
    EXPECT_EQ(out.exceeded, !c.decoded) << c.what;
  }
  // 64 rows of 600 skipped bytes each: counted before decoding, not as
  // data once libjpeg has skipped them.
  Outcome junk;
  DecodeBounded(JunkBeforeRestarts(512, 512, 600), &junk);
  EXPECT_TRUE(junk.decoded);
  EXPECT_GT(junk.coded, 63 * 600);
  EXPECT_LT(junk.data, junk.coded - 60 * 600);
}

// A page over 100 million pixels is judged by all the data its stream
// holds, wherever it lies: a photograph whose sky (its top third) takes
// next to no data and a page whose top margin takes none decode. Bytes
// libjpeg skips are no data, told before the rows are made: a white page
// whose restart markers each follow 8 KB that it skips, and one with 7 MB
// after its last block (which libjpeg takes for data only once its rows
// are out), are refused before decoding; decoded anyway, they are refused
// as the bytes are skipped (a quarter of the rows out), or at the end.
TEST(JpegBounds, ALargePageIsJudgedByTheDataItHoldsAsAWhole) {
  const std::string white = jpegtest::WhiteJpeg(12000, 9000, 1, jpegtest::Coding::kBaseline);
  const size_t end = white.size() - 2;
  const struct {
    const char* what;
    std::string stream;
    bool decoded;
    double rowsOut;  // at most this share of the rows put out
  } cases[] = {
      {"a sky over its top third", jpegtest::SkyPhotoJpeg(12000, 9000), true, 1},
      {"a blank top margin", jpegtest::GreyTextScanJpeg(9921, 14031), true, 1},
      {"bytes skipped before restart markers", JunkBeforeRestarts(12000, 9000, 8000, true), false, 0.3},
      {"bytes after the last block", white.substr(0, end) + std::string(7 << 20, '\x55') + white.substr(end), false, 1},
  };
  for (const auto& c : cases) {
    Outcome out;
    DecodeBounded(c.stream, &out);
    EXPECT_GE(out.coded * 16, 108'000'000) << c.what;  // the stream's bytes back the page
    EXPECT_EQ(out.backed, c.decoded) << c.what;
    EXPECT_EQ(out.decoded, c.decoded) << c.what;
    EXPECT_EQ(out.exceeded, !c.decoded) << c.what;
    EXPECT_LE(out.rows, c.rowsOut * out.height) << c.what;
  }
}

// A 20000 x 20000 grey page of valid all-zero data (two bits a block, 1.6
// MB) followed by 27 MB of bytes libjpeg would skip after its last row,
// then its end, or a second scan's header (an error to libjpeg once the
// frame is whole): refused before its rows are made, in a few MB of
// memory.
TEST(JpegBounds, DataAfterTheLastBlockIsToldBeforeDecoding) {
  const std::string zero = jpegtest::ZeroDataJpeg(20000, 20000);
  const std::string junk = zero.substr(0, zero.size() - 2) + std::string(27 << 20, '\x55');
  for (const std::string& tail : {std::string("\xFF\xD9"), std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x00\xFF\xD9", 13)}) {
    SCOPED_TRACE(tail.size());
    std::string dir;
    FILE* f = WrittenStream(junk + tail, &dir);
    ASSERT_NE(f, nullptr);
    jpeg_decompress_struct c;
    Err err;
    CreateJumping(&c, &err);
    jpeg_stdio_src(&c, f);
    bool backed = true;
    int64_t coded = 0;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    if (setjmp(err.jump) == 0) {
      jpeg_read_header(&c, TRUE);
      backed = platform::JpegStreamBacksFrame(c, f, &coded);
    }
    getrusage(RUSAGE_SELF, &after);
    jpeg_destroy_decompress(&c);
    std::fclose(f);
    platform::DeleteTree(dir);
    EXPECT_GE(coded * 16, int64_t{400'000'000});  // all its bytes would back it
    EXPECT_FALSE(backed);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 << 10);  // KB
  }
}
