#include "BBMgr_FS.h"

#include <cstring>

#include "ByteOrder.h"
#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_FS, "File System style", 11, BBMgrFS)

namespace {

constexpr u32 kTableAt = 8;
constexpr u32 kEntryBytes = 4;

}  // namespace

BBMgrFS::~BBMgrFS() { dbgprintf("BBMgrFS: dtor\n"); }

void BBMgrFS::Initialize() {
    EventLogPostf("No image page get.\n");
    m_usRBABlkAmount = m_blk_bad_max;
    // The remap page must hold an entry for every bad block the limit lets
    // through, and the reserved area must lie inside the device.
    if (m_blk_bad_max > m_dev_blocks) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "RBA area exceeds device size.");
    const u32 pageBytes = m_full_page_size * m_dev_word_size;
    if (pageBytes < kTableAt || m_blk_bad_max > (pageBytes - kTableAt) / kEntryBytes)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Remap page cannot hold the maximum number of bad blocks.");
    BadBlockMgr::Initialize();
    m_pageBytes = pageBytes;
    m_FSMap.Allocate(*m_api_p, m_pageBytes, BB_HERE, "Allocation of FS map Failed.");
    for (int s = 0; s < MAX_SOCKETS; ++s) std::memset(m_FSMap[s], 0xFF, m_pageBytes);
    m_FSMapPage0.Allocate(*m_api_p, m_pageBytes, BB_HERE, "Allocation of FS map page 0 Failed.");
    m_needed_good_blk_start = 0;
    m_needed_good_blk_size = 1;
    for (auto& listed : m_bb_listed) listed = 0;
    m_usRBAStartNo = m_dev_blocks - m_blk_bad_max;
    EventLogPostf("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", int(m_usRBAStartNo), int(m_usRBABlkAmount));
    EventLogPostf("m_usUBAStartNo=%d", 0);
    if (m_img_blocks > m_dev_blocks) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Image blks exceed device blks");
    if (m_dev_blocks == 0) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "UBA area exceeds device size.");
    if (m_usRBAStartNo == 0) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "UBA start block is in RBA area.");
    const u32 maxUserData = (m_dev_blocks - m_usRBABlkAmount) * m_pageBytes * m_pages_per_blk;
    EventLogPostf("Max user data size = %d bytes", int(maxUserData));
    UserDataSizeCheck(maxUserData);
}

u32 BBMgrFS::NumBlocksProgGet() {
    const u32 userBlocks = m_dev_blocks - m_usRBABlkAmount;
    return m_img_blocks < userBlocks ? m_img_blocks : userBlocks;
}

u32 BBMgrFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrFS::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        physical[s] = logical >= m_usRBAStartNo ? logical + m_usRBABlkAmount : logical;
        for (u32 i = 0; i < m_bb_listed[s]; ++i)
            if (m_bb_table[s][i].blk_num == logical) {
                physical[s] = m_bb_table[s][i].aux;
                break;
            }
    }
}

void BBMgrFS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                          ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != 0 || page != 0) return;
    const u8* image = data[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memcpy(m_FSMapPage0[s], image, kTableAt);
        std::memcpy(m_FSMapPage0[s] + kTableAt, m_FSMap[s] + kTableAt, m_pageBytes - kTableAt);
        data[s] = m_FSMapPage0[s];
    }
}

void BBMgrFS::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& window) {
    BadBlockMgr::PageDataGetRead(block, page, data, window);
}

bool BBMgrFS::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return BMPBufferGenerate();
}

bool BBMgrFS::AssignReplacements(int s, u32& assigned) {
    u32 k = 0;
    for (assigned = 0; assigned < m_bb_listed[s]; ++assigned) {
        for (u32 j = 0; j < m_bb_listed[s]; ++j)
            if (m_bb_table[s][j].blk_num == m_usRBAStartNo + assigned + k) ++k;
        const u32 replacement = m_usRBAStartNo + assigned + k;
        if (replacement >= m_dev_blocks) {
            // The blocks left without a replacement keep their own number.
            for (u32 j = assigned; j < m_bb_listed[s]; ++j) m_bb_table[s][j].aux = m_bb_table[s][j].blk_num;
            return false;
        }
        m_bb_table[s][assigned].aux = replacement;
    }
    return true;
}

void BBMgrFS::WriteTable(int s, u32 entries) {
    const bool highByteFirst = m_dev_word_size == 2 && m_api_p->OptionGet(8) == 0;
    auto put = highByteFirst ? ByteOrder::PutBe16 : ByteOrder::PutLe16;
    u8* map = m_FSMap[s];
    std::memset(map + kTableAt, 0xFF, m_pageBytes - kTableAt);
    for (u32 i = 0; i < entries; ++i) {
        put(map + kTableAt + kEntryBytes * i, u16(m_bb_table[s][i].blk_num));
        put(map + kTableAt + kEntryBytes * i + 2, u16(m_bb_table[s][i].aux));
    }
}

bool BBMgrFS::BMPBufferGenerate() {
    bool noSocketLeft = false;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (m_bb_listed[s] > 0 && m_bb_table[s][0].blk_num == 0) {
            EventLogPostf("Block 0 for map table is bad on DUT%d.", s + 1);
            if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, 0)) noSocketLeft = true;
        }
        u32 assigned = 0;
        // Bad blocks inside the reserved area push the replacements up; a
        // socket whose replacements would pass the device end is failed
        // rather than given blocks it does not have.
        if (!AssignReplacements(s, assigned)) {
            EventLogPostf("Not enough RBA blocks for %d bad blocks on DUT%d.", int(m_bb_listed[s]), s + 1);
            if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME)) noSocketLeft = true;
        }
        WriteTable(s, assigned);
    }
    return noSocketLeft;
}
