#include "engine/IEngineFamily.h"

#include "velko/core/TYRException.h"
#include "velko/image/ITYRImage.h"

IEngineTbl::~IEngineTbl() = default;

ITYRImage10* IEngineTbl::CreateImage() {
  ITYRImage* image = ITYRImage::Create(GetMemory(), ITYRImage::RESIZED, nullptr, true);
  if (image == nullptr) TYR_THROW(1, u"IEngineTbl::CreateImage");
  return static_cast<ITYRImage10*>(image);
}

IEngineRcg::~IEngineRcg() = default;

tagTYRRotateDirection IEngineRcg::RotateAuto(bool) { TYRThrowUnsupported(u"TYREngine::RotateAuto"); }

IEngineORG::IEngineORG(tagTYRLanguageID lang, const tagTYRProcMode* mode, void* extra, void*)
    : IEngineRcg(lang, mode, extra) {}
IEngineORG::~IEngineORG() = default;

IEngineAby::IEngineAby(tagTYRLanguageID lang, const tagTYRProcMode* mode, void*) : IEngineImp(lang, mode, nullptr) {}
IEngineAby::~IEngineAby() = default;
