/*
 * Writes the engine's log: text passes through a Log0 overload, which applies the one-byte key
 * when scrambling is on, and then through Write to the current stream. SetLevel and the two
 * SetOutput overloads work together: a file is opened once there is both a level above 0 and a
 * name, in whichever order they arrive, and each newly set stream then gets a header. m_bOwnFile
 * decides who closes the stream. The formatted calls share the line buffer of the object.
 */
#include "velko/debug/TYRDebug.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/tools/tools.h"

const char* ITYRDebug::c_strLogLevel = nullptr;

// The comparison is strict: TYRLoggerAbove(1) returns a logger at level 2 or higher.
ITYRDebug* TYRLoggerAbove(int level) {
  ITYRDebug* log = TYRThreadBlock::m_pLogger;
  return log != nullptr && log->Level() > level ? log : nullptr;
}

namespace {
const char kRule[] = "----------------------------------\n";

bool IsStd(FILE* f) { return f == stdin || f == stdout || f == stderr; }

// The three standard streams belong to the process and stay open.
void CloseOwn(FILE* f) {
  if (f != nullptr && !IsStd(f)) std::fclose(f);
}
}  // namespace

TYRDebug::TYRDebug() = default;

// A copy writes to the same stream but never owns it, so the stream is
// closed once, by its owner.
TYRDebug::TYRDebug(const TYRDebug& other) : ITYRDebugEx(other) { *this = other; }

// The copy borrows the stream, so it must not write once the owner has closed it.
TYRDebug& TYRDebug::operator=(const TYRDebug& other) {
  if (this == &other) return *this;
  if (m_bOwnFile) CloseOwn(m_pOutput);
  m_nLevel = other.m_nLevel;
  m_nLevelWord = other.m_nLevelWord;
  m_nPathSkip = other.m_nPathSkip;
  std::memcpy(m_szLine, other.m_szLine, sizeof m_szLine);
  std::memcpy(m_szScramble, other.m_szScramble, sizeof m_szScramble);
  std::memcpy(m_szTrailer, other.m_szTrailer, sizeof m_szTrailer);
  m_bOwnFile = false;
  m_pOutput = other.m_pOutput;
  std::memcpy(m_szFileName, other.m_szFileName, sizeof m_szFileName);
  m_bScramble = other.m_bScramble;
  m_nImageCount = other.m_nImageCount;
  return *this;
}

// The cast picks the FILE* overload, which closes an owned stream and writes no header for null.
TYRDebug::~TYRDebug() { TYRDebug::SetOutput(static_cast<FILE*>(nullptr)); }

FILE* TYRDebug::OpenPrivate(const char* path, bool append) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  std::string folder(path);
  size_t slash = folder.find_last_of('/');
  // A slash at position 0 means the file lies in the root folder, so there is no folder to create;
  // a bare name goes to the current one.
  if (slash != std::string::npos && slash > 0) {
    folder.resize(slash);
    if (!platform::FolderExists(folder) && !platform::MakePrivateFolder(folder)) return nullptr;
  }
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  int fd = ::open(path, flags, 0600);
  if (fd < 0) return nullptr;
  struct stat st {};
  // The checks use the open descriptor, not the path, so they describe the very file that will be
  // written. A file of another user is refused too.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return nullptr;
  }
  FILE* f = ::fdopen(fd, append ? "ab" : "wb");
  // When fdopen fails it leaves the descriptor open, so it is closed here.
  if (f == nullptr) ::close(fd);
  return f;
}

int TYRDebug::LogLevel() {
  // An empty c_strLogLevel still hides the environment variable: the search then goes straight to
  // the settings file.
  const char* text = c_strLogLevel != nullptr ? c_strLogLevel : std::getenv("TYR_LOG_LEVEL");
  if (text != nullptr && text[0] != '\0') return xtod(text);
  // The settings file ".TYRLog" of the dictionary folder: its first line.
  std::string path = std::string(tools::GetDictPath()) + ".TYRLog";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return 0;
  char line[32] = {};
  if (std::fgets(line, sizeof line, f) == nullptr) line[0] = '\0';
  std::fclose(f);
  return xtod(line);
}

void TYRDebug::InitInstance(int level, const char* fileName) {
  // The level comes first because SetOutput opens the file with the stored level word. A null name
  // leaves the output as it is.
  SetLevel(level);
  SetOutput(fileName);
  if (m_nLevel > 2) FLog1(__FILE__, __LINE__, "LogFile : %s\n", fileName != nullptr ? fileName : "");
  if (m_nLevel > 1) FLog1(__FILE__, __LINE__, "Character : %s\n", "signed");
}

int TYRDebug::GetLevel() { return m_nLevelWord; }

