#include "BBMgr_Skip.h"

#include "ModuleNames.h"

#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_Skip, "Skip Bad Blocks", 1, BBMgr_Skip)

BBMgr_Skip::~BBMgr_Skip() { dbgprintf("BBMgr_Skip: dtor\n"); }

void BBMgr_Skip::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) { BlockNumTranslate(logical, physical, 0); }

void BBMgr_Skip::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = SkipBlock(s, logical, lowerBound);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (physical[s] >= m_dev_blocks) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
}

u32 BBMgr_Skip::NumBlocksProgGet() {
    u32 guaranteedGood = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < guaranteedGood ? m_img_blocks : guaranteedGood;
}

u32 BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }
