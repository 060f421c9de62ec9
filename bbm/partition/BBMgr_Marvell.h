// Scheme "Marvell File System": the Qualcomm partition layout without the
// deselection after partition 16's data and without committing the host's
// flags, with a fixed seven-code mark table (spare words 0 and 5).
#pragma once

#include "BBMgr_PartitionBase.h"
#include "SchemeRegistration.h"

class BBMgr_Marvell : public BBMgr_PartitionBase {
    BB_SCHEME_CLASS(BBMgr_Marvell, BBMgr_PartitionBase)

    ~BBMgr_Marvell() override;
    void Initialize() override;
    void MapBlocks() override;
};
