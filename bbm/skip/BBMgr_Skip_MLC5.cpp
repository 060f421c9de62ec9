#include "BBMgr_Skip_MLC5.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_MLC5, "Skip bad blocks MLC5", 186, BBMgr_Skip_MLC5)

BBMgr_Skip_MLC5::~BBMgr_Skip_MLC5() { dbgprintf("BBMgr_Skip_MLC5: dtor\n"); }

void BBMgr_Skip_MLC5::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    SkipTranslate(logical, physical, lowerBound, BB_HERE);
}

bool BBMgr_Skip_MLC5::LeavesPageErased(u32 block, u32 page, const u8* image) { return SecondMlcBlankPage(block, page); }
