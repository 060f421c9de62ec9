#include "SkipSchemeBase.h"

void SkipSchemeBase::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    BlockNumTranslate(logical, physical, 0);
}

u32 SkipSchemeBase::NumBlocksProgGet() {
    const u32 guaranteedGood = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < guaranteedGood ? m_img_blocks : guaranteedGood;
}

u32 SkipSchemeBase::NumBlocksReadGet() { return NumBlocksProgGet(); }

void SkipSchemeBase::SkipTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound, SourcePlace where) {
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = SkipBlock(s, logical, lowerBound);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (physical[s] >= m_dev_blocks) ErrorRaise(ERR_SCHEME, where.line, where.file, nullptr);
}
