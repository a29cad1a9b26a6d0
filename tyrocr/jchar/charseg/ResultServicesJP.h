// The Japanese controller's side of the result correction: the services
// CorrectResult asks for, over the controller's modes, its dictionary core,
// its classifier, the bound page image, the word post-processor and the
// Latin engine of the English runs. Made for one MakeResult call, while the
// area's image is still bound.
#pragma once
#include <memory>

#include "jchar/revise/KanjiRevise.h"
#include "jchar/revise/LatinEngineReader.h"
#include "jchar/revise/ResultCorrection.h"

class TYRJCharSegJP;
class JOcrJP;
class ITYRPost;

class JPResultServices : public ResultServices,
                         IClassReader,
                         IItalicReader,
                         IDigitReader,
                         ITurnedRunReader,
                         IKanjiReader,
                         IRevisePost,
                         IWordLexicon,
                         IPageInk {
 public:
  explicit JPResultServices(TYRJCharSegJP& seg);
  ~JPResultServices() override;

  ReviseEnv Env() override;
  bool SpeedMode() override;
  bool ZulDicMode() override;
  bool IsEnglishMode() override;
  int MinCharSize() override;
  uint32_t FullTargetClasses() override;
  IRevisePost* Post() override;
  bool& ItalicFlag() override;
  bool SaveModes() override;
  void RestoreModes() override;
  void MarkHalfWidth(_TYRCandInf* chain) override;
  void ClearCandMarks(_TYRCandInf* chain) override;
  void RecogSquareKanji(_TYRCandInf* chain) override;
  void ReviseKanjiByLookAlike(_TYRCandInf* chain) override;
  void DeleteNotSpecifiedClass(_TYRCandInf* chain) override;
  bool TessEnglishRuns() override;
  IItalicReader* ItalicReader() override;
  IDigitReader* DigitReader() override;
  ITurnedRunReader* TurnedRunReader() override;
  IClassReader* ClassReader() override;
  ILatinReader* LatinReader() override;
  ILatinReader* LatinLineReader() override;
  IWordLexicon* Words() override;
  IPageInk* PageInk() override;

 private:
  // The class reader.
  bool HasMainDictionary() override;
  uint32_t GetCharClass(char16_t code) override;
  bool PushUserChar() override;
  void PopUserChar() override;
  void SetClass(uint32_t mask) override;
  int RecogByChainDic(ITYRCandInfBase& scratch, int lineThickness, int offset) override;
  // The italic reader.
  _TYRCandInf* ReadUpright(const TYR::ITYRRect& runRect, int slant) override;
  // The digit reader.
  bool PushDigits() override;
  void PopDigits() override;
  _TYRCandInf* RecogSubImage(const TYR::ITYRRect& rect) override;
  // The turned-run reader.
  bool PushAlphabet() override;
  void PopAlphabet() override;
  int PageWidth() override;
  int PageHeight() override;
  bool ReadTurned(const TYR::ITYRRect& rect, ILatinReader* latin, _TYRCandInf*& reading) override;
  // The kanji reader.
  bool SetFullSearch(bool on) override;
  void Recog(ITYRCandInfBase& scratch, int refSize) override;
  void MeshFeature(const TYR::ITYRRect& rect, unsigned char out[49]) override;
  void PeriFeature(const TYR::ITYRRect& rect, unsigned char out[64]) override;
  // The word post-processor.
  void SetStrictCand(bool on) override;
  int Do(_TYRCandInf* chain) override;
  // Its word lists.
  bool IsWord(const char16_t* chars, int count) override;
  // The page around a line.
  int Dpi() override;
  int InkIn(int left, int top, int right, int bottom) override;
  Pieces PiecesIn(int left, int top, int right, int bottom) override;

  bool PushList(const int* list);

  // The corrections under way on this thread, this one among them: a
  // re-reading of a part of a line (a run read upright, a character read
  // as a digit) corrects its own result inside that of its area.
  struct Depth {
    int outer;
    Depth();
    ~Depth();
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;
  };
  Depth depth_;
  TYRJCharSegJP& seg_;
  JOcrJP* ocr_;
  std::unique_ptr<LatinEngineReader> latin_;
  std::unique_ptr<LatinEngineReader> latinLines_;
};
