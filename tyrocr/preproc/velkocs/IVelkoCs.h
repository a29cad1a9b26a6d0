// The colour converter interfaces. A converter turns a page of any depth
// into one byte per pixel, a 1-bit text image, an 8-bit grey image, a list
// of reversed-text boxes and background copies. Callers see IVelkoCs, the
// threshold settings IVelkoCs10 and the creators; converters are made by a
// creator on the calling thread's memory manager, belong to the object
// that created them and are destroyed only through IVelkoCs::Delete.
#pragma once
#include "platform/bitmap.h"
#include "platform/export.h"
#include "velko/core/TYRThreadHeapAlloc.h"
#include "velko/image/TYRImageDesc.h"
#include "velko/image/TYRImageTypes.h"

class OCRBOX;
namespace TYR {
class ITYRRect;
struct tagTYRRegn;
}  // namespace TYR

class DLL_EXPORT IVelkoCs {
 public:
  virtual ~IVelkoCs();
  virtual void SetBlockSize(unsigned size) = 0;
  virtual unsigned GetBlockSize() const = 0;
  virtual void SetImage(const BITMAPINFOHEADER* dib, const unsigned char* bits) = 0;
  virtual void SetPlaneWidth(int width) = 0;
  virtual void SetCenterRGB(const _TYR_DROPCOLOR& color) = 0;
  virtual void SetRGBWeight(int red, int green, int blue) = 0;
  virtual void SetRect(const TYR::ITYRRect* area) = 0;
  virtual void TextSegmentation(tagTYR_IMAGE* out, const TYR::ITYRRect* area) = 0;
  virtual void GetGray(BITMAPINFOHEADER* out, unsigned char* bits) = 0;
  virtual void Terminate(bool all) = 0;
  virtual void ColorSegmentation(const BITMAPINFOHEADER* dib, const unsigned char* bits) = 0;
  virtual BITMAPINFOHEADER* BackgroundRecovery(const tagTYR_IMAGE* text, const tagTYR_IMAGE* page,
                                               const TYR::ITYRRect* area, const BITMAPINFOHEADER* dib,
                                               const unsigned char* bits,
                                               int (*binarise)(tagTYR_IMAGE*, const TYR::ITYRRect*, int)) = 0;
  virtual void RemoveAll() = 0;
  virtual bool IsEdited() const = 0;
  virtual void ResetEdited() = 0;
  virtual int InReverseRect(int x, int y) = 0;
  virtual void AddToHead(const TYR::ITYRRect* r, int kind, bool check) = 0;
  virtual void AddToTail(const TYR::ITYRRect* r, int kind, bool check) = 0;
  virtual int RemoveBoxAt(const TYR::ITYRRect* r) = 0;
  virtual void SetRegion(const TYR::tagTYRRegn* regions) = 0;
  virtual const OCRBOX* GetBlockPtr() = 0;
  virtual void Conv2SingleCh(tagTYR_IMAGE* out, int offset) = 0;

  // Destroys a converter; null is allowed and engine exceptions from the
  // destructor are swallowed.
  static void Delete(IVelkoCs* cs);
};

class DLL_EXPORT IVelkoCs10 {
 public:
  virtual ~IVelkoCs10();
  virtual void IgnoreGround(bool on) = 0;
  virtual void LogScale(int scale) = 0;
  virtual void SetVarThresh(unsigned v) = 0;
  virtual unsigned GetVarThresh() const = 0;
  virtual void SetBlockVarThresh(unsigned v) = 0;
  virtual unsigned GetBlockVarThresh() const = 0;
  virtual void SetWholeThreshold(unsigned v) = 0;
  virtual unsigned GetWholeThreshold() const = 0;
  virtual void SetThresholdInflate(int v) = 0;
  virtual int GetThresholdInflate() const = 0;
};

// A creator makes one kind of converter (the base: VelkoCs0). Creators hold
// no data; plain classes (TYRThreadHeapAlloc).
class DLL_EXPORT IVelkoCreator : public TYRThreadHeapAlloc {
 public:
  virtual ~IVelkoCreator();
  virtual IVelkoCs* Create();
};

class DLL_EXPORT VelkoCs2Creator : public IVelkoCreator {
 public:
  IVelkoCs* Create() override;
};

class DLL_EXPORT VelkoHSVCreator : public IVelkoCreator {
 public:
  IVelkoCs* Create() override;
};

// The creator the engine's binarisation type installs: null for 1 and 2
// (the image object's own base creator), a new creator (the caller deletes
// it) for the other known types; any other type raises TYRException 2
// "Bad type of binarization".
DLL_EXPORT IVelkoCreator* TYRCreatorForBinarizeType(int type);
