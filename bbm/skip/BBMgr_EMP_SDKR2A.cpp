#include "BBMgr_EMP_SDKR2A.h"

#include "ose.h"

BB_SCHEME(BBMgr_EMP_SDKR2A, "EMP File System for SDKR2A", 146, BBMgr_EMP_SDKR2A)

namespace {
constexpr u32 kMbbsBlock = 0;
constexpr u32 kIfbsBlock = 1;
const u16 kMarkCodes[] = {SpecialBBmarkCodes::LOW_BYTE_ERASED, SpecialBBmarkCodes::LOW_BYTE_ERASED,
                          SpecialBBmarkCodes::IGNORE,          SpecialBBmarkCodes::IGNORE,
                          SpecialBBmarkCodes::IGNORE,          SpecialBBmarkCodes::LOW_BYTE_ERASED,
                          SpecialBBmarkCodes::END};
}  // namespace

BBMgr_EMP_SDKR2A::~BBMgr_EMP_SDKR2A() { dbgprintf("BBMgr_EMP_SDKR2A:\tdtor\n"); }

void BBMgr_EMP_SDKR2A::Initialize() {
    BadBlockMgr::Initialize();
    if (m_SpecialBBmark_p) return;
    RefuseOtherWidths(BB_HERE, "device\tdata width specified niether 16\tnor\t8!?");
    MarkListAllocate(kMarkBufferCodes, BB_HERE);
    for (u32 k = 0; k < sizeof kMarkCodes / sizeof kMarkCodes[0]; ++k) m_SpecialBBmark_p[k] = kMarkCodes[k];
}

void BBMgr_EMP_SDKR2A::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    SkipTranslate(logical, physical, lowerBound, BB_HERE);
}

bool BBMgr_EMP_SDKR2A::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (stop) return stop;
    for (int s = 0; s < MAX_SOCKETS; ++s)
        for (u32 k = 0; k < m_bb_listed[s]; ++k) {
            const u32 block = m_bb_table[s][k].blk_num;
            if (block == kMbbsBlock)
                EventLogPostf("\tMBBS block of DUT%d\tis bad\n", s + 1);
            else if (block == kIfbsBlock)
                EventLogPostf("\tIFBS block of DUT%d\tis bad\n", s + 1);
            else
                continue;
            if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, 0)) stop = true;
        }
    return stop;
}

bool BBMgr_EMP_SDKR2A::HasSpecialBBmark() { return true; }
