// VelkoCs: the block-threshold binariser. It converts the working area to
// one byte per pixel (its own buffer, or the page itself for an 8-bit grey
// page whose sides are multiples of the block size), finds a discriminant
// (Otsu) threshold for the whole area and for every block, fills blocks
// whose classes are too close from the nearest accepted blocks, and
// thresholds each pixel against a bilinear interpolation of the block
// thresholds, gated by the whole-area threshold. The buffers live until
// Terminate(true) or destruction.
#pragma once
#include "preproc/velkocs/IVelkoCsImp.h"

class DLL_EXPORT VelkoCs : public IVelkoCsImp, public IVelkoCs10 {
 public:
  VelkoCs();
  ~VelkoCs() override;

  // IVelkoCs overrides.
  void SetRect(const TYR::ITYRRect* area) override;
  void Terminate(bool all) override;
  using IVelkoCsImp::SetImage;
  void ProcessText(unsigned char* bits, unsigned stride) override;

  // Banded input (see ProcessText); rows < 0 only replaces the bits.
  virtual void SetImage(const unsigned char* bits, int rows);
  virtual void SetPartial(bool on) { m_bPartial = on; }
  virtual bool IsPartial() { return m_bPartial; }
  virtual void GetThreshHold(unsigned char* thresholds, int offset);
  virtual void Binarize(unsigned char* bits, unsigned stride, int offset, const unsigned char* thresholds,
                        const TYR::ITYRRect& area);
  virtual void HanbetsuBlockThreshold(int x, int y, int width, int height, unsigned char* threshold, double* variance,
                                      const tagTYR_IMAGE* channel, int offset);

  // IVelkoCs10.
  void IgnoreGround(bool on) override { Change(m_bIgnoreGround, on); }
  void LogScale(int scale) override { Change(m_nLogScale, scale); }
  void SetVarThresh(unsigned v) override { Change(m_nVarThresh, v); }
  unsigned GetVarThresh() const override { return m_nVarThresh; }
  void SetBlockVarThresh(unsigned v) override { Change(m_nBlockVarThresh, v); }
  unsigned GetBlockVarThresh() const override { return m_nBlockVarThresh; }
  void SetWholeThreshold(unsigned v) override;
  unsigned GetWholeThreshold() const override { return m_nWholeSetting; }
  void SetThresholdInflate(int v) override { Change(m_nInflate, v); }
  int GetThresholdInflate() const override { return m_nInflate; }

  int WholeThresholdInUse() const { return m_nWholeInUse; }
  const unsigned char* FinalThresholds() const { return m_pFinal; }
  const unsigned char* Distances() const { return m_pDistance; }
  bool OwnsBuffer() const { return m_bOwnBuffer; }
  const unsigned char* Buffer() const { return m_channel.bits; }

 protected:
  template <class T>
  void Change(T& field, T value) {
    if (field == value) return;
    field = value;
    LowerStage(4);
  }
  void FreeBuffers();
  void ProcessBand(unsigned char* bits, unsigned stride);
  // Binarises `rows` rows of the buffer from block row firstBlock with the
  // threshold array rows around them (not clamped to the band).
  void BinarizeBand(unsigned char* out, unsigned stride, int firstBlock, int rows);

  int32_t m_nInflate = 0;
  int32_t m_nReserved1 = 0;
  bool m_bIgnoreGround = false;
  int32_t m_nLogScale = 0;
  bool m_bPartial = false;
  tagTYR_IMAGE m_channel;  // one byte per pixel of the work area
  int32_t m_nReserved2 = 0;
  int32_t m_nScale = 128;
  uint32_t m_nVarThresh = 100;
  uint32_t m_nBlockVarThresh = 100;
  bool m_bKeepBlack = true;
  bool m_bOwnBuffer = true;
  unsigned char* m_pRaw = nullptr;
  unsigned char* m_pFinal = nullptr;
  unsigned char* m_pDistance = nullptr;
  uint32_t m_nWholeSetting = 0;
  int32_t m_nWholeInUse = 0;
  int32_t m_nReserved3 = 0;
  bool m_bFirstBand = true;
  int32_t m_nLastRows = 0;
  int32_t m_nArrayRows = 0;  // rows of the three block arrays
};
