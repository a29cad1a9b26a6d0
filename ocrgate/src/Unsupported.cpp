// The functions of the older interface that this library no longer carries
// out: each answers 0x10000 with an engine and 9 without, and reads none
// of its arguments.
#include "Guard.h"
#include "ocrgate/ocrgate.h"

namespace {
// The engine check sits inside the guard, so an installed fault hook still runs and can turn the
// answer into kCaught or the memory code.
int Unsupported(int line) {
  return ocrgate::Guarded(ocrgate::kSarnoval, line, ocrgate::kCaught,
                          [] { return g_pEngine == nullptr ? ocrgate::kNoEngine : ocrgate::kUnsupported; });
}
}  // namespace

extern "C" {
// Each function here passes a line of its own, 950 to 978, so a report tells which one was called.
DLL_EXPORT int TYRAutoTableLineAdd() { return Unsupported(950); }
// Sets nothing up, so it needs no matching TYRAutoTableLineAddTerm.
DLL_EXPORT int TYRAutoTableLineAddInit(void*, void*) { return Unsupported(951); }
DLL_EXPORT int TYRAutoTableLineAddTerm() { return Unsupported(952); }
DLL_EXPORT int TYRCalcOldFontSize(void*, void*, void*) { return Unsupported(953); }
DLL_EXPORT int TYRColor_TurnImageAutoManual(void*, void*, void*) { return Unsupported(954); }
DLL_EXPORT int TYRColor_TurnLocalImageAutoManual(void*, void*, void*, void*) { return Unsupported(955); }
DLL_EXPORT int TYRColorAddOneUserDict(void*, void*) { return Unsupported(956); }
DLL_EXPORT int TYRColorCalcFilter(void*, void*, void*, void*) { return Unsupported(957); }
DLL_EXPORT int TYRColorCalcFilterWeight(void*, void*, void*, void*, void*, void*) { return Unsupported(958); }
DLL_EXPORT int TYRColorGetColorFilterRect(void*, void*, void*, void*, void*, void*, void*) { return Unsupported(959); }
DLL_EXPORT int TYRColorGetMeshFeat49(void*, void*, void*, void*, void*) { return Unsupported(960); }
DLL_EXPORT int TYRColorGetPeriFeat49(void*, void*, void*, void*, void*) { return Unsupported(961); }
DLL_EXPORT int TYRColorNewspaperRecog(void*, void*, void*, void*, void*) { return Unsupported(962); }
// C linkage keeps this export apart from the C++ function of the same name in RecogFunctions.cpp,
// which takes typed arguments and does recognise.
DLL_EXPORT int TYRColorPartCharRecogHand(void*, void*, void*) { return Unsupported(963); }
DLL_EXPORT int TYRColorRecogOneChar(void*, void*) { return Unsupported(964); }
DLL_EXPORT int TYRColorRecogOneCharENGNUM(void*, void*) { return Unsupported(965); }
DLL_EXPORT int TYRConvertPtrDict(void*) { return Unsupported(966); }
DLL_EXPORT int TYRCreateRotImage(void*) { return Unsupported(967); }
// Lines added with TYRAppendTableLine cannot be taken out through this call.
DLL_EXPORT int TYRDeleteTableLine(void*, void*, void*, void*, void*) { return Unsupported(968); }
// The answer is a status, not a number of filters: 0x10000 must not be read as 65536 of them.
DLL_EXPORT int TYRGetFilterNum(void*) { return Unsupported(969); }
DLL_EXPORT int TYRGetLastFilterWeight() { return Unsupported(970); }
DLL_EXPORT int TYRInitRotateAuto() { return Unsupported(971); }
// Both usual answers are nonzero, so a caller testing this as a yes or no would read yes; the same
// holds for TYRIsValidRegion.
DLL_EXPORT int TYRIsFixAngle() { return Unsupported(972); }
DLL_EXPORT int TYRIsValidRegion() { return Unsupported(973); }
DLL_EXPORT int TYRLoadBlkFile(void*) { return Unsupported(974); }
DLL_EXPORT int TYRSaveBlkFile(void*) { return Unsupported(975); }
// The pointer is not kept, so nothing is called back later.
DLL_EXPORT int TYRSetRecogCallBack(void*) { return Unsupported(976); }
DLL_EXPORT int TYRSetSpecialTermDict(void*, void*) { return Unsupported(977); }
DLL_EXPORT int TYRTermRotateAuto() { return Unsupported(978); }
}
