#include "BBMgr_Lexmark_RBA.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "GenerateECCandCRC_512.h"
#include "ModuleNames.h"
#include "TablePageWords.h"
#include "ose.h"

BB_SCHEME(BBMgr_Lexmark_RBA, "Lexmark RBA style", 222, BBMgrLexmarkRBA)

namespace {

const char* const kNoMemory = "No Enough memory allocated\n";

constexpr u32 kSectorBytes = 512;
constexpr u32 kEntryBytes = 4;

// Offsets of the fields within the table image.
constexpr u32 kDeviceIdAt = 0x44;
constexpr u32 kBlockWordsAt = 0x48;
constexpr u32 kDeviceWordsAt = 0x4C;
constexpr u32 kBadMaxAt = 0x68;
constexpr u32 kTableOffsetAt = 0x6C;
constexpr u32 kMainBytesAt = 0x84;
constexpr u32 kEntriesAt = 0xB0;
constexpr u32 kTableImageBytes = kEntriesAt + kEntryBytes * BBMgrLexmarkRBA::kReadBackEntries;

// The header bytes page 0 takes from the table image: {first, count}.
constexpr u32 kHeaderRuns[][2] = {{kDeviceIdAt, 12}, {kBadMaxAt, 8}, {kMainBytesAt, 4}};

// The two page sizes the layout knows: table page and entry offset in it.
struct TablePlace {
    u32 mainBytes, page, entriesAt;
};
constexpr TablePlace kTablePlaces[] = {{512, 30, 0}, {2048, 63, 1024}};

const TablePlace* TablePlaceOf(u32 mainBytes) {
    for (const TablePlace& place : kTablePlaces)
        if (place.mainBytes == mainBytes) return &place;
    return nullptr;
}

}  // namespace

BBMgrLexmarkRBA::BBMgrLexmarkRBA(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BadBlockMgr(params, markOffset) {
    m_ReservedBlocks = m_blk_bad_max;
    m_NextReservedBlock = m_dev_blocks;
    m_DataSwapMode = 2;
    for (int s = 0; s < MAX_SOCKETS; ++s) m_TableRead[s] = -1;
}

BBMgrLexmarkRBA::~BBMgrLexmarkRBA() { dbgprintf("BBMgrLexmarkRBA: dtor\n"); }

// ---- set-up ------------------------------------------------------------------

void BBMgrLexmarkRBA::Initialize() {
    BadBlockMgr::Initialize();
    ReadSettings();
    const TablePlace* place = TablePlaceOf(m_main_bytes);
    if (place) {
        m_TableOffset = place->page * m_main_bytes + place->entriesAt;
        // The table page and the check chunk of its entry sector must exist.
        const u32 chunkEnd = kSectorCheckBytes * (place->entriesAt / kSectorBytes + 1);
        if (place->page >= m_pages_per_blk || chunkEnd > m_spare_bytes)
            ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Page layout cannot hold the bad-block table.");
    }
    for (u32 b = m_dev_blocks - m_ReservedBlocks; b < m_dev_blocks; ++b)
        m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->CommitBlockFlags();
    AllocateBuffers();
}

void BBMgrLexmarkRBA::ReadSettings() {
    if (!m_api_p->SpecialFeatureGet("Lex: Manufactory ID", &m_ManufactoryID))
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Missed Special Feature 'Lex: Manufactory ID'");
    if (!m_api_p->SpecialFeatureGet("Lex: Device ID", &m_DeviceID))
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Missed Special Feature 'Lex: Device ID'");
    if (!m_api_p->SpecialFeatureGet("Lex: Number of Reserved blocks", &m_ReservedBlocks))
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Missed Special Feature 'Lex: Number of Reserved blocks'");
    if (m_ReservedBlocks > m_dev_blocks)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "the value of 'Lex: Number of Reserved blocks' is over range!");
    // Replacements are counted down from it: above the device they would
    // name blocks it does not have.
    u32 next = m_dev_blocks;
    m_api_p->SpecialFeatureGet("Lex: Next Block of Reserved Area", &next);
    if (next > m_dev_blocks)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "the value of 'Lex: Next Block of Reserved Area' is over range!");
    m_NextReservedBlock = next;

    u32 value = 2;
    m_api_p->SpecialFeatureGet("Lex: Data Swap Mode", &value);
    m_DataSwapMode = value;
    value = 0xFFFFFFFFu;
    m_api_p->SpecialFeatureGet("Max Error Bits Per Block", &value);
    m_MaxErrBitsPerBlock = s32(value);
    value = 0;
    m_api_p->SpecialFeatureGet("No Error Bits Area: Start Block", &value);
    m_NoErrBitsStart = s32(value);
    value = 0;
    m_api_p->SpecialFeatureGet("No Error Bits Area: Num Blocks", &value);
    m_NoErrBitsNum = s32(value);

    char line[96];
    std::snprintf(line, sizeof line, "Only #%d error-bits allowed at maximum per block\n", int(m_MaxErrBitsPerBlock));
    MgrLogMsg(line, int(sizeof line));
    std::snprintf(line, sizeof line, "#%d Block(s) from #%d DO NOT allow error-bits\n", int(m_NoErrBitsNum),
                  int(m_NoErrBitsStart));
    MgrLogMsg(line, int(sizeof line));
}

