// CJapanese: the code page 932 knowledge of the Japanese recognisers: the
// Latin look-alike fold, a worker that judges box shapes, and the kana
// rules (romanisation table, small, voiced and semi-voiced kana, which
// small kana may follow which). The kana rules are static and read one
// RomaKata entry per code; they may be called from any thread.
#pragma once
#include <cstdint>
#include "jchar/CodePageBase.h"

namespace TYR {
class tagITYRCandInf;
}

class DLL_EXPORT CJapanese : public CodePageBase {
 public:
  // One entry of the romanisation table.
  struct RomaKataEntry {
    char siin;      // consonant: upper case for hiragana, lower case for katakana
    char boin;      // vowel ('n' for ん, ン)
    uint8_t flags;  // kFlag* bits
    uint8_t zero;
  };
  enum : uint8_t {
    kSemiVoiced = 0x01,
    kVoiced = 0x02,
    kSmall = 0x04,
    kSmallTsu = 0x08,
    kSmallKaKe = 0x10,
    kVoicedU = 0x20,
    kEntry = 0x40,
  };

  class DLL_EXPORT TYRWorkerJP : public CodePageBase::TYRBoxWorker {
   public:
    // Chooses the shape test from r = (w - h) * 100 / (h + w).
    void SetRecogParam(void* params) override;
    int IndivDetail(char16_t code) const override;
  };

  char16_t toLSBC(char16_t code) const override;
  TYRWorker* GetWorker(IMem* mem) const override;

  // U+3040..U+30F6; codes outside U+3041..U+30F6 use entry 0.
  static const RomaKataEntry RomaKata[183];
  static const RomaKataEntry* Entry(char16_t code);
  // The bases of ヴ, ヵ, ヶ.
  static const char16_t UKaKe[3];
  // Class indexes of the Japanese dictionary, ended by -1.
  static const int suji_tbl[15];
  static const int alp_tbl[102];

  static bool IsHiraGana(char16_t code) { return code >= 0x3041 && code <= 0x3093; }
  static bool IsKataKana(char16_t code) { return code >= 0x30A1 && code <= 0x30F4; }
  static char GetSiin(char16_t code);
  static char GetSiin(const RomaKataEntry* e);
  static char GetBoin(char16_t code);
  static char GetBoin(const RomaKataEntry* e) { return e->boin; }
  static bool IsKogaki(char16_t code) { return IsKogaki(Entry(code)); }
  static bool IsKogaki(const RomaKataEntry* e) { return (e->flags & kSmall) != 0; }
  static bool IsSokuon(char16_t code) { return IsSokuon(Entry(code)); }
  static bool IsSokuon(const RomaKataEntry* e) { return (e->flags & kSmallTsu) != 0; }
  static bool IsYouon(char16_t code) { return IsYouon(Entry(code)); }
  static bool IsYouon(const RomaKataEntry* e) { return (e->flags & (kSmall | kSmallTsu)) == kSmall; }
  static bool IsDakuon(char16_t code) { return IsDakuon(Entry(code)); }
  static bool IsDakuon(const RomaKataEntry* e) { return (e->flags & (kVoiced | kVoicedU)) != 0; }
  static bool IsDakuon2(char16_t code) { return IsDakuon2(Entry(code)); }
  static bool IsDakuon2(const RomaKataEntry* e) { return (e->flags & kVoiced) != 0; }
  static bool IsHanDakuon(char16_t code) { return IsHanDakuon(Entry(code)); }
  static bool IsHanDakuon(const RomaKataEntry* e) { return (e->flags & kSemiVoiced) != 0; }
  // The plain large kana of a small, voiced or semi-voiced kana.
  static char16_t BaseChar(char16_t code);
  // The distance to the voiced form (78 for ウ), or 0.
  static unsigned Dakutenable(char16_t code);
  // 2 when the code two higher is its semi-voiced form, else 0.
  static unsigned Handakutenable(char16_t code);
  // Whether the small kana `current` may follow `previous` (`next` unread).
  static bool IsValidYouon(char16_t previous, char16_t current, char16_t next);
  static bool IsValidSokuon(char16_t previous, char16_t current, char16_t next);
  // Whether the record's first candidate may be revised to a Latin reading.
  static bool IsReviseEng(const TYR::tagITYRCandInf* record);

  static bool IsTatenagaChar(char16_t code);
  static bool IsTateGrayChar(char16_t code);
  static bool IsYokonagaChar(char16_t code);
  static bool IsN45Char(char16_t code);
  static bool IsN30Char(char16_t code);
  static bool IsNormalChar(char16_t code);
};

// The code page of the hand-writing dictionaries: the Japanese fold and a
// worker that accepts every shape.
class DLL_EXPORT CJapaneseHand : public CJapanese {
 public:
  class DLL_EXPORT TYRWorkerJPH : public CodePageBase::TYRWorker {
   public:
    void SetRecogParam(void*) override { m_pShapeTest = &CodePageBase::ReturnTrue; }
  };
  TYRWorker* GetWorker(IMem* mem) const override;
};
