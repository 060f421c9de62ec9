#include "BBMgr_HUMAX_UBI.h"

#include <cstring>

#include "Bch4SpareCode.h"
#include "ByteOrder.h"
#include "Crc.h"
#include "ModuleNames.h"
#include "ose.h"

BB_SCHEME(BBMgr_HUMAX_UBI, "HUMAX UBI Style", 250, BBMgr_HUMAXUBI)

namespace {

using ByteOrder::GetLe32;
using ByteOrder::PutBe32;
using ByteOrder::PutLe32;

// The UBI check value: CRC-32 with the reflected polynomial, register
// started by the caller, no final inversion.
constexpr Crc kUbiCrc(Crc::Model{32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0});

// Where the table sits in image block 0.
constexpr u32 kCountAt = 4;
constexpr u32 kEntriesAt = 512;
constexpr u32 kEntryBytes = 16;
constexpr u32 kFlagsAt = kEntriesAt + BBMgr_HUMAXUBI::kMaxPartitions * kEntryBytes;

// The erase-counter header: every 32-bit word stored least significant byte
// first, as the whole image is.
constexpr u32 kUbiMagic = 0x55424923;          // "UBI#"
constexpr u32 kVersionWord = 0x01000000;       // version 1, three bytes of padding
constexpr u32 kVidHeaderOffset = 2048;
constexpr u32 kDataOffset = 4096;
constexpr u32 kSequenceAt = 24;
constexpr u32 kHeaderCrcAt = 60;
constexpr u32 kHeaderCrcStart = 0xFFFFFFFF;

}  // namespace

BBMgr_HUMAXUBI::~BBMgr_HUMAXUBI() { dbgprintf("BBMgr_HUMAXUBI: dtor\n"); }

void BBMgr_HUMAXUBI::AllocateErased(HostBuffer<u8>& page) {
    page.Allocate(*m_api_p, m_page_bytes, BB_HERE, "Unable to allocate memory.");
    std::memset(page, 0xFF, m_page_bytes);
}

u32 BBMgr_HUMAXUBI::crc32(u32 start, const u8* buffer, int length) {
    return kUbiCrc.Finish(kUbiCrc.Update(start, buffer, u32(length)));
}

// ---------------------------------------------------------------- Initialize

void BBMgr_HUMAXUBI::Initialize() {
    BadBlockMgr::Initialize();
    std::memset(m_Blank_info, 0, sizeof m_Blank_info);
    blankdatacheck = 0;
    currentblocknum = 0;
    m_FirstDataBlk = 1;
    ReadPartitionTable();
    CheckDeviceRangesApart();
    PlanBlankRanges();
    CheckImageHolds(m_tot_img_blks);
    SelectBlocks();
    m_BlockMap.Allocate(*m_api_p, m_img_blocks, BB_HERE, "Unable to allocate memory.");
    for (int s = 0; s < MAX_SOCKETS; ++s) std::memset(m_BlockMap[s], 0xFF, 4 * m_img_blocks);
    BuildHeaderPages();
    AllocateErased(m_BlankPage);
}

const u8* BBMgr_HUMAXUBI::ReadImage(u64 offset, u32 length, u8* buffer) const {
    u8* at = buffer;
    if (offset > 0xFFFFFFFFull - length || m_api_p->ImageDataRead(u32(offset), &at, length) < length || !at)
        return nullptr;
    return at;
}

