// The answers of IEngineImp to the operations only recognising engines
// serve: each throws code 0x10000 with the operation's name, qualified the
// way callers have always seen it. Callers learn from it what an engine
// class can do; nobody asks beforehand.
#include "engine/IEngineImp.h"

// Pastes the u prefix onto the text, so the argument must be a string literal:
// "TYREngine::SkewAuto" becomes u"TYREngine::SkewAuto". Functions with a result have no return
// statement after it, which works only because the call throws and does not come back.
#define TYR_UNSUPPORTED(name) TYRThrowUnsupported(u##name)

// Parameters stay unnamed since no argument is looked at: null or odd values lead to the same
// exception as good ones.
double IEngineImp::SkewAuto(bool) { TYR_UNSUPPORTED("TYREngine::SkewAuto"); }
tagTYRRotateDirection IEngineImp::RotateAuto(bool) { TYR_UNSUPPORTED("TYREngine::RotateAuto"); }
void IEngineImp::RecogLayout(const TYR::ITYRRect&, TYR::tagTYRRegn**) { TYR_UNSUPPORTED("TYREngine::RecogLayout"); }
// Release functions throw as well, so cleanup code must not call them blindly; from a destructor
// the exception would normally end the program. The reported name is FreeRegionInf, not the
// method's own.
void IEngineImp::FreeRegion(TYR::tagTYRRegn*) const { TYR_UNSUPPORTED("TYREngine::FreeRegionInf"); }
TYR::tagITYRCandInf* IEngineImp::RecogOne(const TYR::ITYRRect*) { TYR_UNSUPPORTED("TYREngine::RecogOne"); }
TYR::tagITYRCandInf* IEngineImp::RecogLine(const TYR::ITYRRect*, bool) { TYR_UNSUPPORTED("TYREngine::RecogLine"); }
TYR::tagITYRCandInf* IEngineImp::RecogPartImage(const TYR::ITYRRect*, bool, TYRProgressCallback) {
  TYR_UNSUPPORTED("TYREngine::RecogPartImage");
}
// Throws before the direction pointer is written or the callback is called, so the caller's
// variable keeps its old value.
TYR::tagITYRCandInf* IEngineImp::Recognize(const TYR::ITYRRect*, bool, tagTYRRotateDirection*, TYRProgressCallback) {
  TYR_UNSUPPORTED("TYREngine::Recognize");
}
// Start, step and end of partial recognition each throw by themselves, so a caller stopped at the
// start must not run the end call as cleanup.
void IEngineImp::InitPartCharRecog(const TYR::ITYRRect*, bool) { TYR_UNSUPPORTED("TYREngine::InitPartCharRecog"); }
void IEngineImp::PartCharRecog(int*) { TYR_UNSUPPORTED("TYREngine::PartCharRecog"); }
TYR::tagITYRCandInf* IEngineImp::TermPartCharRecog(bool) { TYR_UNSUPPORTED("TYREngine::TermPartCharRecog"); }
TYR_TABLECTL* IEngineImp::RecogTblStructure(const TYR::ITYRRect*) { TYR_UNSUPPORTED("TYREngine::RecogTblStructure"); }
void IEngineImp::FreeTblInf(TYR_TABLECTL*) { TYR_UNSUPPORTED("TYREngine::FreeTblInf"); }
// The int result is not used to signal the lack of support; a caller that checks only return
// values will miss it.
int IEngineImp::SetTargetChar(const char16_t*, int) { TYR_UNSUPPORTED("TYREngine::SetTargetChar"); }
int IEngineImp::UnsetTargetChar(const char16_t*, int) { TYR_UNSUPPORTED("TYREngine::UnsetTargetChar"); }
bool IEngineImp::SetUserPtn(const char16_t*) { TYR_UNSUPPORTED("TYREngine::SetUserPtn"); }
void IEngineImp::AddUserPtn(const TYR::ITYRRect*, char16_t) { TYR_UNSUPPORTED("TYREngine::AddUserPtn"); }
void IEngineImp::DelUserPtn(int) { TYR_UNSUPPORTED("TYREngine::DelUserPtn"); }
// No iterator is created, so there is nothing to release after the exception.
TYR::TYRConstIterator* IEngineImp::CreateUserPtnIt(bool) { TYR_UNSUPPORTED("TYREngine::CreateUserPtnIt"); }
bool IEngineImp::SetWordDic(const char16_t*) { TYR_UNSUPPORTED("TYREngine::SetWordDic"); }
void IEngineImp::AddWordDic(const char16_t*, int, int) { TYR_UNSUPPORTED("TYREngine::AddWordDic"); }
void IEngineImp::DelWordDic(const char16_t*, int, int) { TYR_UNSUPPORTED("TYREngine::DelWordDic"); }
TYR::TYRConstIterator* IEngineImp::CreateWordDicIt(bool) { TYR_UNSUPPORTED("TYREngine::CreateWordDicIt"); }
// The handwriting calls answer separately under their own names, so a log tells HandRecogOne from
// RecogOne.
void IEngineImp::HandInit() { TYR_UNSUPPORTED("TYREngine::HandInit"); }
int IEngineImp::HandSetTargetChar(const char16_t*, int) { TYR_UNSUPPORTED("TYREngine::HandSetTargetChar"); }
int IEngineImp::HandUnsetTargetChar(const char16_t*, int) { TYR_UNSUPPORTED("TYREngine::HandUnsetTargetChar"); }
unsigned IEngineImp::HandSetClass(unsigned) { TYR_UNSUPPORTED("TYREngine::HandSetClass"); }
TYR::tagITYRCandInf* IEngineImp::HandRecogOne(const TYR::ITYRRect*) { TYR_UNSUPPORTED("TYREngine::HandRecogOne"); }
TYR::tagITYRCandInf* IEngineImp::HandRecogLine(const TYR::ITYRRect*, bool) {
  TYR_UNSUPPORTED("TYREngine::HandRecogLine");
}

