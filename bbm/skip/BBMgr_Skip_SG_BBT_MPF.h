// Scheme "Skip_SG_BBT_MPF": up to 16 partitions given in settings, each
// image block skipping bad blocks inside its own partition, with the
// mirrored bad-block table of BBMgr_SG_BBT_Base in the two highest good
// blocks of each device.
#pragma once

#include "BBMgr_SG_BBT_Base.h"
#include "SchemeRegistration.h"

class BBMgr_SG_BBT_MPF : public BBMgr_SG_BBT_Base {
    BB_SCHEME_CLASS(BBMgr_SG_BBT_MPF, BBMgr_SG_BBT_Base)

    static constexpr u32 kPartitions = 16;
    static constexpr u32 kNotInUse = 0xFFFFFFFF;

    BBMgr_SG_BBT_MPF(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_SG_BBT_MPF() override;

    void Initialize() override;
    bool BadBlocksReadNotify() override;

    bool IsPartitionUsed(u32 j) const { return m_PartStart[j] != kNotInUse; }

    u32 m_PartStart[kPartitions];
    u32 m_PartEnd[kPartitions];
    u32 m_PartLength[kPartitions];
    u32 m_PartAttribute[kPartitions];
    u32 m_PartSize[kPartitions];
    u32 m_PartBadBlocks[MAX_SOCKETS][kPartitions];

private:
    void ReadPartitions();
    void RefuseInvalidPartitions();
    void SelectPartitions();
    void MapPartition(int socket, u32 j);
};
