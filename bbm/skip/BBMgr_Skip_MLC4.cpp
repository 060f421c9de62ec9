#include "BBMgr_Skip_MLC4.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_MLC4, "Skip bad blocks MLC4", 176, BBMgr_Skip_MLC4)

BBMgr_Skip_MLC4::~BBMgr_Skip_MLC4() { dbgprintf("BBMgr_Skip_MLC4: dtor\n"); }

void BBMgr_Skip_MLC4::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    SkipTranslate(logical, physical, lowerBound, BB_HERE);
}

bool BBMgr_Skip_MLC4::LeavesPageErased(u32 block, u32 page, const u8* image) { return SecondMlcBlankPage(block, page); }
