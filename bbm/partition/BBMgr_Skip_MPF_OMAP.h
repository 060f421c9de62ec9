// Scheme 217 ("Qualcomm Multiple Partition style", the display name of
// scheme 26): the Qualcomm partition layout with a mark table of 16, 64 or
// 224 entries for main areas of 512, 2048 or 4096 bytes.
#pragma once

#include "BBMgr_PartitionBase.h"
#include "SchemeRegistration.h"

class BBMgr_Skip_MPF_OMAP : public BBMgr_PartitionBase {
    BB_SCHEME_CLASS(BBMgr_Skip_MPF_OMAP, BBMgr_PartitionBase)

    ~BBMgr_Skip_MPF_OMAP() override;
    void Initialize() override;
    void MapBlocks() override;
};
