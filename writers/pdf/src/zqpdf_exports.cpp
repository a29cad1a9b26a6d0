// The exported functions of the PDF writer.
#include <unistd.h>

#include <cstring>
#include <strings.h>

#include "mask_writer.h"
#include "output_files.h"
#include "pdf_crypto.h"
#include "pdf_job.h"
#include "pdf_page_writer.h"
#include "pdf_term.h"
#include "text_layer.h"
#include "zq/zqpdf.h"

using namespace zqpdf;

namespace {

inline constexpr int kMaxMaskRecords = 2000;

// "jpg" or "jpeg" after the last "." of the last path component.
bool HasJpegExtension(const char* path) {
  size_t length = std::strlen(path);
  if (length < 4) return false;
  // The dot is searched only after the last slash, so a dot in a folder name does not count:
  // "scan.jpg/page" leaves "page", which has no extension and is refused.
  const char* name = std::strrchr(path, '/');
  name = name == nullptr ? path : name + 1;
  const char* dot = std::strrchr(name, '.');
  const char* ext = dot == nullptr ? "" : dot + 1;
  return strcasecmp(ext, "jpg") == 0 || strcasecmp(ext, "jpeg") == 0;
}

// Common end of both Init calls. Arguments are checked before MakeTempFile runs, and each failure
// is returned through EndJob. job->opened is set only once the document exists; the page calls and
// TyrSavePdfTerminate rely on it.
int OpenJob(int index, CPdfJob* job, const char* outputPath, int option, const char* subFolder) {
  if (Absent(outputPath) || option < 0 || option > 2) return EndJob(index, ZQPDF_EARGUMENT);
  if (std::strlen(outputPath) == 0 || std::strlen(outputPath) > kMaxPathLength) return EndJob(index, ZQPDF_EARGUMENT);
  std::string sub = Absent(subFolder) ? std::string() : std::string(subFolder);
  if (!IsSafeSubFolder(sub)) return EndJob(index, ZQPDF_EARGUMENT);
  job->outputPath = outputPath;
  job->tempPath = MakeTempFile(sub);
  if (job->tempPath.empty() || job->tempPath.size() > kMaxPathLength) return EndJob(index, ZQPDF_EFILE);
  int rc;
  if (job->crypt.enabled) {
    rc = _PDF_Init2(job->tempPath.c_str(), option, job->crypt.ownerKey, job->crypt.userKey, job->crypt.key,
                    job->crypt.permissions, job->crypt.revision, job->crypt.keyLength, job->crypt.fileId);
  } else {
    rc = _PDF_Init(job->tempPath.data(), option);
  }
  if (rc != ZQPDF_OK) return EndJob(index, rc);
  job->opened = true;
  job->lastError = 0;  // an earlier refused password no longer counts
  return ZQPDF_OK;
}

// Lives for one page call and holds the caller's pointers without owning them. The entry points
// fill it by position, so a change in field order must be made in their brace lists too.
struct PageCall {
  const BITMAPINFOHEADER* dib = nullptr;
  const char* jpegPath = nullptr;
  _APL_REGN* regions = nullptr;
  int page = 0;
  int width = 0;
  int height = 0;
  int mode = 0;
  _FONTOVERRIDEINFO* fontOverride = nullptr;
  bool highCompress = false;
  _TYR_MONO_IMAGE_DATA* masks = nullptr;
};

// Checks the arguments before the page is opened, then places image, masks and text in that order;
// each step runs only while rc is ZQPDF_OK. A failure is only returned here: SavePageBody stores
// it and ends the job.
int WritePage(CPdfJob* job, const PageCall& c) {
  int mode = c.mode;
  if (Absent(c.regions) || c.width < 1 || c.height < 1) return ZQPDF_EARGUMENT;
  if (mode < 0 || mode > (c.highCompress ? 3 : 1)) return ZQPDF_EARGUMENT;
  CPdfDocument& doc = *job->doc;
  // Pages come in order, each once.
  if (c.page != doc.pages.Size() + 1) return ZQPDF_EARGUMENT;
  // An ordinary page without an image is written in mode 0 even if mode 1 was asked for; a
  // high-compression page keeps its mode.
  if (!c.highCompress && Absent(c.dib) && Absent(c.jpegPath)) mode = 0;
  if (ValidateRegionList(c.regions) != 0) return ZQPDF_EARGUMENT;
  // The record limit holds in every mode; only modes 2 and 3 use the masks.
  if (c.highCompress && !Absent(c.masks) && c.masks->count > kMaxMaskRecords) return ZQPDF_EMEMORY;
  bool useMasks = c.highCompress && (mode == 2 || mode == 3) && !Absent(c.masks);
  // The name matters only if the JPEG will be used: an ordinary call with a DIB ignores jpegPath,
  // so a wrong extension is no error there.
  if (!Absent(c.jpegPath) && (Absent(c.dib) || c.highCompress) && !HasJpegExtension(c.jpegPath))
    return ZQPDF_EARGUMENT;

  CPdfPageWriter writer(&doc, c.page);
  if (c.page > job->highestPage) job->highestPage = c.page;
  int rc = writer.Open();
  if (rc != ZQPDF_OK) return rc;
  rc = writer.BeginPage(mode, c.regions->xRes, c.regions->yRes, c.width, c.height);
  if (rc == ZQPDF_OK) {
    if (!c.highCompress && !Absent(c.dib))
      rc = writer.PlaceDib(c.dib);
    else if (!Absent(c.jpegPath))
      rc = writer.PlaceJpeg(c.jpegPath);
  }
  if (rc == ZQPDF_OK && useMasks) rc = PlaceMasks(writer, c.masks);
  if (rc == ZQPDF_OK) {
    TextLayerOptions options;
    // Mode 3 writes no text; an Init option that makes the page mode 1 does.
    options.writeText = !(c.highCompress && writer.Info()->mode == 3);
    options.attributeMask = job->attributeMask;
    options.hasOverride = job->hasFontOverride;
    options.overrideFace = job->overrideFace;
    rc = WriteTextLayer(writer, c.regions, options);
  }
  if (rc == ZQPDF_OK) rc = writer.EndPage();
  // Close runs even after a failed step, but its own result counts only when the steps before it
  // succeeded.
  int closed = writer.Close();
  return rc != ZQPDF_OK ? rc : closed;
}

int SavePageBody(int index, const PageCall& c) {
  CPdfJob* job = BindJob(index, false);
  if (job == nullptr) return index < 0 || index >= ZQPDF_MAX_JOBS ? ZQPDF_EARGUMENT : ZQPDF_ENOTOPEN;
  // The override stays with the job: later pages without one of their own reuse it until a call
  // brings another.
  if (!Absent(c.fontOverride)) {
    const char* face = c.fontOverride->faceName;
    job->hasFontOverride = true;
    // faceName may fill its whole array without a terminating zero, so strnlen stops at the
    // array's size.
    job->overrideFace.assign(face, strnlen(face, sizeof c.fontOverride->faceName));
    job->attributeMask = c.fontOverride->attributeMask;
  }
  job->lastError = 0;
  // A job kept after a refused password ends up here: it exists but was never opened, and the page
  // call ends it.
  if (!job->opened || !job->doc) return EndJob(index, ZQPDF_ENOTOPEN);
  int rc = WritePage(job, c);
  if (rc != ZQPDF_OK) {
    job->lastError = rc;
    return EndJob(index, rc);
  }
  UnbindJob();
  return ZQPDF_OK;
}

int SavePage(int index, const PageCall& c) {
  return GuardedCall(index, [&] { return SavePageBody(index, c); });
}

}  // namespace

