#include "BBMgr_BH200_Broadcom.h"

#include <algorithm>

#include "ose.h"

BB_SCHEME(BBMgr_BH200_Broadcom, "BroadCom XOR Remapping", 86, BBMgr_BH200_Broadcom)

namespace {

constexpr u32 kAddressXor = 0x1FC00000;  // address bits 22-28 inverted
constexpr u32 kWindowEnd = 0x20000000;   // image blocks from here on are mapped one block only

}  // namespace

BBMgr_BH200_Broadcom::~BBMgr_BH200_Broadcom() {
    dbgprintf("BBMgr_BH200_Broadcom: dtor\n");
}

void BBMgr_BH200_Broadcom::Initialize() {
    // Its walk runs in image coordinates and has no shared-block check, so
    // its ranges must not overlap at all.
    InitializePartitions(nullptr, true, true, BB_HERE, PartitionMap::Order::kNoOverlap);
    ComputeStartOffset();
    dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", int(m_dev_blocks), unsigned(m_dwStartOffset));
    m_XorBadList.Allocate(*m_api_p, std::max<u32>(m_blk_bad_max, 1), BB_HERE,
                          "Out of memory for the converted bad-block lists");
}

// Devices of up to 128 MiB of main bytes sit at 0x18000000 in the window,
// up to 256 MiB at 0x10000000, larger ones at 0.
void BBMgr_BH200_Broadcom::ComputeStartOffset() {
    const u64 deviceBytes = u64(BlockBytes()) * m_dev_blocks;
    m_dwStartOffset = deviceBytes <= 0x8000000 ? 0x18000000 : deviceBytes <= 0x10000000 ? 0x10000000 : 0;
}

// Address arithmetic is the target's: unsigned 32 bits.
u32 BBMgr_BH200_Broadcom::ImageBlockOf(u32 deviceBlock) const {
    return (((deviceBlock * BlockBytes()) ^ kAddressXor) - m_dwStartOffset) / BlockBytes();
}

u32 BBMgr_BH200_Broadcom::DeviceBlockOf(u32 imageBlock) const {
    return ((imageBlock * BlockBytes() + m_dwStartOffset) ^ kAddressXor) / BlockBytes();
}

bool BBMgr_BH200_Broadcom::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    ComputeStartOffset();
    for (int s = 0; s < MAX_SOCKETS; ++s) ConvertBadBlocks(s);
    MapBlocks();
    return false;
}

void BBMgr_BH200_Broadcom::ConvertBadBlocks(int s) {
    const u32 count = m_bb_table[s] ? std::min(m_bb_listed[s], std::max<u32>(m_blk_bad_max, 1)) : 0;
    for (u32 k = 0; k < count; ++k) m_XorBadList[s][k] = ImageBlockOf(m_bb_table[s][k].blk_num);
    std::sort(m_XorBadList[s], m_XorBadList[s] + count);
}

void BBMgr_BH200_Broadcom::MapBlocks() {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!m_BlockMap[s]) continue;
        for (u32 b = 0; b < m_dev_blocks; ++b) m_BlockMap[s][b] = kNoBlock;
        for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
            m_PartBadBlocks[s][j] = 0;
            if (IsPartitionUsed(u32(j))) MapPartition(s, j);
        }
    }
}

void BBMgr_BH200_Broadcom::MapPartition(int s, int j) {
    const u32 start = m_PartStart[j], end = m_PartEnd[j];
    const u32 listed = m_bb_table[s] ? std::min(m_bb_listed[s], std::max<u32>(m_blk_bad_max, 1)) : 0;
    const u32* bad = m_XorBadList[s];
    const u32 inside = u32(std::count_if(bad, bad + listed, [&](u32 l) { return l >= start && l <= end; }));
    m_PartBadBlocks[s][j] = inside;
    if (inside > m_PartSize[j] - m_PartLength[j]) {
        EventLogPostf("Not enough blocks in partition %d on DUT%d \n", j, int(SocketNumChange(u32(s) + 1)));
        m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
    }
    if (end >= m_dev_blocks) ErrorRaise(ERR_ASSERT, __LINE__, kFile, "assert failed: endPart<m_dev_blocks");
    if (s32(start) < 0) ErrorRaise(ERR_ASSERT, __LINE__, kFile, "assert failed: logBlock>=0");
    u32* map = m_BlockMap[s];
    if (start >= kWindowEnd / BlockBytes()) {
        // Beyond the window only the first block is placed, past a run of
        // bad blocks that begins there.
        u32 device = start;
        for (u32 k = 0; k < listed && m_bb_table[s][k].blk_num == device; ++k) ++device;
        map[start] = device < m_dev_blocks ? device : kNoBlock;
        return;
    }
    // The skip walk in image coordinates. A position past the device, or one
    // whose address lies outside the device (a device smaller than the
    // window expects), has no device block: its conversion would name an
    // unrelated block or none at all.
    u32 k = u32(std::lower_bound(bad, bad + listed, start) - bad);
    u32 position = start;
    for (u32 logical = start; logical <= end; ++logical) {
        while (k < listed && bad[k] == position) {
            ++position;
            ++k;
        }
        const u32 device = position < m_dev_blocks ? DeviceBlockOf(position) : kNoBlock;
        map[logical] = device < m_dev_blocks ? device : kNoBlock;
        ++position;
    }
}
