#include "BBMgr_X-Loader_Skip.h"
#include "SchemeRegistration.h"

BB_SCHEME_FILE(BBMgr_X_Loader_Skip, "BBMgr_X-Loader_Skip", "X-Loader Skip", 114, BBMgr_XLoader_Skip)

