// Dictionary::SetDct: validation, byte-order conversion and the header
// record of a loaded block.
#include <cstring>

#include "jchar/Dictionary.h"
#include "jchar/DictionaryLayout.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"

namespace {
const char kSource[] = "Dictionary";

[[noreturn]] void Fail(int code, const char16_t* text, int line) { throw TYRException(code, text, kSource, line); }
}  // namespace

// Everything up to FreeHeader only checks or converts the block, so a rejected block leaves the
// header record of an earlier one in place; after that point a failure frees the new record. The
// record points into the block instead of copying it, so the block must outlive it.
void Dictionary::SetDct(const void* bytes) {
  using namespace dicfile;
  uint8_t* file = static_cast<uint8_t*>(const_cast<void*>(bytes));
  // The block must hold the header before anything is read from it.
  if (m_nSize != 0 && m_nSize < kHeadSize) Fail(512, u"it seems like specified dictionary file is not dictionary file", __LINE__);
  JOCR_DICT_FILEHEAD_t head;
  std::memcpy(&head, file, sizeof head);
  if (head.magic != kMagic && head.magic != kMagicSwapped)
    Fail(512, u"it seems like specified dictionary file is not dictionary file", __LINE__);
  if (head.version != kVersion && head.version != kVersionSwapped)
    Fail(512, u"Version of the dictionary file is not supported", __LINE__);
  const bool swapped = head.magic == kMagicSwapped;
  // Only this field is needed before the conversion: it bounds how far the conversion walks, so it
  // is swapped by itself and tested against m_nSize first.
  const uint32_t size = swapped ? Swap32(head.size) : head.size;
  if (size > kMaxSize) Fail(512, u"dictionary file is too big, it may be damaged", __LINE__);
  if (m_nSize != 0 && size > m_nSize) Fail(512, u"dictionary file is shorter than its header says", __LINE__);
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog1(__FILE__, __LINE__, "Endian(%04x)::%d\n", head.magic, swapped ? 1 : 0);
  if (swapped) {
    TYRDicSwapPostDic(reinterpret_cast<char*>(file), true, s_pPostSwapper);
    std::memcpy(&head, file, sizeof head);
  }
  // The first test accepts either byte order of the version; now only host order passes. A file
  // with magic 0x8559 and version 0x0500 gets past the first and stops here.
  if (head.version != kVersion) Fail(512, u"Version of the dictionary file is not supported, It's damaged", __LINE__);
  if (const char16_t* why = CheckLayout(file, head, false)) Fail(512, why, __LINE__);

  FreeHeader();
  IMem* mem = IMem::Create();
  auto* h = static_cast<JOCR_DICT_HEADER_t*>(mem->MemAlloc(sizeof(JOCR_DICT_HEADER_t)));
  // Stored before the tables are allocated so that FreeHeader in the catch block can reach a
  // half-built record.
  m_pHeader = h;
  try {
    h->head = head;
    h->flags = swapped ? JOCR_DICT_HEADER_t::kConverted : 0;
    h->file = file;
    h->records = reinterpret_cast<const JOCR_MESH_DICT_t*>(file + kHeadSize);
    h->centres = reinterpret_cast<const uint16_t*>(file + head.centresOffset);
    h->members = reinterpret_cast<const uint16_t*>(file + head.membersOffset);
    h->memberPos = reinterpret_cast<const uint16_t*>(file + head.memberPosOffset);
    // With centres at 10000, members at 10800 and a length of 40, this gives 800 / 2 / 40 = 10
    // prototypes; CheckLayout has made sure the difference is not negative.
    h->protoCount = head.centreLength == 0 ? 0 : (head.membersOffset - head.centresOffset) / 2 / head.centreLength;
    h->postDic = head.postDicOffset != 0 ? file + head.postDicOffset : nullptr;
    h->coarseMesh = static_cast<uint8_t*>(mem->MemAlloc(32u * head.records));
    h->coarsePeri = static_cast<uint8_t*>(mem->MemAlloc(32u * head.records));
    h->variants = static_cast<JOCR_TY_ENTRY_t*>(mem->MemAlloc(sizeof(JOCR_TY_ENTRY_t) * head.variantCapacity));
    for (uint32_t i = 0; i < head.records; ++i) {
      const JOCR_MESH_DICT_t& r = h->records[i];
      // The sign is tested first because a negative partner such as -1 also has the alternate bit
      // set. 0x40000012 names class 18; bits 16 to 29 must be clear, and the record must lie
      // behind the class records.
      if (r.partner >= 0 && (r.partner & kWornAlternate) != 0) {
        const int32_t cls = r.partner & 0xFFFF;
        if ((r.partner & ~(kWornAlternate | 0xFFFF)) != 0 || cls >= head.classes || i < head.classes)
          Fail(512, u"dictionary worn alternate names no class", __LINE__);
        if (h->alternates == nullptr) {
          h->alternates = static_cast<int32_t*>(mem->MemAllocNoInit(sizeof(int32_t) * head.classes));
          // Zero would count as a record index, so the test for two alternates needs -1 in a free
          // class.
          for (uint32_t c = 0; c < head.classes; ++c) h->alternates[c] = -1;
        }
        if (h->alternates[cls] >= 0) Fail(512, u"dictionary class has two worn alternates", __LINE__);
        h->alternates[cls] = static_cast<int32_t>(i);
      } else if (r.partner >= 0) {
        if (h->variantCount >= head.variantCapacity) Fail(1, u"SetDct::Too many TY-Chars", __LINE__);
        // The core swaps the partner's mesh entry: it must be a class.
        if (r.partner >= head.classes) Fail(512, u"dictionary variant names no class", __LINE__);
        h->variants[h->variantCount++] = {static_cast<int32_t>(i), &r, &h->records[r.partner]};
      }
      for (int j = 0; j < 20; ++j) {
        if (r.meshSel[j] >= 64 || r.periSel[j] >= 64) Fail(512, u"dictionary coarse index is out of range", __LINE__);
        // Entry 5 of record 2 lands at byte 69: the stride is 32 although 20 bytes are filled.
        h->coarseMesh[32u * i + j] = r.meshMean[r.meshSel[j]];
        h->coarsePeri[32u * i + j] = r.periMean[r.periSel[j]];
      }
    }
  } catch (...) {
    FreeHeader();
    throw;
  }
}
