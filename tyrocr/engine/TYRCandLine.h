// TYRCandLine: one line of recognised characters: its rectangle, its
// character records (owned, linked through their list links), an attribute
// byte, the writing direction, and the list links to the other lines of a
// block. A line lives on the memory manager of the thread that made it;
// deleting it deletes its characters and takes it out of its line list.
//
// TYRCandDoc: a document over a line list. It never owns the lines: the
// caller deletes them. With the keep-lines flag clear it writes and reads
// all its characters as one line.
//
// XML: <TYRString dir= attr= [No=]> with a <TYRRect> and <TYRChar>
// children; <TYRDocument> holds the <TYRString> elements. Reading needs a
// candidate factory (SetCandFactory) and is bounded by the text it reads:
// no recursion beyond the fixed element levels, numbers clamped.
#pragma once
#include "engine/TYREngine.h"
#include "velko/core/TYRObject.h"

class _TYRCandInf;

class DLL_EXPORT TYRCandLine : public TYRObject, public ITYRCandLine {
 public:
  // Takes over the characters; the rectangle is their union.
  TYRCandLine(_TYRCandInf* chars, unsigned char attribute, tagTYRDirection direction);
  TYRCandLine();
  // A deep copy (characters cloned); null gives an empty line. Unlinked,
  // without factory.
  explicit TYRCandLine(const TYRCandLine* source);
  // Shares the characters with the source: let only one of the two delete
  // them (the other gives them up first with GetAndEmptyChars).
  TYRCandLine(const TYRCandLine& other);
  TYRCandLine& operator=(const TYRCandLine& other);
  ~TYRCandLine() override;
  using ITYRRect::operator=;

  // ITYRCandLine. GetString writes the first candidate of every character
  // of this and the following lines in its full-width form, each line
  // followed by a line feed when newline is set, while two places of the
  // capacity are left; without a buffer it allocates one (freed with
  // TYR2MemFree). *length: capacity in, characters written out.
  char16_t* GetString(char16_t* buffer, int* length, bool newline) const override;
  tagTYRDirection Direction() const override { return m_nDirection; }
  int GetLength() const override { return m_nLength; }
  const _TYRCandInf* GetChars() const override { return m_pChars; }
  _TYRCandInf* GetAndEmptyChars() override;

  void* ToXml(void* parent, const char16_t* name) const override;
  // Code 2 without a candidate factory; a null element changes nothing.
  void FromXml(void* element) override;
  virtual void SetCandFactory(ICandFactory* factory) { m_pFactory = factory; }

  unsigned GetAttribute() const { return m_nAttribute; }
  TYRCandLine* GetNextLine() const { return static_cast<TYRCandLine*>(GetNext()); }
  // Appends characters after the last one, growing the rectangle and the
  // length (the document reader's merge).
  void AppendChars(_TYRCandInf* chars, int count, const TYR::ITYRRect& rect);

  // Appends a character element's "No" and each line writes its records.
  void WriteChars(void* node, int* number) const;

  using TYRObject::operator new;
  using TYRObject::operator delete;

 protected:
  IListElm* CloneElm() const override;
  void FreeChars();

  int32_t m_nLength = 0;
  _TYRCandInf* m_pChars = nullptr;
  uint32_t m_nAttribute = 0;
  ICandFactory* m_pFactory = nullptr;
  tagTYRDirection m_nDirection = TYR_DIR_HORIZONTAL;
};

class DLL_EXPORT TYRCandDoc : public TYRObject {
 public:
  explicit TYRCandDoc(const TYRCandLine* first);
  TYRCandDoc();
  TYRCandDoc(const TYRCandDoc& other) = default;
  TYRCandDoc& operator=(const TYRCandDoc& other) = default;
  ~TYRCandDoc() override;

  void* ToXml(void* parent, const char16_t* name) const override;
  // Code 2 without a candidate factory. The lines read belong to the
  // caller (GetLines); with keep-lines clear they are merged into one.
  void FromXml(void* element) override;
  virtual void SetCandFactory(ICandFactory* factory) { m_pFactory = factory; }
  virtual void SetKeepLine(bool keep) { m_bKeepLine = keep; }
  virtual TYRCandLine* GetLines() { return m_pLines; }

  using TYRObject::operator new;
  using TYRObject::operator delete;

 private:
  TYRCandLine* m_pLines = nullptr;
  bool m_bKeepLine = true;
  ICandFactory* m_pFactory = nullptr;
};
