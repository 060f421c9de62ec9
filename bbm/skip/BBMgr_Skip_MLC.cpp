#include "BBMgr_Skip_MLC.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_MLC, "Skip Bad Blocks for MLC", 98, BBMgr_Skip_MLC)

BBMgr_Skip_MLC::~BBMgr_Skip_MLC() { dbgprintf("BBMgr_Skip_MLC: dtor\n"); }

void BBMgr_Skip_MLC::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    SkipTranslate(logical, physical, lowerBound, BB_HERE);
}

bool BBMgr_Skip_MLC::LeavesPageErased(u32 block, u32 page, const u8* image) { return FirstMlcBlankPage(block, page); }
