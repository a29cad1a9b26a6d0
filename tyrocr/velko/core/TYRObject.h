// TYRObject: the root of every engine object. An object remembers the memory
// manager of the thread that made it (its derived classes allocate their
// buffers there) for its whole life; its own memory comes from that
// manager's allocation and goes back to the run-time heap on delete.
//
// The root also owns the process-wide lock flags: a flag is any bool owned by
// the code it guards, false when free, tested and set inside one process
// critical section. A flag is not re-entrant.
//
// XML: objects are written and read through rapidxml over UTF-8 text
// (TYRXml.h); ToXml/FromXml get and return untyped pointers to TYRXmlNode.
#pragma once
#include <cstddef>
#include "platform/export.h"

class IMem;

class DLL_EXPORT TYRObject {
 public:
  TYRObject();
  TYRObject(const TYRObject& other);
  TYRObject& operator=(const TYRObject& other);
  virtual ~TYRObject();

  // The root raises the narrow text "not supported TYRObject::Clone."
  // (a const char*, not an engine exception).
  virtual TYRObject* CreateThinClone() const;
  virtual TYRObject* Clone() const;
  // Writes the object as an XML file (UTF-8, no byte-order mark). A null
  // path raises code 2; a file that cannot be opened is not reported.
  virtual void Serialize(const char* path);
  // Reads the object back; null path: code 2; not XML: code 0x10003.
  virtual void Deserialize(const char* path);
  // Appends the object's element under parent (a TYRXmlNode*, the document
  // or an element) named `name` (null: the class's own name) and returns
  // it; the root appends nothing and returns null.
  virtual void* ToXml(void* parent, const char16_t* name) const;
  // Fills the object from an element (a TYRXmlNode*); the root does nothing.
  virtual void FromXml(void* element);

  IMem* GetMemory() const { return m_pMem; }

  // Uninitialised memory from the calling thread's manager (the process-wide
  // one on a thread never set up); raises TYRException code 1 when short.
  static void* operator new(size_t size);
  static void* operator new[](size_t size);
  static void* operator new(size_t size, IMem* mem);
  static void* operator new[](size_t size, IMem* mem);
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void* block) noexcept;
  static void operator delete[](void* block) noexcept;
  static void operator delete(void* block, IMem*) noexcept;
  static void operator delete[](void* block, IMem*) noexcept;
  static void operator delete(void*, void*) noexcept {}

  // Takes the flag when it is free; never waits.
  static bool EnterCritical(bool* flag);
  // Takes the flag, waiting as long as it takes. A waiter sleeps between
  // looks (woken early by ReleaseCritical, at the latest every 100 ms).
  static void WaitForCritical(bool* flag);
  // Clears the flag.
  static void ReleaseCritical(bool* flag);

 private:
  IMem* m_pMem;
};

// The text of the XML comment that names the library's maker (written with
// one space on each side).
extern const char* const kTYRXmlMakerComment;
