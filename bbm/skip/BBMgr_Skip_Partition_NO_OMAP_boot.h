// Scheme "Skip with Partition style" (id 149): up to 16 partitions given in
// pages, each partition's image blocks on its own good blocks. Only the
// reserve blocks of partitions 2 and up are taken out of programming;
// partition 1's and the blocks between partitions keep the host's
// selection (blocks outside every partition have no device block).
#pragma once

#include "SchemeRegistration.h"
#include "SkipPartitionBase.h"

class BBMgr_SkipMPF_No_OMAP : public SkipPartitionBase {
    BB_SCHEME_CLASS(BBMgr_SkipMPF_No_OMAP, SkipPartitionBase)

    static constexpr u32 kPartitions = 16;

    ~BBMgr_SkipMPF_No_OMAP() override;

    void Initialize() override;
    void MapBlocks() override;
};
