// Scheme "1000 Logical Block Skip 2.0" (id 54): zones of 1024 blocks, 1000
// logical blocks in each from logical block 0, each zone skipping its own
// bad blocks. A socket whose zone cannot hold its logical blocks fails, so
// no block lands on the next zone.
#pragma once

#include "SchemeRegistration.h"
#include "ZoneSkipBase.h"

class BBMgr_2_1000_LogBlock_Skip : public ZoneSkipBase {
    BB_SCHEME_CLASS(BBMgr_2_1000_LogBlock_Skip, ZoneSkipBase)

    ~BBMgr_2_1000_LogBlock_Skip() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;

protected:
    u32 Zone0Extra() const override { return 0; }
    bool ZoneFails(int socket, u32 zone, u32 count) const override;
};