// For example, 0x43 gives level 3 and plain text, while 0x03 gives level 3 and scrambled text. The
// level and the scramble flag must be set before the file is opened, because the header is written
// during the opening and depends on both.
void TYRDebug::SetLevel(int levelWord) {
  if (levelWord < 0) levelWord = LogLevel();
  m_nLevelWord = levelWord;
  m_nLevel = levelWord & 0xF;
  m_bScramble = (levelWord & 0x40) == 0;
  if (m_nLevel > 0 && m_pOutput == nullptr && m_szFileName[0] != '\0') {
    if (FILE* f = OpenPrivate(m_szFileName, true)) {
      SetOutput(f);
      // SetOutput has just cleared the flag, as it does for a stream given from outside, so
      // ownership is marked after the call.
      m_bOwnFile = true;
    }
  }
}

void TYRDebug::SetTrailer(const char* text) {
  // The trailer holds 127 characters, so a text of up to 123 fits whole; a longer one loses its
  // end to ".bmp".
  std::snprintf(m_szTrailer, sizeof m_szTrailer, "%s.bmp", text != nullptr ? text : "");
  // Keep ".bmp" even when the text fills the trailer.
  size_t len = std::strlen(m_szTrailer);
  if (len < 4 || std::strcmp(m_szTrailer + len - 4, ".bmp") != 0)
    std::memcpy(m_szTrailer + sizeof m_szTrailer - 5, ".bmp", 5);
}

void TYRDebug::SetOutput(FILE* stream) {
  if (m_bOwnFile && m_pOutput != nullptr && m_pOutput != stream) CloseOwn(m_pOutput);
  m_pOutput = stream;
  m_bOwnFile = false;
  if (m_nLevel > 0 && stream != nullptr) WriteHeader();
}

void TYRDebug::SetOutput(const char* fileName) {
  if (fileName == nullptr || std::strcmp(fileName, m_szFileName) == 0) return;
  if (m_bOwnFile) {
    CloseOwn(m_pOutput);
    m_bOwnFile = false;
    m_szFileName[0] = '\0';
  }
  // SetLevel opens a file only while there is no output, so the old stream must be dropped first.
  // At level 0 only the name is kept, and a later SetLevel with a higher level opens the file.
  m_pOutput = nullptr;
  std::snprintf(m_szFileName, sizeof m_szFileName, "%s", fileName);
  SetLevel(m_nLevelWord);
}

void TYRDebug::WriteHeader() {
  Log0(kRule);
  Log0(g_pTYRGetVersion != nullptr && g_pTYRGetVersion() != nullptr ? g_pTYRGetVersion() : "");
  int64_t os = tools::GetOSVersion();
  char line[64];
  // The high half of the version comes first: 0x0000000600000001 prints as "OS:6,1".
  std::snprintf(line, sizeof line, "\nOS:%x,%x\n", static_cast<unsigned>(static_cast<uint64_t>(os) >> 32),
                static_cast<unsigned>(os & 0xFFFFFFFF));
  Log0(line);
  Log0('\n');
  char modules[4096];
  tools::GetModuleInfos(modules, sizeof modules, true);
  if (modules[0] == '\0') {
    Log0("Modules:\n\n\n\n");
  } else {
    Log0("Modules:\n");
    Log0(modules);
    Log0('\n');
  }
  Log0('\n');
  time_t now = std::time(nullptr);
  char when[64];
  // The text from ctime_r brings its own line feed.
  Log0(ctime_r(&now, when));
  Log0(kRule);
  LogFlush();
}

// Writes the bytes as they are; the Log0 overloads have applied the key by then.
void TYRDebug::Write(const char* bytes, size_t length) {
  if (m_pOutput != nullptr && length > 0) std::fwrite(bytes, 1, length, m_pOutput);
}

void TYRDebug::NL00() { Log0('\n'); }

void TYRDebug::NL() {
  if (m_nLevel > 0) Log0('\n');
}

void TYRDebug::Log0(char ch) {
  if (m_pOutput == nullptr) return;
  char c = m_bScramble ? static_cast<char>(ch ^ kScrambleKey) : ch;
  Write(&c, 1);
}

void TYRDebug::Log0(const char* text) {
  if (m_pOutput == nullptr || text == nullptr) return;
  size_t length = std::strlen(text);
  if (!m_bScramble) {
    Write(text, length);
    return;
  }
  // Longer texts are scrambled in pieces of up to 1024 bytes. The returned count sets the length,
  // since a piece has no terminator and may contain zero bytes: 'Z' is 0x5A, the key itself, and
  // becomes 0.
  for (size_t done = 0; done < length;) {
    unsigned n = Decode(m_szScramble, sizeof m_szScramble, text + done);
    Write(m_szScramble, n);
    done += n;
  }
}

void TYRDebug::Log0(const char16_t* text) {
  if (m_pOutput == nullptr || text == nullptr) return;
  // Each character as its low byte, then its high byte when not zero.
  char bytes[kLineSize];
  size_t n = 0;
  for (const char16_t* p = text; *p != 0; ++p) {
    // One character can take two bytes, so the buffer is emptied as soon as fewer than two are
    // free.
    if (n + 2 > sizeof bytes) {
      Write(bytes, n);
      n = 0;
    }
    char lo = static_cast<char>(*p & 0xFF), hi = static_cast<char>(*p >> 8);
    bytes[n++] = m_bScramble ? static_cast<char>(lo ^ kScrambleKey) : lo;
    if (hi != 0) bytes[n++] = m_bScramble ? static_cast<char>(hi ^ kScrambleKey) : hi;
  }
  Write(bytes, n);
}