void BBMgrLexmarkRBA::AllocateBuffers() {
    // Sized for the most entries any socket keeps, whatever the settings.
    m_ReplaceBlock.Allocate(*m_api_p, kReadBackEntries, BB_HERE, kNoMemory);
    m_TablePage_p.Allocate(*m_api_p, std::max(m_page_bytes, kTableImageBytes), BB_HERE, kNoMemory);
    m_PageCopy_p.Allocate(*m_api_p, m_page_bytes, BB_HERE, kNoMemory);
    m_BadBlockInfo_p.Allocate(*m_api_p, m_dev_blocks, BB_HERE, "assert failed: m_BadBlockInfo_p", ERR_ASSERT);
}

u32 BBMgrLexmarkRBA::TablePage() const {
    const TablePlace* place = TablePlaceOf(m_main_bytes);
    return place ? place->page : kNoBlock;
}

u32 BBMgrLexmarkRBA::EntryOffset() const {
    const TablePlace* place = TablePlaceOf(m_main_bytes);
    return place ? place->entriesAt : 0;
}

// ---- replacements and the table image -----------------------------------------

u32 BBMgrLexmarkRBA::ListedLimit() const {
    return std::min(m_ReservedBlocks, std::min(kReadBackEntries, kSectorEntries));
}

bool BBMgrLexmarkRBA::BadBlocksReadNotify() {
    for (int s = 0; s < MAX_SOCKETS; ++s) m_SocketServed[s] = false;
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noSocketLeft = false;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const u32 listed = m_bb_listed[s];
        if (listed > ListedLimit()) {
            EventLogPostf("Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", int(listed),
                          int(SocketNumChange(u32(s) + 1)), int(ListedLimit()));
            if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME)) noSocketLeft = true;
            continue;
        }
        BuildReplacements(s);
        if (!PlacesProgrammedBlocks(s)) {
            if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME)) noSocketLeft = true;
            continue;
        }
        BuildTableImage(s);
        m_SocketServed[s] = true;
    }
    return noSocketLeft;
}

u32 BBMgrLexmarkRBA::ChainEnd(int s, u32 block) const {
    u32 b = block;
    // Each hop reaches another entry: more hops than entries is a cycle.
    u32 hops = 0;
    for (u32 i = EntryOf(s, b); i != kNoBlock; i = EntryOf(s, b)) {
        if (hops++ == m_bb_listed[s]) return kNoBlock;
        b = m_ReplaceBlock[s][i];
    }
    return b < m_dev_blocks ? b : kNoBlock;
}

// Counted down from below the device's top, a replacement can leave the
// reserved area onto a block that holds image data of its own: the two image
// blocks would share it.
bool BBMgrLexmarkRBA::PlacesProgrammedBlocks(int s) {
    HostBuffer<u32> holder;  // the image block each device block holds
    holder.Allocate(*m_api_p, m_dev_blocks, BB_HERE, kNoMemory);
    std::fill(holder.get(), holder.get() + m_dev_blocks, kNoBlock);
    const int dut = int(SocketNumChange(u32(s) + 1));
    for (u32 b = 0; b < NumBlocksProgGet(); ++b) {
        if (!m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) continue;
        const u32 device = ChainEnd(s, b);
        if (device == kNoBlock) {
            EventLogPostf("No replacement block for block %d on DUT%d \n", int(b), dut);
            return false;
        }
        if (holder[device] != kNoBlock) {
            EventLogPostf("Blocks %d and %d would share block %d on DUT%d: a replacement leaves the reserved area \n",
                          int(holder[device]), int(b), int(device), dut);
            return false;
        }
        holder[device] = b;
    }
    return true;
}

