// The native engine's user patterns and user word dictionary. Both live in
// the segmenter: the patterns with its classifier (GetUserPtnDic), the
// words with its post-processor (GetWordDic). Edits go to the process's
// one editing copy of each, which takes the place of the opened
// dictionary and is written back to its file when its last reference goes
// (at the latest when the engine ends). Walks hold a reference to the
// dictionary they read, so a later edit or a new file never frees it under
// them.
#include "engine/IEngineFamily.h"
#include "jchar/TYRPtnDic.h"
#include "jchar/char/IJOcr.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "jchar/post/TYRPost.h"
#include "jchar/post/TYRPostDic.h"
#include "preproc/mono/RowHelpers.h"
#include "velko/core/TYRException.h"
#include "velko/image/ITYRImage.h"
#include "velko/text/ITYRUnicode.h"

namespace {
constexpr const char16_t* kNoPatterns = u"User Pattern Dic is not specified or editing by others";
constexpr const char16_t* kNoWords = u"Word Dic is not specified or editing by others";

// A walk over a user dictionary that keeps the dictionary alive.
class HeldWalk : public TYR::TYRConstIterator {
 public:
  HeldWalk(TYRUDDate* dic, bool byTime) : m_pDic(dic) {
    dic->GetRef();
    try {
      m_pWalk = byTime ? static_cast<TYR::TYRConstIterator*>(new TYRUDDate::IteratorTime(dic))
                       : new TYRUDBase::Iterator(dic);
    } catch (...) {
      IReference::ReleaseRef(dic);
      throw;
    }
  }
  HeldWalk(const HeldWalk&) = delete;
  HeldWalk& operator=(const HeldWalk&) = delete;
  ~HeldWalk() override {
    delete m_pWalk;
    try {
      IReference::ReleaseRef(m_pDic);  // the last reference writes a changed file back
    } catch (...) {
    }
  }
  bool HasNext() const override { return m_pWalk->HasNext(); }
  const void* Current() const override { return m_pWalk->Current(); }
  const void* Next() override { return m_pWalk->Next(); }

 private:
  TYRUDDate* m_pDic;
  TYR::TYRConstIterator* m_pWalk = nullptr;
};

// File names are UTF-8 (at most 260 bytes with the terminator); false for
// a name that does not fit.
bool FileName(const char16_t* path, char (&name)[260]) {
  if (path == nullptr) TYR_THROW(2, u"file name must be specified");
  const int needed = ITYRUnicode::utf8(nullptr, path, 0);
  if (needed < 0 || needed >= static_cast<int>(sizeof name)) return false;
  ITYRUnicode::utf8(name, path, static_cast<int>(sizeof name));
  return true;
}
}  // namespace

IJOcr* IEngineORG::UserPatterns() const {
  return m_pCharSeg != nullptr ? static_cast<IJOcr*>(m_pCharSeg->GetUserPtnDic()) : nullptr;
}

ITYRPost* IEngineORG::UserWords() const {
  return m_pCharSeg != nullptr ? static_cast<ITYRPost*>(m_pCharSeg->GetWordDic()) : nullptr;
}

TYRPtnDic* IEngineORG::PatternsForEditing() {
  IJOcr* ocr = UserPatterns();
  if (ocr == nullptr) return nullptr;
  if (m_pPtnEdit == nullptr || ocr->GetUsrPtnDic() != m_pPtnEdit) m_pPtnEdit = ocr->CloneUsrPtnDic();
  if (m_pPtnEdit != nullptr) m_pPtnRead = m_pPtnEdit;
  return m_pPtnEdit;
}

TYRPostDic* IEngineORG::WordsForEditing() {
  ITYRPost* post = UserWords();
  if (post == nullptr) return nullptr;
  if (m_pWordEdit == nullptr || post->GetUsrDic() != m_pWordEdit) m_pWordEdit = post->CloneUsrDic();
  if (m_pWordEdit != nullptr) m_pWordRead = m_pWordEdit;
  return m_pWordEdit;
}

