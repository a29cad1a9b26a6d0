/*
 * Files words in a fixed array and keeps the first and last index for each end position, so words
 * sharing a position must be added consecutively to form one range.
 */
#include "jchar/post/TYRNomiWord.h"

#include "velko/core/TYRException.h"

void TYRNomiWord::Clear() {
  m_nCount = 0;
  for (auto& r : m_range) r[0] = r[1] = -1;
}

TYRNomiWordEntry* TYRNomiWord::AddWord(int end) {
  if (m_nCount >= kMaxWords || end < 0 || end >= kMaxPos)
    throw TYRWarning(1280, u"TYRNomiWord::AddWord()", "..\\velko\\TYRNomiWord", __LINE__);
  const int i = m_nCount++;
  if (m_range[end][0] < 0) m_range[end][0] = static_cast<int16_t>(i);
  m_range[end][1] = static_cast<int16_t>(i);
  m_words[i] = {0, static_cast<int16_t>(end), 0, 0, 0, -1, 0};
  return &m_words[i];
}