void TYRDebug::FLog(const char* format, ...) {
  if (m_nLevel <= 0) return;
  va_list args;
  va_start(args, format);
  // Text beyond 1023 characters is cut. Log0 scrambles into m_szScramble, so m_szLine can be its
  // source.
  std::vsnprintf(m_szLine, sizeof m_szLine, format, args);
  va_end(args);
  Log0(m_szLine);
  LogFlush();
}

void TYRDebug::FLog1(const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  VFLog1(file, line, format, args);
  va_end(args);
}

void TYRDebug::VFLog1(const char* file, int line, const char* format, va_list args) {
  if (m_nLevel <= 0 || m_pOutput == nullptr) return;
  const char* name = file != nullptr ? file : "";
  size_t skip = static_cast<size_t>(m_nPathSkip > 0 ? m_nPathSkip : 0);
  // The skip is limited to the length of the name, so a short path gives an empty name instead of
  // a pointer past its end.
  name += std::min(skip, std::strlen(name));
  // This is processor time in milliseconds, not the time of day.
  long long ticks = static_cast<long long>(std::clock()) * 1000 / CLOCKS_PER_SEC;
  int n = std::snprintf(m_szLine, sizeof m_szLine, "%lld,%s(%d),", ticks, name, line);
  if (n < 0) n = 0;
  // snprintf returns the length it wanted, which can exceed the buffer; the message is added only
  // if there is room left after the prefix.
  if (static_cast<size_t>(n) < sizeof m_szLine - 1) std::vsnprintf(m_szLine + n, sizeof m_szLine - n, format, args);
  Log0(m_szLine);
  LogFlush();
}

void TYRDebug::Dump(const char* title, const void* data, unsigned length) {
  if (m_nLevel < 2) return;
  Log0(title != nullptr ? title : "");
  Log0('\n');
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  // Sixteen bytes at three characters each, plus the line feed and the terminator, make 50.
  char line[16 * 3 + 2];
  for (unsigned i = 0; i < length && bytes != nullptr; i += 16) {
    int n = 0;
    for (unsigned j = i; j < length && j < i + 16; ++j) n += std::snprintf(line + n, sizeof line - n, " %02x", bytes[j]);
    line[n++] = '\n';
    line[n] = '\0';
    Log0(line);
  }
  LogFlush();
}

void TYRDebug::LogFlush() {
  if (m_pOutput != nullptr) std::fflush(m_pOutput);
}

unsigned TYRDebug::Decode(char* out, unsigned size, const char* text) {
  unsigned i = 0;
  for (; text != nullptr && i < size && text[i] != '\0'; ++i) out[i] = static_cast<char>(text[i] ^ kScrambleKey);
  return i;
}

unsigned TYRDebug::Decode(char* out, unsigned size, const char16_t* text) {
  unsigned n = 0;
  for (const char16_t* p = text; p != nullptr && *p != 0; ++p) {
    unsigned need = (*p >> 8) != 0 ? 2 : 1;
    // A character that needs two bytes is left out whole if only one is free.
    if (n + need > size) break;
    out[n++] = static_cast<char>((*p & 0xFF) ^ kScrambleKey);
    if (need == 2) out[n++] = static_cast<char>((*p >> 8) ^ kScrambleKey);
  }
  return n;
}

void TYRDebug::SetDecode(bool scramble) { m_bScramble = scramble; }

void TYRDebug::DecodeFile(FILE* out, FILE* in) {
  if (out == nullptr || in == nullptr) return;
  // Every byte is undone, line feeds included: the scrambled form of a line
  // feed is an ordinary byte and needs no special case.
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    for (size_t i = 0; i < got; ++i) buffer[i] = static_cast<char>(buffer[i] ^ kScrambleKey);
    std::fwrite(buffer, 1, got, out);
  }
  std::fflush(out);
}

void ITYRDebug::DecodeFile() {
  if (ITYRDebug* log = TYRThreadBlock::m_pLogger) log->DecodeFile(stdout, stdin);
}

ITYRUnitTest* ITYRDebug::TestInstance() {
  // The class's own operator new only places and its operator delete does nothing, so the memory
  // comes from malloc and TermInstance must give it back with free.
  void* block = std::malloc(sizeof(TYRDebug));
  if (block == nullptr) throw "failed to alloc memory.";
  TYRDebug* test = new (block) TYRDebug();
  try {
    // Level -1 reads the level sources; without a file name there is no output yet.
    test->InitInstance(-1, nullptr);
  } catch (...) {
    test->~TYRDebug();
    std::free(block);
    throw;
  }
  return test;
}

void ITYRDebug::TermInstance(ITYRUnitTest* test) {
  if (test == nullptr) return;
  // The virtual destructor runs the logger's own, which closes a stream it owns before the memory
  // goes.
  test->~ITYRUnitTest();
  std::free(test);
}