// Reports the same name as the overload without a callback, so the exception does not show which
// of the two was called. The SkewAuto pair behaves alike.
tagTYRRotateDirection IEngineImp::RotateAuto(bool, TYRProgressCallback) { TYR_UNSUPPORTED("TYREngine::RotateAuto"); }
double IEngineImp::SkewAuto(bool, const TYR::ITYRRect*) { TYR_UNSUPPORTED("TYREngine::SkewAuto"); }
// From here on some names carry IEngineBase and others TYREngine. The prefix is part of the text
// callers receive, so keep it when moving or renaming a method.
ITYRCandLine* IEngineImp::RecogWithoutLayout(const TYR::ITYRRect*, bool) {
  TYR_UNSUPPORTED("IEngineBase::RecogWithoutLayout");
}
ITYRCandLine* IEngineImp::RecogWithLayout(const TYR::ITYRRect*, bool, tagTYRRotateDirection*, TYRProgressCallback) {
  TYR_UNSUPPORTED("IEngineBase::RecogWithLayout");
}
// Throws where a null pointer might be expected, so asking for a table is no way to test whether
// one exists.
const TYR_TABLECTL* IEngineImp::GetTblInf() const { TYR_UNSUPPORTED("TYREngine::GetTblInf"); }
void IEngineImp::ClearTblInf() { TYR_UNSUPPORTED("IEngineBase::ClearTblInf"); }
void IEngineImp::ChangeTblRectFlag(bool) { TYR_UNSUPPORTED("IEngineBase::ChangeTblRectFlag"); }
void IEngineImp::LabelOneCell(TYR_Cell*, TYR_TABLECTL*) { TYR_UNSUPPORTED("IEngineBase::LabelOneCell"); }
void IEngineImp::SetColorFlag(bool) { TYR_UNSUPPORTED("IEngineBase::SetColorFlag"); }
TYR::tagITYRCandInf* IEngineImp::RecogCell(TYR_Cell*) { TYR_UNSUPPORTED("TYREngine::RecogCell"); }
// A lookup throws too and does not answer 0, which keeps "no dictionary here" apart from "word not
// found".
int IEngineImp::IsInDictionary(const char16_t*, int) const { TYR_UNSUPPORTED("IEngineBase::IsInDictionary"); }
int IEngineImp::HandIsInDictionary(const char16_t*, int) const { TYR_UNSUPPORTED("IEngineBase::HandIsInDictionary"); }
TYR::tagITYRCandInf* IEngineImp::NameKanaRecog(const TYR::ITYRRect*, KanaType_e) {
  TYR_UNSUPPORTED("IEngineBase::NameKanaRecog");
}
// Both dictionary getters throw and do not return null, so code that only tests the pointer needs
// a handler as well.
const void* IEngineImp::GetDic() const { TYR_UNSUPPORTED("IEngineBase::GetDic"); }
const void* IEngineImp::GetDictionary() const { TYR_UNSUPPORTED("IEngineBase::GetDictionary"); }
// The array is not touched and stays with the caller.
void IEngineImp::FreeFigInf(short*) { TYR_UNSUPPORTED("TYREngine::FreeFigInf"); }
