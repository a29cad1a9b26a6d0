// IEngineTess: the engine class of the languages the native recogniser does
// not cover (language ids 5 to 255). Layout and page handling come from the
// native layers; the character work (orientation and skew of the page, one
// character, one line, a block, the character classes and target
// characters) is done by the Tesseract library on a 1-bit Leptonica copy of
// the engine's enlarged binary page, made once per page image.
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
struct Pix;

class DLL_EXPORT IEngineTess : public IEngineRcg {
 public:
  IEngineTess(tagTYRLanguageID lang, const tagTYRProcMode* mode, void* spare);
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
  tesseract::TessBaseAPI* GetTessAPI() const { return m_pTess; }
  // Recognition on the calling thread alone, without Tesseract's OpenMP
  // workers: for an engine that reads short runs for another engine, where
  // the workers cost more than they give and, on busy cores, wait for one
  // another at every step of a line.
  void SetOneThread(bool on) { m_bOneThread = on; }

 private:
  // The page as Tesseract's image (made when missing or when the binary
  // page changed) given to Tesseract with the DPI setting and the mode.
  void SetPixImage(int pageSegMode);
  void DropPix();
  Pix* MakePix();
  // A 1-bit Leptonica copy of an image (1 = black).
  static Pix* PixOf(const TYR::tagTYR_IMAGE& image);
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

  tesseract::TessBaseAPI* m_pTess = nullptr;
  tesseract::TessBaseAPI* m_pOsd = nullptr;  // orientation only, made on first use
  Pix* m_pPix = nullptr;
  int m_nPixImgRev = -1;
  int m_nPixCurRev = -1;
  int m_nDPI = 300;
  bool m_bOneThread = false;
  unsigned m_nClass = 0x1F;
  std::u16string m_target;
  std::u16string m_excluded;
  std::u16string m_whiteList;
  const TYR::tagTYR_IMAGE* m_pCellImage = nullptr;  // the image of the cell being read
};