bool IEngineORG::SetUserPtn(const char16_t* path) {
  IJOcr* ocr = UserPatterns();
  if (ocr == nullptr) return false;
  if (path == nullptr) TYR_THROW(2, u"JOcr::ChangeUsrPtnDic() fileName must not be NULL");
  if (!ocr->ChangeUsrPtnDic(path)) return false;
  m_pPtnRead = nullptr;
  m_pPtnEdit = nullptr;
  return true;
}

void IEngineORG::AddUserPtn(const TYR::ITYRRect* rect, char16_t code) {
  ITYRImage10* image = CheckImage(u"image is not inited(IEngineORG::AddUserPtn)",
                                  u"image is not Seted(IEngineORG::AddUserPtn)");
  if (rect == nullptr) TYR_THROW(2, u"IEngineORG::AddUserPtn");
  TYRPtnDic* patterns = PatternsForEditing();
  if (patterns == nullptr) TYR_THROW(512, kNoPatterns);
  const tagTYR_IMAGE* page = image->GetBinaryImage();
  if (page == nullptr) TYR_THROW(18, u"image is not Seted(IEngineORG::AddUserPtn)");
  // The rectangle in the page, shrunk to its black pixels.
  TYR::ITYRRect ink(std::max(0, rect->Left()), std::max(0, rect->Top()), std::min(page->width, rect->Right()),
                    std::min(page->height, rect->Bottom()));
  if (ink.Width() <= 0 || ink.Height() <= 0 || !TyrGetCircumRect(page, &ink)) TYR_THROW(514, u"TYRPtnDic::ADD(), 4");
  unsigned colour = 0;
  if (!ColourInRect(this, &ink, &colour, 0)) colour = 0;
  patterns->ADD(page, &ink, code, static_cast<int>(colour));
}

void IEngineORG::DelUserPtn(int entry) {
  TYRPtnDic* patterns = PatternsForEditing();
  if (patterns == nullptr) TYR_THROW(527, kNoPatterns);
  patterns->Delete(entry);
}

TYR::TYRConstIterator* IEngineORG::CreateUserPtnIt(bool byTime) {
  IJOcr* ocr = UserPatterns();
  if (ocr == nullptr) return nullptr;
  // The records the classifier reads now (an editing copy replaces them).
  if (m_pPtnRead == nullptr || ocr->GetUsrPtnDic() != m_pPtnRead) m_pPtnRead = ocr->GetUsrPtnDic();
  if (m_pPtnRead == nullptr) return nullptr;
  return new HeldWalk(m_pPtnRead, byTime);
}

bool IEngineORG::SetWordDic(const char16_t* path) {
  ITYRPost* post = UserWords();
  if (post == nullptr) return false;
  char name[260];
  if (path == nullptr) TYR_THROW(2, u"TYRUsrDicSt::ChangeUsrDic() fileName must not be NULL");
  if (!FileName(path, name)) TYR_THROW(526, u"TYRUDDate::TYRUDDate() fileName must be shorter than PP_UD_NAME_MAX");
  if (!post->ChangeUsrDic(name)) return false;
  m_pWordRead = nullptr;
  m_pWordEdit = nullptr;
  return true;
}

void IEngineORG::AddWordDic(const char16_t* word, int length, int wordClass) {
  TYRPostDic* words = WordsForEditing();
  if (words == nullptr) TYR_THROW(527, kNoWords);
  words->AddPostWord(word, length, wordClass);
}

void IEngineORG::DelWordDic(const char16_t* word, int length, int wordClass) {
  TYRPostDic* words = WordsForEditing();
  if (words == nullptr) TYR_THROW(512, kNoWords);
  words->DeletePostWord(word, length, wordClass);
}

TYR::TYRConstIterator* IEngineORG::CreateWordDicIt(bool byTime) {
  ITYRPost* post = UserWords();
  if (post == nullptr) return nullptr;
  if (m_pWordRead == nullptr || post->GetUsrDic() != m_pWordRead) m_pWordRead = post->GetUsrDic();
  if (m_pWordRead == nullptr) return nullptr;
  return new HeldWalk(m_pWordRead, byTime);
}
