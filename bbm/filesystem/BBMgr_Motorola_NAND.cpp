#include "BBMgr_Motorola_NAND.h"

#include <algorithm>
#include <cstring>

#include "ByteOrder.h"
#include "Hamming3ByteEcc.h"
#include "ModuleNames.h"
#include "PartitionMap.h"
#include "TwoBitBlockMap.h"
#include "ose.h"

BB_SCHEME(BBMgr_Motorola_NAND, "Motorola NAND", 174, BBMgr_Motorola_NAND)

namespace {

constexpr u32 kTableBlocks = 5;
constexpr u32 kSectorBytes = 512;
constexpr u32 kCodeAt = 40;        // spare byte of the first code byte
constexpr u32 kMarkCodes = 64;     // mark-code list entries, END included
constexpr u32 kMaxDeviceBlocks = 8192;

}  // namespace

BBMgr_Motorola_NAND::BBMgr_Motorola_NAND(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BadBlockMgr(params, markOffset) {
    m_MarkerLen = u16(std::strlen(BBM1_MARKER));
    m_ReserveLimit = m_dev_blocks - m_blk_bad_max - 1;
}

BBMgr_Motorola_NAND::~BBMgr_Motorola_NAND() { dbgprintf("BBMgr_Motorola_NAND: dtor\n"); }

// Two bytes a block in whole pages; pages above 512 words get one more.
u32 BBMgr_Motorola_NAND::BBMPages() const {
    const u32 quotient = 2 * m_dev_blocks / MainBytes();
    return quotient + (quotient < 1024 && m_page_size > 512 ? 1 : 0);
}

// The offset names a spare word, and a code before the list's end.
void BBMgr_Motorola_NAND::RefuseMarkSettings(const BaseMarkCodes::Settings& marks) {
    if (const char* problem = BaseMarkCodes::Problem(kMarkCodes, m_data_width, marks))
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, problem);
    if (marks.markValid && marks.markOffset >= m_spare_size)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Invalid setting for \"Bad Block Marker Offset\"");
}

// The code of every sector, paired on 16-bit devices, must sit between
// spare byte 1 and the marker at the end of the page, and the replacement
// table must cover the device within one block.
void BBMgr_Motorola_NAND::RefuseTablePageLayout() {
    const u32 sectors = SectorsPerPage();
    const bool wholeSectors = sectors > 0 && MainBytes() % kSectorBytes == 0;
    const bool pairedSectors = m_dev_word_size == 1 || sectors % 2 == 0;
    if (!wholeSectors || !pairedSectors || kCodeAt + 3 * sectors + m_MarkerLen > m_spare_bytes)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Table page spare area cannot hold the page code");
    if (m_dev_blocks > kMaxDeviceBlocks || BBMPages() > m_pages_per_blk)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "BBM table is larger than one block");
    if (BBMPages() * MainBytes() < 2 * m_dev_blocks)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "BBM table does not cover the device");
}

// The user area, the five table blocks and the pool need room; image
// blocks taken one-to-one must stay below the pool.
void BBMgr_Motorola_NAND::RefusePoolLayout() {
    if (m_img_blocks > m_dev_blocks) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Image blks exceed device blks");
    if (m_img_blocks < m_blk_bad_max + kTableBlocks)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Image too small for the table blocks");
    if (m_img_blocks < m_dev_blocks && m_img_blocks > PoolStart())
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Image blocks reach into the replacement pool");
}

void BBMgr_Motorola_NAND::AllocateTables() {
    const u32 bbtBytes = m_BBTPages * PageBytes(), bbmBytes = BBMPages() * PageBytes();
    m_BlankPage.Allocate(*m_api_p, PageBytes(), BB_HERE, "Unable to allocate Blank Page memory");
    std::memset(m_BlankPage, 0xFF, PageBytes());
    m_BBMTable.Allocate(*m_api_p, bbmBytes, BB_HERE, "Unable to allocate BBM table memory");
    m_BBTTable.Allocate(*m_api_p, bbtBytes, BB_HERE, "Unable to allocate BBT table memory");
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memset(m_BBMTable[s], 0xFF, bbmBytes);
        std::memset(m_BBTTable[s], 0xFF, bbtBytes);
    }
}

