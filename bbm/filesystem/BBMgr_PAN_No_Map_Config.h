// Scheme "PAN No Map Config style": the boot-area layout without a map with
// a configurable limit of bad blocks inside the boot area.
#pragma once

#include "PanBootAreaBase.h"
#include "SchemeRegistration.h"

class BBMgrPAN_No_Map_Config : public PanBootAreaBase {
    BB_SCHEME_CLASS(BBMgrPAN_No_Map_Config, PanBootAreaBase)

    ~BBMgrPAN_No_Map_Config() override;
    // The limit is the pool size unless "# of Allowable Bad Blocks in Boot
    // Area" gives another.
    void Initialize() override;
    bool BadBlocksReadNotify() override;

    u32 m_AllowedBootBadBlocks;

private:
    bool OverLimit(int socket) override;
};
