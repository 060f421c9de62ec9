#include "SkipMlcBase.h"

void SkipMlcBase::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_SHARED;
    if (!LeavesPageErased(block, page, data[0])) return;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = nullptr;
}

bool SkipMlcBase::FirstMlcBlankPage(u32 block, u32 page) {
    return block == 0 && ((page >= 2 && page <= 5) || page == 126 || page == 127);
}

bool SkipMlcBase::SecondMlcBlankPage(u32 block, u32 page) {
    return block == 0 && ((page >= 4 && page <= 9) || page == 126 || page == 127);
}
