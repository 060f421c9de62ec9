// Scheme "Skip with Partition style" (id 66): up to 28 partitions given in
// pages; each partition's image blocks skip its bad blocks onto its own
// good blocks, its reserve blocks and every block outside the partitions
// are not programmed, and the engine gets the common mark-code list.
#pragma once

#include "SchemeRegistration.h"
#include "SkipPartitionBase.h"

class BBMgr_SkipMPF : public SkipPartitionBase {
    BB_SCHEME_CLASS(BBMgr_SkipMPF, SkipPartitionBase)

    ~BBMgr_SkipMPF() override;

    void Initialize() override;
    bool HasSpecialBBmark() override;
    void MapBlocks() override;
};
