#include "BBMgr_NFC_GMPF_LinBBT.h"

#include <cstring>

#include "LinBBT.h"
#include "ModuleNames.h"
#include "ReedSolomonEcc9.h"
#include "ose.h"

BB_SCHEME(BBMgr_NFC_GMPF_LinBBT, "Multi-Partition w NFC an BBT", 160, BBMgr_NFC_GMPF_LinBBT)

namespace {

// The table page: the map in the first 512 bytes of the page's first
// 528-byte sector, the pattern and version behind it, the check bytes of
// sector bytes 0..518 at 519..527.
constexpr u32 kMapBytes = 512;
constexpr u32 kPatternOffset = 512;
constexpr u32 kVersionOffset = 516;
constexpr u32 kHeaderEnd = 518;  // pattern, version and one 0xFF: the bytes a 16-bit device has in pairs
constexpr u8 kVersion = 0x01;

// The mark codes the engine checks: on 8-bit devices the low byte of spare
// words 0 and 53, on 16-bit devices spare words 0 and 5. Both must differ
// from all ones for a block to count as bad.
constexpr u32 kMarkEntries = 64;
struct MarkCodes {
    u16 codes[kMarkEntries];
};
constexpr MarkCodes MakeMarkCodes(u32 second, u16 code) {
    MarkCodes table{};
    table.codes[0] = code;
    table.codes[second] = code;
    table.codes[second + 1] = SpecialBBmarkCodes::END;
    return table;
}
constexpr MarkCodes kMarkCodes8 = MakeMarkCodes(53, SpecialBBmarkCodes::LOW_BYTE_ERASED);
constexpr MarkCodes kMarkCodes16 = MakeMarkCodes(5, SpecialBBmarkCodes::WORD_ERASED);

}  // namespace

BBMgr_NFC_GMPF_LinBBT::BBMgr_NFC_GMPF_LinBBT(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_PartitionBase(params, markOffset) {
    BuildFixedMarkTable(FixedMarkTable{kMarkCodes8.codes, kMarkEntries, kMarkCodes16.codes, kMarkEntries}, BB_HERE);
}

BBMgr_NFC_GMPF_LinBBT::~BBMgr_NFC_GMPF_LinBBT() { dbgprintf("BBMgr_NFC_GMPF_LinBBT: dtor\n"); }

// Every check comes before the first flag changes, and the buffers are
// there before the selection, so a refused layout leaves the host's
// selection as it was.
void BBMgr_NFC_GMPF_LinBBT::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitionSettings(BB_HERE, BB_HERE);
    CheckPartitions();
    RefuseWrappingLayout(BB_HERE, PartitionMap::Order::kAnyOrder);
    FindTableStart();
    CheckTableFits();
    AllocateBuffers();
    SelectPartitionData();
}

