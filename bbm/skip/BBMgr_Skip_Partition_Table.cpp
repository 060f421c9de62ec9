#include "BBMgr_Skip_Partition_Table.h"

#include <cstring>

#include "BchCodes.h"
#include "BchEncoder.h"
#include "ByteOrder.h"
#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_Skip_Partition_Table, "Skip in Partitions with Table", 183, BBMgr_Skip_Partition_Table)

namespace {

constexpr u32 kSectorBytes = 512;
constexpr u32 kSpareChunk = 16;
constexpr u32 kProtectedSpare = 3;
constexpr u32 kTableMainBytes = 4096;
// Field offsets of a table page.
constexpr u32 kFirstPairsAt = 12;  // the 24 pairs of image blocks 64 to 111
constexpr u32 kFirstPairsBlock = 64;
constexpr u32 kFirstPairs = 24;
constexpr u32 kDataPairsAt = 1208;
constexpr u32 kOddDataPairsAt = 16;
constexpr u32 kDataPairs = 8;
constexpr u32 kOwnPairAt = 1804;
constexpr u32 kUsableAt = 3284;
constexpr u32 kBadPairsAt = 3288;
constexpr u32 kFreeCountAt = 2256;
constexpr u32 kFreePairsAt = 2260;
// The sectors that hold the fields of an even and an odd table page.
constexpr u32 kEvenSectors[] = {0, 2, 3, 6};

}  // namespace

BBMgr_Skip_Partition_Table::~BBMgr_Skip_Partition_Table() { dbgprintf("BBMgr_Skip_Partition_Table: dtor\n"); }

void BBMgr_Skip_Partition_Table::Initialize() {
    // The table fields reach byte 3291 and sector 6 of a 4096-byte main
    // area with 16 spare bytes per sector; on a smaller page the target
    // would miss U and B.
    if (m_main_bytes < kTableMainBytes || m_spare_bytes < kSpareChunk * (m_main_bytes / kSectorBytes))
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Skip in Partitions with Table needs pages of 4096 + 128 bytes");
    AllocateBuffers();
    ReadSettings();
    RefuseLayoutThatDoesNotFit();
    for (u32 b = 0; b < m_dwDevPartitionSt[1]; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->CommitBlockFlags();
    BadBlockMgr::Initialize();
}

void BBMgr_Skip_Partition_Table::AllocateBuffers() {
    m_PageBuf.Allocate(*m_api_p, m_page_bytes, BB_HERE, "Out of memory for the pair tables");
    m_BlockMap.Allocate(*m_api_p, m_dev_blocks, BB_HERE, "Out of memory for the pair tables");
}

void BBMgr_Skip_Partition_Table::ReadSettings() {
    m_dwDevPartitionSt[0] = 0;
    m_dwDevPartitionLen[0] = 0;
    m_dwDevPartitionSt[1] = 64;
    m_dwDevPartitionLen[1] = 3776;
    m_DataStart = 112;
    m_FreeBlocks = 208;
    m_api_p->SpecialFeatureGet("SPWT:Table Partition Start Block", &m_dwDevPartitionSt[1]);
    m_api_p->SpecialFeatureGet("SPWT:Table Partition Block Number", &m_dwDevPartitionLen[1]);
    m_api_p->SpecialFeatureGet("SPWT:Data Partition Start Block", &m_DataStart);
    m_api_p->SpecialFeatureGet("SPWT:Free Block Numer", &m_FreeBlocks);
    for (int i = 0; i < 2; ++i)
        EventLogPostf("Partition %d nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, Data Start block = "
                      "0x%X\n",
                      i, m_dwDevPartitionSt[i], m_dwDevPartitionLen[i], m_FreeBlocks, m_DataStart);
}

// Partition 1, and its eight table blocks, must lie below the free area:
// the defaults (3776 blocks) suit a larger device than this one.
void BBMgr_Skip_Partition_Table::RefuseLayoutThatDoesNotFit() {
    const u64 start = m_dwDevPartitionSt[1];
    const u64 freeStart = m_FreeBlocks <= m_dev_blocks ? m_dev_blocks - m_FreeBlocks : 0;
    const u64 length = m_dwDevPartitionLen[1] > kTableBlocks ? m_dwDevPartitionLen[1] : kTableBlocks;
    if (m_dwDevPartitionLen[1] == 0 || start + length > freeStart)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Partition 1 (start 0x%x, length 0x%x) does not fit below the free area",
                    m_dwDevPartitionSt[1], m_dwDevPartitionLen[1]);
}

