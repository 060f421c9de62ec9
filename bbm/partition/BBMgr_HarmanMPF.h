// Scheme "Harman Multiple Partition style": the Qualcomm partition layout
// with a 64-entry mark table whatever the page size.
#pragma once

#include "BBMgr_PartitionBase.h"
#include "SchemeRegistration.h"

class BBMgr_HarmanMPF : public BBMgr_PartitionBase {
    BB_SCHEME_CLASS(BBMgr_HarmanMPF, BBMgr_PartitionBase)

    ~BBMgr_HarmanMPF() override;
    void Initialize() override;
    void MapBlocks() override;
};
