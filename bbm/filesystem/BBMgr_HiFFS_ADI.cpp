#include "BBMgr_HiFFS_ADI.h"

#include <algorithm>
#include <cstring>

#include "HiFFSMapSector.h"
#include "HiFFSSpareTagCode.h"
#include "WordHammingEcc.h"
#include "ose.h"

BB_SCHEME(BBMgr_HiFFS_ADI, "ADI With HiFFS System", 163, BBMgr_ADI_HiFFS)

namespace {

constexpr u32 kBootArea = 8;
constexpr u32 kBootImageBlocks = 7;  // image block 7 has no device block
constexpr u32 kDefaultMapBlocks = 2;
constexpr u32 kSpareChunk = 16;

}  // namespace

BBMgr_ADI_HiFFS::BBMgr_ADI_HiFFS(const BB_SCHEME_PARAMS& params, u32 markOffset) : BadBlockMgr(params, markOffset) {
    dbgprintf("BBMgr_ADI_HiFFS::ctor\n");
}

BBMgr_ADI_HiFFS::~BBMgr_ADI_HiFFS() { dbgprintf("BBMgr_ADI_HiFFS: dtor\n"); }

void BBMgr_ADI_HiFFS::NewImageDataNotify() {}

void BBMgr_ADI_HiFFS::Initialize() {
    BadBlockMgr::Initialize();
    ReadSettings();
    m_BootAreaBlks = kBootArea;
    for (u32& listed : m_bb_listed) listed = 0;
    CheckLayout();
    Allocate();

    for (u32 b = m_BootCodeBlks; b < kBootArea; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->CommitBlockFlags();
    // The map blocks' image blocks follow the user area.
    for (u32 c = 0; c < m_NumMapBlocks; ++c) {
        m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_UBASize + c, 1);
        m_api_p->SetBlockFlag(BLOCK_FLAG_ERASE, m_UBASize + c, 1);
        dbgprintf("%d block of Map Blocks sets enabled for program\n", int(m_UBASize + c));
    }
    // The image's blocks after the map blocks stand for the rest of the
    // reserved area, which holds the replacements.
    for (u32 b = NumBlocksProgGet(); b < m_img_blocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->CommitBlockFlags();
}

void BBMgr_ADI_HiFFS::ReadSettings() {
    SFValueGetPrivate("HiFFS Version", &m_NumMapBlocks, __LINE__, kFile);
    if (m_NumMapBlocks == 0) m_NumMapBlocks = kDefaultMapBlocks;
    SFValueGetPrivate("BootCode SizeBlock", &m_BootCodeBlks, __LINE__, kFile);
    // Boot code in image block 7 would have no device block to go to.
    if (m_BootCodeBlks > kBootImageBlocks)
        ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "BootCode SizeBlock %u exceeds %u blocks", m_BootCodeBlks,
                    kBootImageBlocks);
}

void BBMgr_ADI_HiFFS::CheckLayout() {
    if (m_NumMapBlocks > m_dev_blocks) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "RBA area exceeds device size.");
    m_RBASize = m_blk_bad_max + m_NumMapBlocks;
    m_MapEntries = m_RBASize;
    if (m_img_blocks > m_dev_blocks) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Image blks exceed device blks");
    if (m_RBASize + kBootArea > m_dev_blocks) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "RBA area exceeds device size.");
    m_RBAStart = m_dev_blocks - m_RBASize;
    if (m_img_blocks < m_RBASize + kBootArea)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Image of %u blks is smaller than the RBA area", m_img_blocks);
    m_UBASize = m_img_blocks - m_RBASize;
    m_BytesPerPage = m_main_bytes + m_spare_bytes;
    if (m_main_bytes < HiFFSMapSector::kSectorBytes || m_spare_bytes < kSpareChunk)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Page of %u + %u bytes cannot hold a map sector", m_main_bytes,
                    m_spare_bytes);
}

void BBMgr_ADI_HiFFS::Allocate() {
    if (!m_Store) {
        const u32 perSocket = (m_MapEntries + kBootArea + m_NumMapBlocks) * 4 + m_full_page_bytes;
        const u32 total = m_full_page_bytes + MAX_SOCKETS * perSocket;
        m_Store.Allocate(*m_api_p, total, BB_HERE, "Malloc is not successful.");
        u32* words = reinterpret_cast<u32*>(m_Store.get());
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            m_ReservedMap[s] = words;
            m_BootBlockMap[s] = words + m_MapEntries;
            m_MapBlockPos[s] = m_BootBlockMap[s] + kBootArea;
            words = m_MapBlockPos[s] + m_NumMapBlocks;
        }
        u8* pages = reinterpret_cast<u8*>(words);
        for (int s = 0; s < MAX_SOCKETS; ++s) m_MapPageBuf[s] = pages + u32(s) * m_full_page_bytes;
        m_ErasedPage = pages + MAX_SOCKETS * m_full_page_bytes;
        std::memset(m_Store, 0xFF, total);
    }
    std::memset(m_ErasedPage, 0xFF, m_full_page_bytes);
}

u32 BBMgr_ADI_HiFFS::NumBlocksProgGet() { return m_UBASize + m_NumMapBlocks; }

u32 BBMgr_ADI_HiFFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

u32 BBMgr_ADI_HiFFS::NumWordsProgPerPageGet(u32 block, u32 page) {
    return m_prog_spare_area || IsMapImageBlock(block) ? m_page_size + m_spare_size : m_page_size;
}

