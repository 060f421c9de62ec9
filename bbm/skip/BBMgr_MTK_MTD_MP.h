// Scheme "MTK_MTD_MP" (id 213): the image holds up to 32 partitions' data
// packed one after another ("Partition %d Data Size", from partition 0),
// while on the device each partition starts at its own block ("Partition
// %d Physical Start", in bytes). Image blocks skip the socket's bad blocks
// counted from device block 0, so bad blocks before a partition shift it
// too. A socket on which a partition's data would reach the next
// partition's start (or the device end) fails; nothing is written there.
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
    // Refuses partitions that do not fit a device without bad blocks: past
    // the device end, or over another partition's blocks.
    void RefuseOverlaps();
    // The lowest used partition holding image block `logical`, or -1.
    int PartitionOf(u32 logical) const;
    // Where partition i's area ends: the next used partition's start, or
    // the device end.
    u32 AreaEnd(u32 i) const;
    bool HasData(u32 i) const { return IsPartitionUsed(i) && m_DataBlocks[i] > 0; }

    u32 m_FailedSockets = 0;  // sockets failed at this power-up
};
