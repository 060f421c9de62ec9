#include "BBMgr_Thales_Nav_Skip.h"

#include "ose.h"

BB_SCHEME(BBMgr_Thales_Nav_Skip, "Thales Navigation Skip", 23, BBMgr_Thales_Nav_Skip)

BBMgr_Thales_Nav_Skip::~BBMgr_Thales_Nav_Skip() { dbgprintf("BBMgr_Thales_Nav_Skip: dtor\n"); }

void BBMgr_Thales_Nav_Skip::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    SkipTranslate(logical, physical, lowerBound, BB_HERE);
}
