// CZqOOXMLPowerPointDocument: the slides of one presentation (owned) and
// their writing as a pptx package. The parts are laid out in a private
// work folder of the save's own below the temporary folder, which exists
// only during Save; the package is written beside the output path and
// renamed over it, so a failed save keeps what the path held.
// CZqOOXMLPowerPoint: a facade that makes one document on demand (and
// leaves it to the caller).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zq/zqcnvmng.h"
#include "zqpptx/pptx_shapes.h"

inline constexpr uint32_t kPptMinSlideSide = 914400;     // one inch
inline constexpr uint32_t kPptMaxSlideSide = 51206400;   // 56 inches
inline constexpr uint32_t kPptDefaultSlideWidth = 11328400;
inline constexpr uint32_t kPptDefaultSlideHeight = 8037513;

// Error codes of the document.
inline constexpr uint32_t PPT_ERR_MEMORY = 1;
inline constexpr uint32_t PPT_ERR_ARGUMENT = 2;
inline constexpr uint32_t PPT_ERR_FOLDER = 3;
inline constexpr uint32_t PPT_ERR_IMAGE = 4;
inline constexpr uint32_t PPT_ERR_OUTPUT = 5;  // the package cannot be written at the output path

class CZqOOXMLPowerPointDocument : public CZqOOXMLPowerPointError {
 public:
  CZqOOXMLPowerPointDocument();
  ~CZqOOXMLPowerPointDocument() override;
  CZqOOXMLPowerPointDocument(const CZqOOXMLPowerPointDocument&) = delete;
  CZqOOXMLPowerPointDocument& operator=(const CZqOOXMLPowerPointDocument&) = delete;

  // The folder must exist; a trailing "/" is dropped. 1, or 0 with error 2.
  virtual int SetTempFolder(const char* path);
  virtual int GetSlideCount();
  // Index of the new empty slide; -1 with error 1.
  virtual int AddSlide();
  virtual CZqOOXMLPowerPointSlide* GetSlide(int index);  // null with error 2
  // Clamped to one to 56 inches.
  virtual void SetSlideWidth(uint32_t emu);
  virtual uint32_t GetSlideWidth();
  virtual void SetSlideHeight(uint32_t emu);
  virtual uint32_t GetSlideHeight();
  virtual void SetProperty(const _ZqCNVMNGINFO* info);
  // 1, or 0 with the document's error set. The work folder is deleted
  // either way.
  int Save(const char* outPath);

  const std::string& GetTempFolder() const { return m_tempFolder; }

 protected:
  virtual int MakePackageRelationshipsFile();
  virtual int MakeAppFile();
  virtual int MakeCoreFile();
  virtual int MakeContentTypesFile();
  virtual int MakePartsRelationshipsFile();
  virtual int MakeThemeFile();
  virtual int MakeSlideMasterRelationshipFile();
  virtual int MakeSlideMasterFile();
  virtual int MakeSlideLayoutRelationshipsFile(int slide);
  virtual int MakeSlideLayoutFile();
  virtual int MakeMedia();
  virtual int MakeSlideRelationshipsFile(int slide);
  virtual int MakeSlideFile();
  virtual int MakePresentationFile();
  virtual int MakeParts();

 private:
  // Saves a built part under the work folder, making its folder; 1, or 0
  // with the error set.
  int SavePart(class CZqOOXMLObject& part, const std::string& relative);
  // The path of a part in the work folder of the save running now.
  std::string WorkPath(const std::string& relative) const;
  int Fail(uint32_t code, const char* what);
  std::vector<CZqOOXMLPowerPointImage*> PicturesOf(int slide);

  std::string m_tempFolder;  // below it each save makes its own work folder
  const class CZqOOXMLPackageFolder* m_package = nullptr;  // during Save
  std::vector<std::unique_ptr<CZqOOXMLPowerPointSlide>> m_slides;
  uint32_t m_width = kPptDefaultSlideWidth;
  uint32_t m_height = kPptDefaultSlideHeight;
  _ZqCNVMNGINFO m_info{};
};

class CZqOOXMLPowerPoint {
 public:
  virtual ~CZqOOXMLPowerPoint();
  // 1 when a document was made; 0 when one exists or memory fails.
  virtual int CreateDocument();
  virtual CZqOOXMLPowerPointDocument* GetDocument() { return m_document; }

 private:
  CZqOOXMLPowerPointDocument* m_document = nullptr;
};

// Builds theme1.xml into the part (its fixed colour, font and format
// schemes); 1, or 0 when an element cannot be made.
int BuildPowerPointTheme(class CZqOOXMLObject& part);
