// Scheme 266 "QMP v2.1 Enhance": the v2.1 partition scheme under its own id.
#include "BBMgr_QualcommMPF_21.h"

BB_SCHEME(BBMgr_QualcommMPF_21_Enhance, "QMP v2.1 Enhance", 266, BBMgr_QualcommMPF_21)
