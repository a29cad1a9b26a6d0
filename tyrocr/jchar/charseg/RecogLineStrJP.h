// RecogLineStrJP: the line string recogniser of Japanese text. It keeps
// the context the look-alike correction reads and marks katakana readings
// as they come from the recognition queue.
#pragma once
#include "jchar/charseg/RecogLineStr.h"

class DLL_EXPORT RecogLineStrJP : public RecogLineStr {
 public:
  using RecogLineStr::RecogLineStr;
  // The base status; a first candidate that is katakana or a kana-like
  // mark gets flag 0x0020.
  int PopRecogQueue(Rec** r, int* box) override;

  uint16_t lookPrev = 0, lookPrev2 = 0, lookNext = 0, lookNext2 = 0;
};
