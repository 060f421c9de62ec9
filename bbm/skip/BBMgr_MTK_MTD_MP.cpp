#include "BBMgr_MTK_MTD_MP.h"

#include <cstdio>

#include "ose.h"

BB_SCHEME(BBMgr_MTK_MTD_MP, "MTK_MTD_MP", 213, BBMgr_MTK_MTD_MP)

BBMgr_MTK_MTD_MP::BBMgr_MTK_MTD_MP(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BadBlockMgr(params, markOffset) {
    dbgprintf("BBMgr_MTK_MTD_MP: ctor\n");
    for (u32 i = 0; i < kPartitions; ++i) {
        m_PhysStartBlock[i] = kNoBlock;
        m_DataStartBlock[i] = 0;
        m_DataBlocks[i] = 0;
    }
}

BBMgr_MTK_MTD_MP::~BBMgr_MTK_MTD_MP() { dbgprintf("BBMgr_MTK_MTD_MP: dtor\n"); }

bool BBMgr_MTK_MTD_MP::IsPartitionUsed(u32 i) const { return i < kPartitions && m_PhysStartBlock[i] != kNoBlock; }

u32 BBMgr_MTK_MTD_MP::NumBlocksProgGet() { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }

u32 BBMgr_MTK_MTD_MP::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_MTK_MTD_MP::Initialize() {
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_MTK_MTD_MP::Initialize()\n");
    ReadPartitions();
    RefuseOverlaps();
    for (u32 b = 0; b < NumBlocksProgGet(); ++b)
        if (m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, b) && PartitionOf(b) < 0)
            m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->CommitBlockFlags();
    m_api_p->EventLogPost("Please note data blocks should be continuously allocated, NO padding data!!!!\n");
    m_api_p->EventLogPost("Please note FW >= 5.35.00 required!!!!\n");
}

void BBMgr_MTK_MTD_MP::ReadPartitions() {
    const u32 blockBytes = m_main_bytes * m_pages_per_blk;
    for (u32 i = 0; i < kPartitions; ++i) {
        char name[40];
        u32 value = 0;
        m_DataStartBlock[i] = i == 0 ? 0 : m_DataStartBlock[i - 1] + m_DataBlocks[i - 1];
        m_PhysStartBlock[i] = kNoBlock;
        std::snprintf(name, sizeof name, "Partition %u Physical Start", unsigned(i));
        if (m_api_p->SpecialFeatureGet(name, &value)) m_PhysStartBlock[i] = value / blockBytes;
        m_DataBlocks[i] = 0;
        std::snprintf(name, sizeof name, "Partition %u Data Size", unsigned(i));
        if (m_api_p->SpecialFeatureGet(name, &value)) m_DataBlocks[i] = value / blockBytes;
        if (IsPartitionUsed(i))
            EventLogPostf("Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n", int(i),
                          int(m_PhysStartBlock[i]), int(m_DataStartBlock[i]), int(m_DataBlocks[i]));
    }
}

void BBMgr_MTK_MTD_MP::RefuseOverlaps() {
    for (u32 i = 0; i < kPartitions; ++i) {
        if (!HasData(i)) continue;
        const u64 end = u64(m_PhysStartBlock[i]) + m_DataBlocks[i];
        if (end > m_dev_blocks)
            ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Partition #%u (blocks %u to %u) does not fit on the device",
                        unsigned(i), unsigned(m_PhysStartBlock[i]), unsigned(end - 1));
        if (end > AreaEnd(i))
            ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Partition #%u runs over the next partition's blocks",
                        unsigned(i));
        for (u32 k = 0; k < kPartitions; ++k)
            if (k != i && IsPartitionUsed(k) && m_PhysStartBlock[k] == m_PhysStartBlock[i])
                ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Partitions #%u and #%u start at the same block",
                            unsigned(i), unsigned(k));
    }
}

u32 BBMgr_MTK_MTD_MP::AreaEnd(u32 i) const {
    u32 end = m_dev_blocks;
    for (u32 k = 0; k < kPartitions; ++k)
        if (IsPartitionUsed(k) && m_PhysStartBlock[k] > m_PhysStartBlock[i] && m_PhysStartBlock[k] < end)
            end = m_PhysStartBlock[k];
    return end;
}

int BBMgr_MTK_MTD_MP::PartitionOf(u32 logical) const {
    for (u32 i = 0; i < kPartitions; ++i)
        if (IsPartitionUsed(i) && logical >= m_DataStartBlock[i] && logical - m_DataStartBlock[i] < m_DataBlocks[i])
            return int(i);
    return -1;
}

// Beyond the base checks: a socket whose bad blocks push a partition's last
// data block onto the next partition's area (or past the device end) is
// failed, so no partition's data is written over another's.
bool BBMgr_MTK_MTD_MP::BadBlocksReadNotify() {
    m_FailedSockets = 0;
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        for (u32 i = 0; i < kPartitions; ++i) {
            if (!HasData(i)) continue;
            const u32 last = SkipBlock(s, m_PhysStartBlock[i] + m_DataBlocks[i] - 1, 0);
            if (last < AreaEnd(i)) continue;
            m_FailedSockets |= 1u << s;
            EventLogPostf("Partition #%d does not fit its blocks on DUT%d\n", int(i), int(SocketNumChange(s + 1)));
            if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME)) stop = true;
            break;
        }
    }
    return stop;
}

void BBMgr_MTK_MTD_MP::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = logical;
    const int i = PartitionOf(logical);
    if (i < 0) {
        dbgprintf("blk = #%d, doesn't belongs to any partition!\n", int(logical));
        ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    }
    const u32 candidate = m_PhysStartBlock[i] + (logical - m_DataStartBlock[i]);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        physical[s] = (m_FailedSockets & (1u << s)) ? kNoBlock : SkipBlock(s, candidate, 0);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (physical[s] == kNoBlock || physical[s] < m_dev_blocks) continue;
        dbgprintf("blk = #%d, dut = #%d, translated_block_nums#%d OVER RANGE as >= #%d blcks\n", int(logical), s,
                  int(physical[s]), int(m_dev_blocks));
        ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    }
}
