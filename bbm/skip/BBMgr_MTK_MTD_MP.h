// Scheme "MTK_MTD_MP" (id 213): the image holds up to 32 partitions' data
// packed one after another ("Partition %d Data Size", from partition 0),
// while on the device each partition starts at its own block ("Partition
// %d Physical Start", in bytes). Image blocks skip the socket's bad blocks
// counted from device block 0, so bad blocks before a partition shift it
// too. A socket on which a block the job programs would lie past the device
// end fails; nothing is written there.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"

class BBMgr_MTK_MTD_MP : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgr_MTK_MTD_MP, BadBlockMgr)

    static constexpr u32 kPartitions = 32;

    BBMgr_MTK_MTD_MP(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_MTK_MTD_MP() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;
    bool IsPartitionUsed(u32 i) const;

    u32 m_PhysStartBlock[kPartitions];  // all ones: partition not used
    u32 m_DataStartBlock[kPartitions];
    u32 m_DataBlocks[kPartitions];

private:
    void ReadPartitions();
    // Refuses partitions whose programmed blocks do not fit a device without
    // bad blocks: past the device end, or on another partition's blocks.
    void RefuseOverlaps();
    // Image blocks of partition i's data, from its first, up to the last
    // that the image holds and the host selects for programming; 0 when the
    // job programs none of them.
    u32 ProgrammedSpan(u32 i);
    // The lowest used partition holding image block `logical`, or -1.
    int PartitionOf(u32 logical) const;

    u32 m_FailedSockets = 0;  // sockets failed at this power-up
};
