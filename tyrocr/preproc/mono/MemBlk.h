// MemBlk<T>: a growable array of plain records of type T that hands out one
// zero-filled record at a time and frees them only all together. Records
// live in blocks of 1000 (a link to the next block followed by the
// records) on the array's memory manager; a record stays valid until
// FreeAll or the array's destructor. T must be a trivial record.
#pragma once
#include <cstddef>
#include <type_traits>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRObject.h"

template <class T>
class MemBlk : public TYRObject {
  static_assert(std::is_trivially_copyable_v<T>, "MemBlk holds plain records");

 public:
  static constexpr int kRecords = 1000;

  MemBlk() = default;
  MemBlk(const MemBlk&) = delete;
  MemBlk& operator=(const MemBlk&) = delete;
  ~MemBlk() override { FreeAll(); }

  // The next record (zero-filled); never null. A block that cannot be
  // allocated raises the memory failure, TYRException code 1
  // "MemBlk::GetBSBOX": not a jump, which its callers take for "nothing
  // (more) found" and would answer with an empty reading.
  virtual T* GetNew() {
    if (m_nUsed >= kRecords) {
      Block* block = nullptr;
      try {
        block = static_cast<Block*>(Mem()->MemAlloc(sizeof(Block)));
      } catch (const TYR::ITYRException&) {
        block = nullptr;
      } catch (const std::bad_alloc&) {
        block = nullptr;
      }
      if (block == nullptr) throw TYRException(1, u"MemBlk::GetBSBOX", __FILE__, __LINE__);
      block->next = nullptr;
      if (m_pLast != nullptr)
        m_pLast->next = block;
      else
        m_pFirst = block;
      m_pLast = block;
      m_nUsed = 0;
    }
    return &m_pLast->records[m_nUsed++];
  }
  virtual void Nothing() {}
  virtual void Reset() { FreeAll(); }
  // Frees every block; the array is as new.
  virtual void FreeAll() {
    for (Block* b = m_pFirst; b != nullptr;) {
      Block* next = b->next;
      TYR2MemFree(b);
      b = next;
    }
    m_pFirst = m_pLast = nullptr;
    m_nUsed = kRecords;
  }

 protected:
  virtual void dummy() {}

 private:
  struct Block {
    Block* next;
    T records[kRecords];
  };
  IMem* Mem() const { return GetMemory() != nullptr ? GetMemory() : IMem::Create(); }

  Block* m_pFirst = nullptr;
  Block* m_pLast = nullptr;
  int m_nUsed = kRecords;  // a new array counts its last block as full
};
