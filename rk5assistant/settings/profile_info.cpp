// One scan profile.
#include "settings/profile_info.h"

void ProfileInfo::Reset() { *this = ProfileInfo(); }
