// VelkoBack: the background-removal binariser. In every block it finds the
// dominant grey level, marks the pixels near it as background, grows the
// background into neighbouring pixels of similar grey, and calls the rest
// text. VelkoBkHb combines that mask with an inner block-threshold
// binariser (owned, made and destroyed with it) so that light-on-dark text
// comes out black too. The channel buffer lives until Terminate(true).
#pragma once
#include "preproc/velkocs/IVelkoCsImp.h"
#include "preproc/velkocs/VelkoCs.h"

class DLL_EXPORT VelkoBack : public IVelkoCsImp {
 public:
  VelkoBack();
  ~VelkoBack() override;

  // Rounded up to a multiple of 32; nothing is released.
  void SetBlockSize(unsigned size) override;
  void SetRect(const TYR::ITYRRect* area) override;
  void Terminate(bool all) override;
  void ProcessText(unsigned char* bits, unsigned stride) override;
  // The luminance of the common implementation, computed in place (no call
  // a pixel); final, so that the two always agree.
  unsigned char Convert1Pix(unsigned char red, unsigned char green, unsigned char blue) const final;
  void Conv2SingleCh(tagTYR_IMAGE* out, int offset) override;
  // The dominant grey level of the block at column x, row y of the buffer.
  virtual int BlockBackgroundLevel(int x, unsigned y);
  // 1 = background over the clipped area (inverted: 1 = text).
  virtual void MarkBackground(unsigned char* bits, int stride, bool invert);

 protected:
  void FreeBuffer();
  tagTYR_IMAGE m_channel;
  bool m_bOwnBuffer = true;
  int32_t m_nWindow = 10;
};

class DLL_EXPORT VelkoBkHb : public VelkoBack {
 public:
  void Terminate(bool all) override;
  void ProcessText(unsigned char* bits, unsigned stride) override;

 protected:
  VelkoCs m_inner;
};

class DLL_EXPORT VelkoBackCreator : public IVelkoCreator {
 public:
  IVelkoCs* Create() override;
};

class DLL_EXPORT VelkoBkHbCreator : public IVelkoCreator {
 public:
  IVelkoCs* Create() override;
};
