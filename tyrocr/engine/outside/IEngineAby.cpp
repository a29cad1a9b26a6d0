// The outside engine class: the one-time set-up of the outside engine for
// the process, the recognition parameters of each object's language, the
// image object, Reset and the reporting of outside failures. Recognition
// is in IEngineAbyRecog.cpp.
#include "engine/outside/IEngineAby.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "engine/outside/AbyInterface.h"
#include "engine/outside/AbyModule.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/ITYRImage.h"

namespace {
constexpr int kEnglish = 5;
constexpr int kOptionOn = -1;
constexpr unsigned kOutsideStatusBit = 0x80000000u;

// Set once by the first successful construction and kept for the process.
std::mutex g_setUpLock;
aby::IEngine* g_engine = nullptr;
aby::DeinitializeEngineFn g_deinitialize = nullptr;  // kept, never called

int OutsideCode(int status) { return static_cast<int>(static_cast<unsigned>(status) | kOutsideStatusBit); }

// The outside engine's error information of the last call (either null).
void OutsideErrorInfo(const char16_t** description, const char16_t** source) {
  *description = *source = nullptr;
  if (g_engine == nullptr || g_engine->ErrorInfo(description, source) < 0) *description = *source = nullptr;
}

// A failure while the process's engine or this object's parameters are
// made: logged, written to standard error with the outside description
// after the prefix; an engine object whose set-up failed is forgotten.
[[noreturn]] void SetUpError(int status, std::u16string text, bool forgetEngine) {
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("AbyErr-0:0x%08x\n", static_cast<unsigned>(status));
  const char16_t* description = nullptr;
  const char16_t* source = nullptr;
  OutsideErrorInfo(&description, &source);
  if (description != nullptr) {
    text += description;
    const std::string line = platform::Utf16ToUtf8(text);
    std::fprintf(stderr, "%s\n", line.c_str());
    if (ITYRDebug* log = TYRLoggerAbove(1)) {
      log->FLog("%s\n", line.c_str());
      if (source != nullptr) log->FLog("AbyErrSource:%s\n", platform::Utf16ToUtf8(source).c_str());
    }
  }
  std::fflush(stderr);
  if (forgetEngine) {
    g_deinitialize = nullptr;
    aby::ReleaseObject(g_engine);
  }
  throw TYRException(OutsideCode(status), text.c_str(), __FILE__, __LINE__);
}
}  // namespace

const char* IEngineAby::LanguageName(int index) {
  static const char* const kNames[] = {"Japanese", "ChineseTaiwan", "ChinesePRC", "Korean", "English"};
  return index >= 1 && index <= kEnglish ? kNames[index - 1] : nullptr;
}

aby::IEngine* IEngineAby::SetUpOutsideEngine() {
  std::lock_guard<std::mutex> lock(g_setUpLock);
  if (g_engine != nullptr) return g_engine;
  const AbyEntries entries = AbyFindEntries(AbyLoadModule());
  aby::IEngine* engine = nullptr;
  const int status = entries.getEngineObject(&engine);
  if (status != 0 || engine == nullptr) {
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("AbyErr::IEngineAby()\n");
    aby::ReleaseObject(engine);
    SetUpError(status != 0 ? status : -1, u"AbyErr::IEngineAby()::", true);
  }
  g_engine = engine;
  g_deinitialize = entries.deinitializeEngine;
  int s = g_engine->LoadPredefinedProfile("Default");
  if (s >= 0) s = g_engine->SetSetting(0);
  // The profile is read from the library's own folder only.
  const std::string profile =
      platform::GetModuleFolder(reinterpret_cast<const void*>(&AbyLoadModule)) + "/" + kProfileFile;
  if (s >= 0 && ::access(profile.c_str(), R_OK) == 0) s = g_engine->LoadProfile(profile.c_str());
  if (s < 0) SetUpError(s, u"AbyErr::", true);
  return g_engine;
}

IEngineAby::IEngineAby(tagTYRLanguageID lang, const tagTYRProcMode* mode, void*) : IEngineImp(lang, mode, nullptr) {
  m_pOutside = SetUpOutsideEngine();
  MakeParameters(lang);
}

void IEngineAby::MakeParameters(int index) {
  const char* name = LanguageName(index);
  if (name == nullptr) TYR_THROW(2, u"Specified language id is invalid.");
  const auto check = [](int status) {
    if (status < 0) SetUpError(status, u"AbyErr::", false);
  };
  aby::Ref<aby::IRecognizerParams> recognizer;
  check(m_pOutside->CreateRecognizerParams(recognizer.Out()));
  if (index == kEnglish) {
    check(recognizer->SetPredefinedTextLanguage(name));
  } else {
    // The language with English for the Latin words among it.
    aby::Ref<aby::ILanguageCollection> languages;
    aby::Ref<aby::IStringList> names;
    aby::Ref<aby::ITextLanguage> language;
    check(m_pOutside->CreateLanguageCollection(languages.Out()));
    check(m_pOutside->CreateStringList(names.Out()));
    check(names->Add(name));
    check(names->Add("English"));
    check(languages->CreateTextLanguage(names.Get(), language.Out()));
    check(recognizer->SetTextLanguage(language.Get()));
  }
  check(recognizer->SetOption(kOptionOn));
  aby::Ref<aby::IPageParams> page;
  check(m_pOutside->CreatePageParams(page.Out()));
  check(page->SetRecognizerParams(recognizer.Get()));
  check(page->SetOption(kOptionOn));
  m_pPageParams = page.Take();
}

IEngineAby::~IEngineAby() {
  Reset();
  aby::ReleaseObject(m_pPageParams);
}

ITYRImage10* IEngineAby::CreateImage() {
  // A binary image object: pages are handed over at their own size.
  ITYRImage* image = ITYRImage::Create(GetMemory(), ITYRImage::BINARY, nullptr, true);
  if (image == nullptr) TYR_THROW(1, u"IEngineAby::CreateImage");
  return static_cast<ITYRImage10*>(image);
}

void IEngineAby::Reset() {
  DropPage();
  m_nDPI = 300;
  IEngineImp::Reset();
}

void IEngineAby::SetBmp(const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  IEngineImp::SetBmp(dib, bits);
  SyncDib();
}

void IEngineAby::OutsideError(int status, const char* operation, const char16_t* text) {
  if (ITYRDebug* log = TYRLoggerAbove(1)) {
    log->FLog("AbyErr:%s::0x%08x\n", operation, static_cast<unsigned>(status));
    const char16_t* description = nullptr;
    const char16_t* source = nullptr;
    OutsideErrorInfo(&description, &source);
    if (description != nullptr) log->FLog("AbyErr:%s::%s\n", operation, platform::Utf16ToUtf8(description).c_str());
    if (source != nullptr) log->FLog("AbyErr:%s::%s\n", operation, platform::Utf16ToUtf8(source).c_str());
  }
  std::fflush(stderr);
  throw TYRException(OutsideCode(status), text, __FILE__, __LINE__);
}
