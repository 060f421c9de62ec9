#include "BBMgr_Skip_with_Check_image_ECC.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_with_Check_image_ECC, "Skip with Check image ECC", 254, BBMgr_Skip_with_Check_image_ECC)

BBMgr_Skip_with_Check_image_ECC::~BBMgr_Skip_with_Check_image_ECC() {
    dbgprintf("BBMgr_Skip_with_Check_image_ECC: dtor\n");
}

void BBMgr_Skip_with_Check_image_ECC::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    if (logical == 0) {
        for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = 0;
        return;
    }
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = SkipBlock(s, logical, lowerBound);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (physical[s] >= m_dev_blocks) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
}

int BBMgr_Skip_with_Check_image_ECC::NeedBBMStyleErase() { return 1; }