// An End equal to the block count names a block the device does not have,
// and a used partition needs an End on the device: both are refused with
// the ends beyond it, instead of stopping the mapping at power-up.
void BBMgr_NFC_GMPF_LinBBT::CheckPartitions() {
    for (int k = 0; k < PartitionMap::kMaxPartitions; ++k) {
        const bool used = IsPartitionUsed(u32(k));
        if ((used || m_PartEnd[k] != PartitionMap::kUnused) && m_PartEnd[k] >= m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition End Address exceeds device size.");
        if (!used) continue;
        if (s32(m_PartStart[k]) < 0 || m_PartStart[k] > m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition Start Address is invalid value.");
        const u32 dataEnd = m_PartStart[k] + m_PartLength[k];
        if (s32(dataEnd) < 0 || dataEnd > m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition Length is invalid value.");
    }
}

// The table goes into the last used partition, unless that is also the
// first partition (a single partition) or no partition is used.
void BBMgr_NFC_GMPF_LinBBT::FindTableStart() {
    m_TableStartBlock = m_dev_blocks;
    for (int k = 0; k < PartitionMap::kMaxPartitions; ++k)
        if (IsPartitionUsed(u32(k))) m_TableStartBlock = m_PartStart[k];
    if (m_TableStartBlock == m_PartStart[0]) m_TableStartBlock = m_dev_blocks;
}

// The map must end before the pattern, and the page must hold the check
// bytes of its first sector.
void BBMgr_NFC_GMPF_LinBBT::CheckTableFits() {
    if (!HasTable()) return;
    const LinBBT::Layout layout{m_page_bytes, 0, kMapBytes, kPatternOffset, kVersionOffset};
    if (!LinBBT::Fits(layout, m_dev_blocks) || m_page_bytes < ReedSolomonEcc9::kSectorBytes)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "The bad-block table page does not fit this device.");
}

// The mark-code table came from the host at construction; without it the
// engine would have no codes to check, so a refusal then is one here.
void BBMgr_NFC_GMPF_LinBBT::AllocateBuffers() {
    constexpr const char* kNoMemory = "No Enough memory allocated\n";
    auto allocate = [&](void* block) {
        if (!block) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, kNoMemory);
        return block;
    };
    allocate(m_SpecialBBmark_p);
    m_BlockMap.Allocate(*m_api_p, m_dev_blocks, BB_HERE, kNoMemory);
    m_TablePage_p.Allocate(*m_api_p, m_page_bytes, BB_HERE, kNoMemory);
    for (int s = 0; s < MAX_SOCKETS; ++s) std::memset(m_TablePage_p[s], 0xFF, m_page_bytes);
}

// Exactly the data blocks of the used partitions are programmed; the host
// gets the selection committed.
void BBMgr_NFC_GMPF_LinBBT::SelectPartitionData() {
    for (u32 b = 0; b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    for (int k = 0; k < PartitionMap::kMaxPartitions; ++k) {
        if (!IsPartitionUsed(u32(k))) continue;
        const u32 dataEnd = m_PartStart[k] + m_PartLength[k];
        for (u32 b = m_PartStart[k]; b < dataEnd; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 1);
    }
    m_api_p->CommitBlockFlags();
}

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    BlockNumTranslate(logical, physical, 0);
}

// A socket failed for too many bad blocks keeps a map that may run past the
// device; it is no longer active and must not stop the other sockets.
void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32) {
    if (logical >= m_dev_blocks) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    const u32 active = ActiveSocketMask();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!m_BlockMap[s]) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
        const u32 block = m_BlockMap[s][logical];
        if (block == kNoBlock || (block >= m_dev_blocks && ((active >> s) & 1)))
            ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
        physical[s] = block;
    }
}

void BBMgr_NFC_GMPF_LinBBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                        ImagePageInfo& window) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_SHARED;
    if (block < m_TableStartBlock || page != 0) return;
    dbgprintf("\n Location of BBT is Block# %d; page %d\n", int(block), int(page));
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = m_TablePage_p[s];
}

void BBMgr_NFC_GMPF_LinBBT::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& window) {
    DATA_MODE_E mode = DATA_MODE_SHARED;
    u8* pages[MAX_SOCKETS] = {};
    BadBlockMgr::PageDataGet(block, page, mode, pages, window);
    data = pages[0];
}

bool BBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify() {
    dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify()\n");
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify(); Build BBT\n");
    if (HasTable())
        for (int s = 0; s < MAX_SOCKETS; ++s) BuildTablePage(s);
    dbgprintf("\nCall:  BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
    MapBlocks();
    return false;
}

// The socket's listed bad blocks (at most the allowed count after the base
// checks). A 16-bit device carries the pattern and version with the bytes
// of each pair exchanged; the map stays as it is.
void BBMgr_NFC_GMPF_LinBBT::BuildTablePage(int s) {
    u8* page = m_TablePage_p[s];
    std::memset(page, 0xFF, m_page_bytes);
    LinBBT table(page, LinBBT::Layout{m_page_bytes, 0, kMapBytes, kPatternOffset, kVersionOffset});
    table.PutPattern(LinBBT::kMain);
    table.SetVersion(kVersion);
    BBMgr_SwapEndian(page + kPatternOffset, kHeaderEnd - kPatternOffset, nullptr, 0);  // pairs on 16 bits only
    TwoBitBlockMap map = table.Map();
    const u32 listed = m_bb_table[s] ? m_bb_listed[s] : 0;
    for (u32 i = 0; i < listed; ++i) map.MarkBad(m_bb_table[s][i].blk_num);
    ReedSolomonEcc9::EncodeInPlace(page);
    dbgprintf("\n ECC for Socket# %d: ", s);
    for (u32 i = 0; i < ReedSolomonEcc9::kParityBytes; ++i)
        dbgprintf("%02X ", unsigned(page[ReedSolomonEcc9::kParityOffset + i]));
    dbgprintf("\n");
}

void BBMgr_NFC_GMPF_LinBBT::MapBlocks() {
    dbgprintf("BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
    MapPartitionBlocks("Not enough blocks in partition %d on DUT%d \n", BB_HERE);
}

int BBMgr_NFC_GMPF_LinBBT::FillBadBlocksWithZeros() { return 1; }
