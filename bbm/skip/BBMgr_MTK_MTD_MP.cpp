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

// Only what this job programs counts: two partitions whose programmed
// blocks share device blocks, or programmed blocks past the device end,
// would write data over data or nowhere on every socket.
void BBMgr_MTK_MTD_MP::RefuseOverlaps() {
    for (u32 i = 0; i < kPartitions; ++i) {
        const u32 blocks = ProgrammedSpan(i);
        if (blocks == 0) continue;
        const u64 end = u64(m_PhysStartBlock[i]) + blocks;
        if (end > m_dev_blocks)
            ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Partition #%u (blocks %u to %u) does not fit on the device",
                        unsigned(i), unsigned(m_PhysStartBlock[i]), unsigned(end - 1));
        for (u32 k = 0; k < kPartitions; ++k) {
            const u32 other = k == i ? 0 : ProgrammedSpan(k);
            if (other && m_PhysStartBlock[k] >= m_PhysStartBlock[i] && m_PhysStartBlock[k] < end)
                ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Partitions #%u and #%u share device blocks", unsigned(i),
                            unsigned(k));
        }
    }
}

u32 BBMgr_MTK_MTD_MP::ProgrammedSpan(u32 i) {
    if (!IsPartitionUsed(i)) return 0;
    const u32 imageBlocks = NumBlocksProgGet();
    u32 span = m_DataBlocks[i];
    if (m_DataStartBlock[i] >= imageBlocks) return 0;
    if (span > imageBlocks - m_DataStartBlock[i]) span = imageBlocks - m_DataStartBlock[i];
    while (span > 0 && !m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, m_DataStartBlock[i] + span - 1)) --span;
    return span;
}

int BBMgr_MTK_MTD_MP::PartitionOf(u32 logical) const {
    for (u32 i = 0; i < kPartitions; ++i)
        if (IsPartitionUsed(i) && logical >= m_DataStartBlock[i] && logical - m_DataStartBlock[i] < m_DataBlocks[i])
            return int(i);
    return -1;
}

// Beyond the base checks: a socket whose bad blocks push a block the job
// programs past the device end is failed, so that the others are served.
// Bad blocks shift every later partition as well, so a partition pushed
// over the next one's first block takes no block the next one uses.
bool BBMgr_MTK_MTD_MP::BadBlocksReadNotify() {
    m_FailedSockets = 0;
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        for (u32 i = 0; i < kPartitions; ++i) {
            const u32 span = ProgrammedSpan(i);
            if (span == 0 || SkipBlock(s, m_PhysStartBlock[i] + span - 1, 0) < m_dev_blocks) continue;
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