u32 BBMgr_Skip_Partition_Table::NumBlocksProgGet() {
    const u32 freeStart = m_dev_blocks - m_FreeBlocks;
    return m_img_blocks < freeStart ? m_img_blocks : freeStart;
}

u32 BBMgr_Skip_Partition_Table::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_Partition_Table::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = logical < m_dev_blocks ? m_BlockMap[s][logical] : kNoBlock;
}

u32 BBMgr_Skip_Partition_Table::NextGoodPair(int socket, u32 device) const {
    while (device + 1 < m_dev_blocks && (IsBad(socket, device) || IsBad(socket, device + 1))) device += 2;
    return device + 1 < m_dev_blocks ? device : m_dev_blocks;
}

void BBMgr_Skip_Partition_Table::MapPair(int socket, u32 image, u32 device) {
    m_BlockMap[socket][image] = device;
    if (image + 1 < m_dev_blocks) m_BlockMap[socket][image + 1] = device + 1;
}

u32 BBMgr_Skip_Partition_Table::MapPairs(int socket, u32 start, u32 end, u32 device) {
    for (u32 k = start; k < end; k += 2) {
        device = NextGoodPair(socket, device);
        if (device >= m_dev_blocks) return m_dev_blocks;
        MapPair(socket, k, device);
        device += 2;
    }
    return device;
}

void BBMgr_Skip_Partition_Table::MapFreeArea(int socket, u32 image, u32 device) {
    for (; image < m_dev_blocks; image += 2) {
        device = NextGoodPair(socket, device);
        if (device >= m_dev_blocks) return;
        MapPair(socket, image, device);
        device += 2;
        ++m_FreePairs[socket];
    }
}

void BBMgr_Skip_Partition_Table::MapBlocks() {
    const u32 t = m_dwDevPartitionSt[1], freeStart = m_dev_blocks - m_FreeBlocks;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memset(m_BlockMap[s], 0xFF, m_dev_blocks * 4);
        m_FreePairs[s] = 0;
        MapPairs(s, 0, t, 0);
        const u32 next = MapPairs(s, t, freeStart, t);
        const u32 endBlock = t + m_dwDevPartitionLen[1] - 1;
        if (m_BlockMap[s][endBlock] >= m_dev_blocks) {
            dbgprintf("endBlock = %d, m_dev_blocks = %d, map = %d\n", int(endBlock), int(m_dev_blocks),
                      int(m_BlockMap[s][endBlock]));
            dbgprintf("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %d\n", int(endBlock + 1));
            EventLogPostf("Not enough blocks in partition %d on DUT%d \n", 1, int(SocketNumChange(s + 1)));
            m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
            continue;
        }
        // The free area continues the pair skip where partition 1 stopped.
        const u32 imageNext = freeStart + ((freeStart - t) & 1);
        MapFreeArea(s, imageNext, next);
    }
}

void BBMgr_Skip_Partition_Table::CountBadPairs(int socket) {
    u32 pairs = 0, lastPair = kNoBlock;
    for (u32 k = 0; k < m_bb_listed[socket]; ++k) {
        const u32 block = m_bb_table[socket][k].blk_num;
        if (block < m_dwDevPartitionSt[1] || block / 2 == lastPair) continue;
        lastPair = block / 2;
        ++pairs;
    }
    m_BadPairs2[socket] = 2 * pairs;
    m_Usable[socket] = m_dev_blocks - m_dwDevPartitionSt[1] - m_BadPairs2[socket];
}

bool BBMgr_Skip_Partition_Table::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    MapBlocks();
    for (int s = 0; s < MAX_SOCKETS; ++s) CountBadPairs(s);
    return false;
}

u32 BBMgr_Skip_Partition_Table::PairOf(int socket, u32 image) const {
    return image < m_dev_blocks ? m_BlockMap[socket][image] : kNoBlock;
}

void BBMgr_Skip_Partition_Table::UpdateInfo(u8* page, u32 offset, u32 value) {
    ByteOrder::PutLe16(page + offset, u16(value));
    page[offset + 2] = 0;
    page[offset + 3] = 0;
}

