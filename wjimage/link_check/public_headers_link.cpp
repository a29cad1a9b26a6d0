// Links against the public headers and the shared library only: every
// function the headers declare must be exported by libwjimage.so, or this
// program does not link. Running it checks that the library loads.
#include <cstdio>
#include "wjimage/ann_view.h"
#include "wjimage/cdib.h"
#include "wjimage/clipboard.h"
#include "wjimage/dib.h"
#include "wjimage/errors.h"
#include "wjimage/histogram.h"
#include "wjimage/wj_types.h"

namespace {
// Turns a name into a reference the linker has to resolve. The address of the function arrives as
// p and is stored, so the program needs the symbol although the function itself is not called.
template <typename T>
void Use(T p) {
  // A write to a volatile object may not be optimised away, and that keeps the reference to the
  // symbol in the program. Each type T has its own sink, so members of equal signature, such as
  // GrayscaleDIB and ContrastDIB, overwrite one another's value. That does no harm, since nothing
  // acts on what is stored.
  static volatile T sink;
  sink = p;
  (void)sink;
}

// Protected members are named through a derived class.
struct Probe : CDIB {
  // Has to be a member of the derived class, because only there may protected members of CDIB be
  // named as &Probe::X. It is static, so main can run it without making a Probe.
  static void UseMembers();
};

// Each line checks two things. The cast compiles only if the header declares a member with exactly
// that signature, and the program links only if the library exports it. The type is written with
// CDIB:: because a member inherited by Probe still has the type of the class that declares it.
// When a signature changes in the header, change its line here as well; a new member needs a new
// line.
void Probe::UseMembers() {
  Use(static_cast<void (CDIB::*)()>(&Probe::ClearDIBObject));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)()>(&Probe::GetSrcDIBPointer));
  // SetSrcDIB is overloaded, so the bare name would be ambiguous. The cast picks the version, and
  // each version needs its own line.
  Use(static_cast<void (CDIB::*)(int)>(&Probe::SetSrcDIB));
  Use(static_cast<void (CDIB::*)(void*, int)>(&Probe::SetSrcDIB));
  Use(static_cast<void (CDIB::*)(int)>(&Probe::FreeSrcDIB));
  Use(static_cast<unsigned short (CDIB::*)()>(&Probe::GetDIBitCount));
  Use(static_cast<void (CDIB::*)(float&, float&)>(&Probe::GetZoomRate));
  Use(static_cast<int (CDIB::*)(int*)>(&Probe::GetImageSize));
  Use(static_cast<char* (CDIB::*)(unsigned long&)>(&Probe::GetDocument));
  Use(static_cast<int (CDIB::*)(char*, unsigned long&)>(&Probe::SetDocument));
  Use(static_cast<char* (CDIB::*)(unsigned long&)>(&Probe::GetSoftware));
  Use(static_cast<int (CDIB::*)(char*, unsigned long&)>(&Probe::SetSoftware));
  Use(static_cast<void (CDIB::*)(int)>(&Probe::SetSavePage));
  Use(static_cast<unsigned long (CDIB::*)()>(&Probe::GetErrorInformation));
  Use(static_cast<int (CDIB::*)(BITMAPINFOHEADER*, _RESOLUTION&)>(&Probe::SetDIBObject));
  Use(static_cast<int (CDIB::*)(BITMAPINFOHEADER*, _RESOLUTION&)>(&Probe::SetDIBPointer));
  Use(static_cast<void (CDIB::*)(_RESOLUTION&)>(&Probe::SetDIBResolution));
  // The parameter types are part of a C++ symbol name. CSize& and _RESOLUTION& here, _RESOLUTION
  // by value in SetImageToDIBObject and _RESOLUTION* in GetImageFromDIBObject therefore lead to
  // different symbols, and the cast must repeat each form exactly.
  Use(static_cast<int (CDIB::*)(char*, CSize&, int, int, _RESOLUTION&)>(&Probe::SetFAXObject));
  Use(static_cast<int (CDIB::*)(int, int, char*, int, int, int, _RESOLUTION)>(&Probe::SetImageToDIBObject));
  Use(static_cast<int (CDIB::*)(int, int, char*, int, int*, int*, _RESOLUTION*)>(&Probe::GetImageFromDIBObject));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::SaveBIHPalette));
  Use(static_cast<int (CDIB::*)(unsigned char*, int, int, int)>(&Probe::LoadBuffImage));
  Use(static_cast<int (CDIB::*)(unsigned char*, int*, int*)>(&Probe::SaveBuffImage));
  Use(static_cast<char* (CDIB::*)()>(&Probe::GetCopyOrgDIB));
  Use(static_cast<void* (CDIB::*)()>(&Probe::GetDIB));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(CRect&)>(&Probe::GetRectDIB));
  Use(static_cast<int (CDIB::*)(BITMAPINFOHEADER*, int, int, int, int, BITMAPINFOHEADER*, int)>(&Probe::CombineDIB));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(int, int, int, _RESOLUTION)>(&Probe::CreateImage));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(int, int, int, BITMAPINFOHEADER*)>(&Probe::CreateDIB));
  Use(static_cast<void (CDIB::*)()>(&Probe::CopyToClipboard));
  // Two overloads again: one without arguments and one that is given an image.
  Use(static_cast<int (CDIB::*)()>(&Probe::Invert));
  Use(static_cast<int (CDIB::*)(BITMAPINFOHEADER*)>(&Probe::Invert));
  Use(static_cast<void (CDIB::*)(int)>(&Probe::ClearDIB));
  Use(static_cast<void (CDIB::*)(int)>(&Probe::NegaPosiDIB));
  Use(static_cast<int (CDIB::*)()>(&Probe::GrayscaleDIB));
  Use(static_cast<int (CDIB::*)()>(&Probe::ContrastDIB));
  Use(static_cast<int (CDIB::*)()>(&Probe::BrightnessDIB));
  Use(static_cast<int (CDIB::*)()>(&Probe::DarknessDIB));
  Use(static_cast<int (CDIB::*)()>(&Probe::GraylevelDIB));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::ContrastLinearDIB));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::BrightnessLinearDIB));
  Use(static_cast<int (CDIB::*)(double)>(&Probe::GammaCorrectionDIB));
  // The overloads of GetVal differ only in the number of ints, four here and three on the next
  // line.
  Use(static_cast<int (CDIB::*)(int, int, int, int)>(&Probe::GetVal));
  Use(static_cast<int (CDIB::*)(int, int, int)>(&Probe::GetVal));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::PosterizeDIB));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::AddGaussNoiseDIB));
  Use(static_cast<int (CDIB::*)(BITMAPINFOHEADER*, unsigned long, unsigned long)>(&Probe::ChangeColor));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::ColorChangeDIB));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::IsExistImage));
  // The return type of an ordinary function is not part of its symbol name, so a wrong one would
  // still link. It is the cast that catches it, at compile time.
  Use(static_cast<uint32_t* (CDIB::*)(int)>(&Probe::HistogramDIB));
  Use(static_cast<void (CDIB::*)(uint32_t*)>(&Probe::DifferenceHistogram));
  Use(static_cast<int (CDIB::*)(char*, int)>(&Probe::LoadDIBObject));
  Use(static_cast<unsigned long (CDIB::*)(char*)>(&Probe::GetTotalPage));
  Use(static_cast<int (CDIB::*)(char*)>(&Probe::GetFileFormat));
  Use(static_cast<int (CDIB::*)(char*, int)>(&Probe::StoreFile));
  Use(static_cast<int (CDIB::*)(char*)>(&Probe::StoreDIBObject));
  Use(static_cast<int (CDIB::*)(char*)>(&Probe::StoreTiffFFile));
  // A pointer to a function knows nothing of default arguments, so a cast lists every parameter,
  // including those a caller might be able to leave out.
  Use(static_cast<int (CDIB::*)(char*, int)>(&Probe::StoreJPEGFile));
  Use(static_cast<int (CDIB::*)(char*)>(&Probe::StorePCXFile));
  Use(static_cast<int (CDIB::*)(char*)>(&Probe::StoreDCXFile));
  Use(static_cast<int (CDIB::*)(char*)>(&Probe::StoreBMPFile));
  Use(static_cast<int (CDIB::*)(char*)>(&Probe::StorePNGFile));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::SetCompressMode));
  Use(static_cast<int (CDIB::*)(char*, unsigned long, char*, char*)>(&Probe::TIFFInsertFile));
  Use(static_cast<int (CDIB::*)(char*, unsigned long, char*)>(&Probe::TIFFInsertDIBObject));
  Use(static_cast<int (CDIB::*)(char*, unsigned long, char*, char*)>(&Probe::TIFFDivideFile));
  Use(static_cast<int (CDIB::*)(char*, unsigned long*, char*)>(&Probe::TIFFDeletePage));
  Use(static_cast<int (CDIB::*)(char*, unsigned long*, char*, char*)>(&Probe::TIFFEjectPage));
  Use(static_cast<int (CDIB::*)(char*, unsigned long*, char*, char*)>(&Probe::TIFFChangePage));
  Use(static_cast<int (CDIB::*)(char*, _RESOLUTION, char*)>(&Probe::TIFFChangeResolution));
  // Cast to a plain function pointer and not to a CDIB member pointer, because PDFRecive is a
  // static member and has no object behind it.
  Use(static_cast<int (*)(int, void*, int, int)>(&Probe::PDFRecive));
  Use(static_cast<void (CDIB::*)()>(&Probe::InitRgnStatus));
  Use(static_cast<void (CDIB::*)()>(&Probe::InitLabel));
  Use(static_cast<void (CDIB::*)(unsigned long)>(&Probe::ErrorMessage));
  Use(static_cast<char* (CDIB::*)(BITMAPINFOHEADER*)>(&Probe::CopyDIB));
  Use(static_cast<void (CDIB::*)(BITMAPINFOHEADER*, const _RESOLUTION&, bool, bool)>(&Probe::AdoptOriginal));
  // Returns a reference to the pointer, so a caller can replace the image pointer held in the slot
  // and not just read it. The & belongs to the type and must stay in the cast.
  Use(static_cast<BITMAPINFOHEADER*& (CDIB::*)()>(&Probe::SelectedSlot));
  Use(static_cast<int (CDIB::*)(BITMAPINFOHEADER*, CRect)>(&Probe::ClearDIBColor));
  Use(static_cast<int (CDIB::*)(BITMAPINFOHEADER*, CRect)>(&Probe::ClearDIBMono));
  Use(static_cast<int (CDIB::*)(BITMAPINFOHEADER*, CRect)>(&Probe::NegaPosiDIBColor));
  Use(static_cast<int (CDIB::*)(BITMAPINFOHEADER*, CRect)>(&Probe::NegaPosiDIBMono));
  Use(static_cast<void (CDIB::*)(int, int, int, int, int, int*)>(&Probe::MakeLookupTable));
  Use(static_cast<int (CDIB::*)(BITMAPINFOHEADER*, unsigned char, unsigned char, unsigned char)>(&Probe::FindRGB));
  Use(static_cast<uint32_t* (CDIB::*)(BITMAPINFOHEADER*, int)>(&Probe::Histogram));
  Use(static_cast<void (CDIB::*)(const uint32_t*, uint32_t*)>(&Probe::SmoothingHistogram));
  Use(static_cast<int (CDIB::*)(const int*)>(&Probe::ApplyToneTable));
  // The file object is named only by reference here, for which a forward declaration of
  // wjimage::WjFile is enough.
  Use(static_cast<char* (CDIB::*)(wjimage::WjFile&, unsigned long)>(&Probe::ReadTIFF));
  Use(static_cast<int (CDIB::*)(wjimage::WjFile&)>(&Probe::WriteTIFF));
  Use(static_cast<int (CDIB::*)(wjimage::WjFile&)>(&Probe::WriteTIFF_F));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)()>(&Probe::SelectedForStore));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(char*, int, wjimage::WjFile&)>(&Probe::OpenForStore));
  Use(static_cast<bool (CDIB::*)(char*, wjimage::WjFile&, uint8_t*, size_t*)>(&Probe::OpenAndPeek));
  Use(static_cast<int (CDIB::*)()>(&Probe::SmoothingDIB));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::MedianDIB));
  // Sharpness is given an image and returns one, while SharpnessDIB takes just the number and
  // returns an int. Gradient, TemplateEdge and LaplacianEdge below are paired with their DIB forms
  // in the same way.
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*, int)>(&Probe::Sharpness));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::SharpnessDIB));
  Use(static_cast<int (CDIB::*)(int, int)>(&Probe::ContractionDIB));
  Use(static_cast<int (CDIB::*)(int, int)>(&Probe::ExpansionDIB));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*, int)>(&Probe::Gradient));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::GradientDIB));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*, int)>(&Probe::TemplateEdge));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::TemplateEdgeDIB));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*)>(&Probe::LaplacianEdge));
  Use(static_cast<int (CDIB::*)()>(&Probe::LaplacianEdgeDIB));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::HistoContrastDIB));
  Use(static_cast<int (CDIB::*)(int, int, int, int)>(&Probe::BinaryDIB));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*, int, int)>(&Probe::ErrorDiffuseDither));
  Use(static_cast<int (CDIB::*)()>(&Probe::ConstantVarianceEnhancement));
  Use(static_cast<int (CDIB::*)()>(&Probe::Dither));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*, int, int, int)>(&Probe::FixThreshold));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*, int)>(&Probe::AverageBinary));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*)>(&Probe::AdaptiveBinary));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*)>(&Probe::DynamicThreshold));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*)>(&Probe::ModeThreshold));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*, int, int)>(&Probe::ValueThreshold));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*, int, int)>(&Probe::DitherPattern));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*, int, int)>(&Probe::ErrorDiffuse));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*, int)>(&Probe::ErrorPropagation));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*, int, int)>(&Probe::ErrorDiffuseFilter));
  Use(static_cast<void (CDIB::*)(BITMAPINFOHEADER*)>(&Probe::ReplaceSelected));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::DecreaseColorDIB));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*, int)>(&Probe::MedianCutColor));
  Use(static_cast<int (CDIB::*)(BITMAPINFOHEADER*, unsigned char, unsigned char, unsigned char)>(&Probe::FindNearRGB));
  Use(static_cast<int (CDIB::*)()>(&Probe::PlaneLevelHistogramDIB));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*)>(&Probe::PlaneLevelHistogram));
  Use(static_cast<void (CDIB::*)(BITMAPINFOHEADER*, BITMAPINFOHEADER*, int*, int)>(&Probe::LevelHistogram));
  Use(static_cast<int (CDIB::*)()>(&Probe::PlaneOrderAveHistogramDIB));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*)>(&Probe::PlaneOrderAveHistogram));
  Use(static_cast<int (CDIB::*)(BITMAPINFOHEADER*, int, int, int, int)>(&Probe::Labelling));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::DespeckleDIB));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::DelNoiseDIB));
  // One overload takes only the number, the other also the image to work on.
  Use(static_cast<int (CDIB::*)(int)>(&Probe::Rotate));
  Use(static_cast<int (CDIB::*)(BITMAPINFOHEADER*, int)>(&Probe::Rotate));
  Use(static_cast<void (CDIB::*)(BITMAPINFOHEADER*, BITMAPINFOHEADER*, float, float, float, float, float)>(&Probe::AffineLDIB));
  Use(static_cast<void (CDIB::*)(BITMAPINFOHEADER*, BITMAPINFOHEADER*, float, float, float, float, float)>(&Probe::AffineNDIB));
  Use(static_cast<int (CDIB::*)(float, int)>(&Probe::RotationLDIB));
  Use(static_cast<int (CDIB::*)(float, int)>(&Probe::RotationNDIB));
  Use(static_cast<int (CDIB::*)(float, float)>(&Probe::ShiftLDIB));
  Use(static_cast<int (CDIB::*)(float, float)>(&Probe::ShiftNDIB));
  Use(static_cast<int (CDIB::*)(float, float)>(&Probe::ScaleLDIB));
  Use(static_cast<int (CDIB::*)(float, float)>(&Probe::ScaleNDIB));
  Use(static_cast<int (CDIB::*)(BITMAPINFOHEADER*, float, int*, int*)>(&Probe::RotationSize));
  // Two images and ten floats, the same list as PerspectLDIB in flat.h. A float added or dropped
  // in the header stops the compile here.
  Use(static_cast<void (CDIB::*)(BITMAPINFOHEADER*, BITMAPINFOHEADER*, float, float, float, float, float, float, float, float, float, float)>(&Probe::PerspectLDIB));
  Use(static_cast<void (CDIB::*)(BITMAPINFOHEADER*, BITMAPINFOHEADER*, int, int, int, int, int, int, int)>(&Probe::Symmentry));
  Use(static_cast<int (CDIB::*)()>(&Probe::MirrorDIB));
  Use(static_cast<int (CDIB::*)()>(&Probe::FlipDIB));
  Use(static_cast<void (CDIB::*)(BITMAPINFOHEADER*, BITMAPINFOHEADER*, int, float)>(&Probe::Skew));
  Use(static_cast<int (CDIB::*)(int, float)>(&Probe::SkewDIB));
  Use(static_cast<int (CDIB::*)(BITMAPINFOHEADER*, BITMAPINFOHEADER*)>(&Probe::Deskew));
  Use(static_cast<int (CDIB::*)()>(&Probe::DeskewDIB));
  Use(static_cast<void (CDIB::*)(float*, float, float, float, float, float, float, float, float, float, float, int, int)>(&Probe::PersParam));
  // A parameter written as a 4 by 4 float array becomes a pointer to rows of four floats. The
  // first dimension is lost, but the 4 in the row stays part of the type.
  Use(static_cast<void (CDIB::*)(float (*)[4], float (*)[4], float (*)[4])>(&Probe::matrix));
  Use(static_cast<int (CDIB::*)(bool, float, float, float, float, float, int, int)>(&Probe::TransformSelected));
  Use(static_cast<int (CDIB::*)(int, int)>(&Probe::MirrorImage));
  Use(static_cast<BITMAPINFOHEADER* (CDIB::*)(BITMAPINFOHEADER*)>(&Probe::BlankTargetOf));
  Use(static_cast<int (CDIB::*)(_RESOLUTION, int, int, int, int)>(&Probe::SetMarginDIB));
  // The four int& parameters let the function hand back four numbers, which its int-free return
  // type could not.
  Use(static_cast<void (CDIB::*)(int&, int&, int&, int&)>(&Probe::GetMarginDIB));
  Use(static_cast<char* (CDIB::*)(BITMAPINFOHEADER*, int, int, int, int, int)>(&Probe::ReduceMargin));
  Use(static_cast<char* (CDIB::*)(BITMAPINFOHEADER*, int, int, int, int, int)>(&Probe::MagnifyMargin));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::ReduceMarginDIB));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::MagnifyMarginDIB));
  Use(static_cast<int (CDIB::*)(_RESOLUTION, int)>(&Probe::ChangeResolutionDIB));
  Use(static_cast<int (CDIB::*)(_RESOLUTION, CSize)>(&Probe::ChangeResolution));
  Use(static_cast<int (CDIB::*)(char*, CRect&)>(&Probe::CreateThumbFile));
  Use(static_cast<int (CDIB::*)(BITMAPINFOHEADER*, int, int, int, int)>(&Probe::ClearMarginDIB));
  Use(static_cast<void (CDIB::*)(BITMAPINFOHEADER*)>(&Probe::MakeWhiteFirst));
  Use(static_cast<int (CDIB::*)(bool, int)>(&Probe::ReplaceWithMargins));
  Use(static_cast<int (CDIB::*)(int, int, const _RESOLUTION&)>(&Probe::Resample));
  Use(static_cast<int (CDIB::*)(char*, int, int)>(&Probe::Load));
  Use(static_cast<int (CDIB::*)(char*, int, int, int)>(&Probe::Save));
  Use(static_cast<int (CDIB::*)(char*, int)>(&Probe::GetFileInfo));
  Use(static_cast<int (CDIB::*)()>(&Probe::GetInfoBits));
  Use(static_cast<int (CDIB::*)()>(&Probe::GetInfoWidth));
  Use(static_cast<int (CDIB::*)()>(&Probe::GetInfoHeight));
  Use(static_cast<int (CDIB::*)()>(&Probe::GetInfoPage));
  // With libstdc++ the choice of string ABI shows in the symbol names of functions that return or
  // take std::string. This program and the library must be built with the same choice, or this
  // line and the two filter functions below do not link.
  Use(static_cast<std::string (CDIB::*)()>(&Probe::GetInfoCompress));
  Use(static_cast<int (CDIB::*)()>(&Probe::GetInfoFormat));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::IsMultiPage));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::IsStore));
  Use(static_cast<int (CDIB::*)(const std::string&)>(&Probe::IgnoreFilters));
  Use(static_cast<int (CDIB::*)(int, int, const std::string&)>(&Probe::PreloadFilters));
  Use(static_cast<int (CDIB::*)(char*)>(&Probe::IsDataOK));
  Use(static_cast<int (CDIB::*)(char*, int, int*, int*, int*, _RESOLUTION*)>(&Probe::GetTiffImageSize));
  Use(static_cast<int (CDIB::*)()>(&Probe::InitLead));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::GetLeadFormat));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::FormatConvToWjI));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::IsSaveMultiPage));
  Use(static_cast<int (CDIB::*)(int)>(&Probe::GetResNo));
  // These names are taken without a cast, so T follows whatever the header declares. A changed
  // type goes unnoticed here, unlike in the lines above.
  Use(&CDIB::m_hPDFDIB);
  Use(&CDIB::m_PDFRESX);
  Use(&CDIB::m_PDFRESY);
  Use(&CDIB::m_cfDraw);
  Use(&CDIB::m_cfObjectDescriptor);
}

