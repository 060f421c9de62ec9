// Scheme "Infinion Multiple Partitions style": the Qualcomm partition layout
// read from "IMP Partition N Start/End/Length", with a fixed mark table that
// the engine uses only on pages of more than 512 words.
#pragma once

#include "BBMgr_PartitionBase.h"
#include "SchemeRegistration.h"

class BBMgr_InfinionMPF : public BBMgr_PartitionBase {
    BB_SCHEME_CLASS(BBMgr_InfinionMPF, BBMgr_PartitionBase)

    ~BBMgr_InfinionMPF() override;
    void Initialize() override;
    void MapBlocks() override;
    // Only pages of more than 512 words carry the special marks.
    bool HasSpecialBBmark() override;
};
