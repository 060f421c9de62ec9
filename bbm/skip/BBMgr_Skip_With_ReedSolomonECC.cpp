#include "BBMgr_Skip_With_ReedSolomonECC.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_With_ReedSolomonECC, "Skip With ReedSolomonECC", 242, BBMgr_Skip_With_ReedSolomonECC)

BBMgr_Skip_With_ReedSolomonECC::~BBMgr_Skip_With_ReedSolomonECC() { dbgprintf("BBMgr_MTK6516: dtor\n"); }

void BBMgr_Skip_With_ReedSolomonECC::Initialize() {
    BadBlockMgr::Initialize();
    RefuseCountBeyondDevice(BB_HERE);
    dbgprintf("BBMgr_Skip_With_Hamming_ECC::Initialize\n");
}

bool BBMgr_Skip_With_ReedSolomonECC::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    dbgprintf("m_bSetBBTable = %d\n", int(m_bSetBBTable));
    // The last image block needs one good block more than the plain skip;
    // only a job that programs it needs that block.
    const u32 last = LastProgrammedImageBlock(NumBlocksProgGet());
    if (last != kNoBlock) stop |= FailSocketsReaching(last, m_dev_blocks, "Not enough good blocks on Skt%d");
    return stop;
}

void BBMgr_Skip_With_ReedSolomonECC::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = SkipBlock(s, logical, lowerBound);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (physical[s] >= m_dev_blocks && (ActiveSocketMask() & (1u << s))) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
}
