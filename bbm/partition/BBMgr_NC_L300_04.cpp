#include "BBMgr_NC_L300_04.h"

#include <cstdio>

#include "ose.h"

BB_SCHEME(BBMgr_NC_L300_04, "NComputing L300 0.4", 182, BBMgr_NC_L300_04)

namespace {

// A device whose block 7 is bad cannot serve this layout.
constexpr u32 kRequiredGoodBlock = 7;

}  // namespace

BBMgr_NC_L300_04::~BBMgr_NC_L300_04() { dbgprintf("BBMgr_NC_L300_04: dtor\n"); }

// Partitions from 1 on skip every listed block; partition 0 is one to one.
void BBMgr_NC_L300_04::MapBlocks() {
    PartitionMap::MapOptions options;
    options.offsetBlocks = m_DataOffsetBlocks;
    options.firstPartition = 1;
    options.skipAnyListed = true;
    MapPartitions(options, BB_HERE);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!m_BlockMap[s]) continue;
        MapPartitionZero(s);
        CheckBlockSeven(s);
    }
}

// Logical block L of partition 0 goes to device block L - offset; a bad one
// has no device block. A socket on which a data block of partition 0 that
// this job programs is bad cannot hold the image and is failed, rather than
// written at no block.
void BBMgr_NC_L300_04::MapPartitionZero(int socket) {
    if (!IsPartitionUsed(0)) return;
    if (m_PartEnd[0] >= m_dev_blocks) ErrorRaise(ERR_ASSERT, __LINE__, kFile, "assert failed: endPart<m_dev_blocks");
    const u64 dataFirst = u64(m_PartStart[0]) + m_DataOffsetBlocks;
    const u64 dataEnd = dataFirst + m_PartLength[0];
    bool badData = false;
    for (u32 logical = m_PartStart[0]; logical <= m_PartEnd[0]; ++logical) {
        const bool mapped = logical >= m_DataOffsetBlocks;
        const u32 device = mapped ? logical - m_DataOffsetBlocks : kNoBlock;
        const bool bad = mapped && PartitionMap::Listed(*this, socket, device);
        m_BlockMap[socket][logical] = bad ? kNoBlock : device;
        if (bad && logical >= dataFirst && logical < dataEnd && m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, logical))
            badData = true;
    }
    if (!badData) return;
    EventLogPostf("Bad block in partition 0 on DUT%d \n", int(SocketNumChange(u32(socket) + 1)));
    m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << socket), 0, FAIL_DETAIL_SCHEME);
}

// Once for every partition from 1 on that is in use.
void BBMgr_NC_L300_04::CheckBlockSeven(int socket) {
    if (!PartitionMap::Listed(*this, socket, kRequiredGoodBlock)) return;
    for (u32 j = 1; j < m_PartCount; ++j) {
        if (!IsPartitionUsed(j)) continue;
        EventLogPostf("Block#7 is bad on DUT%d \n", int(SocketNumChange(u32(socket) + 1)));
        m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << socket), 0, FAIL_DETAIL_SCHEME);
    }
}
