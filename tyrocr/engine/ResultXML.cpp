/*
 * Writes recognition results to three parallel files: plain text and XHTML in UTF-16, and XML in
 * UTF-8. Open creates the set and writes the heads, Put and PutCR add characters and breaks
 * between OpenRegion and CloseRegion, and Close writes the closing tags. Open leaves either all
 * three streams or none, so most writers simply return when their stream is null. The last size,
 * colour and effects are remembered to decide when the XHTML needs a new span. Copies share the
 * streams of their source without owning them.
 */
#include "engine/ResultXML.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "velko/cand/CandWidthForms.h"
#include "velko/cand/tagITYRCandInf.h"
#include "velko/debug/TYRDebug.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/tools/tools.h"

namespace {
// Atomic, so objects opened on different threads draw different numbers.
std::atomic<int> g_resultCounter{0};

const char kXmlHead[] = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// The head ends with an open span, because PutHtmlSpan starts by closing one and Close ends the
// last one.
const char* const kHtmlHead[] = {
    ("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
     "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"),
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"ja\" dir=\"ltr\" class=\"client-nojs\">\n",
    "<head>\n",
    "<title>Ocr Result</title>\n",
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF16\" />\n",
    "<meta http-equiv=\"Content-Style-Type\" content=\"text/css\" />\n",
    "</head>\n",
    "<body>\n",
    "<span>\n",
};
// Byte order mark of little-endian UTF-16, matching the low-byte-first order of WriteText and
// WriteHtml.
const char kBom16[] = "\xFF\xFE";

// The entity of a character XML must not carry as it is, else null.
const char* EntityOf(char16_t c) {
  switch (c) {
    case u'<': return "&lt;";
    case u'>': return "&gt;";
    case u'"': return "&quot;";
    case u'&': return "&amp;";
    case u'\'': return "&apos;";
    default: return nullptr;
  }
}

// Characters XML 1.0 cannot hold at all are left out of the XML and XHTML
// text (the plain text keeps them).
bool XmlCannotHold(char16_t c) { return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF; }

// The folder of a result file must be the calling user's own and closed to
// others: a shared folder would let another user place links or read text.
bool IsPrivateFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A bare name means the current folder, and a file directly under the root keeps the slash: "/a"
  // gives "/", not an empty string.
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  struct stat st {};
  // lstat does not follow a link in the last place, so a link to a folder fails the S_ISDIR test
  // below.
  if (::lstat(folder.c_str(), &st) != 0) return true;  // made private (0700) when the file is opened
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void CloseStream(FILE*& f, bool own) {
  if (f != nullptr && own) std::fclose(f);
  // Cleared also when the stream is not owned, so a copy lets go of it without closing it.
  f = nullptr;
}

std::string Escaped(const char* text) {
  std::string out;
  // A null text gives an empty string. The bytes go through unsigned char so that those above 0x7F
  // are not taken for negative values.
  for (const char* p = text; p != nullptr && *p != 0; ++p) {
    const char* entity = EntityOf(static_cast<unsigned char>(*p));
    if (entity != nullptr) out += entity;
    else if (!XmlCannotHold(static_cast<unsigned char>(*p))) out += *p;
  }
  return out;
}
}  // namespace

IResultXML::IResultXML(const IResultXML& other) { *this = other; }

IResultXML& IResultXML::operator=(const IResultXML& other) {
  if (this == &other) return *this;
  // Ends this object's own files before their pointers are overwritten, or they would stay open
  // without their closing tags.
  Close();
  m_bEnabled = other.m_bEnabled;
  m_pText = other.m_pText;
  m_pXml = other.m_pXml;
  m_pHtml = other.m_pHtml;
  m_nLastSize = other.m_nLastSize;
  m_nLastColor = other.m_nLastColor;
  m_nLastAttr = other.m_nLastAttr;
  m_bDetail = other.m_bDetail;
  // The pointers are valid only as long as the source keeps its files open, so a copy must not
  // write after the source has closed.
  m_bOwnFiles = false;  // the source closes them
  return *this;
}

IResultXML::~IResultXML() { IResultXML::Close(); }

ResultXML::~ResultXML() = default;

// The buffer needs up to four bytes, the ending zero included. Code 0x3042 takes the last branch
// and gives E3 81 82; 0x00E9 takes the middle one and gives C3 A9.
char* IResultXML::Utf16toUtf8(char* out, char16_t code) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    out[1] = 0;
  } else if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    out[2] = 0;
  } else {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    out[3] = 0;
  }
  return out;
}

void IResultXML::WriteText(const char16_t* units, int n) {
  if (m_pText == nullptr) return;
  for (int i = 0; i < n; ++i) {
    // Split by hand, so the file is little-endian whatever the machine's byte order.
    const unsigned char bytes[2] = {static_cast<unsigned char>(units[i]), static_cast<unsigned char>(units[i] >> 8)};
    std::fwrite(bytes, 1, 2, m_pText);
  }
}

