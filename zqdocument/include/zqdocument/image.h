// CZqDocRegionImage: an image region that refers to an image file by path.
// The file belongs to whoever wrote it; the model file embeds a copy of its
// bytes and Load recreates them as a private temporary file.
#pragma once
#include <cstdio>
#include "zqdocument/region.h"

class ZQDOC_API CZqDocRegionImage : public CZqDocRegion {
  DECLARE_DYNAMIC(CZqDocRegionImage)

 public:
  CZqDocRegionImage();
  CZqDocRegionImage(double x1, double y1, double x2, double y2);
  ~CZqDocRegionImage() override;

  void WriteSubInfo(FILE* fp) override;
  virtual void SetFilePath(const char* path);
  virtual CString GetFilePath();
  virtual void Read(FILE* fp);

 private:
  CString m_filePath;
};
