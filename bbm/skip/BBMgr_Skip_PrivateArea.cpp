#include "BBMgr_Skip_PrivateArea.h"

#include "ose.h"

BB_SCHEME_FILE(BBMgr_Skip_PrivateArea, "BBMgr_Skip_PrivateArea", "Skip Bad Blocks within PrivateArea", 107,
               BBMgr_Skip_PRA)

namespace {
constexpr u32 kLargePageSpareWords = 64;
}

BBMgr_Skip_PRA::~BBMgr_Skip_PRA() { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }

void BBMgr_Skip_PRA::Initialize() {
    dbgprintf("BBMgr_Skip_PRA::Initialize ()\n");
    BadBlockMgr::Initialize();
    if (m_spare_size != kLargePageSpareWords)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Only Large page devices supportted by this BBM now");
    m_PrivateAreaBlocks = kDefaultPrivateAreaBlocks;
    if (!m_api_p->SpecialFeatureGet("Blocks of Private Area", &m_PrivateAreaBlocks))
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Missed Special Feature 'Blocks of Private Area'");
    if (m_PrivateAreaBlocks > m_dev_blocks - m_blk_bad_max)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "the value of 'Blocks of Private Area' is over range!");
    dbgprintf("Blocks of Private Area=#%d\n", int(m_PrivateAreaBlocks));
}

void BBMgr_Skip_PRA::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    SkipTranslate(logical, physical, lowerBound, BB_HERE);
}

u32 BBMgr_Skip_PRA::NumBlocksProgGet() {
    return m_img_blocks < m_PrivateAreaBlocks ? m_img_blocks : m_PrivateAreaBlocks;
}