void IResultXML::WriteHtml(const char16_t* text) {
  if (m_pHtml == nullptr) return;
  for (const char16_t* p = text; *p != 0; ++p) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(*p), static_cast<unsigned char>(*p >> 8)};
    std::fwrite(bytes, 1, 2, m_pHtml);
  }
}

void IResultXML::WriteHtml(const char* ascii) {
  if (m_pHtml == nullptr) return;
  // A zero byte after each character makes it UTF-16, which is right only for ASCII text.
  for (const char* p = ascii; *p != 0; ++p) std::fputc(*p, m_pHtml), std::fputc(0, m_pHtml);
}

void IResultXML::Close() {
  // The closing tags are written by the owner alone; a copy that wrote them would end the document
  // while the source still adds to it.
  if (m_pXml != nullptr && m_bOwnFiles) std::fputs("\n</TYRCode>\n", m_pXml);
  CloseStream(m_pXml, m_bOwnFiles);
  CloseStream(m_pText, m_bOwnFiles);
  if (m_pHtml != nullptr && m_bOwnFiles) WriteHtml("</span>\n</body>\n</html>\n");
  CloseStream(m_pHtml, m_bOwnFiles);
  // Back to owning, so files opened next by a former copy are closed by it.
  m_bOwnFiles = true;
}

void IResultXML::Open(char* path, char* name, int width, int height) {
  Close();
  // Tested after Close, so opening while disabled still ends the previous files.
  if (!m_bEnabled) return;
  char numbered[300];
  char base[16];
  if (path == nullptr) {
    // Without a path the name is numbered, Res00001 first, and replaces whatever name was passed.
    // The buffer holds "Res", ten digits and the zero.
    std::snprintf(base, sizeof base, "Res%05d", ++g_resultCounter);
    path = tools::GetTmpFileName(numbered, base, nullptr);
    name = base;
  }
  const std::string file(path);
  // A refused folder leaves the streams null, and later calls then write nothing.
  if (!IsPrivateFolderOf(file)) return;
  m_pText = TYRDebug::OpenPrivate(file.c_str(), false);
  m_pXml = TYRDebug::OpenPrivate((file + ".xml").c_str(), false);
  m_pHtml = TYRDebug::OpenPrivate((file + ".html").c_str(), false);
  // One failure closes the others too, so Put may rely on the XML stream to stand for the set.
  if (m_pText == nullptr || m_pXml == nullptr || m_pHtml == nullptr) {
    CloseStream(m_pText, true);
    CloseStream(m_pXml, true);
    CloseStream(m_pHtml, true);
    return;
  }
  std::fwrite(kBom16, 1, 2, m_pText);

  std::fputs(kXmlHead, m_pXml);
  if (width != 0 && height != 0)
    std::fprintf(m_pXml, "<TYRCode CodePage=\"UTF16\" x=\"0\" y=\"0\" w=\"%d\" h=\"%d\">\n", width, height);
  else
    std::fputs("<TYRCode CodePage=\"UTF16\" x=\"@@1\" y=\"@@2\" w=\"@@3\" h=\"@@4\">\n", m_pXml);
  std::fprintf(m_pXml, "<TYRFileName>%s</TYRFileName>\n", Escaped(name).c_str());

  std::fwrite(kBom16, 1, 2, m_pHtml);
  for (const char* line : kHtmlHead) WriteHtml(line);
  // Forgets the style of an earlier file, whose spans do not carry over.
  m_nLastSize = m_nLastColor = m_nLastAttr = 0;
}

void IResultXML::OpenRegion(const TYR::ITYRRect* rect, int kind) {
  // Kinds 0 to 4 index the table below; any other value is written as "other".
  if (m_pXml == nullptr || rect == nullptr) return;
  static const char* const kKinds[] = {"texth", "textv", "image", "table", "vector"};
  std::fprintf(m_pXml, "<TYRRegion x=\"%d\" y=\"%d\" w=\"%d\" h=\"%d\" type=\"%s\">\n", rect->Left(), rect->Top(),
               rect->Width(), rect->Height(), kind >= 0 && kind <= 4 ? kKinds[kind] : "other");
}

void IResultXML::CloseRegion() {
  if (m_pXml != nullptr) std::fputs("</TYRRegion>\n", m_pXml);
}

void IResultXML::PutCR() {
  if (m_pXml != nullptr) std::fputs("  <TYRChar x=\"0\" y=\"0\" w=\"0\" h=\"0\" Code=\"000a\"></TYRChar>\n", m_pXml);
  // Text and XHTML are opened together, so this test serves for both.
  if (m_pHtml != nullptr) {
    const char16_t lf = u'\n';
    WriteText(&lf, 1);
    WriteHtml("<br/>\n");
  }
}

