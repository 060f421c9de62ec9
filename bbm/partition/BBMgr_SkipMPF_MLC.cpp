#include "BBMgr_SkipMPF_MLC.h"

#include "BlankPageRule.h"
#include "ose.h"

BB_SCHEME(BBMgr_SkipMPF_MLC, "Multiple Parition Skip for MLC", 153, BBMgr_SkipMPF_MLC)

BBMgr_SkipMPF_MLC::~BBMgr_SkipMPF_MLC() { dbgprintf("BBMgr_SkipMPF_MLC: dtor\n"); }

void BBMgr_SkipMPF_MLC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                    ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_SHARED;
    if (!BlankPageRule::LeavesOut(m_api_p, data[0], m_full_page_bytes)) return;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = nullptr;
    dbgprintf("Page Skip on Blk = %d, Page = %d\n", int(block), int(page));
}