// The same check for what lies outside CDIB. None of these names is overloaded, so they need no
// cast.
void UseFunctions() {
  // The functions from dib.h have C linkage: their symbols are the bare names and carry no
  // parameter types. A library built with other parameters would still link.
  Use(&PaletteCount);
  Use(&PaletteSize);
  Use(&AllocDIB);
  Use(&FreeDIB);
  Use(&ExpandDIBTo8);
  Use(&ConvertDIBTo24);
  Use(&CreateDisplayPalette);
  Use(&DeleteWjPalette);
  Use(&wjimage::SetMessageHandler);
  Use(&wjimage::MessageText);
  Use(&wjimage::FreeHistogram);
  Use(&wjimage::RegisterClipboardFormat);
  Use(&wjimage::OpenClipboard);
  Use(&wjimage::CloseClipboard);
  Use(&wjimage::EmptyClipboard);
  Use(&wjimage::SetClipboardData);
  Use(&wjimage::GetClipboardData);
  Use(&wjimage::IsClipboardFormatAvailable);
  // Public members, so they can be named directly, without a derived class as for CDIB.
  Use(&COleDataObject::AttachClipboard);
  Use(&COleDataObject::SetGlobalData);
  Use(&COleDataObject::IsDataAvailable);
  Use(&COleDataObject::GetGlobalData);
}

