#include "BBMgr_Skip_RGB.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_RGB, "Skip with Required Good Blocks", 94, BBMgr_Skip_RGB)

namespace {
const u32 kMarkWords[] = {5};
}

BBMgr_Skip_RGB::~BBMgr_Skip_RGB() { dbgprintf("BBMgr_Skip_RGB: dtor\n"); }

void BBMgr_Skip_RGB::Initialize() {
    // The base set-up reads the same two settings and refuses a range past
    // the device end.
    InitializeLargePage(BB_HERE);
    if (!m_api_p->SpecialFeatureGet(m_spec_func_needed_good_blk_start, &m_RequiredGoodStart))
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Missed Special Feature 'Required good block area: Start block'");
    if (!m_api_p->SpecialFeatureGet(m_spec_func_needed_good_blk_size, &m_RequiredGoodCount))
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Missed Special Feature 'Required good block area: Number of blocks'");
    dbgprintf("RequiredGood Block start=#%d, Number of Required good block=#%d\n", int(m_RequiredGoodStart),
              int(m_RequiredGoodCount));
    MarkListBuild(kMarkWords, 1, SpecialBBmarkCodes::LOW_BYTE_ERASED, BB_HERE);
}

int BBMgr_Skip_RGB::ReportBadBlock(u16 socketMask, u32 block) {
    return ReportOutsideRange(socketMask, block,
                              "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is "
                              "not allowed\n",
                              BB_HERE);
}

void BBMgr_Skip_RGB::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    SkipTranslate(logical, physical, lowerBound, BB_HERE);
}
