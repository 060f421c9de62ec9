#include "BBMgr_Skip_SG_BBT.h"

#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_Skip_SG_BBT, "Skip_SG_BBT", 227, BBMgr_SG_BBT)

BBMgr_SG_BBT::BBMgr_SG_BBT(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_SG_BBT_Base(params, markOffset, BB_HERE) {}

BBMgr_SG_BBT::~BBMgr_SG_BBT() { dbgprintf("BBMgr_SG_BBT: dtor\n"); }

void BBMgr_SG_BBT::Initialize() {
    BadBlockMgr::Initialize();
    AllocateBlockMaps(BB_HERE);
    SelectTablesAndTakeWorkspace(BB_HERE);
}

u32 BBMgr_SG_BBT::MappedImageBlocks() const {
    return m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0;
}

// The highest image block that is mapped, lies in the image, is not a
// table block itself and is selected for programming: the last one this
// job writes.
u32 BBMgr_SG_BBT::LastProgrammedImageBlock() const {
    u32 end = MappedImageBlocks();
    if (m_img_blocks < end) end = m_img_blocks;
    if (m_dev_blocks - 2 < end) end = m_dev_blocks - 2;
    for (u32 logical = end; logical-- > 0;)
        if (m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, logical)) return logical;
    return kNoBlock;
}

bool BBMgr_SG_BBT::ImageReachesTables(int socket, u32 lowerTableBlock, u32 lastImageBlock) const {
    if (lastImageBlock == kNoBlock) return false;
    return lowerTableBlock == kNoBlock || m_BlockMap[socket][lastImageBlock] >= lowerTableBlock;
}

bool BBMgr_SG_BBT::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    ClearBlockMaps();
    const u32 imageBlocks = MappedImageBlocks();
    u32 physical[MAX_SOCKETS];
    for (u32 k = 0; k < imageBlocks; ++k) {
        BBMgr_Skip::BlockNumTranslate(k, physical);
        for (int s = 0; s < MAX_SOCKETS; ++s) m_BlockMap[s][k] = physical[s];
    }
    const u32 lastImageBlock = LastProgrammedImageBlock();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const u32 lowerTable = MapTableBlocks(s);
        BuildTables(s);
        if (!ImageReachesTables(s, lowerTable, lastImageBlock)) continue;
        EventLogPostf("Image blocks reach the bad block table blocks on DUT%d \n", int(SocketNumChange(s + 1)));
        m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
    }
    return false;
}
