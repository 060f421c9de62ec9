#include "BBMgr_GMPF_NFC_IMX35_BBT.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ImxNfcRsCheckCode.h"
#include "ModuleNames.h"
#include "TablePageWords.h"
#include "ose.h"

BB_SCHEME(BBMgr_GMPF_NFC_IMX35_BBT, "Generic MPF NFC BBT ECC", 220, BBMgr_GMPF_NFC_IMX35_BBT)

namespace {

constexpr u32 kMarkTableEntries = 64;
constexpr u32 kFailMixed = 0x4242;
constexpr u32 kFailTable = 0x4444;
constexpr const char* kTooManyBadLine = "Too many bad (%d) blocks in partition %d on DUT%d";

}  // namespace

const ImxNfcTablePage::CheckCode& BBMgr_GMPF_NFC_IMX35_BBT::TableCheckCode() const { return kImxNfcRsCheckCode; }

void BBMgr_GMPF_NFC_IMX35_BBT::Initialize() {
    ReadSchemeSettings();
    BadBlockMgr::Initialize();
    AllocateBuffers(BB_HERE);
    ReadPartitionSettings(BB_HERE, BB_HERE);
    CheckPartitions(BB_HERE, "Partition length exceeds partition size.");
    if (HasTablePartition() && (m_page_bytes < ImxNfcTablePage::kPageBytes || m_dev_blocks < 4))
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "The bad-block table page does not fit this device.");
    RefuseOtherWidths(BB_HERE, kWidthMessageNither);
    BuildMarkCodes(BB_HERE);
    SelectBlocks();
    AllocateBlockMaps(BB_HERE);
}

void BBMgr_GMPF_NFC_IMX35_BBT::ReadSchemeSettings() {
    m_BbtEnabled = 0;
    m_DebugLevel = 1;
    m_api_p->SpecialFeatureGet("BBT Enabled", &m_BbtEnabled);
    m_api_p->SpecialFeatureGet("Debug Messages in Eventlog", &m_DebugLevel);
    // Only 0 and 1 give a layout: the value is added to partition counts.
    if (m_BbtEnabled > 1) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Invalid setting for \"BBT Enabled\"");
    EventLogPostf("BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d", __DATE__, __TIME__,
                  int(m_BbtEnabled), int(m_DebugLevel));
}

void BBMgr_GMPF_NFC_IMX35_BBT::AllocateBuffers(SourcePlace caller) {
    m_TablePage_p.Allocate(*m_api_p, m_page_bytes, caller, "Malloc is not successful.");
    m_TableBadInfo_p.Allocate(*m_api_p, m_dev_blocks, caller, "Malloc is not successful.");
}

void BBMgr_GMPF_NFC_IMX35_BBT::BuildMarkCodes(SourcePlace caller) {
    const bool built = m_SpecialBBmark_p != nullptr;
    BuildBaseMarkTable(kMarkTableEntries, caller);
    if (built || !m_SpecialBBmark_p || m_data_width != 8 || m_main_bytes != 512) return;
    // Small 8-bit pages carry the factory mark in word 5 alone: word 0 is
    // checked only where the marker offset names it.
    u32 markValid = 0, markOffset = 0;
    m_api_p->SpecialFeatureGet("Special BB Mark Valid", &markValid);
    m_api_p->SpecialFeatureGet("Bad Block Marker Offset", &markOffset);
    if (!markValid || markOffset != 0) m_SpecialBBmark_p[0] = SpecialBBmarkCodes::IGNORE;
}

// End = D names a block the device does not have, so it is refused with the
// ends beyond it, as is a used partition without an End (its range would run
// to the top of the block numbers); a layout without a first partition has
// no last one.
void BBMgr_GMPF_NFC_IMX35_BBT::CheckPartitions(SourcePlace caller, const char* lengthMessage) {
    auto refuse = [&](const char* message) { ErrorRaise(ERR_SETTINGS, caller.line, caller.file, message); };
    m_PartCount = 0;
    for (u32 k = 0; k < PartitionMap::kMaxPartitions; ++k) {
        if (m_PartStart[k] != PartitionMap::kUnused) m_PartCount = k + 1;
        if (m_PartEnd[k] == PartitionMap::kUnused) {
            if (m_PartStart[k] != PartitionMap::kUnused) refuse("Partition End Address exceeds device size.");
            continue;
        }
        if (m_PartEnd[k] >= m_dev_blocks) refuse("Partition End Address exceeds device size.");
        if (m_PartEnd[k] < m_PartStart[k]) refuse("Partition Start address exceeds end address.");
        if (lengthMessage && m_PartSize[k] < m_PartLength[k]) refuse(lengthMessage);
        if (k > 0 && m_PartStart[k] <= m_PartEnd[k - 1]) refuse("Partition overlap.");
    }
    if (m_PartCount == 0) refuse("No partition is defined.");
}

