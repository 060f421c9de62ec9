#include "BBMgr_Skip_MLC2.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_MLC2, "Skip bad blocks MLC2", 138, BBMgr_Skip_MLC2)

BBMgr_Skip_MLC2::~BBMgr_Skip_MLC2() { dbgprintf("BBMgr_Skip_MLC2: dtor\n"); }

void BBMgr_Skip_MLC2::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    SkipTranslate(logical, physical, lowerBound, BB_HERE);
}

bool BBMgr_Skip_MLC2::LeavesPageErased(u32 block, u32 page, const u8* image) { return SecondMlcBlankPage(block, page); }
