#include "BBMgr_Skip_MLC3.h"

#include "BlankPageRule.h"
#include "ose.h"

BB_SCHEME(BBMgr_Skip_MLC3, "Skip bad blocks MLC3", 139, BBMgr_Skip_MLC3)

BBMgr_Skip_MLC3::~BBMgr_Skip_MLC3() { dbgprintf("BBMgr_Skip_MLC3: dtor\n"); }

void BBMgr_Skip_MLC3::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    SkipTranslate(logical, physical, lowerBound, BB_HERE);
}

bool BBMgr_Skip_MLC3::LeavesPageErased(u32 block, u32 page, const u8* image) {
    if (!BlankPageRule::LeavesOut(m_api_p, image, m_full_page_bytes)) return false;
    dbgprintf("Page Skip on Blk = %d, Page = %d\n", int(block), int(page));
    return true;
}