void BBMgr_GMPF_NFC_IMX35_BBT::SelectBlocks() {
    for (u32 b = 0; b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    const u32 ordinary = HasTablePartition() ? m_PartCount - 1 : m_PartCount;
    for (u32 k = 0; k < ordinary; ++k)
        for (u32 i = 0; i < m_PartLength[k]; ++i) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_PartStart[k] + i, 1);
    if (HasTablePartition()) {
        const u32 last = LastPartition();
        for (u32 i = 0; i < m_PartLength[last]; ++i)
            m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_PartEnd[last] - i, 1);
    }
    m_api_p->CommitBlockFlags();
}

void BBMgr_GMPF_NFC_IMX35_BBT::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (logical >= m_dev_blocks) ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Wrong Block # Passed In");
    BBMgr_PartitionBase::BlockNumTranslate(logical, physical);
}

u32 BBMgr_GMPF_NFC_IMX35_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_GMPF_NFC_IMX35_BBT::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    MapBlocks();
    if (!PostsPartitionLines()) return false;
    const u32 active = ActiveSocketMask();
    for (int s = MAX_SOCKETS - 1; s >= 0; --s)
        if ((active >> s) & 1)
            for (u32 k = 0; k < m_PartCount; ++k) PrintPartitionTable(s, k);
    for (int s = MAX_SOCKETS - 1; s >= 0; --s) PrintMappedBlocks(s);
    return false;
}

void BBMgr_GMPF_NFC_IMX35_BBT::PrintPartitionTable(int s, u32 k) {
    if (!PostsPartitionLines()) return;
    if (k == 0) EventLogPostf("Skt P StartB EndB Size BB");
    if (!IsPartitionUsed(k)) return;
    EventLogPostf("%3X %1X %4d %4d %4d %4d", unsigned(4 - s), unsigned(k), int(m_PartStart[k]), int(m_PartEnd[k]),
                  int(m_PartLength[k]), int(m_PartBadBlocks[s][k]));
}

void BBMgr_GMPF_NFC_IMX35_BBT::PrintMappedBlocks(int s) {
    if (!PostsPartitionLines() || !m_bb_table[s] || !m_BlockMap[s]) return;
    for (u32 i = 0; i < m_bb_listed[s]; ++i) {
        const u32 b = m_bb_table[s][i].blk_num;
        if (b < m_dev_blocks)
            EventLogPostf("SKT:%d, Blocks mapped %d --> %d", int(4 - s), int(b), int(m_BlockMap[s][b]));
    }
}

void BBMgr_GMPF_NFC_IMX35_BBT::FailSocket(int s, u32 address, u32 detail) {
    m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), address, detail);
}

void BBMgr_GMPF_NFC_IMX35_BBT::MapPartitions(u32 count, const char* shortageFormat, SourcePlace caller) {
    PartitionMap::Layout layout = LayoutGet();
    layout.count = int(count);
    MapLayout(layout, shortageFormat, caller);
}

void BBMgr_GMPF_NFC_IMX35_BBT::MapBlocks() {
    MapPartitions(HasTablePartition() ? m_PartCount - 1 : m_PartCount,
                  "Not enough blocks in partition %d on DUT%d \n", BB_HERE);
    if (!HasTablePartition()) return;
    const u32 active = ActiveSocketMask();
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if ((active >> s) & 1) MapTablePartition(s);
}

