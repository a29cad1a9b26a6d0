// English-run re-reading: runs of a horizontal Japanese result that look
// like English read badly are read again by the Latin engine, the English
// characters are matched to the Japanese records they cover, and each group
// keeps the English or the Japanese reading. Every decision can be written
// to the judge log "ABBYY_JUDGE_LOG.txt", which is made only when the log
// level asks for it (kJudgeLogLevel or above), in the private log folder.
#pragma once
#include "jchar/revise/ReReadServices.h"

// The log level from which the judge log is written.
constexpr int kJudgeLogLevel = 3;
// Record flag: confirmed by a spell check.
constexpr uint16_t kSpellCheckFlag = 0x1000;

bool IsEngLikeChar(char16_t code);
bool IsRunMark(char16_t code);
// Whether a Latin reading of a run is one line read better than threshold;
// removes a trailing line feed from it (the reading may become null).
bool IsCorrectEng(_TYRCandInf*& reading, int threshold);
// Without a reader, or with one that is not enabled, nothing happens. The
// chain may get a new first record. An exception ends the walk; the runs
// replaced so far stay, and the reader's page is taken back.
void RecogEnglishRuns(ILatinReader* reader, _TYRCandInf*& chain);
// The form of the Tesseract-backed controller: no judge log, "日" ends a
// run, and so does a kana or kanji the classifier settled on at less than a
// weak distance (it starts none either); a reading without a line feed is
// valid, and groups are judged by their own rules (a Japanese digit under
// an English letter inside a word takes the letter; under another code
// that the engine lists it is kept unless the English reading is at least
// as good; a space after a group is no letter of it). Its English and
// Japanese records are paired in order when both have as many characters.
// In both forms a letter the Latin engine reads in the other case than the
// classifier keeps the classifier's case where both cases have one shape
// (c o s u v w x z), and a full stop or comma (colon or semicolon) read as
// the other keeps the classifier's mark, and a capital the classifier read
// surely stays where the engine reads another capital far down the
// classifier's list.
void RecogEnglishRunsTess(ILatinReader* reader, _TYRCandInf*& chain);
// The form of the Japanese engine (the classifier reads Latin letters
// against every Japanese shape, and its Latin engine reads only Latin):
// lines that read as Latin (at least four Latin letters, at most one kana
// or kanji for every four of them) are read as the Tesseract-backed form
// reads; in the other lines only Latin words are: runs of at least two
// letters that start at a letter, digit or Latin sign and hold a kanji,
// katakana or other sign only inside a word (at most two such records
// between a letter or digit and a letter, digit or Latin sign), or as the
// word's end when the classifier read it at a weak distance right after
// the word, read again however surely the classifier read it, and taking
// the engine's letters. A kana beside a
// word, an amount of digits alone and the Japanese text stay as the
// classifier read them. While the reader's engine is not loaded, only a run
// that holds a Latin word (three letters in a row of the line's height, not
// specks read as letters) is read, so that a page without Latin text never
// loads it. A line that reads as Latin is read whole through its spaces; in
// both Tesseract-backed forms a space of the engine's stays only where the
// page shows a word space.
void RecogEnglishRunsJapanese(ILatinReader* reader, _TYRCandInf*& chain);
// Whether the line that starts at first (up to its line feed) reads as Latin
// in that sense.
bool ReadsAsLatinLine(const _TYRCandInf* first);
