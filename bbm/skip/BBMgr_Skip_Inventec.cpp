#include "BBMgr_Skip_Inventec.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_Inventec, "Skip_Inventec", 88, BBMgr_Skip_Inventec)

namespace {
constexpr u32 kProtectedBlocks = 10;
// Byte 5 of each 16-byte quarter of the spare area: where the engine's
// fixed mark pattern puts its zeros.
const u32 kMarkWords[] = {5, 21, 37, 53};
}  // namespace

BBMgr_Skip_Inventec::~BBMgr_Skip_Inventec() { dbgprintf("BBMgr_Skip_Inventec: dtor\n"); }

void BBMgr_Skip_Inventec::Initialize() {
    InitializeLargePage(BB_HERE);
    m_RequiredGoodStart = 0;
    m_RequiredGoodCount = kProtectedBlocks;
    MarkListBuild(kMarkWords, 4, SpecialBBmarkCodes::LOW_BYTE_MARK, BB_HERE);
}

int BBMgr_Skip_Inventec::ReportBadBlock(u16 socketMask, u32 block) {
    return ReportOutsideRange(socketMask, block,
                              "BBMgr_Skip_Inventec::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d "
                              "is not allowed\n",
                              BB_HERE);
}

void BBMgr_Skip_Inventec::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    SkipTranslate(logical, physical, lowerBound, BB_HERE);
}
