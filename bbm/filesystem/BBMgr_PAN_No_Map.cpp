#include "BBMgr_PAN_No_Map.h"

#include "ose.h"

BB_SCHEME(BBMgr_PAN_No_Map, "PAN No Map style", 127, BBMgrPAN_No_Map)

BBMgrPAN_No_Map::~BBMgrPAN_No_Map() { dbgprintf("BBMgrPAN_No_Map: dtor\n"); }

void BBMgrPAN_No_Map::Initialize() { InitializeBootArea(BB_HERE); }

bool BBMgrPAN_No_Map::OverLimit(int socket) {
    // Every listed block counts, also those beyond the boot area.
    const u32 listed = m_bb_listed[socket];
    if (listed <= m_NumPoolBlocks) return false;
    EventLogPostf("Too many bad blocks in SKT%d (%d bad blks)", int(SocketNumber(socket)), int(listed));
    return true;
}

bool BBMgrPAN_No_Map::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    const bool noSocketLeft = BuildMaps();
    return stop || noSocketLeft;
}
