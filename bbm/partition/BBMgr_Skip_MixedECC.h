// Scheme "Skip with mixed ECC": sixteen partitions from required settings,
// each skipping the socket's bad blocks inside its range; the engine is told
// to expect the device's on-chip ECC from the second partition's first block
// on.
#pragma once

#include "BBMgr_PartitionSkipBase.h"
#include "SchemeRegistration.h"

class BBMgr_Skip_MixedECC : public BBMgr_PartitionSkipBase {
    BB_SCHEME_CLASS(BBMgr_Skip_MixedECC, BBMgr_PartitionSkipBase)

    ~BBMgr_Skip_MixedECC() override;

    void Initialize() override;
    void MapBlocks() override;
    // 15 from the Start of partition 2 upward (whatever partition holds the
    // block), else 0; always 0 while partition 2 is unused.
    int QueryExpOnChipECCState(int block) override;
};
