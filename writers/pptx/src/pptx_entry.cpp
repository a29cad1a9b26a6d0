// The save entry of the presentation writer.
#include "platform/export.h"
#include "zqooxml/ooxml_entry.h"
#include "zqooxml/ooxml_values.h"
#include "zqpptx/pptx_convert.h"
#include "zqpptx/pptx_document.h"

// Converts a document into an in-memory presentation and saves it to path, answering with a
// ZQCNVMNG code; a null document is turned away before the guarded block starts.
DLL_EXPORT int ZqCNVMNGSavePPTXFromZqDoc(const char* path, CZqDocDocument* doc, _ZqCNVMNGINFO* info,
                                         ZqCNVMNGProgress progress, long user) {
  if (doc == nullptr) return ZQCNVMNG_NULL_DOCUMENT;
  return OOXMLGuardedEntry(ZQCNVMNG_SAVE_FAILED_OTHER, [&] {
    CZqOOXMLPowerPointDocument pres;
    pres.SetProperty(info);
    if (info != nullptr && info->tempFolder[0] != 0) pres.SetTempFolder(MakeEntryWorkFolder(info, "PPTX").c_str());
    if (int r = ConvertZqDocToPowerPoint(doc, &pres, progress, user); r != ZQCNVMNG_OK) return r;
    if (pres.Save(path)) return ZQCNVMNG_OK;
    // A memory error gets a code of its own; other failures of the save share
    // ZQCNVMNG_SAVE_FAILED_OTHER.
    return pres.GetLastError() == PPT_ERR_MEMORY ? ZQCNVMNG_SAVE_FAILED : ZQCNVMNG_SAVE_FAILED_OTHER;
  });
}