// The k-th listed block in block order (k from 1) takes the k-th block
// below the reserved area's top; one counted below block 0 has none.
void BBMgrLexmarkRBA::BuildReplacements(int s) {
    const BadBlkTable* list = m_bb_table[s];
    for (u32 i = 0; i < m_bb_listed[s]; ++i) {
        u32 atOrBelow = 0;
        for (u32 j = 0; j < m_bb_listed[s]; ++j)
            if (list[j].blk_num <= list[i].blk_num) ++atOrBelow;
        m_ReplaceBlock[s][i] = atOrBelow <= m_NextReservedBlock ? m_NextReservedBlock - atOrBelow : kNoBlock;
    }
}

void BBMgrLexmarkRBA::PutField(u8* at, u32 value) const {
    switch (m_DataSwapMode) {
        case 2:
            ByteOrder::PutLe32(at, value);
            break;
        case 1:  // the halves exchanged, each little-endian
            ByteOrder::PutLe16(at, u16(value >> 16));
            ByteOrder::PutLe16(at + 2, u16(value));
            break;
        default:
            ByteOrder::PutBe32(at, value);
            break;
    }
}

void BBMgrLexmarkRBA::BuildTableImage(int s) {
    u8* table = m_TablePage_p[s];
    std::memset(table, 0xFF, std::max(m_page_bytes, kTableImageBytes));
    const u32 blockWords = m_main_size * m_pages_per_blk;
    PutField(table + kDeviceIdAt, (m_DeviceID & 0xFF) << 8 | (m_ManufactoryID & 0xFF));
    PutField(table + kBlockWordsAt, blockWords);
    PutField(table + kDeviceWordsAt, m_dev_blocks * blockWords);
    PutField(table + kBadMaxAt, m_blk_bad_max);
    PutField(table + kTableOffsetAt, m_TableOffset);
    PutField(table + kMainBytesAt, m_main_bytes);
    for (u32 i = 0; i < m_bb_listed[s]; ++i)
        PutField(table + kEntriesAt + kEntryBytes * i,
                 u32(u16(m_bb_table[s][i].blk_num)) << 16 | u16(m_ReplaceBlock[s][i]));
}

// ---- translation and counts -------------------------------------------------

void BBMgrLexmarkRBA::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    BlockNumTranslate(logical, physical, 0);
}

void BBMgrLexmarkRBA::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 /*lowerBound*/) {
    if (logical >= m_dev_blocks) ErrorRaise(ERR_SCHEME, __LINE__, kFile, "");
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!m_SocketServed[s]) {
            physical[s] = kNoBlock;
            continue;
        }
        const u32 b = ChainEnd(s, logical);
        if (b == kNoBlock) ErrorRaise(ERR_SCHEME, __LINE__, kFile, "");
        physical[s] = b;
    }
}

u32 BBMgrLexmarkRBA::EntryOf(int s, u32 block) const {
    for (u32 i = 0; i < m_bb_listed[s]; ++i)
        if (m_bb_table[s][i].blk_num == block) return i;
    return kNoBlock;
}

u32 BBMgrLexmarkRBA::NumBlocksProgGet() {
    const u32 userBlocks = m_ReservedBlocks < m_dev_blocks ? m_dev_blocks - m_ReservedBlocks : 0;
    return std::min(m_img_blocks, userBlocks);
}

u32 BBMgrLexmarkRBA::NumBlocksReadGet() { return NumBlocksProgGet(); }

// ---- pages -------------------------------------------------------------------

void BBMgrLexmarkRBA::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                  ImagePageInfo& window) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) ErrorRaise(ERR_SCHEME, __LINE__, kFile, "");
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const u8* image = data[0];
    if (block != 0 || !image || TablePage() == kNoBlock || (page != 0 && page != TablePage())) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        data[s] = nullptr;
        if (!m_SocketServed[s]) continue;
        u8* copy = m_PageCopy_p[s];
        std::memcpy(copy, image, m_page_bytes);
        if (page == 0) PatchHeaderPage(m_TablePage_p[s], copy);
        else PatchTablePage(s, copy);
        data[s] = copy;
    }
}