// The table partition keeps its own numbers, but the main table (logical
// D - 1) goes to the partition's highest good block. The mirror stays on
// D - 2 and is written only where the partition's Length selects that
// block: then a socket on which it is bad, or on which the main table lands
// on it too, cannot hold both tables and is failed (a failed socket is never
// programmed, so no table goes onto a bad block). Without the mirror the
// main table may take D - 2.
void BBMgr_GMPF_NFC_IMX35_BBT::MapTablePartition(int s) {
    const u32 last = LastPartition();
    for (u32 b = m_PartStart[last]; b <= m_PartEnd[last]; ++b) m_BlockMap[s][b] = b;
    if (WritesTablePage() && FailsBadBlockBeyondMap(s)) return;
    const u32 main = MapMainTable(s);
    const u32 mirror = m_dev_blocks - 2;
    if (main == kNoBlock) return;
    // Image data in the partition below the mirror stays at its own number,
    // so it must not meet a bad block.
    for (u32 i = 0; i < m_PartLength[last]; ++i) {
        const u32 logical = m_PartEnd[last] - i;
        if (logical < mirror && ListedInRange(s, logical, logical)) return FailDataBlock(s, logical);
    }
    if (!m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, mirror)) return;
    if (ListedInRange(s, mirror, mirror)) return FailMirror(s, "Mirror table block %d is bad on DUT%d");
    if (main == mirror && m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, m_dev_blocks - 1))
        FailMirror(s, "Main and mirror table would share block %d on DUT%d");
}

void BBMgr_GMPF_NFC_IMX35_BBT::FailMirror(int s, const char* format) {
    EventLogPostf(format, int(m_dev_blocks - 2), int(SocketNumChange(u32(s) + 1)));
    FailSocket(s, 0, 1);
}

// A partition of a single block cannot hold the table: the socket is
// failed. Where every block of the partition is bad the walk goes on below
// its Start; a socket fails only where no good block is left or where the
// table, when it is written, would land on another partition's data.
u32 BBMgr_GMPF_NFC_IMX35_BBT::MapMainTable(int s) {
    const u32 last = LastPartition();
    const u32 start = m_PartStart[last], end = m_PartEnd[last], top = m_dev_blocks - 1;
    m_PartBadBlocks[s][last] = ListedInRange(s, start, end);
    if (end <= start) {
        FailTooManyBad(s, kTooManyBadLine);
        return kNoBlock;
    }
    const s64 c = HighestGoodBlock(s, end);
    if (c < 0 || (u32(c) < start && m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, top) && HoldsPartitionData(s, u32(c)))) {
        FailNoTableBlock(s, top);
        return kNoBlock;
    }
    m_BlockMap[s][top] = u32(c);
    if (u32(c) != top) EventLogPostf("Mapped socket: %d  BB/PP-table blocks to: %d ", int(4 - s), int(c));
    return u32(c);
}

s64 BBMgr_GMPF_NFC_IMX35_BBT::HighestGoodBlock(int s, s64 from) const {
    while (from >= 0 && PartitionMap::Listed(*this, s, u32(from))) --from;
    return from;
}

bool BBMgr_GMPF_NFC_IMX35_BBT::HoldsPartitionData(int s, u32 device) const {
    for (u32 k = 0; k < LastPartition(); ++k) {
        if (m_PartStart[k] == PartitionMap::kUnused) continue;
        for (u32 i = 0; i < m_PartLength[k]; ++i) {
            const u32 logical = m_PartStart[k] + i;
            if (logical > m_PartEnd[k] || logical >= m_dev_blocks) break;
            if (m_BlockMap[s][logical] == device) return true;
        }
    }
    return false;
}

// The table's map holds the first `mapBlocks` blocks (4,096 in the
// two-sector page): a socket with a bad block past them would get a table
// that calls the block good.
bool BBMgr_GMPF_NFC_IMX35_BBT::FailsBadBlockBeyondMap(int s, u32 mapBlocks) {
    const u32 beyond = ListedInRange(s, mapBlocks, 0xFFFFFFFF);
    if (!beyond) return false;
    EventLogPostf("%d bad blocks lie beyond the table's map on DUT%d", int(beyond), int(SocketNumChange(u32(s) + 1)));
    FailSocket(s, 0, 1);
    return true;
}

bool BBMgr_GMPF_NFC_IMX35_BBT::WritesTablePage() const {
    return m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, m_dev_blocks - 1) ||
           m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, m_dev_blocks - 2);
}

void BBMgr_GMPF_NFC_IMX35_BBT::FailDataBlock(int s, u32 logical) {
    EventLogPostf("Image block %d has no free good block on DUT%d", int(logical), int(SocketNumChange(u32(s) + 1)));
    FailSocket(s, 0, 1);
}

