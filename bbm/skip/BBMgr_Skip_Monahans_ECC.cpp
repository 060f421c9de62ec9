#include "BBMgr_Skip_Monahans_ECC.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_Monahans_ECC, "Skip With Monahans ECC", 192, BBMgr_Skip_Monahans_ECC)

BBMgr_Skip_Monahans_ECC::~BBMgr_Skip_Monahans_ECC() { dbgprintf("BBMgr_Skip_Monahans_ECC: dtor\n"); }

void BBMgr_Skip_Monahans_ECC::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    SkipTranslate(logical, physical, lowerBound, BB_HERE);
}