void BBMgrLexmarkRBA::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& window) {
    DATA_MODE_E mode = DATA_MODE_SHARED;
    u8* pages[MAX_SOCKETS] = {};
    BadBlockMgr::PageDataGet(block, page, mode, pages, window);
    data = pages[0];
}

void BBMgrLexmarkRBA::PatchHeaderPage(const u8* table, u8* page) const {
    for (const auto& run : kHeaderRuns) std::memcpy(page + run[0], table + run[0], run[1]);
    PutCheckOfSector(page, 0);
}

void BBMgrLexmarkRBA::PatchTablePage(int s, u8* page) const {
    std::memcpy(page + EntryOffset(), m_TablePage_p[s] + kEntriesAt, kEntryBytes * m_bb_listed[s]);
    PutCheckOfSector(page, EntryOffset() / kSectorBytes);
}

void BBMgrLexmarkRBA::PutCheckOfSector(u8* page, u32 sector) const {
    PutSectorCheck(page + kSectorBytes * sector, page + m_main_bytes + kSectorCheckBytes * sector);
}

// ---- the table read back at power-up ------------------------------------------

BBMARK_STYLE_E BBMgrLexmarkRBA::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgrLexmarkRBA::BB_InitialHandleBBMark() {
    for (int s = 0; s < MAX_SOCKETS; ++s) m_TableRead[s] = -1;
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgrLexmarkRBA::BB_TableGetNumPages() { return 1; }

int BBMgrLexmarkRBA::BB_TableQueryPage(int index, int& block, int& page) {
    if (index != 0) return 0;
    block = 0;
    if (TablePage() != kNoBlock) page = int(TablePage());
    return 1;
}

int BBMgrLexmarkRBA::BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) {
    // A page size without a table gives no bad-block information.
    if (index != 0 || TablePage() == kNoBlock || !m_BadBlockInfo_p) return 0;
    const u32 active = ActiveSocketMask();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!((active >> s) & 1) || !data[s] || !m_TablePage_p[s]) continue;
        u8* page = m_TablePage_p[s];
        std::memset(page, 0xFF, m_page_bytes);
        CopyBusWords(data[s], page, m_page_size + m_spare_size, m_data_width);
        ReadTableEntries(s, page);
        m_TableRead[s] = 0;
    }
    return 1;
}

// Entries as swap mode 2 lays them out, whatever the mode: bytes 2 and 3
// the block, little-endian; both 0xFF is an empty entry.
void BBMgrLexmarkRBA::ReadTableEntries(int s, const u8* page) {
    const u8* entry = page + EntryOffset();
    for (u32 i = 0; i < kReadBackEntries; ++i, entry += kEntryBytes) {
        if (entry[2] == 0xFF && entry[3] == 0xFF) continue;
        const u32 block = ByteOrder::GetLe16(entry + 2);
        if (block >= m_dev_blocks) {
            dbgprintf("BBMgrLexmarkRBA: socket %d table entry %d names block %d, past the device\n", s, int(i),
                      int(block));
            continue;
        }
        m_BadBlockInfo_p[block] = u8(m_BadBlockInfo_p[block] | (1u << s));
    }
}

int BBMgrLexmarkRBA::BB_GetBadBlockInfo(u8* badBlockInfo) {
    if (!badBlockInfo || !m_BadBlockInfo_p) return 0;
    const u32 active = ActiveSocketMask();
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (((active >> s) & 1) && m_TableRead[s] == -1) return 0;
    std::memcpy(badBlockInfo, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

// ---- verify limits -------------------------------------------------------------

int BBMgrLexmarkRBA::ErrorBitsAllowedPerSector(int logicalBlock) {
    // Wide, so a large area does not wrap past the block number.
    const s64 start = m_NoErrBitsStart, end = s64(m_NoErrBitsStart) + m_NoErrBitsNum;
    return (start <= logicalBlock && logicalBlock < end) ? 0 : -1;
}

int BBMgrLexmarkRBA::TotallyErrorBitsAllowedInBlock(int /*logicalBlock*/) { return m_MaxErrBitsPerBlock; }