void BBMgr_GMPF_NFC_IMX35_BBT::FailNoTableBlock(int s, u32 logical) {
    EventLogPostf("No free good block for table block %d on DUT%d", int(logical), int(SocketNumChange(u32(s) + 1)));
    FailSocket(s, 0, 1);
}

void BBMgr_GMPF_NFC_IMX35_BBT::FailTooManyBad(int s, const char* format) {
    const u32 last = LastPartition(), bad = m_PartBadBlocks[s][last];
    EventLogPostf(format, int(bad), int(last), int(SocketNumChange(u32(s) + 1)));
    FailSocket(s, bad, kFailTable);
}

u32 BBMgr_GMPF_NFC_IMX35_BBT::GetNumBlocksPreProg() { return 1; }

int BBMgr_GMPF_NFC_IMX35_BBT::GetPreProgBlock(u32, u32 devBlocks[MAX_SOCKETS]) {
    const u32 top = m_dev_blocks - 1;
    BlockNumTranslate(top, devBlocks);
    EventLogPostf("PreProgram (BB-table) Block # %d ", int(top));
    return int(top);
}

BBMARK_STYLE_E BBMgr_GMPF_NFC_IMX35_BBT::BB_QueryStyle() { return BBMARK_TABLE; }

// A new power-up starts with nothing found, on every socket.
int BBMgr_GMPF_NFC_IMX35_BBT::BB_InitialHandleBBMark() {
    m_TableFoundIndex = -1;
    for (auto& block : m_TableFoundBlock) block = 0;
    if (m_TableBadInfo_p) std::memset(m_TableBadInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgr_GMPF_NFC_IMX35_BBT::BB_TableGetNumPages() { return int(kTableSearchBlocks); }

int BBMgr_GMPF_NFC_IMX35_BBT::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || u32(index) >= kTableSearchBlocks || m_dev_blocks < kTableSearchBlocks) return 0;
    block = int(m_dev_blocks - kTableSearchBlocks + u32(index));
    page = 0;
    if ((index == 0 && m_DebugLevel >= 1) || m_DebugLevel >= 3)
        EventLogPostf("%s- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", NotePrefix(), index, block,
                      int(m_page_size));
    return 1;
}

// The table's own block marked 00 is not taken as bad: the main table block
// is selected for erase and program so that it is rewritten. That choice
// never depends on how much the event log is told.
int BBMgr_GMPF_NFC_IMX35_BBT::BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) {
    if (index < 0 || u32(index) >= kTableSearchBlocks || !m_TableBadInfo_p) return 0;
    const u32 own = m_dev_blocks - kTableSearchBlocks + u32(index);
    const u32 active = ActiveSocketMask();
    const u32 mapBytes = m_dev_blocks / 4 < m_main_bytes ? m_dev_blocks / 4 : m_main_bytes;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!((active >> s) & 1) || !data[s]) continue;
        u8* page = m_TablePage_p[s];
        CopyTablePageWords(data[s], page, m_page_bytes, m_data_width);
        BBMgr_SwapEndian(page, m_page_bytes, nullptr, 0);
        if (m_page_bytes >= ImxNfcTablePage::kPageBytes)
            Note(2, "%s- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x", NotePrefix(), s,
                 unsigned(own), index, unsigned(m_page_size), unsigned(active), unsigned(s), unsigned(page[512]),
                 unsigned(page[513]));
        if (m_page_bytes < ImxNfcTablePage::kPageBytes || !ImxNfcTablePage::HoldsMainTable(page)) continue;
        Note(1, "BB-Signature found in device: %d  block: %d  index: %d", int(4 - s), int(own), index);
        for (u32 b = 0; b < 4 * mapBytes; ++b) {
            if (!ImxNfcTablePage::MarkedBad(page, b)) continue;
            if (b != own) {
                m_TableBadInfo_p[b] |= u8(1u << s);
                continue;
            }
            Note(1, "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.", int(4 - s), int(b),
                 index);
            m_api_p->SetBlockFlag(BLOCK_FLAG_ERASE, TableBlockToRewrite(own), 1);
            m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, TableBlockToRewrite(own), 1);
            m_api_p->CommitBlockFlags();
        }
        m_TableFoundBlock[s] = own;
        m_TableFoundIndex = index;
    }
    return 1;
}

