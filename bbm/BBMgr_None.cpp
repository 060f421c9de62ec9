#include "BBMgr_None.h"

#include "ModuleNames.h"

#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_None, "None", 0, BBMgr_None)

namespace {

// The mark position a "Bad Block Marker Offset" of 1 selects on 2048-word pages.
constexpr u32 kLargePageMarkOffset = 48;

}  // namespace

BBMgr_None::BBMgr_None(const BB_SCHEME_PARAMS& params, u32 markOffset) : BadBlockMgr(params, markOffset) {
    u32 markSetting = 0;
    if (m_api_p->SpecialFeatureGet("Bad Block Marker Offset", &markSetting) && markSetting == 1) {
        if (m_page_size != 2048) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = kLargePageMarkOffset;
    }
}

BBMgr_None::~BBMgr_None() { dbgprintf("BBMgr_None: dtor\n"); }

void BBMgr_None::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = logical;
}

u32 BBMgr_None::NumBlocksProgGet() { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }

u32 BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

bool BBMgr_None::BadBlocksReadNotify() { return false; }