bool BBMgr_ADI_HiFFS::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    const u32 padding = kBootArea - m_BootCodeBlks;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!(ActiveSocketMask() & (1u << s))) continue;
        if (ListedInRange(s, 1, kBootImageBlocks) <= padding) continue;
        EventLogPostf("There are too many bad blocks in boot partition on the device need:%d blocks of padding on "
                      "DUT%d \n",
                      int(padding), int(SocketNumChange(u32(s) + 1)));
        if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME)) stop = true;
    }
    if (stop) return true;
    BootLoaderBlockMapGenerate();
    return BMPBufferGenerate();
}

void BBMgr_ADI_HiFFS::BootLoaderBlockMapGenerate() {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::fill(m_BootBlockMap[s], m_BootBlockMap[s] + kBootArea, kNoBlock);
        for (u32 i = 0; i < kBootImageBlocks; ++i) m_BootBlockMap[s][i] = SkipBlock(s, i, 0);
    }
}

bool BBMgr_ADI_HiFFS::BMPBufferGenerate() {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::fill(m_ReservedMap[s], m_ReservedMap[s] + m_MapEntries, HiFFSMapSector::kFree);
        PlaceMapBlocks(s);
        Replace(s);
    }
    return false;
}

// The map blocks are the first good blocks of the reserved area, and each bad
// block of the area is marked at its own entry.
void BBMgr_ADI_HiFFS::PlaceMapBlocks(int socket) {
    u32* map = m_ReservedMap[socket];
    for (u32 i = 0; i < m_bb_listed[socket]; ++i) {
        const u32 bad = m_bb_table[socket][i].blk_num;
        if (bad >= m_RBAStart && bad - m_RBAStart < m_MapEntries) map[bad - m_RBAStart] = HiFFSMapSector::kBad;
    }
    for (u32 c = 0; c < m_NumMapBlocks; ++c) {
        const u32 block = SkipBlock(socket, m_RBAStart + c, m_RBAStart);
        m_MapBlockPos[socket][c] = block;
        if (block - m_RBAStart < m_MapEntries) map[block - m_RBAStart] = HiFFSMapSector::kMapBlock;
    }
}

// Bad user blocks, in list order, take the free blocks of the reserved area
// from the top down.
void BBMgr_ADI_HiFFS::Replace(int socket) {
    u32* map = m_ReservedMap[socket];
    u32 back = m_MapEntries;
    for (u32 i = 0; i < m_bb_listed[socket]; ++i) {
        BadBlkTable& entry = m_bb_table[socket][i];
        if (entry.blk_num < kBootArea || entry.blk_num >= m_RBAStart) continue;
        while (back > 0 && map[back - 1] != HiFFSMapSector::kFree) --back;
        if (back == 0) {
            entry.aux = kNoBlock;
            continue;
        }
        --back;
        entry.aux = m_RBAStart + back;
        map[back] = entry.blk_num;
    }
}

void BBMgr_ADI_HiFFS::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (logical < kBootArea) {
            physical[s] = m_BootBlockMap[s][logical];
        } else if (IsMapImageBlock(logical)) {
            physical[s] = m_MapBlockPos[s][logical - m_UBASize];
        } else {
            physical[s] = logical;
            for (u32 i = 0; i < m_bb_listed[s]; ++i)
                if (m_bb_table[s][i].blk_num == logical) physical[s] = m_bb_table[s][i].aux;
        }
    }
}

void BBMgr_ADI_HiFFS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                  ImagePageInfo& window) {
    if (block < m_UBASize) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    if (!IsMapImageBlock(block))
        ErrorRaise(ERR_ASSERT, __LINE__, kFile, "assert failed: bmp_copy < MAP_TABLE_NUM_BLOCKS && bmp_copy >= 0");
    if (page >= m_pages_per_blk) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    if (u64(HiFFSMapSector::kEntriesPerSector) * page >= m_MapEntries) {
        mode = DATA_MODE_SHARED;
        for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = m_ErasedPage;
        return;
    }
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        BuildMapPage(s, block - m_UBASize, page);
        data[s] = m_MapPageBuf[s];
    }
}

void BBMgr_ADI_HiFFS::BuildMapPage(int socket, u32 copy, u32 page) {
    u8* buffer = m_MapPageBuf[socket];
    std::memset(buffer, 0xFF, m_full_page_bytes);
    const u32 sequence = page + copy * HiFFSMapSector::SectorsFor(m_MapEntries);
    HiFFSMapSector::Write(buffer, sequence, page, m_ReservedMap[socket], m_MapEntries);
    SetSpareAreaValues(buffer, buffer + m_main_bytes);
    if (m_dev_word_size == 2 && m_api_p->OptionGet(8) == 0) BBMgr_SwapEndian(buffer, m_full_page_bytes, nullptr, 16);
}

void BBMgr_ADI_HiFFS::SetSpareAreaValues(const u8* sector, u8* spare) {
    std::memset(spare, 0xFF, 8);
    WordHammingEcc512(sector, spare + 8);
    u8 tag[3];
    HiFFSSpareTagCode(spare + 2, tag);
    spare[11] = tag[0];
    spare[12] = tag[1];
    spare[13] = 0xFF;
    spare[14] = tag[2];
    spare[15] = 0xFF;
}