// A host's view takes the library's dialogs for stamps and texts.
struct HostView : CAnnView {
  // Empty bodies are enough, as this program has no window to draw in and no mouse to follow. The
  // override words make the compile fail when a signature in CAnnView changes.
  void InvalidateRect(const RECT&, bool) override {}
  void SetCapture() override {}
  void ReleaseCapture() override {}
  // Agrees with SetCapture above, which takes nothing.
  bool HasCapture() const override { return false; }
  void SetCursor(int) override {}
};
}  // namespace

// Exit code 0 means that every check passed, and 1 that one failed. Go by the exit code and not by
// the printed line, which comes before the last check.
int main() {
  // These calls are needed although they only store addresses. Both functions are local to this
  // file, so without a caller the compiler could drop them, and with them the references the
  // linker is to resolve.
  Probe::UseMembers();
  UseFunctions();
  // The inline helpers reach the exported ones.
  CDIB dib;
  HostView view;
  // CreateView is not in the list of UseMembers; this call is what makes the linker look for it.
  dib.CreateView(&view);
  std::string text;
  // AskText is not overridden in HostView, so the call runs the library's own code. It must return
  // false here; true would mean a text was accepted, and the program ends with 1.
  if (view.AskText(text)) return 1;  // no widget application: no dialog
  // A small two-colour image, 9 pixels wide and 3 rows high.
  BITMAPINFOHEADER* img = AllocDIB(1, 9, 3);
  // The null test comes first because the later tests read the header. A row of 9 one-bit pixels
  // gives (9 + 31) / 32 = 1 unit of 4 bytes, so RowBytes is 4, and a depth of 1 gives 2 colours.
  // DibBits is compiled into this program but calls the exported PaletteSize: 40 bytes of header
  // and 2 x 4 of colours put the pixels at byte 48.
  if (!img || wjimage::RowBytes(1, 9) != 4 || PaletteCount(img) != 2 || wjimage::DibBits(img) == nullptr) return 1;
  // The block is locked global memory, so it goes back through FreeDIB and not through free or
  // delete.
  FreeDIB(img);
  std::puts("public headers link");
  // The error code is one for the whole process, so this also covers AllocDIB and the other
  // library calls made above, not just those on dib. An error reported by one of them and not yet
  // read turns the result into 1.
  return dib.GetErrorInformation() == 0 ? 0 : 1;
}
