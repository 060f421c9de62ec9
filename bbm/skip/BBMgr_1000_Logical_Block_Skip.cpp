#include "BBMgr_1000_Logical_Block_Skip.h"

#include "ose.h"

BB_SCHEME(BBMgr_1000_Logical_Block_Skip, "1000 Logical Block Skip", 21, BBMgr_1000_Logical_Block_Skip)

// The mark position is asked for right after construction, before
// Initialize, so its setting is read here.
BBMgr_1000_Logical_Block_Skip::BBMgr_1000_Logical_Block_Skip(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : ZoneSkipBase(params, markOffset) {
    m_ZoneCount = u16(m_dev_blocks / kZoneBlocks);
    u32 offsetSetting = 0;
    if (!m_api_p || !m_api_p->SpecialFeatureGet("Bad Block Marker Offset", &offsetSetting) || offsetSetting != 1)
        return;
    if (m_page_size != 2048) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
    m_bb_mark_offset = 53;
}

BBMgr_1000_Logical_Block_Skip::~BBMgr_1000_Logical_Block_Skip() {
    dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n");
}

void BBMgr_1000_Logical_Block_Skip::Initialize() { InitializeZones(BB_HERE); }

void BBMgr_1000_Logical_Block_Skip::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    TranslateInZone(logical, physical, BB_HERE);
}

bool BBMgr_1000_Logical_Block_Skip::ZoneFails(int socket, u32 zone, u32) const {
    return BadInZone(socket, zone) > kMaxBadPerZone;
}
