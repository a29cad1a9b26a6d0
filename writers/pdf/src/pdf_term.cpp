/*
 * Turns a set of per-page work files into one finished PDF and writes the objects that belong to
 * the document as a whole. The page contents come first, with their recorded offsets shifted to
 * their place in the output; everything else is appended behind them through one writer. Many
 * references point to objects not written yet, so their numbers are worked out in advance, which
 * holds only while objects are created in exactly this order. Fonts must precede the pages, whose
 * resources need the font numbers, and the cross-reference table must follow the last object. If
 * finishing fails early, DiscardDocument does the closing and deleting.
 */
#include "pdf_term.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "pdf_crypto.h"
#include "pdf_format.h"
#include "pdf_page_writer.h"
#include "platform/codepage.h"
#include "platform/sync.h"

namespace zqpdf {

namespace {

// Counted in UTF-16 units without the byte order mark, so a full value is 2 + 2 * 248 = 498 bytes,
// or 996 hex digits.
inline constexpr size_t kInfoUnits = 248;

// Appends the work file of each page to the output file and moves the
// offsets of its objects by the length written before it.
int JoinWorkFiles(CPdfDocument& doc) {
  // Position in the output where the current page's data starts. If the output holds 1000 bytes
  // and page 1 adds 500, an object at offset 40 of page 2's work file ends up at 1540.
  int64_t base = doc.file.Tell();
  std::vector<char> block(4096);
  for (int page = 1; page <= doc.pages.Size(); ++page) {
    std::string path = doc.WorkFilePath(page);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return ZQPDF_EFILE;
    {
      std::lock_guard<std::recursive_mutex> lock(ArrayLock());
      for (int i = 0; i < doc.objects.Size(); ++i) {
        XREF_INFO x;
        doc.objects.Get(i, &x);
        if (x.file != page) continue;
        // 0 means the entry now lies in the output file. Work files count from 1, so a later pass
        // of the loop cannot match the entry and shift it twice.
        x.file = 0;
        x.offset += base;
        doc.objects.Set(i, x);
      }
    }
    size_t n;
    int64_t length = 0;
    while ((n = std::fread(block.data(), 1, block.size(), in)) > 0) {
      doc.file.WriteBinary(block.data(), n);
      length += static_cast<int64_t>(n);
    }
    // A count of 0 from fread means either the end of the file or an error; only ferror tells them
    // apart, and it has to be asked before the stream is closed.
    bool readError = std::ferror(in) != 0;
    std::fclose(in);
    if (readError) return ZQPDF_EFILE;
    base += length;
    ::unlink(path.c_str());
  }
  return doc.file.Failed() ? ZQPDF_EWRITE : ZQPDF_OK;
}

// Links a face name, compared byte for byte, to the name written into the PDF. The proportional
// flag selects the encoding.
struct BaseFont {
  const char* face;
  const char* name;
  bool proportional;
};

const BaseFont kBaseFonts[] = {
    {"\x82\x6c\x82\x72 \x96\xbe\x92\xa9", "MSMincho", false},
    {"\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e", "MSGothic", false},
    {"@\x82\x6c\x82\x72 \x96\xbe\x92\xa9", "@MSMincho", false},
    {"@\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e", "@MSGothic", false},
    {"@\x82\x6c\x82\x72 \x82\x6f\x96\xbe\x92\xa9", "@MSPMincho", true},
    {"@\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e", "@MSPGothic", true},
    {"\x82\x6c\x82\x72 \x82\x6f\x96\xbe\x92\xa9", "MSPMincho", true},
    {"\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e", "MSPGothic", true},
};

// Indexed by style number, in which italic counts 1 and bold 2, the same sum the text layer's
// Style() makes.
const char* const kStyleSuffix[4] = {"", ",Italic", ",Bold", ",BoldItalic"};

// Writes the three objects of one font style; returns the Type0 number.
int32_t WriteFont(CPdfPageWriter& w, const FONT_INFO& font, int style) {
  std::string base;
  bool proportional = false;
  for (const BaseFont& b : kBaseFonts) {
    if (std::strcmp(font.faceName, b.face) == 0) {
      base = b.name;
      proportional = b.proportional;
    }
  }
  base += kStyleSuffix[style];
  bool vertical = font.faceName[0] == '@';
  // A face starting with '@' is set vertically and takes a V encoding, others an H one;
  // proportional faces take the 90msp family. So "@MSPMincho" gets 90msp-RKSJ-V and "MSGothic"
  // gets 90ms-RKSJ-H.
  const char* encoding = vertical ? (proportional ? "/Encoding /90msp-RKSJ-V\n" : "/Encoding /90ms-RKSJ-V\n")
                                  : (proportional ? "/Encoding /90msp-RKSJ-H\n" : "/Encoding /90ms-RKSJ-H\n");
  const PdfEncryption& crypt = w.Doc()->crypt;
  // The font, its descendant and its descriptor take the numbers n, n + 1 and n + 2. Each is
  // referred to before it exists, so no other object may be created between them.
  int32_t n = w.NewObject();
  w.Text("<<\n/Type /Font\n/Subtype /Type0\n");
  w.Text(Fmt("/BaseFont /%s\n", base.c_str()));
  w.Text(Fmt("/DescendantFonts [ %ld 0 R ]\n", static_cast<long>(n + 1)));
  w.Text(encoding);
  w.Text(">>\nendobj\n");
  int32_t d = w.NewObject();
  w.Text("<<\n/Type /Font\n/Subtype /CIDFontType2\n");
  w.Text(Fmt("/BaseFont /%s\n", base.c_str()));
  // CIDs 1 to 512 are 500 thousandths of an em wide, the rest take the /DW of 1000. RunEms and
  // PlacedGlyphs in the text layer count on these half and full ems, so change them together.
  w.Text("/W [1 512 500]\n");
  w.Text(Fmt("/FontDescriptor %ld 0 R\n", static_cast<long>(d + 1)));
  w.Text("/CIDSystemInfo\n<<\n/Registry ");
  // Strings are encrypted under the number of the object that holds them, hence d and not n.
  w.Text(PdfString(crypt, d, "Adobe"));
  w.Text("\n/Ordering ");
  w.Text(PdfString(crypt, d, "Japan1"));
  w.Text("\n/Supplement 2\n>>\n/DW 1000\n>>\nendobj\n");
  w.NewObject();
  w.Text("<<\n/Type /FontDescriptor\n");
  w.Text(Fmt("/FontName /%s\n", base.c_str()));
  // Bold adds 0x40000 and italic adds 0x40: regular gives 0x10007 (65543), bold italic 0x50047
  // (327751).
  long flags = (style >= kBold ? 0x50000 : 0x10000) + (style == kItalic || style == kBoldItalic ? 0x47 : 7);
  w.Text(Fmt("/Flags %ld\n", flags));
  w.Text("/FontBBox [ 0 -137 1000 859 ]\n/StemV 84\n/StemH 84\n");
  w.Text(style == kItalic || style == kBoldItalic ? "/ItalicAngle -12\n" : "/ItalicAngle 0\n");
  w.Text("/CapHeight 683\n/XHeight 452\n/Ascent 859\n/Descent -137\n>>\nendobj\n");
  return n;
}

// "<FEFF....>" (or the encrypted form) of a code page 932 property text.
std::string InfoValue(const PdfEncryption& crypt, int32_t object, const char* text) {
  std::u16string units = platform::Cp932ToUtf16(text);
  if (units.size() > kInfoUnits) units.resize(kInfoUnits);
  // The byte order mark tells a reader that the string is UTF-16 with the high byte first. It is
  // encrypted along with the text, so it reappears on decryption.
  std::string bytes("\xFE\xFF", 2);
  for (char16_t u : units) {
    bytes += static_cast<char>(u >> 8);
    bytes += static_cast<char>(u & 0xFF);
  }
  if (!crypt.enabled) return "<" + HexBytes(bytes.data(), bytes.size(), true) + ">";
  EncryptForObject(crypt, object, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  return "<" + HexBytes(bytes.data(), bytes.size(), false) + ">";
}

void WriteInfo(CPdfPageWriter& w, const _PROPERTYINFO& p, int32_t n) {
  const PdfEncryption& crypt = w.Doc()->crypt;
  const std::pair<const char*, const char*> entries[] = {
      {"/Title", p.Title},       {"/Subject", p.Subject},   {"/Description", p.Description},
      {"/Keywords", p.Keywords}, {"/Category", p.Category}, {"/Manager", p.Manager},
      {"/Author", p.Author},     {"/LastModifiedBy", p.LastModifiedBy}, {"/Producer", p.Producer},
      {"/Company", p.Company}};
  w.Text("<<\n");
  for (const auto& [key, value] : entries) {
    // Null and the pointer value -1 both mean that no text was given, and must be ruled out before
    // the first character is read. Such entries are left out, as are empty ones.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1) || value[0] == '\0') continue;
    w.Text(Fmt("%s ", key));
    w.Text(InfoValue(crypt, n, value));
    w.Text("\n");
  }
  platform::SYSTEMTIME t;
  platform::GetLocalTime(&t);
  std::string date = Fmt("D:%04d%02d%02d%02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  w.Text("/CreationDate ");
  w.Text(PdfString(crypt, n, date));
  w.Text("\n/ModDate ");
  w.Text(PdfString(crypt, n, date));
  w.Text("\n>>\nendobj\n");
}

// Creates three objects for page index j: resources at base + 3j + 1, the page at base + 3j + 2
// and a /Pages node of its own at base + 3j + 3. With base 10 and two pages these are 11 to 13 and
// 14 to 16, and the root node is 17. Creating one more object here would break the references
// FinishDocument computes.
void WritePageObjects(CPdfPageWriter& w, int j, int32_t base, int32_t pageCount) {
  CPdfDocument& doc = *w.Doc();
  CPageInfo* page = doc.Page(j + 1);
  int32_t resources = w.NewObject();
  w.Text("<<\n");
  w.Text(Fmt("/ProcSet [/PDF %s /ImageB %s ]\n", page->hasText ? "/Text" : "", page->hasImage ? "/ImageC" : ""));
  if (page->hasText) {
    w.Text("/Font\n<<\n");
    for (int k = 0; k < page->fonts.Size(); ++k) {
      int32_t index = page->fonts.GetOr(k, -1);
      FONT_INFO font;
      if (!doc.fonts.Get(index, &font)) continue;
      // The resource name must match the one FontLine writes into the content stream: index * 5 +
      // style + 10, so font 2 in bold (style 2) is F22. Every style written for the document is
      // listed, even if this page uses only one.
      for (int s = 0; s < 4; ++s)
        if (font.fontObjects[s] != 0)
          w.Text(Fmt("/F%ld %ld 0 R\n", static_cast<long>(index * 5 + s + 10), static_cast<long>(font.fontObjects[s])));
    }
    w.Text(">>\n");
  }
  // Masks are named after their own object numbers. They are gathered first because the page image
  // and the masks must share a single /XObject dictionary, and either may be absent.
  std::string maskNames;
  for (int k = 0; k < page->masks.Size(); ++k) {
    int m = page->masks.GetOr(k, 0);
    maskNames += Fmt("/Obj%d %d 0 R ", m, m);
  }
  if (page->hasImage && !maskNames.empty()) {
    w.Text(Fmt("/XObject << /Im%ld %ld 0 R ", static_cast<long>(j + 1), static_cast<long>(page->imageObject)));
    w.Text(maskNames);
    w.Text(">>\n");
  } else if (page->hasImage) {
    w.Text(Fmt("/XObject << /Im%ld %ld 0 R >>\n", static_cast<long>(j + 1), static_cast<long>(page->imageObject)));
  } else if (!maskNames.empty()) {
    w.Text("/XObject << ");
    w.Text(maskNames);
    w.Text(">>\n");
  }
  w.Text("\n>>\nendobj\n");
  int32_t pageObject = w.NewObject();
  w.Text("<<\n/Type /Page\n");
  // The parent is the /Pages node created right after this object.
  w.Text(Fmt("/Parent %ld 0 R\n", static_cast<long>(pageObject + 1)));
  w.Text(Fmt("/Resources %ld 0 R\n", static_cast<long>(resources)));
  w.Text(Fmt("/Contents %ld 0 R\n", static_cast<long>(page->contentObject)));
  w.Text(Fmt("/MediaBox [ 0 0 %ld %ld ]\n", static_cast<long>(page->widthPt), static_cast<long>(page->heightPt)));
  w.Text("/Rotate 0\n>>\nendobj\n");
  w.NewObject();
  w.Text("<<\n/Type /Pages\n");
  w.Text(Fmt("/Parent %ld 0 R\n", static_cast<long>(base + 3 * pageCount + 1)));
  w.Text("/Count 1\n");
  w.Text(Fmt("/MediaBox [ 0 0 %ld %ld ]\n", static_cast<long>(page->widthPt), static_cast<long>(page->heightPt)));
  w.Text(Fmt("/Kids [ %ld 0 R ]\n", static_cast<long>(pageObject)));
  w.Text(">>\nendobj\n");
}

}  // namespace

int FinishDocument(CPdfDocument& doc, const _PROPERTYINFO& properties) {
  int rc = JoinWorkFiles(doc);
  if (rc != ZQPDF_OK) return rc;
  int32_t pageCount = doc.pages.Size();
  // Without pages the file is closed as it is, with no catalog, table or trailer.
  if (pageCount == 0) return doc.file.Close() ? ZQPDF_OK : ZQPDF_EWRITE;
  // Writer 0 appends to the output file itself, so its objects need no later shift.
  CPdfPageWriter w(&doc, 0);
  // Fonts, in list order and style order.
  for (int i = 0; i < doc.fonts.Size(); ++i) {
    FONT_INFO font;
    doc.fonts.Get(i, &font);
    // FontLine sets these bits, with the same shift, when a style is used; unused styles get no
    // objects.
    for (int s = 0; s < 4; ++s)
      if (font.styleFlags & (kFontUsedRegular >> s)) font.fontObjects[s] = WriteFont(w, font, s);
    // The font was changed in a local copy; WritePageObjects reads the object numbers from the
    // list, so they must be stored back first.
    doc.fonts.Set(i, font);
  }
  // The number of the last object so far. It has to be taken after the fonts and before the first
  // page.
  int32_t base = doc.objects.Size();
  for (int j = 0; j < pageCount; ++j) WritePageObjects(w, j, base, pageCount);
  int32_t root = w.NewObject();
  w.Text("<<\n/Type /Pages\n");
  w.Text(Fmt("/Count %ld\n", static_cast<long>(pageCount)));
  w.Text("/Kids [\n");
  for (int j = 0; j < pageCount; ++j) w.Text(Fmt("%ld 0 R\n", static_cast<long>(base + 3 * j + 3)));
  w.Text("]\n>>\nendobj\n");
  // The items follow directly: page index j gets outlines + j + 1, so its neighbours are outlines
  // + j and outlines + j + 2. The first item has no /Prev, the last no /Next.
  int32_t outlines = w.NewObject();
  w.Text("<<\n/Type /Outlines\n");
  w.Text(Fmt("/First %ld 0 R\n", static_cast<long>(outlines + 1)));
  w.Text(Fmt("/Last  %ld 0 R\n", static_cast<long>(outlines + pageCount)));
  w.Text(Fmt("/Count %ld\n", static_cast<long>(pageCount)));
  w.Text(">>\nendobj\n");
  for (int j = 0; j < pageCount; ++j) {
    int32_t item = w.NewObject();
    w.Text("<<\n/Title ");
    w.Text(PdfString(doc.crypt, item, Fmt("page%ld", static_cast<long>(j + 1))));
    w.Text("\n");
    w.Text(Fmt("/Parent %ld 0 R\n", static_cast<long>(outlines)));
    if (j > 0) w.Text(Fmt("/Prev %ld 0 R\n", static_cast<long>(outlines + j)));
    if (j < pageCount - 1) w.Text(Fmt("/Next %ld 0 R\n", static_cast<long>(outlines + j + 2)));
    // Jumps to the page object with its top edge at the top of the window; the final 0 keeps the
    // reader's zoom.
    w.Text(Fmt("/Dest [%ld 0 R /XYZ 0 %ld 0]\n", static_cast<long>(base + 3 * j + 2),
               static_cast<long>(doc.Page(j + 1)->heightPt)));
    w.Text(">>\nendobj\n");
  }
  int32_t catalog = w.NewObject();
  w.Text("<<\n/Type /Catalog\n");
  w.Text(Fmt("/Pages %ld 0 R\n", static_cast<long>(root)));
  w.Text(Fmt("/Outlines %ld 0 R\n", static_cast<long>(outlines)));
  w.Text(">>\nendobj\n");
  int32_t encrypt = 0;
  if (doc.crypt.enabled) {
    encrypt = w.NewObject();
    w.Text("<<\n/Filter /Standard\n");
    w.Text(Fmt("/R %d\n", doc.crypt.revision));
    // Both keys are written as they are, not through PdfString, since a reader needs them before
    // it can decrypt anything.
    w.Text("/O <" + HexBytes(doc.crypt.ownerKey, 32, true) + ">\n");
    w.Text("/U <" + HexBytes(doc.crypt.userKey, 32, true) + ">\n");
    w.Text(Fmt("/P %d\n", doc.crypt.permissions));
    // The key length is held in bytes but written in bits: 16 becomes 128.
    w.Text(Fmt("/Length %d\n", doc.crypt.keyLength * 8));
    w.Text("/V 2\n>>\nendobj\n");
  }
  // This must stay the last object, as its number sets the size of the table and /Size.
  int32_t info = w.NewObject();
  WriteInfo(w, properties, info);
  int64_t xref = doc.file.Tell();
  w.Text("xref\n");
  w.Text(Fmt("0 %ld\n", static_cast<long>(info + 1)));
  w.Text(Fmt("%010ld 65535 f\n", 0L));
  // List index i holds object i + 1; entry 0 is the free one above. By now all offsets count from
  // the start of the output file.
  for (int i = 0; i < info; ++i) {
    XREF_INFO x;
    doc.objects.Get(i, &x);
    w.Text(Fmt("%010ld 00000 n\n", static_cast<long>(x.offset)));
  }
  w.Text("trailer\n<<\n");
  w.Text(Fmt("/Root %ld 0 R\n", static_cast<long>(catalog)));
  w.Text(Fmt("/Info %ld 0 R\n", static_cast<long>(info)));
  w.Text(Fmt("/Size %ld\n", static_cast<long>(info + 1)));
  if (doc.crypt.enabled) {
    // The standard key derivation takes in the file ID, so it goes with the encryption dictionary.
    // Both halves are equal in a newly made file.
    std::string id = HexBytes(doc.crypt.fileId, 16, false);
    w.Text(Fmt("/Encrypt %ld 0 R\n", static_cast<long>(encrypt)));
    w.Text("/ID [<" + id + "><" + id + ">]\n");
  }
  w.Text(">>\nstartxref\n");
  w.Text(Fmt("%ld\n", static_cast<long>(xref)));
  w.Text("%%EOF\n");  // the line "%%EOF"
  return doc.file.Close() ? ZQPDF_OK : ZQPDF_EWRITE;
}

void DiscardDocument(CPdfDocument& doc, int lastPage) {
  doc.file.Close();
  if (doc.tempPath.empty()) return;
  // The results of unlink are ignored: a work file may never have been made, or JoinWorkFiles may
  // have deleted it already.
  for (int page = 1; page <= lastPage; ++page) ::unlink(doc.WorkFilePath(page).c_str());
}

}  // namespace zqpdf
