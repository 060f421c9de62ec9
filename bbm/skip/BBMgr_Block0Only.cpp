#include "BBMgr_Block0Only.h"

#include "ose.h"

BB_SCHEME(BBMgr_Block0Only, "Block 0 Only", 209, BBMgr_Block0OnlyType)

namespace {
const char kBuildTime[] = __DATE__ " " __TIME__;
}

BBMgr_Block0OnlyType::BBMgr_Block0OnlyType(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_Skip(params, markOffset) {
    dbgprintf("BBMgr_Block0OnlyType: construct\n");
}

BBMgr_Block0OnlyType::~BBMgr_Block0OnlyType() { dbgprintf("BBMgr_Block0OnlyType: dtor\n"); }

// The last block is taken out as well: left selected, its skip translation
// would run past the device end on any socket with a bad block.
void BBMgr_Block0OnlyType::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", kBuildTime);
    BadBlockMgr::Initialize();
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, 0, 1);
    for (u32 b = 1; b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->CommitBlockFlags();
}

u32 BBMgr_Block0OnlyType::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

u32 BBMgr_Block0OnlyType::NumBlocksReadGet() { return NumBlocksProgGet(); }