u32 BBMgr_GMPF_NFC_IMX35_BBT::TableBlockToRewrite(u32) const { return m_dev_blocks - 1; }

void BBMgr_GMPF_NFC_IMX35_BBT::Note(u32 level, const char* format, ...) {
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    PostNote(level, line);
}

void BBMgr_GMPF_NFC_IMX35_BBT::PostNote(u32 level, const char* line) {
    if (m_DebugLevel >= level) EventLogPostf("%s", line);
}

const char* BBMgr_GMPF_NFC_IMX35_BBT::AddedBlockFormat() const {
    return "Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x";
}

int BBMgr_GMPF_NFC_IMX35_BBT::BB_GetBadBlockInfo(u8* badBlockInfo) {
    if (!badBlockInfo || m_TableFoundIndex < 0 || !m_TableBadInfo_p) return 0;
    const u32 active = ActiveSocketMask();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!((active >> s) & 1) || m_TableFoundBlock[s]) continue;
        EventLogPostf("Fresh and Reprogram devices are mixed %x", unsigned(m_TableFoundIndex));
        FailSocket(s, kFailMixed, 1);
    }
    std::memcpy(badBlockInfo, m_TableBadInfo_p, m_dev_blocks);
    return 1;
}

void BBMgr_GMPF_NFC_IMX35_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                           ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_SHARED;
    if (block + 2 < m_dev_blocks || page != 0) return;
    if (!HasTablePartition() && !PostsPageLineWithoutTable()) return;
    EventLogPostf("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", int(block), int(page), int(m_page_bytes),
                  unsigned(m_BbtEnabled));
    if (!HasTablePartition()) return;
    mode = DATA_MODE_PER_SOCKET;
    const u8* shared = data[0];
    const u32 active = ActiveSocketMask();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        data[s] = const_cast<u8*>(shared);
        if (!((active >> s) & 1)) continue;
        BuildTablePage(s, block, BB_HERE);
        data[s] = m_TablePage_p[s];
    }
    if (m_DebugLevel >= 1)
        EventLogPostf("Added BB-TABLE in image.bin %d %d %x %x", int(block), int(page), unsigned(data[0][512]),
                      unsigned(data[0][513]));
}

void BBMgr_GMPF_NFC_IMX35_BBT::BuildTablePage(int s, u32 block, SourcePlace caller) {
    u8* const page = m_TablePage_p[s];
    ImxNfcTablePage table(page, m_page_bytes, TableCheckCode());
    u32 position = 0;
    if (!table.Start(block == m_dev_blocks - 1 ? LinBBT::kMain : LinBBT::kMirror, position)) {
        EventLogPostf("BB-TABLE ECC Calculation Error! %X %X %X ", unsigned(position), 0u, 0u);
        ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "Bbt0 Signature has wrong ECC value.");
    }
    if (m_DebugLevel >= 1) {
        u8 computed[ImxNfcTablePage::kCheckBytes];
        std::memset(computed, 0xFF, sizeof computed);
        TableCheckCode().encode(page, computed);
        PostCheckBytes("ecc-SanityChk", computed);
    }
    const u32 listed = m_bb_table[s] ? m_bb_listed[s] : 0;
    for (u32 i = 0; i < listed; ++i) {
        const u32 bad = m_bb_table[s][i].blk_num;
        if (!table.MarkBad(bad)) continue;
        const u32 at = ImxNfcTablePage::MapByteOffset(bad / 4);
        Note(2, AddedBlockFormat(), unsigned(4 - s), unsigned(m_dev_blocks - block), int(bad), unsigned(at),
             unsigned(page[at]), unsigned(bad % 4));
    }
    table.Finish(m_dev_word_size == 2);
    if (m_DebugLevel >= 2) PostCheckBytes("ecc-tbl0Check", page + ImxNfcTablePage::kCheckOffset);
    if (m_DebugLevel >= 1)
        PostCheckBytes("ecc-tbl1Check", page + ImxNfcTablePage::kSectorBytes + ImxNfcTablePage::kCheckOffset);
}

// Nine check-byte places, whatever the code fills of them.
void BBMgr_GMPF_NFC_IMX35_BBT::PostCheckBytes(const char* name, const u8* at) {
    EventLogPostf("%s %X %X %X %X %X %X %X %X %X", name, at[0], at[1], at[2], at[3], at[4], at[5], at[6], at[7],
                  at[8]);
}