// The engine reads the list for every scanned and programmed block, so a
// missing list is an error rather than a table left out.
void BBMgr_Motorola_NAND::BuildMarkCodes(const BaseMarkCodes::Settings& marks) {
    if (m_SpecialBBmark_p) return;
    m_SpecialBBmark_p.Allocate(*m_api_p, kMarkCodes, BB_HERE, "Unable to allocate Special BB mark memory");
    BaseMarkCodes::Fill(m_SpecialBBmark_p, kMarkCodes, m_data_width, m_main_bytes, marks);
}

// Everything refused is refused before any buffer or block flag changes.
void BBMgr_Motorola_NAND::Initialize() {
    const BaseMarkCodes::Settings marks = BaseMarkCodes::Read(*m_api_p);
    RefuseMarkSettings(marks);
    RefusePoolLayout();
    RefuseTablePageLayout();
    BadBlockMgr::Initialize();
    m_BBTPages = (m_dev_blocks + 4 * MainBytes() - 1) / (4 * MainBytes());
    AllocateTables();
    BuildMarkCodes(marks);
}

bool BBMgr_Motorola_NAND::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) {
        m_api_p->CommitBlockFlags();
        return true;
    }
    const u32 firstTable = FirstTableBlock();
    for (u32 b = firstTable; b < firstTable + kTableBlocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 1);
    for (u32 b = m_ReserveLimit + 1; b < m_dev_blocks; ++b) {
        m_api_p->SetBlockFlag(BLOCK_FLAG_ERASE, b, 1);
        m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    }
    MapTableGenerate();
    const bool noSocketLeft = FailSocketsWithBadOneToOneBlocks();
    m_api_p->CommitBlockFlags();
    return noSocketLeft;
}

bool BBMgr_Motorola_NAND::FailSocketsWithBadOneToOneBlocks() {
    const u32 first = FirstTableBlock() + kTableBlocks, end = NumBlocksProgGet();
    if (first >= end) return false;
    bool noSocketLeft = false;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (ListedInRange(s, first, end - 1) == 0) continue;
        EventLogPostf("Bad block in one-to-one area %d-%d on Skt%d", int(first), int(end - 1),
                      int(SocketNumChange(u32(s) + 1)));
        if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME)) noSocketLeft = true;
    }
    return noSocketLeft;
}

void BBMgr_Motorola_NAND::MapTableGenerate() {
    const u32 bbtBytes = m_BBTPages * PageBytes(), bbmBytes = BBMPages() * PageBytes();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memset(m_BBMTable[s], 0xFF, bbmBytes);
        std::memset(m_BBTTable[s], 0xFF, bbtBytes);
        for (u32 i = 0; i < m_bb_listed[s]; ++i) {
            BadBlkTable& entry = m_bb_table[s][i];
            UPDATE_BBT(entry.blk_num, m_BBTTable[s]);
            if (entry.blk_num + 5 > m_ReserveLimit) continue;  // a pool block
            entry.aux = FindReplacement(entry.blk_num, u16(i), s);
            UPDATE_BBM(entry.blk_num, m_BBMTable[s], entry.aux);
        }
    }
}

// Every list entry before `entry` has a pool block set aside, whether it
// took one or not.
u32 BBMgr_Motorola_NAND::FindReplacement(u32, u16 entry, int socket) {
    u32 passed = 0;
    for (u32 candidate = PoolStart(); candidate < m_dev_blocks; ++candidate) {
        if (PartitionMap::Listed(*this, socket, candidate)) continue;
        if (passed++ == entry) return candidate;
    }
    // The base checks keep the list within the limit, which the pool holds.
    ErrorRaise(ERR_ASSERT, __LINE__, kFile, "assert failed: replacement pool exhausted");
}

// 8-bit devices: block b in main byte (b / 4) mod M of page b / (4 M); a
// 16-bit device word holds eight blocks, the lowest four in its low-order
// byte, which the page buffer holds second.
void BBMgr_Motorola_NAND::UPDATE_BBT(u32 block, u8* table) {
    const u32 blocksPerPage = 4 * MainBytes();
    const u32 page = block / blocksPerPage;
    if (page >= m_BBTPages) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Bad BBT table");
    u32 byte = (block % blocksPerPage) / 4;
    if (m_dev_word_size == 2) byte ^= 1;
    TwoBitBlockMap(table + page * PageBytes() + byte, 1).MarkBad(block % 4);
}

