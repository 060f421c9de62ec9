// Scheme "1000 Logical Block Skip" (id 21): zones of 1024 blocks, zone 0
// holding logical blocks 0 to 1000 and every later zone 1000 more, each
// skipping its own bad blocks. A socket with more than 22 bad blocks in a
// zone fails. "Bad Block Marker Offset" 1 moves the engine's mark position
// to spare byte 53 on 2048-byte pages.
#pragma once

#include "SchemeRegistration.h"
#include "ZoneSkipBase.h"

class BBMgr_1000_Logical_Block_Skip : public ZoneSkipBase {
    BB_SCHEME_CLASS(BBMgr_1000_Logical_Block_Skip, ZoneSkipBase)

    static constexpr u32 kMaxBadPerZone = 22;

    BBMgr_1000_Logical_Block_Skip(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_1000_Logical_Block_Skip() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;

protected:
    u32 Zone0Extra() const override { return 1; }
    bool ZoneFails(int socket, u32 zone, u32 count) const override;
};
