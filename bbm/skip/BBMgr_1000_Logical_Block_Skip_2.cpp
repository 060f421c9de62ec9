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

// A zone with more bad blocks than spares would push its last logical
// blocks onto the next zone's (or past the device end).
bool BBMgr_2_1000_LogBlock_Skip::ZoneFails(int socket, u32 zone, u32 count) const {
    return LastBlockOfZone(socket, zone, count) >= (zone + 1) * kZoneBlocks;
}
