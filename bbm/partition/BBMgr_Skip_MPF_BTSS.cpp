#include "BBMgr_Skip_MPF_BTSS.h"

#include <cstdio>

#include "BchCodes.h"
#include "BchEncoder.h"
#include "ByteOrder.h"
#include "Crc.h"
#include "ose.h"

BB_SCHEME(BBMgr_Skip_MPF_BTSS, "Skip MPF BTSS", 237, BBMgr_MPF_BTTS)

namespace {

// The boot loader's page check: x^16 + x^15 + x^2 + 1, register 0x4F4E,
// bit 7 of each byte first, no reflection, no final inversion.
constexpr Crc kPageCrc(Crc::Model{16, 0x8005, 0x4F4E, false, false, 0});

constexpr u32 kMainBytes = 2048;          // the four 512-byte quarters the parity covers
constexpr u32 kQuarterBytes = 512;
constexpr u32 kParityAt = 4;              // spare offset of quarter 0's parity
constexpr u32 kParityStride = 14;
constexpr u32 kParityBytes = 13;
constexpr u32 kSpareNeeded = kParityAt + 3 * kParityStride + kParityBytes;
constexpr u32 kLeastWorkSpace = 0x4200;
constexpr u32 kSocketPages = 4;           // pages 0-2 list, page 3 status

constexpr u8 kListMagic[4] = {0xBA, 0xDD, 0xB1, 0x0C};
constexpr u8 kStatusMagic[4] = {'S', 'T', 'A', 'T'};
constexpr u32 kStatusCrcAt = 2020;

struct AttributeNames {
    char name[PartitionMap::kMaxPartitions][40];
    AttributeNames() {
        for (int j = 0; j < PartitionMap::kMaxPartitions; ++j)
            std::snprintf(name[j], sizeof name[j], "QMP Partition %d Attribute", j + 1);
    }
};

const char* AttributeName(int j) {
    static const AttributeNames names;
    return names.name[j];
}

void PutCrcLowFirst(u8* at, const u8* data, u32 bytes) { ByteOrder::PutLe16(at, u16(kPageCrc.Compute(data, bytes))); }

}  // namespace

BBMgr_MPF_BTTS::~BBMgr_MPF_BTTS() { dbgprintf("BBMgr_MPF_BTTS: dtor\n"); }

void BBMgr_MPF_BTTS::Initialize() {
    BadBlockMgr::Initialize();
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) m_PartAttributeName[j] = AttributeName(j);
    ReadPartitionSettings(BB_HERE, BB_HERE);
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j)
        SFValueGetPrivate(m_PartAttributeName[j], &m_PartAttribute[j], __LINE__, kFile);
    RefuseUnfitLayout();
    SelectBlocks();
    AllocateBlockMaps(BB_HERE);
}

void BBMgr_MPF_BTTS::RefuseUnfitLayout() {
    if (m_main_bytes != kMainBytes || m_spare_bytes < kSpareNeeded)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "The bad-block list pages need 2048 + 64-byte pages.");
    // The list page holds the count, the list and its check in the main area.
    if (6 + 2 * u64(m_blk_bad_max) + 2 > m_main_bytes)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "The bad-block list does not fit in one page.");
    bool blockZeroCovered = false;
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        if (!IsPartitionUsed(u32(j))) continue;
        if (s32(m_PartStart[j]) < 0 || m_PartStart[j] > m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition Start Address is invalid value.");
        if (u64(m_PartStart[j]) + m_PartLength[j] > m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition Length is invalid value.");
        blockZeroCovered = blockZeroCovered || m_PartStart[j] == 0;
    }
    RefuseWrappingLayout(BB_HERE, PartitionMap::Order::kAnyOrder);
    // Block 0 holds every socket's list and status pages: a partition must
    // give it a device block.
    if (!blockZeroCovered)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "No partition starts at block 0 for the bad-block list pages.");
    void* buffer = nullptr;
    m_WorkSpaceSize = m_api_p->WorkSpaceGet(&buffer);
    m_WorkSpace_p = static_cast<u8*>(buffer);
    const u64 needed = 2 * u64(MAX_SOCKETS) * m_full_page_bytes;
    if (!m_WorkSpace_p || m_WorkSpaceSize < kLeastWorkSpace || m_WorkSpaceSize < needed)
        ErrorRaise(ERR_DEVICE_VALUE, __LINE__, kFile, "Work Space not large enough, check Database !!!");
}

// Only block 0 and the used partitions' data are programmed.
void BBMgr_MPF_BTTS::SelectBlocks() {
    for (u32 b = 0; b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, 0, 1);
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        if (!IsPartitionUsed(u32(j))) continue;
        for (u32 b = m_PartStart[j]; b < m_PartStart[j] + m_PartLength[j]; ++b)
            m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 1);
    }
    m_api_p->CommitBlockFlags();
}

void BBMgr_MPF_BTTS::MapBlocks() { MapPartitionBlocks("Not enough blocks in partition %d on DUT%d \n", BB_HERE); }

bool BBMgr_MPF_BTTS::BadBlocksReadNotify() {
    const bool stop = BBMgr_PartitionBase::BadBlocksReadNotify();
    for (u32 k = 0; k < m_WorkSpaceSize; ++k) m_WorkSpace_p[k] = 0xFF;
    // Every socket, in the job or not, gets its pages.
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        BuildListPage(s);
        BuildStatusPage(s);
        AddParity(ListPage(s));
        AddParity(StatusPage(s));
    }
    return stop;
}

void BBMgr_MPF_BTTS::BuildListPage(int s) {
    u8* page = ListPage(s);
    const u32 count = m_bb_table[s] ? m_bb_listed[s] : 0;
    for (u32 k = 0; k < 4; ++k) page[k] = kListMagic[k];
    ByteOrder::PutBe16(page + 4, u16(count));
    for (u32 k = 0; k < count; ++k) ByteOrder::PutBe16(page + 6 + 2 * k, u16(m_bb_table[s][k].blk_num));
    PutCrcLowFirst(page + 6 + 2 * count, page, 6 + 2 * count);
}

void BBMgr_MPF_BTTS::BuildStatusPage(int s) {
    u8* page = StatusPage(s);
    const u32 count = m_bb_table[s] ? m_bb_listed[s] : 0;
    for (u32 k = 0; k < 4; ++k) page[k] = kStatusMagic[k];
    ByteOrder::PutBe16(page + 4, u16(count));
    ByteOrder::PutBe16(page + 6, 1);
    ByteOrder::PutBe16(page + 8, 1);
    for (u32 k = 10; k < 16; ++k) page[k] = 0x00;
    for (u32 k = 1266; k < 1270; ++k) page[k] = 0x00;
    PutCrcLowFirst(page + kStatusCrcAt, page, kStatusCrcAt);
}

// GF(2^13), t = 8: 13 bytes, x^103 in bit 7 of the first.
void BBMgr_MPF_BTTS::AddParity(u8* page) const {
    for (u32 q = 0; q < kMainBytes / kQuarterBytes; ++q)
        BchEncoder::Encode(kBchGf13T8, page + q * kQuarterBytes, kQuarterBytes,
                           page + m_main_bytes + kParityAt + q * kParityStride);
}

void BBMgr_MPF_BTTS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                 ImagePageInfo& window) {
    if (block != 0 || page >= kSocketPages) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = page < 3 ? ListPage(s) : StatusPage(s);
}
