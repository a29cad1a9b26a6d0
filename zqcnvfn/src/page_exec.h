// The page conversion shared by TYRExecConvert (flat region list),
// TYR::ConvertExec and TYRDoConvertCS (class regions): finds the job,
// checks the engine and the image, sets the thread's page values for the
// record builders and clears them again, and throws TYRCnvException.
#pragma once
#include <vector>

#include "region_list.h"

namespace zqcnv {
void ExecPage(int handle, TYR::TYREngine* engine, const BITMAPINFOHEADER* image, const _TYR_FlatRegn* flat,
              const std::vector<ConvRegion>* regions, int pageIndex, int interfaceKind);
}
