#include "BBMgr_PAN_No_Map_Config.h"

#include "ose.h"

BB_SCHEME(BBMgr_PAN_No_Map_Config, "PAN No Map Config style", 169, BBMgrPAN_No_Map_Config)

BBMgrPAN_No_Map_Config::~BBMgrPAN_No_Map_Config() { dbgprintf("BBMgrPAN_No_Map_Config: dtor\n"); }

void BBMgrPAN_No_Map_Config::Initialize() {
    InitializeBootArea(BB_HERE);
    m_AllowedBootBadBlocks = m_NumPoolBlocks;
    u32 setting = 0;
    if (m_api_p->SpecialFeatureGet("# of Allowable Bad Blocks in Boot Area", &setting)) m_AllowedBootBadBlocks = setting;
}

bool BBMgrPAN_No_Map_Config::OverLimit(int socket) {
    // Only the listed blocks inside the boot area count.
    u32 inBootArea = 0;
    for (u32 i = 0; i < m_bb_listed[socket]; ++i)
        if (m_bb_table[socket][i].blk_num < m_NumBootBlocks) ++inBootArea;
    if (inBootArea <= m_AllowedBootBadBlocks) return false;
    EventLogPostf("Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)", int(SocketNumber(socket)),
                  int(inBootArea));
    return true;
}

bool BBMgrPAN_No_Map_Config::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    const bool noSocketLeft =
        BuildMaps();
    return stop || noSocketLeft;
}
