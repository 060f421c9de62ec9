#include "BBMgr_Skip_DPS.h"

#include <cstring>

#include "DpsBootStructure.h"
#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_Skip_DPS, "Skip with DPS", 84, BBMgr_Skip_DPS)

namespace {

// The page the boot structure is read and written in: four sectors of
// 512 data and 16 spare bytes.
constexpr u32 kDpsPageBytes = 2112;
// The entries before the first that does not ascend are block numbers in
// image order; the last entry names a block counted from the device end.
constexpr u32 kAscendingEntries = 14;
constexpr u32 kLastEntry = 15;

}  // namespace

BBMgr_Skip_DPS::~BBMgr_Skip_DPS() { dbgprintf("BBMgr_Skip_DPS: dtor\n"); }

void BBMgr_Skip_DPS::Initialize() {
    BadBlockMgr::Initialize();
    if (!m_SpecialBBmark_p) BuildMarkCodes();
    if (m_page_bytes != kDpsPageBytes)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Skip with DPS needs pages of 2048 + 64 bytes");
    m_PageBuf.Allocate(*m_api_p, m_page_bytes, BB_HERE, "Allocation of DPS Failed.");
}

void BBMgr_Skip_DPS::BuildMarkCodes() {
    // The boot layout is defined for 8-bit devices only, so 16 bits are
    // refused too, with the shared text.
    if (m_data_width != 8) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, kWidthMessage);
    m_SpecialBBmark_p.Allocate(*m_api_p, kMarkCodes, BB_HERE, "Allocation of DPS Failed.");
    for (u32 i = 0; i < kMarkCodes; ++i) m_SpecialBBmark_p[i] = SpecialBBmarkCodes::IGNORE;
    m_SpecialBBmark_p[0] = SpecialBBmarkCodes::LOW_BYTE_ERASED;
    m_SpecialBBmark_p[53] = SpecialBBmarkCodes::LOW_BYTE_ERASED;
    m_SpecialBBmark_p[54] = SpecialBBmarkCodes::END;
}

bool BBMgr_Skip_DPS::HasSpecialBBmark() { return true; }
u16* BBMgr_Skip_DPS::GetSpecialBBmark() { return m_SpecialBBmark_p; }

u32 BBMgr_Skip_DPS::NumBlocksProgGet() {
    const u32 guaranteedGood = m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0;
    return m_img_blocks < guaranteedGood ? m_img_blocks : guaranteedGood;
}

u32 BBMgr_Skip_DPS::NumBlocksReadGet() { return FirstBootBlock(); }

// The last four image blocks are the boot blocks; an image of fewer blocks
// is boot blocks only.
u32 BBMgr_Skip_DPS::FirstBootBlock() {
    const u32 count = NumBlocksProgGet();
    return count > kBootBlocks ? count - kBootBlocks : 0;
}

void BBMgr_Skip_DPS::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    BlockNumTranslate(logical, physical, 0);
}

void BBMgr_Skip_DPS::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    const u32 firstBoot = FirstBootBlock();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        physical[s] = logical < firstBoot ? SkipBlock(s, logical, lowerBound) : BootBlockOnSocket(s, logical);
        if (physical[s] >= m_dev_blocks) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    }
}

// The boot blocks start on the last four device blocks and move down past
// each bad block at or above them, so they land on the highest good ones.
u32 BBMgr_Skip_DPS::BootBlockOnSocket(int socket, u32 logical) {
    const u32 fromEnd = NumBlocksProgGet() - logical;
    if (fromEnd > m_dev_blocks) return kNoBlock;
    u32 block = m_dev_blocks - fromEnd;
    for (u32 k = m_bb_listed[socket]; k-- > 0 && block > 0;) {
        if (m_bb_table[socket][k].blk_num < block) break;
        --block;
    }
    return block;
}

u32 BBMgr_Skip_DPS::SkipPastBadBlocks(int socket, u32 value) const {
    for (u32 k = 0; k < m_bb_listed[socket]; ++k)
        if (m_bb_table[socket][k].blk_num <= value) ++value;
    return value;
}

u32 BBMgr_Skip_DPS::MoveBelowBadBlocks(int socket, u32 value) const {
    for (u32 k = m_bb_listed[socket]; k-- > 0;)
        if (m_bb_table[socket][k].blk_num >= value) --value;
    return value;
}

void BBMgr_Skip_DPS::PatchBootPage(int socket) {
    DpsBootStructure dps(m_PageBuf[socket], m_page_bytes);
    dps.SetBootBlock(SkipPastBadBlocks(socket, dps.BootBlock()));
    dps.SetBadBlockCount(m_bb_listed[socket]);
    u32 ascending = kAscendingEntries;
    for (u32 k = 1; k <= kAscendingEntries; ++k)
        if (dps.EntryBlock(k) <= dps.EntryBlock(k - 1)) {
            ascending = k;
            break;
        }
    for (u32 j = 0; j < ascending; ++j) dps.SetEntryBlock(j, SkipPastBadBlocks(socket, dps.EntryBlock(j)));
    dps.SetEntryBlock(kLastEntry, MoveBelowBadBlocks(socket, dps.EntryBlock(kLastEntry)));
    dps.PutAllSectorCheckBytes();
}

void BBMgr_Skip_DPS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                 ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_SHARED;
    if (block < FirstBootBlock() || page != 0) return;
    mode = DATA_MODE_PER_SOCKET;
    const u8* imagePage = data[0];
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memcpy(m_PageBuf[s], imagePage, m_page_bytes);
        PatchBootPage(s);
        data[s] = m_PageBuf[s];
    }
}