// The table's values are little-endian; on a 16-bit device the bytes of each
// word of the entries are exchanged first. The table ends at its count or at
// the first entry without image blocks, whichever comes first.
void BBMgr_HUMAXUBI::ReadPartitionTable() {
    u8 countBytes[4], entryBytes[kMaxPartitions * kEntryBytes], flagBytes[kMaxPartitions];
    const u8* count = ReadImage(kCountAt, sizeof countBytes, countBytes);
    const u8* entries = ReadImage(kEntriesAt, sizeof entryBytes, entryBytes);
    const u8* flags = ReadImage(kFlagsAt, sizeof flagBytes, flagBytes);
    if (!count || !entries || !flags)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Image Error: the image holds no partition table.");
    const u32 declared = GetLe32(count);
    if (declared == 0) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Image Error: Number of Partitions set to 0.");
    if (declared > kMaxPartitions)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Image Error: Number of Partitions %u, at most %u.", declared,
                    kMaxPartitions);
    std::memmove(entryBytes, entries, sizeof entryBytes);  // the host may answer in place
    if (m_data_width == 16) BBMgr_SwapEndian(entryBytes, sizeof entryBytes, nullptr, 16);
    std::memset(m_PartTable, 0, sizeof m_PartTable);
    std::memset(IsUBIFS, 0, sizeof IsUBIFS);
    m_num_partitions = 0;
    m_tot_img_blks = m_FirstDataBlk;
    for (u32 p = 0; p < declared; ++p) {
        const u8* e = entryBytes + p * kEntryBytes;
        const PartEntry entry{GetLe32(e), GetLe32(e + 4), GetLe32(e + 8), GetLe32(e + 12)};
        if (entry.LSize == 0) break;
        m_PartTable[p] = entry;
        IsUBIFS[p] = flags[p];
        m_num_partitions = p + 1;
        CheckPartitionRanges(p);
        m_tot_img_blks += entry.LSize;
    }
    // A table that ends at its first entry names nothing to program: the job
    // would pass with the device left empty.
    if (m_num_partitions == 0)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Image Error: the first partition holds no image blocks.");
    if (m_tot_img_blks > m_img_blocks)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Image Error: the partitions hold %u blocks, at most %u.", m_tot_img_blks,
                    m_img_blocks);
    m_tot_real_img_blks = m_tot_img_blks;
}

// Partition p's ranges, before they are added up: its image blocks follow the
// previous partition's, and it fits its device range and the device.
void BBMgr_HUMAXUBI::CheckPartitionRanges(u32 p) {
    const PartEntry& e = m_PartTable[p];
    if (e.LStart != m_tot_img_blks - m_FirstDataBlk)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Image Error: partition %u starts at image block %u, not %u.", p,
                    e.LStart + m_FirstDataBlk, m_tot_img_blks);
    if (e.LSize > e.PSize)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Image Error: partition %u holds %u blocks in %u device blocks.", p,
                    e.LSize, e.PSize);
    if (u64(e.PStart) + e.PSize > m_dev_blocks)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Image Error: partition %u ends past the device's %u blocks.", p,
                    m_dev_blocks);
    if (u64(e.LStart) + e.LSize + 1 >= m_dev_blocks)
        ErrorRaise(ERR_ASSERT, __LINE__, kFile, "assert failed: endPart<m_dev_blocks");
}

// Two partitions sharing device blocks would write over each other.
void BBMgr_HUMAXUBI::CheckDeviceRangesApart() {
    for (u32 p = 0; p < m_num_partitions; ++p)
        for (u32 q = p + 1; q < m_num_partitions; ++q) {
            const PartEntry &a = m_PartTable[p], &b = m_PartTable[q];
            if (a.PStart < b.PStart + b.PSize && b.PStart < a.PStart + a.PSize)
                ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Image Error: partitions %u and %u share device blocks.", p,
                            q);
        }
}

// Each UBI partition's empty blocks take the logical blocks after the image
// data, in table order.
void BBMgr_HUMAXUBI::PlanBlankRanges() {
    for (u32 p = 0; p < m_num_partitions; ++p) {
        m_Blank_info[p] = BlankRange{1, 0};
        const PartEntry& e = m_PartTable[p];
        const u32 blanks = e.PSize - e.LSize;
        if (!IsUBIFS[p] || blanks == 0) continue;
        if (m_tot_img_blks >= m_img_blocks) ErrorRaise(ERR_ASSERT, __LINE__, kFile, "assert failed: dwSt < m_img_blocks");
        if (u64(m_tot_img_blks) + blanks - 1 >= m_img_blocks)
            ErrorRaise(ERR_ASSERT, __LINE__, kFile, "assert failed: dwEnd < m_img_blocks");
        m_Blank_info[p] = BlankRange{m_tot_img_blks, m_tot_img_blks + blanks - 1};
        m_tot_img_blks += blanks;
    }
}

