// Streams into work files, the filter chain, and the image files written
// for image XObjects.
#include <gtest/gtest.h>
#include <tiffio.h>

#include "pdf_document.h"
#include "pdf_stream.h"
#include "tree_doc.h"
#include "xobject_image.h"

namespace pagerast_test {
namespace {

// Builds small PDFs and checks what reaches the disk: a stream's work file before and after
// decoding, and the TIFF or BMP written for an image. Each test first calls OpenWith, which writes
// the document and opens it in context, and then loads objects from it by number. The catalog and
// the page tree take numbers 1 and 2, so the first body passed in is object 3. Dictionaries carry
// their own /Length as text, which lets a test give an indirect or wrong one.
class StreamTest : public ScratchTest {
 protected:
  // A document whose objects 2.. are the given bodies (object 1 a catalog
  // over an empty tree is enough to open it).
  void OpenWith(const std::vector<std::string>& bodies) {
    PdfBuilder pdf;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Add("<< /Type /Pages /Kids [] /Count 0 >>");
    for (const auto& b : bodies) pdf.Add(b);
    // A failed ASSERT returns from this helper only; the calling test still runs on.
    ASSERT_TRUE(context.Document().Open(Write("s.pdf", pdf.Build("/Root 1 0 R"))));
  }
  static std::string Stream(const std::string& dict, const std::string& data) {
    return dict + "\nstream\n" + data + "\nendstream";
  }
  bool Load(int number, CPDFStream& stream) {
    return context.Document().ReadStreamObject(CPDFReference(number, 0), stream);
  }
  bool LoadImage(int number, CPDFXObjectImage& image) {
    std::string body;
    // The && matters: ReadObject must run first, because the file position it leaves is what Load
    // takes along with the body.
    return context.Document().ReadObject(CPDFReference(number, 0), body) &&
           image.Load(body, context.Document().m_file.GetPosition());
  }
  CPDF context;
};

TEST_F(StreamTest, FilterChain) {
  const std::string text = "q 612 0 0 792 0 0 cm /Im0 Do Q";
  const std::string flate = Deflate(text);
  // Objects 3 to 11 in order. Object 8 is the bare number 6, the indirect /Length of object 7, so
  // six of its ten data bytes are kept. Object 10 declares six bytes less than the compressed data
  // has.
  OpenWith({Stream("<< /Length 5 >>", "hello"),
            Stream("<< /Length " + std::to_string(flate.size()) + " /Filter /FlateDecode >>", flate),
            Stream("<< /Length " + std::to_string(flate.size()) + " /Filter [/Fl] >>", flate),
            Stream("<< /Length 4 /Filter /A85 >>", "abcd"),
            Stream("<< /Length 8 0 R >>", "0123456789"), "6",
            Stream("<< /Length 99999 >>", "tail"),
            Stream("<< /Length " + std::to_string(flate.size() - 6) + " /Filter /FlateDecode >>", flate),
            Stream("<< /Length 9 /Filter /FlateDecode >>", "not flate")});
  std::string kept;
  {
    // The block ends this stream's life before the file check below it, so the name is copied to
    // kept first.
    CPDFStream plain;
    ASSERT_TRUE(Load(3, plain));
    ASSERT_TRUE(plain.Decode());
    EXPECT_EQ(ReadFile(plain.GetWorkFileName()), "hello");
    kept = plain.GetWorkFileName();
    EXPECT_EQ(kept.substr(kept.size() - 5), ".strm");
  }
  EXPECT_FALSE(platform::FileExists(kept));  // the work file goes with the stream
  for (int n : {4, 5}) {
    CPDFStream s;
    ASSERT_TRUE(Load(n, s));
    ASSERT_TRUE(s.Decode()) << n;
    EXPECT_EQ(ReadFile(s.GetWorkFileName()), text) << n;
  }
  // These live to the end of the test, so the last check counts leftover inflate files while their
  // streams still exist.
  CPDFStream a85, byRef, beyond, cut, corrupt;
  ASSERT_TRUE(Load(6, a85));
  EXPECT_FALSE(a85.Decode());
  ASSERT_TRUE(Load(7, byRef));
  EXPECT_EQ(ReadFile(byRef.GetWorkFileName()), "012345");
  ASSERT_TRUE(Load(9, beyond));  // Length past the end of the file: copied to the end
  EXPECT_EQ(ReadFile(beyond.GetWorkFileName()).substr(0, 4), "tail");
  ASSERT_TRUE(Load(10, cut));
  ASSERT_TRUE(cut.Decode());  // what was inflated stays
  // With position 0, rfind can match only at the start, so this asks whether the output is a
  // prefix of text.
  EXPECT_EQ(text.rfind(ReadFile(cut.GetWorkFileName()), 0), 0u);
  ASSERT_TRUE(Load(11, corrupt));
  EXPECT_FALSE(corrupt.Decode());
  // A failed decode leaves the undecoded bytes in the work file.
  EXPECT_EQ(ReadFile(corrupt.GetWorkFileName()), "not flate");
  EXPECT_EQ(CountFiles(context.Document().WorkFolder(), "inflate"), 0u);
}

TEST_F(StreamTest, FaxImagesBecomeTiffFiles) {
  // The explicit length is needed because the third byte is zero, where a plain literal would end.
  const std::string fax("\x26\xA0\x00\x10", 4);  // any bytes: they are wrapped, not read
  OpenWith({Stream("<< /Type /XObject /Subtype /Image /Width 1728 /Height 20 /ColorSpace /DeviceGray "
                   "/BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 1728 >> /Length 4 >>",
                   fax),
            Stream("<< /Subtype /Image /Width 16 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1 "
                   "/Filter [/FlateDecode /CCITTFaxDecode] /Length " + std::to_string(Deflate(fax).size()) + " >>",
                   Deflate(fax)),
            Stream("<< /Subtype /Image /Width 16 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1 "
                   "/Filter /CCITTFaxDecode /Length 0 >>", ""),
            Stream("<< /Subtype /Image /Width 16 /Height 2 /ColorSpace [/ICCBased 5 0 R] /BitsPerComponent 8 "
                   "/Filter /DCTDecode /Length 4 >>", "\xFF\xD8\xFF\xD9")});
  const std::string out = dir + "/fax.tif";
  CPDFXObjectImage g4, g3, empty, icc;
  ASSERT_TRUE(LoadImage(3, g4));
  EXPECT_EQ(g4.m_kind, kImageFaxG4);
  ASSERT_TRUE(g4.WriteImageFile(out));
  const std::string tiff = ReadFile(out);
  // Must hold before the substr below, which throws when the start lies past the end.
  ASSERT_EQ(tiff.size(), 246u + 4);
  EXPECT_EQ(tiff.substr(246), fax);
  TIFF* t = TIFFOpen(out.c_str(), "r");
  ASSERT_NE(t, nullptr);
  // TIFFGetField writes through untyped variadic pointers, so these widths must match the tags: 32
  // bits for the dimensions, 16 for the compression.
  uint32_t width = 0, height = 0;
  uint16_t compression = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
  TIFFClose(t);
  EXPECT_EQ(width, 1728u);
  EXPECT_EQ(height, 20u);
  EXPECT_EQ(compression, 4);

  ASSERT_TRUE(LoadImage(4, g3));  // inflated first, then wrapped; no K: group 3
  EXPECT_EQ(g3.m_kind, kImageFaxG3);
  ASSERT_TRUE(g3.WriteImageFile(out));
  EXPECT_EQ(ReadFile(out).substr(246), fax);
  // 8 header bytes and a 2-byte entry count precede the 12-byte entries; the fifth entry starts at
  // 58 and its value lies 8 bytes in, at 66.
  EXPECT_EQ(static_cast<unsigned char>(ReadFile(out)[10 + 12 * 4 + 8]), 3);  // Compression

  ASSERT_TRUE(LoadImage(5, empty));
  // An image without data loads and is refused only at writing, while the next one is already
  // refused at loading.
  EXPECT_FALSE(empty.WriteImageFile(out));
  EXPECT_FALSE(LoadImage(6, icc));
}

TEST_F(StreamTest, OneBitImagesBecomeBmpFiles) {
  // Width 10: rows of 2 bytes in the data, 4 in the BMP.
  const std::string rows = std::string("\xFF\xC0\x80\x40", 4);
  OpenWith({Stream("<< /Subtype /Image /Width 10 /Height 2 /ImageMask true /Decode [1 0] /Length 4 >>", rows),
            Stream("<< /Subtype /Image /Width 10 /Height 2 /ImageMask true /Length 4 >>", rows),
            Stream("<< /Subtype /Image /Width 10 /Height 3 /ImageMask true /Length 4 >>", rows),
            Stream("<< /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                   "/Filter /FlateDecode /Length " + std::to_string(Deflate("abcd").size()) + " >>",
                   Deflate("abcd"))});
  const std::string out = dir + "/mask.bmp";
  CPDFXObjectImage inverted, plain, shortRows, gray;
  ASSERT_TRUE(LoadImage(3, inverted));
  EXPECT_TRUE(inverted.IsImageMask());
  ASSERT_TRUE(inverted.WriteImageFile(out));
  std::string bmp = ReadFile(out);
  // 14 + 40 header bytes and two 4-byte colours make 62; each 10-bit row pads to 4 bytes, so two
  // rows add 8.
  ASSERT_EQ(bmp.size(), 62u + 8);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<unsigned char>(bmp[54]), 255);  // colour 0 white
  EXPECT_EQ(static_cast<unsigned char>(bmp[58]), 0);
  EXPECT_EQ(bmp.substr(62, 2), rows.substr(2, 2));  // the last data row is the first stored
  EXPECT_EQ(bmp.substr(66, 2), rows.substr(0, 2));
  ASSERT_TRUE(LoadImage(4, plain));
  ASSERT_TRUE(plain.WriteImageFile(out));
  EXPECT_EQ(static_cast<unsigned char>(ReadFile(out)[54]), 0);  // colour 0 black
  ASSERT_TRUE(LoadImage(5, shortRows));
  EXPECT_FALSE(shortRows.WriteImageFile(out));
  // The plain mask was written to this same path just before, so the failed write must also leave
  // no older file there. Three rows of 2 bytes need 6, and the data has 4.
  EXPECT_FALSE(platform::FileExists(out));
  ASSERT_TRUE(LoadImage(6, gray));  // loads, but eight-bit raw samples are never written
  EXPECT_FALSE(gray.WriteImageFile(out));
}

}  // namespace
}  // namespace pagerast_test
