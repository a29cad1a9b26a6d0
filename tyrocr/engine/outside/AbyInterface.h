// The outside recognition engine's interface as this system binds it: a
// family of reference-counted objects whose calls answer a status (0 or
// above: success, negative: failure). The outside library exports two
// entry points, GetEngineObject (fills the engine object) and
// DeinitializeEngine. Strings handed out by the outside engine are
// allocated with malloc and freed by the receiver with free.
#pragma once
#include <cstdint>

namespace aby {

struct IObject {
  virtual int AddRef() = 0;
  virtual int Release() = 0;

 protected:
  ~IObject() = default;
};

struct IConfidence : IObject {
  virtual int Figure(int* value) = 0;
};

// Parameters of one character of a paragraph; Confidence answers null when
// the outside engine has no figure for the character.
struct ICharParams : IObject {
  virtual int Left(int* v) = 0;
  virtual int Top(int* v) = 0;
  virtual int Right(int* v) = 0;
  virtual int Bottom(int* v) = 0;
  virtual int Confidence(IConfidence** confidence) = 0;
};

struct IParagraph : IObject {
  virtual int Text(char16_t** text) = 0;
  virtual int Length(int* length) = 0;
  virtual int CharParams(int index, ICharParams* params) = 0;
};

struct IText : IObject {
  virtual int ParagraphCount(int* count) = 0;
  virtual int Paragraph(int index, IParagraph** paragraph) = 0;
};

struct IRegion : IObject {
  virtual int RectCount(int* count) = 0;
  virtual int Rect(int index, int* left, int* top, int* right, int* bottom) = 0;
  virtual int AddRect(int left, int top, int right, int bottom) = 0;
};

struct IBlock;
struct ICell : IObject {
  virtual int Block(IBlock** block) = 0;
};

struct ITable : IObject {
  virtual int CellCount(int* count) = 0;
  virtual int Cell(int index, ICell** cell) = 0;
};

// Block types.
constexpr int kBlockText = 0;
constexpr int kBlockTable = 2;

struct IBlock : IObject {
  virtual int Region(IRegion** region) = 0;
  virtual int Type(int* type) = 0;
  virtual int Text(IText** text) = 0;
  virtual int Table(ITable** table) = 0;
};

struct ILayout : IObject {
  virtual int BlockCount(int* count) = 0;
  virtual int Block(int index, IBlock** block) = 0;
  virtual int AddBlock(int type, IRegion* region) = 0;
};

struct ITextLanguage : IObject {};

struct IStringList : IObject {
  virtual int Add(const char* text) = 0;
};

struct ILanguageCollection : IObject {
  virtual int CreateTextLanguage(IStringList* names, ITextLanguage** language) = 0;
};

struct IRecognizerParams : IObject {
  virtual int SetPredefinedTextLanguage(const char* name) = 0;
  virtual int SetTextLanguage(ITextLanguage* language) = 0;
  virtual int SetOption(int value) = 0;
};

struct IPageParams : IObject {
  virtual int SetRecognizerParams(IRecognizerParams* params) = 0;
  virtual int SetOption(int value) = 0;
};

struct IImageDocument : IObject {};

struct IPage : IObject {
  virtual int Process(IPageParams* params, int flags) = 0;
  virtual int Layout(ILayout** layout) = 0;
};

struct IPages : IObject {
  virtual int Item(int index, IPage** page) = 0;
};

struct IDocument : IObject {
  virtual int AddImageDocument(IImageDocument* image) = 0;
  virtual int Pages(IPages** pages) = 0;
};

struct IEngine : IObject {
  virtual int LoadPredefinedProfile(const char* name) = 0;
  virtual int SetSetting(int value) = 0;
  virtual int LoadProfile(const char* path) = 0;
  virtual int CreateRecognizerParams(IRecognizerParams** params) = 0;
  virtual int CreateLanguageCollection(ILanguageCollection** languages) = 0;
  virtual int CreateStringList(IStringList** list) = 0;
  virtual int CreatePageParams(IPageParams** params) = 0;
  // Pixel format: 0 one bit, 1 eight bits (255 black), 2 other. The rows
  // come top row first, bytesPerRow apart; the engine copies them.
  virtual int LoadRawImage(int format, int width, int height, int bytesPerRow, int xDpi, int yDpi,
                           const unsigned char* rows, int flags, IImageDocument** image) = 0;
  virtual int CreateDocument(IDocument** document) = 0;
  virtual int CreateRegion(IRegion** region) = 0;
  virtual int CreateLayout(ILayout** layout) = 0;
  virtual int RecognizeImageDocument(IImageDocument* image, int a, int b, ILayout* layout, int c) = 0;
  virtual int CreateCharParams(ICharParams** params) = 0;
  // The calling thread's last error: description and source (null: none).
  virtual int ErrorInfo(const char16_t** description, const char16_t** source) = 0;
};

using GetEngineObjectFn = int (*)(IEngine** engine);
using DeinitializeEngineFn = int (*)();

// Holds one reference and releases it at the end of its scope.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Reset(); }
  void Reset() {
    if (m_p != nullptr) m_p->Release();
    m_p = nullptr;
  }
  // The place an outside call fills (the previous object is released).
  T** Out() {
    Reset();
    return &m_p;
  }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  // Hands the reference over to the caller.
  T* Take() {
    T* p = m_p;
    m_p = nullptr;
    return p;
  }

 private:
  T* m_p = nullptr;
};

// Releases an object and forgets it.
template <class T>
void ReleaseObject(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

}  // namespace aby