// The entry is the pool index, little-endian on 8-bit devices and one
// device word (held high byte first) on 16-bit devices.
void BBMgr_Motorola_NAND::UPDATE_BBM(u32 block, u8* table, u32 replacement) {
    const u32 entriesPerPage = MainBytes() / 2;
    u8* at = table + (block / entriesPerPage) * PageBytes() + 2 * (block % entriesPerPage);
    const u16 index = u16(replacement - PoolStart());
    if (m_dev_word_size == 2) ByteOrder::PutBe16(at, index);
    else ByteOrder::PutLe16(at, index);
}

const char* BBMgr_Motorola_NAND::MarkerOf(u32 block) const {
    static const char* const kMarkers[kTableBlocks] = {NFI_MARKER, BBT0_MARKER, BBT1_MARKER, BBM0_MARKER,
                                                       BBM1_MARKER};
    return kMarkers[block - FirstTableBlock()];
}

void BBMgr_Motorola_NAND::InsertTableMarker(u32 block, u8* page) {
    page[MainBytes() + 1] = 0x00;
    std::memcpy(page + PageBytes() - m_MarkerLen, MarkerOf(block), m_MarkerLen);
}

void BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(const u8* data, u8* out, u8 width) {
    Hamming3ByteEcc512(data, width == 2, out);
}

// 8-bit devices: sector k's code at spare bytes 40 + 3k. 16-bit devices take
// sectors in pairs (codes e, f) so that the spare words, read low byte
// first, carry e0 e1 e2 f0 f1 f2.
void BBMgr_Motorola_NAND::WritePageCodes(u8* page) const {
    u8* spare = page + MainBytes() + kCodeAt;
    const u8 width = u8(m_dev_word_size);
    if (width == 1) {
        for (u32 k = 0; k < SectorsPerPage(); ++k) ECC_Hamming_3BYTE(page + k * kSectorBytes, spare + 3 * k, width);
        return;
    }
    for (u32 q = 0; q < SectorsPerPage() / 2; ++q) {
        u8 e[3], f[3];
        ECC_Hamming_3BYTE(page + 2 * q * kSectorBytes, e, width);
        ECC_Hamming_3BYTE(page + (2 * q + 1) * kSectorBytes, f, width);
        const u8 packed[6] = {e[1], e[0], f[0], e[2], f[2], f[1]};
        std::memcpy(spare + 6 * q, packed, sizeof packed);
    }
}

void BBMgr_Motorola_NAND::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                      ImagePageInfo& window) {
    const u32 firstTable = FirstTableBlock();
    if (block < firstTable || block >= firstTable + kTableBlocks) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    const bool bbm = block >= firstTable + 3;
    const u32 tablePages = bbm ? BBMPages() : m_BBTPages;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (page >= tablePages) {
            data[s] = m_BlankPage;
            continue;
        }
        data[s] = (bbm ? m_BBMTable[s] : m_BBTTable[s]) + page * PageBytes();
        WritePageCodes(data[s]);
        if (page == 0) InsertTableMarker(block, data[s]);
    }
    mode = DATA_MODE_PER_SOCKET;
}

u32 BBMgr_Motorola_NAND::ReplacementOf(int socket, u32 block) const {
    for (u32 i = 0; i < m_bb_listed[socket]; ++i)
        if (m_bb_table[socket][i].blk_num == block) return m_bb_table[socket][i].aux;
    return block;
}

u32 BBMgr_Motorola_NAND::GoodBlockFromTop(int socket, u32 rank) const {
    u32 passed = 0;
    for (u32 b = m_dev_blocks; b-- > 0;) {
        if (PartitionMap::Listed(*this, socket, b)) continue;
        if (passed++ == rank) return b;
    }
    return kNoBlock;
}

void BBMgr_Motorola_NAND::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    const u32 firstTable = FirstTableBlock();
    if (logical >= firstTable + kTableBlocks) return;
    for (int s = 0; s < MAX_SOCKETS; ++s)
        physical[s] = logical < firstTable ? ReplacementOf(s, logical) : GoodBlockFromTop(s, logical - firstTable);
}

u32 BBMgr_Motorola_NAND::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }

u32 BBMgr_Motorola_NAND::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Motorola_NAND::HasSpecialBBmark() { return true; }

u16* BBMgr_Motorola_NAND::GetSpecialBBmark() { return m_SpecialBBmark_p; }
