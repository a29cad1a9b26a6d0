// IEngineAby: the engine class that hands page recognition to the outside
// recognition engine (erecog/libFREngine.so beside the engine library,
// AbyModule.h). Engine creation makes it for language ids from 0x10000
// with the id minus 0x10000: 1 Japanese, 2 Chinese (Taiwan), 3 Chinese
// (PRC), 4 Korean, 5 English. Everything else is IEngineImp's: the image,
// skew and rotation of the page by hand, result files, memory, and the
// "unsupported" answer of the other recognition operations.
//
// The module and the outside engine object are set up once per process by
// the first construction (under a lock) and kept until the process ends; a
// failure before the language step forgets the engine object so that the
// next construction makes a new one. Each object owns its page-processing
// parameters, the copy of the page it handed over and the outside image
// document and page made from it; a new page image (the image object's
// change counter) replaces them. The object reports itself not enabled
// (IsEnable false), as the outside engine is an optional extra.
#pragma once
#include "engine/IEngineImp.h"

namespace aby {
struct IEngine;
struct IImageDocument;
struct IPage;
struct IPageParams;
struct ILayout;
}  // namespace aby
class TYRCandLine;

class DLL_EXPORT IEngineAby : public IEngineImp {
 public:
  IEngineAby(tagTYRLanguageID lang, const tagTYRProcMode* mode, void* spare);
  IEngineAby(const IEngineAby& other) = delete;
  ~IEngineAby() override;

  // The name of the outside profile file read from the library's folder.
  static constexpr const char* kProfileFile = "ABBYY profile.ini";
  // The outside language name of a language index (null: none).
  static const char* LanguageName(int index);

  ITYRImage10* CreateImage() override;
  bool IsEnable() override { return m_bEnable; }
  void Reset() override;
  using IEngineImp::SetBmp;
  void SetBmp(const BITMAPINFOHEADER* dib, const unsigned char* bits) override;
  // The characters of one rectangle (null: the page) read as one text
  // block, all paragraphs in one chain without line separators.
  TYR::tagITYRCandInf* RecogPartImage(const TYR::ITYRRect* rect, bool horizontal,
                                      TYRProgressCallback progress) override;
  void SetDPI(int dpi) override { m_nDPI = dpi; }
  int GetDPI() override { return m_nDPI; }
  // The page, or only the rectangle given, read with the outside engine's
  // own layout analysis: one line a paragraph. Rotation is not served
  // (code 0x10000 when asked).
  ITYRCandLine* RecogWithLayout(const TYR::ITYRRect* rect, bool rotate, tagTYRRotateDirection* dir,
                                TYRProgressCallback progress) override;

 private:
  // Hands the current page to the outside engine when it changed.
  void SyncDib();
  // Releases the outside page and image document and frees the copy.
  void DropPage();
  // The outside page of a packed DIB (turned top row first, eight-bit
  // pixels inverted in place); the image document into *image.
  aby::IPage* OpenPage(BITMAPINFOHEADER* dib, aby::IImageDocument** image, const char* operation,
                       const char16_t* text);
  // A processed page's layout as lines, shifted by the offsets.
  TYRCandLine* ReadLayout(aby::ILayout* layout, int dx, int dy);
  // The rectangle given (clipped to the page) or the page; code 2 with the
  // operation's text when nothing of it lies on the page.
  TYR::ITYRRect AreaOf(const TYR::ITYRRect* rect, const char16_t* operation) const;
  void MakeParameters(int index);
  // The process-wide outside engine, set up by the first construction.
  static aby::IEngine* SetUpOutsideEngine();
  // An outside failure during an operation: logged with the operation's
  // name and the outside error information, then code (status OR
  // 0x80000000) with the text.
  [[noreturn]] static void OutsideError(int status, const char* operation, const char16_t* text);

  int m_nDPI = 300;
  bool m_bEnable = false;
  int32_t m_nImageTag = 0;  // the change counter of the page handed over (0: none)
  BITMAPINFOHEADER* m_pCopy = nullptr;
  aby::IImageDocument* m_pImageDoc = nullptr;
  aby::IPage* m_pPage = nullptr;
  aby::IPageParams* m_pPageParams = nullptr;
  aby::IEngine* m_pOutside = nullptr;  // the process-wide engine object (not owned)
};