void IResultXML::PutHtmlSpan(const TYR::tagITYRCandInf& r) {
  const int size = (r.eff & 0x100) != 0 ? r.sz * 2 : r.sz;
  if (r.sz == m_nLastSize && r.clr == m_nLastColor && r.eff == m_nLastAttr) return;
  m_nLastSize = size;
  m_nLastColor = r.clr;
  m_nLastAttr = r.eff;
  char style[256];
  // The lowest byte is red: a colour of 0x0000FF becomes #ff0000. Sizes are divided by 100, so
  // 1200 gives 12px, or 24px when effect bit 0x100 doubles it.
  const unsigned c = static_cast<unsigned>(r.clr);
  int n = std::snprintf(style, sizeof style, "</span><span style=\"color: #%02x%02x%02x;font-size: %dpx;", c & 0xFF,
                        (c >> 8) & 0xFF, (c >> 16) & 0xFF, m_nLastSize / 100);
  std::string text(style, static_cast<size_t>(n));
  if (r.eff & 0x01) text += "font-weight: bold;";
  if (r.eff & 0x02) text += "font-style: italic;";
  // Underline and strike-through need one joint declaration, because a second text-decoration
  // would override the first.
  if ((r.eff & 0x0C) == 0x0C) text += "text-decoration: underline line-through;";
  else if (r.eff & 0x04) text += "text-decoration: underline;";
  else if (r.eff & 0x08) text += "text-decoration: line-through;";
  if (r.eff & 0x200) text += "background-color: #ccccff;";
  text += "\">";
  WriteHtml(text.c_str());
}

void IResultXML::Put(TYR::tagITYRCandInf* record) {
  if (m_pXml == nullptr || record == nullptr) return;
  const TYR::tagITYRCandInf& r = *record;
  const char16_t code = r.GetCode(0);
  const bool plain = code != u'\n' && code != u' ';

  // Plain text: the record's width form.
  char16_t units[2] = {code, 0};
  // ToHalf may turn one character into two units, hence the array of two and the count.
  int n = 1;
  if (r.IsHankaku()) n = CandWidthForms::ToHalf(code, units);
  else units[0] = CandWidthForms::ToFull(code);
  // A record without a code adds nothing to the plain text, but still gets its XML element with
  // its place.
  if (code != 0) WriteText(units, n);

  std::fprintf(m_pXml, "  <TYRChar x=\"%d\" y=\"%d\" w=\"%d\" h=\"%d\"", r.Left(), r.Top(), r.Width(), r.Height());
  if (m_bDetail && code != u'\n') {
    std::fprintf(m_pXml, " rgb=\"%06x\" fs=\"%d\"", static_cast<unsigned>(r.clr), r.sz);
    static const char* const kMarks[] = {"bd", "it", "ud", "st", "sb", "sp", "sl"};
    // Effect bits 0 to 6 in the order of kMarks: an eff of 0x05 marks bd and ud as "t" and the
    // rest as "f".
    for (int bit = 0; bit < 7; ++bit) std::fprintf(m_pXml, " %s=\"%s\"", kMarks[bit], (r.eff >> bit) & 1 ? "t" : "f");
    std::fprintf(m_pXml, " dp=\"%s\"", (r.eff & 0x100) != 0 ? "t" : "f");
  }
  // Two buffers, because both conversions of a two-unit form are finished before fprintf reads
  // either.
  char utf8[2][4];
  if (code >= 256) {
    std::fprintf(m_pXml, " Code=\"%04x\">%s", code, XmlCannotHold(code) ? "" : Utf16toUtf8(utf8[0], code));
  } else if (code == u'\n') {
    std::fputs(" Code=\"000a\">", m_pXml);
  } else if (const char* entity = EntityOf(code)) {
    std::fprintf(m_pXml, " Code=\"%04x\">%s", code, entity);
  } else if (XmlCannotHold(code)) {
    // The code is kept as a number in the attribute, while the element's text stays empty.
    std::fprintf(m_pXml, " Code=\"%04x\">", code);
  } else if (n == 2) {
    std::fprintf(m_pXml, " Code=\"%04x\">%s%s", code, Utf16toUtf8(utf8[0], units[0]), Utf16toUtf8(utf8[1], units[1]));
  } else {
    std::fprintf(m_pXml, " Code=\"%04x\">%s", code, Utf16toUtf8(utf8[0], code));
  }
  // Candidates end at the first zero code or at kCands; spaces and line breaks list none.
  if (m_bDetail && plain)
    for (int i = 0; i < TYR::tagITYRCandInf::kCands && r.GetCode(i) != 0; ++i)
      std::fprintf(m_pXml, "<Nominee cd=\"%04x\" vl=\"%4d\" />", r.GetCodeHF(i), r.GetValue(i));
  std::fputs("</TYRChar>\n", m_pXml);

  if (m_pHtml == nullptr) return;
  // The span must come before the character it styles. Spaces and breaks are passed over, so they
  // do not start a new span.
  if (m_bDetail && plain) PutHtmlSpan(r);
  if (code == u'\n') {
    WriteHtml("<br/>\n");
  } else if (const char* entity = EntityOf(code)) {
    WriteHtml(entity);
  } else if (!XmlCannotHold(code)) {
    const char16_t one[2] = {code, 0};
    WriteHtml(one);
  }
}
