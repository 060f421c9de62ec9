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

bool BBMgr_SG_BBT::ImageReachesTables(int socket, u32 lowerTableBlock) const {
    // The highest image block that is mapped, lies in the image and is not
    // a table block itself.
    u32 last = MappedImageBlocks();
    if (m_img_blocks < last) last = m_img_blocks;
    if (m_dev_blocks - 2 < last) last = m_dev_blocks - 2;
    if (last == 0) return false;
    const u32 device = m_BlockMap[socket][last - 1];
    return lowerTableBlock == kNoBlock || device >= lowerTableBlock;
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
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const u32 lowerTable = MapTableBlocks(s);
        BuildTables(s);
        if (!ImageReachesTables(s, lowerTable)) continue;
        EventLogPostf("Image blocks reach the bad block table blocks on DUT%d \n", int(SocketNumChange(s + 1)));
        m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
    }
    return false;
}
