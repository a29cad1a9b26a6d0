/* A C program over the shared library's flat interface alone: every
   family of functions first fails with a code while the process-wide
   object holds no image, then succeeds once a page is loaded. Exit code 0
   when all checks hold; each failed check is printed. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "wjimage/flat.h"

static int failures = 0;

static void Check(int ok, const char* what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    ++failures;
  }
}

/* Without an image: result 0 (or null) and a last error that is not 0. */
#define NO_IMAGE(call)                                             \
  do {                                                             \
    int result_ = (call) ? 1 : 0;                                  \
    unsigned long code_ = GetErrorInformation();                   \
    Check(result_ == 0 && code_ != 0, #call " without an image"); \
  } while (0)
#define WORKS(call) Check((call) ? 1 : 0, #call " after a load")

/* A 24-bit BMP of w x h pixels: a dark frame on light grey. */
static int WriteBmp(const char* path, int w, int h) {
  int row = (w * 3 + 3) & ~3;
  uint32_t size = 54u + (uint32_t)row * (uint32_t)h;
  unsigned char head[54] = {'B', 'M'};
  FILE* f = fopen(path, "wb");
  if (!f) return 0;
  memcpy(head + 2, &size, 4);
  head[10] = 54;
  head[14] = 40;
  memcpy(head + 18, &w, 4);
  memcpy(head + 22, &h, 4);
  head[26] = 1;
  head[28] = 24;
  fwrite(head, 1, 54, f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < row; ++x) {
      int edge = x / 3 < 4 || x / 3 >= w - 4 || y < 4 || y >= h - 4;
      fputc(x >= w * 3 ? 0 : edge ? 20 : 200 + (x * y) % 40, f);
    }
  fclose(f);
  return 1;
}

int main(void) {
  char dir[] = "/tmp/wjflat_XXXXXX";
  if (!mkdtemp(dir)) return 2;
  char page[256], out[256];
  snprintf(page, sizeof page, "%s/page.bmp", dir);

  /* A fresh process-wide object. */
  Check(GetSrcDIB() == 0, "GetSrcDIB starts at 0");
  Check(GetOrgDIBPtr() == NULL, "no original image at start");
  Check(GetErrorInformation() == 0, "no error at start");

  /* Each family with no image. */
  NO_IMAGE(Rotate(1));
  Check(GetErrorInformation() == 0, "the error is cleared once read");
  Check((Rotate(1), GetErrorInformation() == 2008), "Rotate without an image gives 2008");
  NO_IMAGE(SetZoom(100, 100));
  snprintf(out, sizeof out, "%s/none.bmp", dir);
  NO_IMAGE(StoreBMPFile(out));
  NO_IMAGE(MedianDIB(3));
  NO_IMAGE(RotationLDIB(3.0f, 0));
  NO_IMAGE(MirrorDIB());
  NO_IMAGE(LoadDIBObject(page, 1)); /* the file does not exist yet */
  char text[256], fax[256];
  snprintf(text, sizeof text, "%s/note.txt", dir);
  snprintf(fax, sizeof fax, "%s/note.tif", dir);
  _TEXT_FORMAT format;
  memset(&format, 0, sizeof format);
  NO_IMAGE(TextConvTiff_f(text, fax, &format)); /* no text file yet */
  FILE* t = fopen(text, "w");
  if (!t) return 2;
  fputs("Flat\ninterface\n", t);
  fclose(t);
  NO_IMAGE(TextOutDIB(text, &format));
  WORKS(TextConvTiff_f(text, fax, &format));

  /* A page loaded: the same families succeed. */
  if (!WriteBmp(page, 64, 48)) return 2;
  WORKS(LoadDIBObject(page, 1));
  int w = 0, h = 0;
  GetDIBSize(&w, &h);
  Check(w == 64 && h == 48, "GetDIBSize gives the page's size");
  Check(GetDIBitCount() == 24, "GetDIBitCount gives 24");
  WORKS(GetOrgDIBPtr());
  WORKS(SetZoom(32, 24));
  WORKS(MedianDIB(3));
  WORKS(SmoothingDIB());
  WORKS(GrayscaleDIB());
  WORKS(ContrastLinearDIB(10));
  WORKS(RotationLDIB(3.0f, 0));
  WORKS(MirrorDIB());
  WORKS(FlipDIB());
  WORKS(Rotate(1));
  GetDIBSize(&w, &h);
  Check(w == 48 && h == 64, "a quarter turn exchanges width and height");
  WORKS(TextOutDIB(text, &format));
  WORKS(BinaryDIB(3, 2, 12));
  snprintf(out, sizeof out, "%s/out.bmp", dir);
  WORKS(StoreBMPFile(out));
  snprintf(out, sizeof out, "%s/out.png", dir);
  WORKS(StorePNGFile(out));
  snprintf(out, sizeof out, "%s/out.jpg", dir);
  WORKS(StoreJPEGFile(out));
  Check(GetFileFormat(out) == 5, "GetFileFormat finds the JPEG written");
  char* copy = GetCopyOrgDIB();
  WORKS(copy);
  FreeDIB((BITMAPINFOHEADER*)copy);
  Check(GetErrorInformation() == 0, "no error after the successful calls");
  ClearDIBObject();
  Check(GetOrgDIBPtr() == NULL, "ClearDIBObject frees the original image");

  char command[300];
  snprintf(command, sizeof command, "rm -rf %s", dir);
  if (system(command) != 0) ++failures;
  if (failures == 0) printf("flat interface: all checks hold\n");
  return failures ? 1 : 0;
}
