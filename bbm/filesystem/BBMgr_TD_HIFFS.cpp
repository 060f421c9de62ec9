#include "BBMgr_TD_HIFFS.h"

#include <algorithm>
#include <cstring>

#include "HiFFSMapSector.h"
#include "ose.h"

BB_SCHEME(BBMgr_TD_HIFFS, "MTK_MTD_MP", 214, BBMgr_TD_HIFFS)

namespace {

// One map sector holds 120 entries: the area's blocks, two of them map blocks.
constexpr u32 kMaxBadLimit = HiFFSMapSector::kEntriesPerSector - 2;
constexpr u32 kMapBlocks = 2;

}  // namespace

BBMgr_TD_HIFFS::BBMgr_TD_HIFFS(const BB_SCHEME_PARAMS& params, u32 markOffset) : BadBlockMgr(params, markOffset) {
    dbgprintf("BBMgr_TD_HIFFS: ctor\n");
}

BBMgr_TD_HIFFS::~BBMgr_TD_HIFFS() { dbgprintf("BBMgr_TD_HIFFS: dtor\n"); }

void BBMgr_TD_HIFFS::Initialize() {
    dbgprintf("BBMgr_TD_HIFFS::Initialize()\n");
    BadBlockMgr::Initialize();
    CheckLayout();
    AllocatePages();

    const u32 n = NumBlocksProgGet();
    m_Map_LogBlk_1 = n - m_blk_bad_max - 1;
    m_Map_LogBlk_2 = n - m_blk_bad_max - 2;
    EventLogPostf("The two sectors(#%d, #%d) of sector table are reserved as 'BBM map blocks' and there should be "
                  "empty in your data file\n",
                  int(m_Map_LogBlk_1), int(m_Map_LogBlk_2));
    m_RBAStart = m_dev_blocks - m_blk_bad_max - 2;

    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_Map_LogBlk_1, 1);
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_Map_LogBlk_2, 1);
    // Image blocks that would land one to one on the replacement area stand
    // for it in a device dump; writing them would overwrite replacements.
    for (u32 b = std::max(m_RBAStart, m_Map_LogBlk_1 + 1); b < n; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->CommitBlockFlags();
}

void BBMgr_TD_HIFFS::CheckLayout() {
    // With 119 or 120 the area's entries would run past the sector's 120.
    if (m_blk_bad_max > kMaxBadLimit) {
        EventLogPostf("ERROR: ONLY %u bad blocks at maximum supported!, but currently m_blk_bad_max = #%d\n",
                      kMaxBadLimit, int(m_blk_bad_max));
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Too many bad block allowed");
    }
    if (NumBlocksProgGet() < m_blk_bad_max + 2)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Image of %u blks cannot hold the %u blk replacement area",
                    NumBlocksProgGet(), m_blk_bad_max + 2);
    if (m_full_page_bytes < HiFFSMapSector::kSectorBytes)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Page of %u bytes cannot hold the map sector", m_full_page_bytes);
}

void BBMgr_TD_HIFFS::AllocatePages() {
    m_PageStore.Allocate(*m_api_p, 2 * MAX_SOCKETS * m_full_page_bytes, BB_HERE, "Malloc is not successful.");
    for (u32 s = 0; s < MAX_SOCKETS; ++s) {
        m_MapPage_1[s] = m_PageStore + (2 * s) * m_full_page_bytes;
        m_MapPage_2[s] = m_PageStore + (2 * s + 1) * m_full_page_bytes;
    }
    std::memset(m_PageStore, 0xFF, 2 * MAX_SOCKETS * m_full_page_bytes);
}

u32 BBMgr_TD_HIFFS::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks); }

u32 BBMgr_TD_HIFFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_TD_HIFFS::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        physical[s] = logical;
        for (u32 i = 0; i < m_bb_listed[s]; ++i)
            if (m_bb_table[s][i].blk_num == logical) physical[s] = m_bb_table[s][i].aux;
        if (logical == m_Map_LogBlk_1) physical[s] = m_Map_PhyBlk_1[s];
        if (logical == m_Map_LogBlk_2) physical[s] = m_Map_PhyBlk_2[s];
    }
}

void BBMgr_TD_HIFFS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                 ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page != 0 || !IsMapImageBlock(block)) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = block == m_Map_LogBlk_1 ? m_MapPage_1[s] : m_MapPage_2[s];
}

bool BBMgr_TD_HIFFS::BadBlocksReadNotify() {
    const bool answer = BadBlockMgr::BadBlocksReadNotify();
    if (answer) return answer;
    u32 entries[HiFFSMapSector::kEntriesPerSector];
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        FindMapBlocks(s);
        BuildMap(s, entries);
        HiFFSMapSector::Write(m_MapPage_2[s], 1, 0, entries, MapEntries());
        HiFFSMapSector::Write(m_MapPage_1[s], 0, 0, entries, MapEntries());
    }
    return answer;
}

void BBMgr_TD_HIFFS::FindMapBlocks(int socket) {
    m_Map_PhyBlk_2[socket] = SkipBlock(socket, m_RBAStart, m_RBAStart);
    m_Map_PhyBlk_1[socket] = SkipBlock(socket, m_RBAStart + 1, m_RBAStart);
    dbgprintf("BBMgr_TD_HIFFS: SKT%d map blocks %u, %u\n", int(socket), m_Map_PhyBlk_1[socket],
              m_Map_PhyBlk_2[socket]);
}

void BBMgr_TD_HIFFS::BuildMap(int socket, u32* entries) {
    const u32 count = MapEntries();
    std::fill(entries, entries + count, HiFFSMapSector::kFree);
    for (u32 block : {m_Map_PhyBlk_1[socket], m_Map_PhyBlk_2[socket]})
        if (block >= m_RBAStart && block - m_RBAStart < count) entries[block - m_RBAStart] = HiFFSMapSector::kMapBlock;

    BadBlkTable* list = m_bb_table[socket];
    for (u32 i = 0; i < m_bb_listed[socket]; ++i) {
        const u32 bad = list[i].blk_num;
        if (bad >= m_RBAStart) {
            list[i].aux = bad;
            if (bad - m_RBAStart < count) entries[bad - m_RBAStart] = HiFFSMapSector::kBad;
            continue;
        }
        const u32 replacement = ReplacementFor(socket, i);
        list[i].aux = replacement;
        if (replacement >= m_RBAStart && replacement - m_RBAStart < count) entries[replacement - m_RBAStart] = bad;
    }
}

// Counting down from the block below the last replacement (the device's
// last block for the first list entry), passing over listed bad blocks.
u32 BBMgr_TD_HIFFS::ReplacementFor(int socket, u32 listIndex) const {
    const BadBlkTable* list = m_bb_table[socket];
    u32 candidate = listIndex == 0 ? m_dev_blocks - 1 : list[listIndex - 1].aux - 1;
    for (u32 j = m_bb_listed[socket]; j-- > 0;)
        if (list[j].blk_num == candidate) --candidate;
    return candidate;
}
