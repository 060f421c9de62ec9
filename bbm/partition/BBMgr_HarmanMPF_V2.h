// Scheme "Harman Multiple Partition V2 style": scheme 190 plus a count of
// valid pages for the fifth and later leading partitions: the pages of a
// partition's last data block beyond its count are neither programmed nor
// verified.
#pragma once

#include "BBMgr_PartitionBase.h"
#include "SchemeRegistration.h"

class BBMgr_HarmanMPF_V2 : public BBMgr_PartitionBase {
    BB_SCHEME_CLASS(BBMgr_HarmanMPF_V2, BBMgr_PartitionBase)

    ~BBMgr_HarmanMPF_V2() override;
    // As scheme 190, with "QMP Partition N validpagecnt" read for N = 5 to
    // the number of leading partitions in use, before any flag changes.
    void Initialize() override;
    void MapBlocks() override;
    // The image page, or no page for the blank tail of a last data block.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;

    u32 m_PartValidPages[PartitionMap::kMaxPartitions];  // entries 0-3 unused
    u32 m_PartCount;  // leading partitions in use

private:
    void ReadValidPageCounts();
};
