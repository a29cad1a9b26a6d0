// The line string recogniser's object: construction with its tables, the
// process-wide path-search limits, line binding and table release.
#include "jchar/charseg/RecogLineStr.h"

#include <algorithm>
#include <mutex>

#include "jchar/TYRDic.h"
#include "jchar/char/IJOcr.h"
#include "velko/core/ITYRConst.h"
#include "velko/param/TYRParam.h"

int64_t RecogLineStr::s_nStepLimit = 0;
int64_t RecogLineStr::s_nTimeLimit = 0;
int64_t RecogLineStr::s_nLogInterval = 0;

namespace {
// The limits are read once, by the first line recogniser of the process;
// engines on other threads made at the same time wait for them.
std::once_flag g_limitsRead;

// Progress-line interval of the path search from "CheckPathLogLevel".
int64_t LogInterval(int level) {
  if ((level & 1) == 0) return 0;
  if (level & 2) return 10000;
  if (level & 4) return 100000;
  if (level & 8) return 1000000;
  return 10000000;
}
}  // namespace

RecogLineStr::RecogLineStr(int n, int language, int recordCapacity, bool modeFlag, IJOcr* classifier,
                           ICandFactory* factory)
    : m_nModeFlag(modeFlag),
      m_nRecordCapacity(recordCapacity),
      m_nLang(language),
      m_pClassifier(classifier),
      m_pFactory(factory),
      m_nCapacity(n) {
  m_nMaxCharSize = (classifier != nullptr ? classifier->GetMaxCharSize() : ITYRConst::m_nMaxCharSize) - 5;
  m_nBoxLimit = std::min(500, static_cast<int>(static_cast<int64_t>(n) * 150 / 1000));
  m_nBoxCapacity = m_nBoxLimit + 10;
  m_pDicCore = classifier != nullptr ? classifier->GetDic() : nullptr;
  std::call_once(g_limitsRead, [] {
    if (g_pParamInstance == nullptr) return;
    s_nStepLimit = g_pParamInstance->GetParamInt("CheckPathSubCallMax");
    s_nTimeLimit = static_cast<int64_t>(g_pParamInstance->GetParamInt("CheckPathTimeMax")) * 1000 / 1000;
    s_nLogInterval = LogInterval(g_pParamInstance->GetParamInt("CheckPathLogLevel"));
  });
  m_RecordTable.assign(std::max(0, recordCapacity), nullptr);
  m_BaseBox.assign(m_nBoxCapacity, nullptr);
  m_EndRec.assign(m_nBoxCapacity, nullptr);
  m_GroupLink.assign(m_nBoxCapacity, 0);
}

RecogLineStr::~RecogLineStr() { m_BaseBoxes.FreeAll(); }

void RecogLineStr::BindLine(TYRSegLineSet* cursor, TYRSegLine* line, bool horizontal) {
  m_pCursor = cursor;
  m_pLine = line;
  m_bHorizontal = horizontal;
  m_Grids.clear();
  if (line != nullptr) {
    m_nCharWidth = line->widthVal;
    m_nCharHeight = line->heightVal;
  }
}

void RecogLineStr::ClearFrom(int position) {
  for (int p = std::max(0, position); p < static_cast<int>(m_RecordTable.size()); ++p)
    if (m_RecordTable[p] != nullptr) {
      DeleteChain(m_RecordTable[p]);
      m_RecordTable[p] = nullptr;
    }
}

// Deletes every record of every position (alternatives first).
void RecogLineStr::ClearTable() {
  for (Rec*& head : m_RecordTable) {
    if (head == nullptr) continue;
    for (Rec* a = Alt(head); a != nullptr;) {
      Rec* following = Alt(a);
      a->ResetClean();
      delete a;
      a = following;
    }
    SetAlt(head, nullptr);
    head->ResetClean();
    delete head;
    head = nullptr;
  }
}