// Every logical block the scheme programs is served from the image, so the
// image must reach that far.
void BBMgr_HUMAXUBI::CheckImageHolds(u32 blocks) {
    u8 last;
    const u64 blockBytes = u64(m_page_bytes) * m_pages_per_blk;
    if (blocks && !ReadImage(blocks * blockBytes - 1, 1, &last))
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Image Error: the partition table needs %u image blocks.", blocks);
}

void BBMgr_HUMAXUBI::SelectBlocks() {
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, 0, 0);
    for (u32 p = 0; p < m_num_partitions; ++p) {
        if (!IsUBIFS[p]) continue;
        const PartEntry& e = m_PartTable[p];
        for (u32 b = e.LStart + 1; b <= e.LStart + e.LSize; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 1);
        for (u32 b = m_Blank_info[p].start; b <= m_Blank_info[p].end; ++b)
            m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 1);
    }
    for (u32 b = m_tot_img_blks; b < m_img_blocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->CommitBlockFlags();
}

// A header page, once built, stays for the object's life.
void BBMgr_HUMAXUBI::BuildHeaderPages() {
    const u64 blockBytes = u64(m_page_bytes) * m_pages_per_blk;
    for (u32 p = 0; p < m_num_partitions; ++p) {
        if (!IsUBIFS[p] || m_ECHdrPage[p]) continue;
        u8 sequenceBytes[4];
        const u8* sequence = ReadImage((m_PartTable[p].LStart + 1) * blockBytes + kSequenceAt, 4, sequenceBytes);
        if (!sequence) ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Image Error: no UBI image sequence number.");
        AllocateErased(m_ECHdrPage[p]);
        BuildHeaderPage(m_ECHdrPage[p], sequence);
    }
}

void BBMgr_HUMAXUBI::BuildHeaderPage(u8* page, const u8* sequence) {
    std::memset(page, 0xFF, m_page_bytes);
    std::memset(page, 0x00, kHeaderCrcAt);
    PutLe32(page, kUbiMagic);
    PutLe32(page + 4, kVersionWord);
    PutLe32(page + 16, kVidHeaderOffset);
    PutLe32(page + 20, kDataOffset);
    std::memcpy(page + kSequenceAt, sequence, 4);
    // The check value runs over the header in UBI's own order.
    u8 ubiOrder[kHeaderCrcAt];
    for (u32 i = 0; i < kHeaderCrcAt; i += 4) PutBe32(ubiOrder + i, GetLe32(page + i));
    PutLe32(page + kHeaderCrcAt, crc32(kHeaderCrcStart, ubiOrder, int(kHeaderCrcAt)));
    CalculateSpareData(page, page + m_main_bytes);
    if (m_data_width == 16) BBMgr_SwapEndian(page, m_page_bytes, nullptr, 16);
}

// Spare bytes 0-8 of each chunk are erased, so the code's message is the
// sector followed by nine 0xFF bytes.
void BBMgr_HUMAXUBI::CalculateSpareData(const u8* page, u8* spare) const {
    Bch4SpareCode::EncodePage(page, m_main_bytes, spare, m_page_bytes - m_main_bytes);
}

// ---------------------------------------------------------------- power-up

bool BBMgr_HUMAXUBI::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    blankdatacheck = 0;
    currentblocknum = 0;
    return stop;
}

void BBMgr_HUMAXUBI::MapBlocks() {
    for (int s = 0; s < MAX_SOCKETS; ++s) MapSocket(s);
}

void BBMgr_HUMAXUBI::MapSocket(int s) {
    if (!m_BlockMap[s]) ErrorRaise(ERR_ASSERT, __LINE__, kFile, "assert failed: m_BlockMap");
    std::memset(m_BlockMap[s], 0xFF, 4 * m_img_blocks);
    bool failed = false;
    for (u32 p = 0; p < m_num_partitions; ++p) {
        const PartEntry& e = m_PartTable[p];
        if (!failed && ListedInRange(s, e.PStart, e.PStart + e.PSize - 1) > e.PSize - e.LSize) {
            EventLogPostf("Not enough blocks in partition %d on SKT %d \n", int(p), int(SocketNumChange(u32(s) + 1)));
            m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
            failed = true;
        }
        MapPartition(s, p);
    }
}

