#include "BBMgr_MTK_WSP.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "ByteOrder.h"
#include "MtkHostBuffers.h"
#include "MtkSpareCodes.h"
#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_MTK_WSP, "WSP NAND Training", 148, BBMgr_MTK_WSP)

namespace {
constexpr u32 kTablePageWords = 512;  // pages above this get the table-page code
constexpr u32 kFirstListPage = 4;
}  // namespace

BBMgr_MTK_WSP::BBMgr_MTK_WSP(const BB_SCHEME_PARAMS& params, u32 markOffset) : BadBlockMgr(params, markOffset) {
    m_dataWidth = params.data_width;
    m_spec_func_BBT_size = "Bad Block Table Size";
    m_spec_func_bit_mask_size = "Bit Mask Table Size";
    m_spec_func_unlocked_start = "Unlocked area: Start block";
    dbgprintf("BBMgr_MTK_WSP::ctor\n");
}

BBMgr_MTK_WSP::~BBMgr_MTK_WSP() {
    dbgprintf("BBMgr_MTK_WSP: dtor\n");
}

// ---------------------------------------------------------------- set-up

void BBMgr_MTK_WSP::Initialize() {
    SFValueGetPrivate(m_spec_func_BBT_size, &m_usBBTSize, __LINE__, kFile);
    SFValueGetPrivate(m_spec_func_bit_mask_size, &m_usBitMaskSize, __LINE__, kFile);
    dbgprintf("m_usBBTSize = %d\n", int(m_usBBTSize));
    dbgprintf("m_usBitMaskSize = %d\n", int(m_usBitMaskSize));
    RefuseUnfitLayout();

    m_usRBABlkAmount = m_usBBTSize + 2;
    m_usRBAStartNo = m_dev_blocks - m_usRBABlkAmount;
    m_usUBAStartNo = 0;
    m_pageBytes = m_main_bytes + m_spare_bytes;
    m_blk_bad_max = m_usBBTSize;
    BadBlockMgr::Initialize();
    AllocateTables();

    m_user_blk_num = m_img_blocks > m_usRBABlkAmount + m_usUBAStartNo
                         ? m_img_blocks - (m_usRBABlkAmount + m_usUBAStartNo)
                         : 0;
    SelectProgramBlocks();
}

void BBMgr_MTK_WSP::RefuseUnfitLayout() {
    const u64 rbaBlocks = u64(m_usBBTSize) + 2;
    if (m_img_blocks > m_dev_blocks) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Image blks exceed device blks");
    if (rbaBlocks > m_dev_blocks) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "RBA area exceeds device size.");
    // The user area starts at block 0, so it lies in the RBA only when the
    // RBA is the whole device.
    if (rbaBlocks == m_dev_blocks) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "UBA start block is in RBA area.");
    // The bit mask must name every block and fit the page it is written to.
    if (u64(m_usBitMaskSize) * 8 < m_dev_blocks)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Bit Mask Table Size does not cover the device.");
    if (m_usBitMaskSize > m_main_bytes) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Bit Mask Table Size exceeds a page.");
    if (m_main_bytes < 16 || (m_page_size > kTablePageWords && (m_main_bytes < 2048 || m_spare_bytes < 64)))
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Page size not supported by the table pages");
    if (u64(kFirstListPage) + ListPages() > m_pages_per_blk)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Bad Block Table Size exceeds the table block.");
    if (m_dev_blocks > 0x10000) ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Device too large for the u16 table entries");
}

u32 BBMgr_MTK_WSP::ListPages() const {
    const u32 half = m_main_bytes / 2;
    return (m_usBBTSize + half - 1) / half;
}

void BBMgr_MTK_WSP::AllocateTables() {
    auto take = [this](SocketBuffers<u8>& tables, u32 bytes, SourcePlace where) {
        MtkHostBuffers::TakeFilled(tables, *m_api_p, bytes, 0xFF, where, "Out of memory for the WSP tables");
    };
    take(m_BadBlkList, m_usBBTSize, BB_HERE);
    take(m_BitMaskTable, m_usBitMaskSize, BB_HERE);
    take(m_PageBuf, m_pageBytes, BB_HERE);
}

void BBMgr_MTK_WSP::SelectProgramBlocks() {
    // Logical blocks from the end of the user data up to the table blocks
    // have no data of their own: never programmed.
    const u32 firstEmpty = m_user_blk_num < m_usRBAStartNo ? m_user_blk_num : m_usRBAStartNo;
    for (u32 b = firstEmpty; b + 2 < m_dev_blocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_dev_blocks - 2, 1);
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_dev_blocks - 1, 1);
    m_api_p->CommitBlockFlags();
}

void BBMgr_MTK_WSP::NewImageDataNotify() {}

u32 BBMgr_MTK_WSP::NumBlocksProgGet() { return m_dev_blocks; }
u32 BBMgr_MTK_WSP::NumBlocksReadGet() { return m_dev_blocks; }

u32 BBMgr_MTK_WSP::NumWordsProgPerPageGet(u32 block, u32 page) {
    if (!m_prog_spare_area && block < m_user_blk_num) return m_page_size;
    return m_page_size + m_spare_size;
}

u32 BBMgr_MTK_WSP::NumWordsReadPerPageGet(u32 block, u32 page) {
    return m_prog_spare_area ? m_page_size + m_spare_size : m_page_size;
}

// ---------------------------------------------------------------- bad blocks

