#include "BBMgr_GMPF_NFC_IMX25_BBT.h"

#include <cstring>

#include "ModuleNames.h"
#include "ReedSolomonEcc9.h"
#include "ose.h"

BB_SCHEME(BBMgr_GMPF_NFC_IMX25_BBT, "Generic MPF NFC IMX25 BBT", 252, BBMgr_GMPF_NFC_IMX25_BBT)

namespace {

constexpr u32 kMarkTableEntries = 64;
constexpr const char* kTooManyBadLine = "Too many bad (%d) blocks in part %d on DUT%d";

}  // namespace

void BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(const u8* page, u8* out, int offset) {
    ReedSolomonEcc9::Encode(page + offset, out);
}

// The last partition always holds the tables; the optional lines of the
// table steps go to the developer trace.
void BBMgr_GMPF_NFC_IMX25_BBT::ReadSchemeSettings() {
    m_BbtEnabled = 0;
    m_DebugLevel = 0;
}

void BBMgr_GMPF_NFC_IMX25_BBT::Initialize() {
    ReadSchemeSettings();
    BadBlockMgr::Initialize();
    AllocateBuffers(BB_HERE);
    ReadPartitionSettings(BB_HERE, BB_HERE);
    CheckPartitions(BB_HERE, "Partition length exceeds part size.");
    if (m_page_bytes < ImxNfcTablePage::kPageBytes || m_dev_blocks < kTableBlocks)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "The bad-block table page does not fit this device.");
    BuildMarkTable();
    SelectBlocks();
    AllocateBlockMaps(BB_HERE);
}

// The erased code at the first mark position (word 5 of a 512-byte 8-bit
// page, else 0) and at "Bad Block Marker Offset", which counts bytes: on a
// 16-bit device it names word offset / 2. A position at or past the end
// code is refused.
void BBMgr_GMPF_NFC_IMX25_BBT::BuildMarkTable() {
    if (m_SpecialBBmark_p) return;
    RefuseOtherWidths(BB_HERE);
    const bool wide = m_data_width == 16;
    const u16 erased = wide ? SpecialBBmarkCodes::WORD_ERASED : SpecialBBmarkCodes::LOW_BYTE_ERASED;
    const u32 first = (!wide && m_main_bytes == 512) ? 5 : 0;
    u32 offset = first;
    m_api_p->SpecialFeatureGet("Bad Block Marker Offset", &offset);
    const u32 position = wide ? offset / 2 : offset;
    if (position >= kMarkTableEntries - 1)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Invalid setting for \"Bad Block Marker Offset\"");
    m_SpecialBBmark_p = AllocateMarkTable(kMarkTableEntries);
    if (!m_SpecialBBmark_p) return;
    m_SpecialBBmark_p[first] = erased;
    m_SpecialBBmark_p[position] = erased;
}

// The ordinary partitions' data blocks and the four logical blocks that the
// table partition places (D - 4 .. D - 1): these carry the tables wherever
// the last partition ends.
void BBMgr_GMPF_NFC_IMX25_BBT::SelectBlocks() {
    for (u32 b = 0; b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    for (u32 k = 0; k + 1 < m_PartCount; ++k)
        for (u32 i = 0; i < m_PartLength[k]; ++i) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_PartStart[k] + i, 1);
    for (u32 i = 1; i <= kTableBlocks; ++i) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_dev_blocks - i, 1);
    m_api_p->CommitBlockFlags();
}

u32 BBMgr_GMPF_NFC_IMX25_BBT::GetNumBlocksPreProg() { return 0; }

int BBMgr_GMPF_NFC_IMX25_BBT::GetPreProgBlock(u32, u32 devBlocks[MAX_SOCKETS]) {
    const u32 top = m_dev_blocks - 1;
    BlockNumTranslate(top, devBlocks);
    dbgprintf("PreProgram (BB-table) Block # %d \n", int(top));
    return int(top);
}

u32 BBMgr_GMPF_NFC_IMX25_BBT::TableBlockToRewrite(u32 own) const { return own; }

void BBMgr_GMPF_NFC_IMX25_BBT::PostNote(u32, const char* line) { dbgprintf("%s\n", line); }

const char* BBMgr_GMPF_NFC_IMX25_BBT::AddedBlockFormat() const {
    return "skt: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x";
}

void BBMgr_GMPF_NFC_IMX25_BBT::MapBlocks() {
    MapPartitions(m_PartCount, "Not enough blocks in part %d on DUT%d \n", BB_HERE);
    const u32 active = ActiveSocketMask();
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if ((active >> s) & 1) MapTableBlocks(s);
}

// The table partition keeps its own numbers but for the four top logical
// blocks, which take the socket's four highest good blocks from D - 1 down.
// A table block more than four below its own number fails the socket. One
// that falls below the partition's Start fails it only where it would land
// on the data of a partition before it (or no good block is left).
void BBMgr_GMPF_NFC_IMX25_BBT::MapTableBlocks(int s) {
    const u32 start = m_PartStart[LastPartition()], top = m_dev_blocks - 1;
    for (u32 b = start; b <= m_PartEnd[LastPartition()]; ++b) m_BlockMap[s][b] = b;
    if (top < start || top - start + 1 < kTableBlocks) return FailTooManyBad(s, kTooManyBadLine);
    if (WritesTablePage() && FailsBadBlockBeyondMap(s)) return;
    s64 candidate = top;
    for (u32 logical = top; logical + kTableBlocks > top; --logical) {
        candidate = HighestGoodBlock(s, candidate);
        if (candidate < 0 || (candidate < s64(start) && HoldsPartitionData(s, u32(candidate))))
            return FailNoTableBlock(s, logical);
        m_BlockMap[s][logical] = u32(candidate);
        if (u32(candidate) != logical)
            dbgprintf("Mapped socket: %d  BB/PP-table %d blocks to: %d \n", 4 - s, int(logical), int(candidate));
        if (logical - u32(candidate) > kTableBlocks) FailTooManyBad(s, kTooManyBadLine);
        --candidate;
    }
}

// Pages of the two table blocks other than page 0 are written erased; page 0
// is each socket's table (an inactive socket gets an erased page).
void BBMgr_GMPF_NFC_IMX25_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                           ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_SHARED;
    if (block + 2 < m_dev_blocks) return;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memset(m_TablePage_p[s], 0xFF, m_page_bytes);
        data[s] = m_TablePage_p[s];
    }
    if (page != 0) return;
    dbgprintf("PageDataGet Blk:%d P:%d S:%d\n", int(block), int(page), int(m_page_bytes));
    mode = DATA_MODE_PER_SOCKET;
    const u32 active = ActiveSocketMask();
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if ((active >> s) & 1) BuildTablePage(s, block, BB_HERE);
    dbgprintf("Added BB-TABLE in image.bin %d %d %x %x\n", int(block), int(page), unsigned(data[0][512]),
              unsigned(data[0][513]));
}