extern "C" {

int TyrSavePdfInit(int index, const char* outputPath, int option, const char* tempSubFolder) {
  return GuardedCall(index, [&] {
    CPdfJob* job = BindJob(index, true);
    if (job == nullptr) return ZQPDF_EARGUMENT;
    // An open job is never reopened over its own document.
    if (job->opened) return ZQPDF_EARGUMENT;
    return OpenJob(index, job, outputPath, option, tempSubFolder);
  });
}

int TyrSavePdfInit2(int index, const char* outputPath, int option, const char* tempSubFolder,
                    const char* password) {
  return GuardedCall(index, [&] {
    CPdfJob* job = BindJob(index, true);
    if (job == nullptr) return ZQPDF_EARGUMENT;
    if (job->opened) return ZQPDF_EARGUMENT;
    // These three go into the file as /R 3, /Length 128 (16 bytes of 8 bits) and /P -4, and must
    // be set before the key material is made.
    job->crypt.revision = 3;
    job->crypt.keyLength = 16;
    job->crypt.permissions = -4;
    // 32 bytes pass, 33 do not, and an empty password is accepted. A refusal does not end the job:
    // it stays unopened with its error, so a new Init on the same index may follow, and
    // TyrSavePdfTerminate would return ZQPDF_EARGUMENT.
    if (Absent(password) || std::strlen(password) > 32) {
      job->crypt.Clear();
      job->lastError = ZQPDF_EARGUMENT;
      return ZQPDF_EARGUMENT;
    }
    job->initializing2 = true;
    // The identifier comes first because the standard PDF key computation hashes it together with
    // the password and permissions.
    MakeFileId(job->crypt.fileId);
    MakeSecurityMaterial(password, &job->crypt);
    job->crypt.enabled = true;
    job->initializing2 = false;
    return OpenJob(index, job, outputPath, option, tempSubFolder);
  });
}

int TyrSavePdfFile4(int index, const BITMAPINFOHEADER* dib, const char* jpegPath, _APL_REGN* regions, int page,
                    int width, int height, int mode, _FONTOVERRIDEINFO* fontOverride) {
  return SavePage(index, PageCall{dib, jpegPath, regions, page, width, height, mode, fontOverride, false, nullptr});
}

int TyrSavePdfFile3(int index, const BITMAPINFOHEADER* dib, _APL_REGN* regions, int page, int width, int height,
                    int mode, _FONTOVERRIDEINFO* fontOverride) {
  return TyrSavePdfFile4(index, dib, nullptr, regions, page, width, height, mode, fontOverride);
}

int TyrSavePdfFile2(int index, const BITMAPINFOHEADER* dib, _APL_REGN* regions, int page, int width, int height) {
  return TyrSavePdfFile3(index, dib, regions, page, width, height, Absent(dib) ? 0 : 1, nullptr);
}

int TyrSaveHighCompressPdfFile(int index, const char* jpegPath, _APL_REGN* regions, int page, int width, int height,
                               int mode, _TYR_MONO_IMAGE_DATA** masks, _FONTOVERRIDEINFO* fontOverride) {
  // masks points to the record pointer, so either level may be absent; both cases give a page
  // without masks.
  return SavePage(index, PageCall{nullptr, jpegPath, regions, page, width, height, mode, fontOverride, true,
                                  Absent(masks) ? nullptr : *masks});
}

int TyrSavePdfTerminate(int index, _PROPERTYINFO* properties) {
  return GuardedCall(index, [&] {
    CPdfJob* job = BindJob(index, false);
    if (job == nullptr) return index < 0 || index >= ZQPDF_MAX_JOBS ? ZQPDF_EARGUMENT : ZQPDF_ENOTOPEN;
    int lastError = job->lastError;
    int rc = ZQPDF_OK;
    if (job->opened) {
      rc = PDF_Term(properties);
      // The file reaches outputPath only if the document was finished and no earlier error is on
      // record.
      if (rc == ZQPDF_OK && lastError == ZQPDF_OK && !PublishFile(job->tempPath, job->outputPath)) rc = ZQPDF_EFILE;
    }
    // An error from finishing or publishing wins over the stored one; a job that never opened
    // returns its stored error alone.
    if (rc == ZQPDF_OK) rc = lastError;
    EndJob(index, rc);
    return rc;
  });
}

// The calls on the bound job report an exception as 100; the cdecl call
// around them, if any, ends the job.
int _PDF_Init(char* path, long option) try {
  CPdfJob* job = CurrentJob();
  if (job == nullptr) return ZQPDF_ENOTOPEN;
  // A job's document is opened once; a second file would orphan its pages.
  if (Absent(path) || job->doc) return ZQPDF_EARGUMENT;
  if (!MakeParentFolders(path)) return ZQPDF_EFILE;
  // The document stays local until its header is written; on an earlier return it is destroyed and
  // job->doc remains empty.
  auto doc = std::make_unique<CPdfDocument>();
  doc->tempPath = path;
  if (!doc->file.Create(path)) return ZQPDF_EFILE;
  doc->option = option;
  doc->file.WriteText("%PDF-1.4\n%\342\343\317\323\n\n");
  if (doc->file.Failed()) return ZQPDF_EWRITE;
  job->doc = std::move(doc);
  return ZQPDF_OK;
} catch (const std::exception&) {
  return ZQPDF_EMEMORY;
}

int _PDF_Init2(const char* path, long option, unsigned char* ownerKey, unsigned char* userKey, unsigned char* key,
               int permissions, int revision, int keyLength, unsigned char* fileId) try {
  CPdfJob* job = CurrentJob();
  if (job == nullptr) return ZQPDF_ENOTOPEN;
  // keyLength sets the size of the copy into the document's key below, hence the bounds 1 to 16.
  if (Absent(ownerKey) || Absent(userKey) || Absent(key) || Absent(fileId) || keyLength < 1 || keyLength > 16)
    return ZQPDF_EARGUMENT;
  // Must come first: it creates job->doc, whose crypt is filled below.
  int rc = _PDF_Init(const_cast<char*>(path), option);
  if (rc != ZQPDF_OK) return rc;
  PdfEncryption& c = job->doc->crypt;
  // The caller's arrays must hold 32, 32, keyLength and 16 bytes; the document keeps copies of
  // them.
  std::memcpy(c.ownerKey, ownerKey, 32);
  std::memcpy(c.userKey, userKey, 32);
  std::memcpy(c.key, key, keyLength);
  std::memcpy(c.fileId, fileId, 16);
  c.permissions = permissions;
  c.revision = revision;
  c.keyLength = keyLength;
  c.enabled = true;
  return ZQPDF_OK;
} catch (const std::exception&) {
  return ZQPDF_EMEMORY;
}

int PDF_Term(_PROPERTYINFO* properties) try {
  CPdfJob* job = CurrentJob();
  if (job == nullptr || !job->doc) return ZQPDF_ENOTOPEN;
  // A document without pages is no PDF: nothing more is written.
  if (job->doc->pages.Size() == 0) return ZQPDF_EARGUMENT;
  // Without properties the document is still finished, with empty entries.
  _PROPERTYINFO none{};
  const _PROPERTYINFO& p = Absent(properties) ? none : *properties;
  return FinishDocument(*job->doc, p);
} catch (const std::exception&) {
  return ZQPDF_EMEMORY;
}

}  // extern "C"
