#include "BBMgr_HarmanMPF_V2.h"

#include <cstdio>

#include "ose.h"

BB_SCHEME(BBMgr_HarmanMPF_V2, "Harman Multiple Partition V2 style", 221, BBMgr_HarmanMPF_V2)

namespace {

// Partitions before this index have no valid-page count.
constexpr u32 kFirstCountedPartition = 4;

}  // namespace

BBMgr_HarmanMPF_V2::~BBMgr_HarmanMPF_V2() { dbgprintf("BBMgr_HarmanMPF_V2: dtor\n"); }

void BBMgr_HarmanMPF_V2::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitionSettings(BB_HERE, BB_HERE);
    ReadValidPageCounts();
    RefuseWrappingLayout(BB_HERE);
    DeselectGaps(true, true);
    AllocateBlockMaps(BB_HERE);
    BuildBaseMarkTable(64, BB_HERE);
}

void BBMgr_HarmanMPF_V2::ReadValidPageCounts() {
    m_PartCount = 0;
    while (m_PartCount < u32(PartitionMap::kMaxPartitions) && IsPartitionUsed(m_PartCount)) ++m_PartCount;
    for (u32 k = kFirstCountedPartition; k < m_PartCount; ++k) {
        char name[40];
        std::snprintf(name, sizeof name, "QMP Partition %u validpagecnt", unsigned(k + 1));
        SFValueGetPrivate(name, &m_PartValidPages[k], __LINE__, kFile);
    }
}

void BBMgr_HarmanMPF_V2::MapBlocks() {
    MapPartitionBlocks("Not enough blocks in partition %d on DUT%d \n", BB_HERE);
}

void BBMgr_HarmanMPF_V2::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                     ImagePageInfo& window) {
    mode = DATA_MODE_SHARED;
    for (u32 k = kFirstCountedPartition; k < m_PartCount; ++k) {
        const u32 lastDataBlock = m_PartStart[k] + m_PartLength[k] - 1;
        // Pages 0 to (count - pages of the full data blocks) are programmed;
        // a count below the full blocks' pages wraps and blanks nothing.
        const u32 lastValidPage = m_PartValidPages[k] - (m_PartLength[k] - 1) * m_pages_per_blk;
        if (block == lastDataBlock && page > lastValidPage && page < m_pages_per_blk) {
            for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = nullptr;
            return;
        }
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
}