// The pages of the last table pair from page pair 236 - 3 (pages per
// block) / 2 on are the image's; the special page is the one before them.
bool BBMgr_Skip_Partition_Table::IsTablePage(u32 block, u32 page) const {
    const u32 t = m_dwDevPartitionSt[1];
    if (block < t || block >= t + kTableBlocks) return false;
    if (block < t + 6) return true;
    const s64 limit = 236 - 3 * s64(m_pages_per_blk) / 2;
    return s64(page / 2) < limit;
}

bool BBMgr_Skip_Partition_Table::IsSpecialPage(u32 block, u32 page) const {
    const u32 t = m_dwDevPartitionSt[1];
    const s64 special = 235 - 3 * s64(m_pages_per_blk) / 2;
    return block >= t + 6 && page % 2 == 0 && s64(page / 2) == special;
}

void BBMgr_Skip_Partition_Table::BuildTablePage(int socket, u32 block, u32 page) {
    u8* buffer = m_PageBuf[socket];
    const u32 g = page / 2, q = (block - m_dwDevPartitionSt[1]) / 2;
    const u32 dataFirst = m_DataStart + 16 * (g + q * (m_pages_per_blk / 2));
    if (page % 2) {
        for (u32 i = 0; i < kDataPairs; ++i)
            UpdateInfo(buffer, kOddDataPairsAt + 4 * i, PairOf(socket, dataFirst + 2 * i));
        PutSectorParity(buffer, 0);
        return;
    }
    for (u32 i = 0; i < kFirstPairs; ++i)
        UpdateInfo(buffer, kFirstPairsAt + 4 * i, PairOf(socket, kFirstPairsBlock + 2 * i));
    for (u32 i = 0; i < kDataPairs; ++i) UpdateInfo(buffer, kDataPairsAt + 4 * i, PairOf(socket, dataFirst + 2 * i));
    UpdateInfo(buffer, kOwnPairAt, PairOf(socket, block & ~1u));
    UpdateInfo(buffer, kUsableAt, m_Usable[socket]);
    UpdateInfo(buffer, kBadPairsAt, m_BadPairs2[socket]);
    if (!IsSpecialPage(block, page)) {
        for (u32 sector : kEvenSectors) PutSectorParity(buffer, sector);
        return;
    }
    UpdateInfo(buffer, kFreeCountAt, m_FreePairs[socket]);
    const u32 freeStart = m_dev_blocks - m_FreeBlocks;
    // The list stops at the main area's end.
    for (u32 j = 0; j < m_FreePairs[socket] && kFreePairsAt + 4 * j + 4 <= m_main_bytes; ++j)
        UpdateInfo(buffer, kFreePairsAt + 4 * j, PairOf(socket, freeStart + 2 * j));
    for (u32 sector = 0; sector < m_main_bytes / kSectorBytes; ++sector) PutSectorParity(buffer, sector);
}

void BBMgr_Skip_Partition_Table::PutSectorParity(u8* page, u32 sector) {
    u8 message[kSectorBytes + kProtectedSpare];
    u8* spare = page + m_main_bytes + kSpareChunk * sector;
    std::memcpy(message, page + kSectorBytes * sector, kSectorBytes);
    std::memcpy(message + kSectorBytes, spare, kProtectedSpare);
    Ecc_13B_BCH(message, spare + kProtectedSpare);
}

void BBMgr_Skip_Partition_Table::Ecc_13B_BCH(const u8* data, u8* ecc) {
    const u8 spare[kProtectedSpare] = {data[kSectorBytes + 2], data[kSectorBytes + 1], data[kSectorBytes]};
    BchEncoder encoder(kBchGf13T8);
    encoder.Feed(data, kSectorBytes, BchEncoder::Swap16, BchEncoder::LsbFirst);
    encoder.Feed(spare, kProtectedSpare, BchEncoder::None, BchEncoder::LsbFirst);
    encoder.Finish(ecc, BchEncoder::kLowFirstLsb);
}

void BBMgr_Skip_Partition_Table::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                             ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (!IsTablePage(block, page)) return;
    mode = DATA_MODE_PER_SOCKET;
    const u8* imagePage = data[0];
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memcpy(m_PageBuf[s], imagePage, m_page_bytes);
        BuildTablePage(s, block, page);
        data[s] = m_PageBuf[s];
    }
}