bool BBMgr_MTK_WSP::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return CalculateReplacementBlks();
}

bool BBMgr_MTK_WSP::PlaceReplacements(int socket) {
    u32 found = 0;
    for (u32 b = m_dev_blocks; b-- > 0 && found < 2;)
        if (!IsListed(socket, b)) m_TableBlk[socket][found++] = b;
    if (found < 2) return false;

    u8* mask = m_BitMaskTable[socket];
    std::memset(mask, 0xFF, m_usBitMaskSize);
    u32& next = m_NextReplBlk[socket];
    next = m_usRBAStartNo;
    for (u32 k = 0; k < m_bb_listed[socket]; ++k) {
        BadBlkTable& entry = m_bb_table[socket][k];
        const u32 b = entry.blk_num;
        if (b >= m_usRBAStartNo) {
            entry.aux = b;
            continue;
        }
        while (next < m_dev_blocks && IsListed(socket, next)) ++next;
        entry.aux = next;
        mask[b / 8] = u8(mask[b / 8] & ~(1u << (b % 8)));
        ++next;
    }
    return next == m_usRBAStartNo || next - 1 < m_TableBlk[socket][1];
}

void BBMgr_MTK_WSP::WriteBadBlockList(int socket) {
    u8* list = m_BadBlkList[socket];
    std::memset(list, 0xFF, m_usBBTSize);
    u32 entries = 0;
    for (u32 k = 0; k < m_bb_listed[socket]; ++k) {
        const u32 b = m_bb_table[socket][k].blk_num;
        if (b >= m_usRBAStartNo || 2 * entries + 2 > m_usBBTSize) continue;
        ByteOrder::PutLe16(list + 2 * entries++, u16(b));
    }
}

bool BBMgr_MTK_WSP::CalculateReplacementBlks() {
    bool stop = false;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        // The list table holds one u16 entry per two of its bytes: a socket
        // with more bad user blocks than that cannot be described.
        if (ListedInRange(s, 0, m_usRBAStartNo - 1) <= m_usBBTSize / 2 && PlaceReplacements(s)) {
            WriteBadBlockList(s);
            continue;
        }
        char line[96];
        std::snprintf(line, sizeof line, "Bad block Table overflow : %d bad blocks on DUT%d \n", int(m_bb_listed[s]),
                      s + 1);
        m_api_p->EventLogPost(line);
        if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME)) stop = true;
    }
    return stop;
}

// ---------------------------------------------------------------- blocks and pages

void BBMgr_MTK_WSP::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (logical >= NumBlocksProgGet()) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    if (logical >= m_user_blk_num) {
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            if (logical == m_dev_blocks - 1) physical[s] = m_TableBlk[s][0];
            if (logical == m_dev_blocks - 2) physical[s] = m_TableBlk[s][1];
        }
        return;
    }
    u32 block = logical + m_usUBAStartNo;
    if (m_usUBAStartNo <= m_usRBAStartNo && m_usRBAStartNo <= block) block += m_usRBABlkAmount;
    if (block >= m_dev_blocks) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "effective block number exceeds device size");
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        physical[s] = block;
        for (u32 k = 0; k < m_bb_listed[s]; ++k)
            if (m_bb_table[s][k].blk_num == block) physical[s] = m_bb_table[s][k].aux;
    }
}

bool BBMgr_MTK_WSP::IsTablePage(u32 page) const {
    return page == 0 || page == 3 || (page >= kFirstListPage && page - kFirstListPage < ListPages());
}

void BBMgr_MTK_WSP::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                ImagePageInfo& window) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    if (block < m_user_blk_num) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    if (block + 2 < m_dev_blocks) {
        // Never selected; nothing to program or compare.
        mode = DATA_MODE_SHARED;
        for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = nullptr;
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (!IsTablePage(page)) return;
    if (page == 3) dbgprintf("Make BitMaskTable : blk = %d, page = %d\n", int(block), int(page));
    if (page >= kFirstListPage) dbgprintf("Make BadBlkTable : blk = %d, page = %d\n", int(block), int(page));
    const u8* image = data[0];
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memcpy(m_PageBuf[s], image, m_pageBytes);
        BuildTablePage(s, page);
        data[s] = m_PageBuf[s];
    }
    mode = DATA_MODE_PER_SOCKET;
}

void BBMgr_MTK_WSP::BuildTablePage(int socket, u32 page) {
    u8* buffer = m_PageBuf[socket];
    // Fields and codes are laid out in the little-endian order of the
    // device's 16-bit words.
    if (m_data_width == 16) BBMgr_SwapEndian(buffer, m_pageBytes, nullptr, 16);
    if (page == 0) {
        ByteOrder::PutLe16(buffer + 12, u16(m_NextReplBlk[socket]));
    } else if (page == 3) {
        std::memcpy(buffer, m_BitMaskTable[socket], m_usBitMaskSize);
    } else {
        const u32 half = m_main_bytes / 2, from = (page - kFirstListPage) * half;
        const u32 bytes = m_usBBTSize - from < half ? m_usBBTSize - from : half;
        std::memcpy(buffer, m_BadBlkList[socket] + from, bytes);
    }
    if (m_page_size > kTablePageWords) MtkSpareCodes::UpdateECCLargeBlk(buffer, buffer + m_main_bytes);
    if (m_data_width == 16) BBMgr_SwapEndian(buffer, m_pageBytes, nullptr, 16);
}
