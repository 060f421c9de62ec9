#include "BBMgr_1000_Logical_Block_Skip_2.h"

#include "ose.h"

BB_SCHEME(BBMgr_1000_Logical_Block_Skip_2, "1000 Logical Block Skip 2.0", 54, BBMgr_2_1000_LogBlock_Skip)

BBMgr_2_1000_LogBlock_Skip::~BBMgr_2_1000_LogBlock_Skip() { dbgprintf("BBMgr_2_1000_LogBlock_Skip: dtor\n"); }

void BBMgr_2_1000_LogBlock_Skip::Initialize() {
    m_ZoneCount = u16(m_dev_blocks / kZoneBlocks);
    InitializeZones(BB_HERE);
}

void BBMgr_2_1000_LogBlock_Skip::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    TranslateInZone(logical, physical, BB_HERE);
}

// Beyond the base checks: a zone with more bad blocks than spares would push
// its last logical blocks onto the next zone's (or past the device end).
bool BBMgr_2_1000_LogBlock_Skip::BadBlocksReadNotify() {
    m_FailedSockets = 0;
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    const u32 count = NumBlocksProgGet();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        for (u32 z = 0; z < m_ZoneCount && FirstLogicalOfZone(z) < count; ++z) {
            if (LastBlockOfZone(s, z, count) < (z + 1) * kZoneBlocks) continue;
            stop |= FailZone(s, z, ListedInRange(s, z * kZoneBlocks, z * kZoneBlocks + kZoneBlocks - 1));
            break;
        }
    }
    return stop;
}
