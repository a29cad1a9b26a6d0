// IEngineTess: the engine class of the languages the native recogniser does
// not cover (language ids 5 to 255). Layout and page handling come from the
// native layers; the character work (orientation and skew of the page, one
// character, one line, a block, the character classes and target
// characters) is done by the Tesseract library, through the bridge loaded
// at run time (TessBridge.h), on a 1-bit copy of the engine's enlarged
// binary page, made once per page image. An engine that reads Latin runs
// for another engine loads Tesseract when it is first asked to read.
//
// Tesseract's language data is read from the Debian package folder only.
// The character filter is Tesseract's white list: the classes of the mask
// (all classes: no white list) plus the target set minus the excluded set;
// the black list (copyright, registered and euro signs) is fixed.
#pragma once
#include <string>

#include "engine/IEngineFamily.h"

namespace tesseract {
class TessBaseAPI;
}
namespace tess {
class TessBridge;
}

class DLL_EXPORT IEngineTess : public IEngineRcg {
 public:
  // With loadOnUse, Tesseract is loaded by the first call that needs it
  // (its failure is reported there); else here (code 512 when it fails).
  IEngineTess(tagTYRLanguageID lang, const tagTYRProcMode* mode, void* spare, bool loadOnUse = false);
  IEngineTess(const IEngineTess& other) = delete;
  ~IEngineTess() override;

  // The folder of Tesseract's language data.
  static constexpr const char* kDataPath = "/usr/share/tesseract-ocr/5/tessdata";
  // The Tesseract language code of a language id; null outside the table.
  static const char* LanguageCode(int lang);

  tagTYRLayoutMode SetLayoutMode(tagTYRLayoutMode mode) override;
  void Reset() override {}
  using IEngineImp::SetBmp;
  void SetBmp(const BITMAPINFOHEADER* dib, const unsigned char* bits) override;
  using IEngineImp::SkewAuto;
  double SkewAuto(bool straighten) override;
  using IEngineRcg::RotateAuto;
  tagTYRRotateDirection RotateAuto(bool turn) override;
  TYR::tagITYRCandInf* RecogOne(const TYR::ITYRRect* rect) override;
  TYR::tagITYRCandInf* RecogLine(const TYR::ITYRRect* rect, bool horizontal) override;
  TYR::tagITYRCandInf* RecogPartImage(const TYR::ITYRRect* rect, bool horizontal,
                                      TYRProgressCallback progress) override;
  unsigned SetClass(unsigned mask) override;
  int SetTargetChar(const char16_t* chars, int count) override;
  int UnsetTargetChar(const char16_t* chars, int count) override;
  void SetDPI(int dpi) override { m_nDPI = dpi; }
  int GetDPI() override { return m_nDPI; }
  // The characters of a cell of the current table, in page coordinates,
  // with the cell's alignment stored in the cell.
  TYR::tagITYRCandInf* RecogCell(TYR_Cell* cell) override;

  // The cell reader over an image of the page: the cell's characters
  // labelled, read as one block and given their line rectangles.
  virtual TYR::tagITYRCandInf* RecogCellImage(const TYR::tagTYR_IMAGE& image, TYR_Cell* cell, int* gradient);
  // The cell's rectangle on the page (right and bottom exclusive).
  virtual TYR::ITYRRect GetCellRect(const TYR_Cell* cell) const;
  // Labels (when label) the cell of the image given to RecogCellImage and
  // reads the rectangle of its characters (null: none).
  virtual TYR::tagITYRCandInf* CellCharRecogForField0(TYR_Cell* cell, bool label, int* gradient);

  // The layout analyser (null until the layout mode is set or a layout
  // is asked for).
  const ITYRLayout* GetLayout() const { return m_pLayout; }
  // The white list last given to Tesseract (empty: none).
  const std::u16string& GetWhiteList() const { return m_whiteList; }
  // Tesseract's own object (loaded when missing).
  tesseract::TessBaseAPI* GetTessAPI();
  // True once Tesseract is loaded for this engine.
  bool TessLoaded() const { return m_pTess != nullptr; }
  // Recognition on the calling thread alone, without Tesseract's OpenMP
  // workers: for an engine that reads short runs for another engine, where
  // the workers cost more than they give and, on busy cores, wait for one
  // another at every step of a line.
  void SetOneThread(bool on) { m_bOneThread = on; }

 private:
  // The Tesseract object, loaded on first use with the character filter in
  // force; code 512 when it cannot be loaded.
  tess::TessBridge* Tess();
  // The page given to Tesseract with the DPI setting and the mode; the
  // page's copy is made when missing or when the binary page changed.
  void SetPixImage(int pageSegMode);
  void DropPix();
  void MakePix();
  // Every record of a chain into the result file when it is ready.
  void WriteResult(TYR::tagITYRCandInf* chain);
  // Tesseract's recognition, cancelled when the callback answers 0.
  void RecognizeMonitored(TYRProgressCallback progress);
  // One rectangle (null: the whole page) in one page segmentation mode,
  // the first record coloured with the text's colour.
  TYR::tagITYRCandInf* RecogRect(const TYR::ITYRRect* rect, int pageSegMode, ITYRImage10* image);
  // The records of the last recognition, chained; TYRWarning 514 when
  // nothing was recognised.
  TYR::tagITYRCandInf* ConvTessToTyr();
  // The slope of the first block's text lines (from their baselines).
  double Gradient();
  int ChangeTargets(const char16_t* chars, int count, bool exclude);
  void ApplyCharFilter();

  tess::TessBridge* m_pTess = nullptr;
  int m_nPixImgRev = -1;
  int m_nPixCurRev = -1;
  bool m_bFilterSet = false;  // the white list was given since the engine began
  int m_nDPI = 300;
  bool m_bOneThread = false;
  unsigned m_nClass = 0x1F;
  std::u16string m_target;
  std::u16string m_excluded;
  std::u16string m_whiteList;
  const TYR::tagTYR_IMAGE* m_pCellImage = nullptr;  // the image of the cell being read
};