// The i-th good block of the device range holds the partition's i-th image
// block, then its empty UBI blocks; a block the range cannot give is none,
// so a short range never reaches into the next partition.
void BBMgr_HUMAXUBI::MapPartition(int s, u32 p) {
    const PartEntry& e = m_PartTable[p];
    const u32 rangeEnd = e.PStart + e.PSize;
    for (u32 i = 0; i < e.PSize; ++i) {
        const u32 device = SkipBlock(s, e.PStart + i, e.PStart);
        const u32 target = device < rangeEnd ? device : kNoBlock;
        if (i < e.LSize)
            m_BlockMap[s][e.LStart + 1 + i] = target;
        else if (m_Blank_info[p].start <= m_Blank_info[p].end)
            m_BlockMap[s][m_Blank_info[p].start + i - e.LSize] = target;
    }
}

void BBMgr_HUMAXUBI::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (logical >= m_img_blocks || !m_BlockMap[0]) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = m_BlockMap[s][logical];
    if (logical + 10 >= m_tot_img_blks && logical < m_tot_img_blks)
        dbgprintf("BBMgr_HUMAXUBI: logical %u -> %u %u %u %u\n", logical, physical[0], physical[1], physical[2],
                  physical[3]);
}

u32 BBMgr_HUMAXUBI::NumBlocksProgGet() { return m_img_blocks; }

int BBMgr_HUMAXUBI::BBMDisturbBlankCheck() { return 1; }

// ---------------------------------------------------------------- pages

int BBMgr_HUMAXUBI::UbiPartitionOfData(u32 block) const {
    if (block >= m_tot_real_img_blks) return -1;
    for (u32 p = 0; p < m_num_partitions; ++p) {
        const PartEntry& e = m_PartTable[p];
        if (IsUBIFS[p] && block > e.LStart && block <= e.LStart + e.LSize) return int(p);
    }
    return -1;
}

int BBMgr_HUMAXUBI::UbiPartitionOfBlank(u32 block) const {
    if (block < m_tot_real_img_blks || block >= m_tot_img_blks) return -1;
    for (u32 p = 0; p < m_num_partitions; ++p)
        if (IsUBIFS[p] && block >= m_Blank_info[p].start && block <= m_Blank_info[p].end) return int(p);
    return -1;
}

bool BBMgr_HUMAXUBI::ImagePageErased(const u8* page) const {
    return page && m_BlankPage && std::memcmp(page, m_BlankPage, m_page_bytes) == 0;
}

void BBMgr_HUMAXUBI::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                 ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    int p = UbiPartitionOfData(block);
    if (p >= 0) {
        ServeUbiDataPage(block, page, u32(p), data);
        LeaveOutUnmapped(block, mode, data);
        return;
    }
    p = UbiPartitionOfBlank(block);
    if (p >= 0) ServeBlankBlockPage(block, page, u32(p), mode, data);
}

// An image block whose first page is erased is an empty UBI block: its
// header page, and nothing on the later pages.
void BBMgr_HUMAXUBI::ServeUbiDataPage(u32 block, u32 page, u32 p, u8* data[MAX_SOCKETS]) {
    if (currentblocknum != block) {
        blankdatacheck = 0;
        currentblocknum = 0;
    }
    u8* shared = data[0];
    if (page == 0 && ImagePageErased(data[0])) {
        shared = m_ECHdrPage[p];
        blankdatacheck = 1;
        currentblocknum = block;
    } else if (page != 0 && blankdatacheck) {
        shared = nullptr;
    }
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = shared;
}

void BBMgr_HUMAXUBI::ServeBlankBlockPage(u32 block, u32 page, u32 p, DATA_MODE_E& mode, u8* data[MAX_SOCKETS]) {
    u8* shared = page == 0 && ImagePageErased(data[0]) ? m_ECHdrPage[p].get() : nullptr;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = shared;
    if (shared) LeaveOutUnmapped(block, mode, data);
}

void BBMgr_HUMAXUBI::LeaveOutUnmapped(u32 block, DATA_MODE_E& mode, u8* data[MAX_SOCKETS]) const {
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (m_BlockMap[s] && m_BlockMap[s][block] == kNoBlock) {
            dbgprintf("BBMgr_HUMAXUBI: block %u has no device block on socket %d\n", block, s);
            mode = DATA_MODE_PER_SOCKET;
            data[s] = nullptr;
        }
}
