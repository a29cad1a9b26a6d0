// The two property parts of every package: docProps/core.xml (title,
// subject, people, times) and docProps/app.xml (application, manager,
// company, pages), written from the writer's information record.
#pragma once

struct _ZqCNVMNGINFO;

// Results of both Save operations.
inline constexpr int ZQOOXML_PROPS_OK = 0;
inline constexpr int ZQOOXML_PROPS_FAILED = 1;    // an element or the file could not be made
inline constexpr int ZQOOXML_PROPS_NULL_PATH = 2;

class CZqOOXMLCoreProperties {
 public:
  virtual ~CZqOOXMLCoreProperties();
  // All seven text elements are written, empty ones too, then the creation
  // and modification times (local time with the local offset).
  virtual int Save(const char* path, _ZqCNVMNGINFO* info);
};

class CZqOOXMLExtendedProperties {
 public:
  virtual ~CZqOOXMLExtendedProperties();
  virtual void SetReserved(int) {}
  // Application, Manager and Company when not empty; Pages when the page
  // count is 1 or more.
  virtual int Save(const char* path, _ZqCNVMNGINFO* info);

  int m_nPages = 0;
};
