#include "BBMgr_RBA_LGE25.h"

#include <cstring>

#include "Bch4SpareCode.h"
#include "ModuleNames.h"
#include "PartitionMap.h"
#include "RbaRedirectTable.h"
#include "ose.h"

BB_SCHEME(BBMgr_RBA_LGE25, "RBALGE25", 275, BBMgrRBALGE25)

BBMgrRBALGE25::~BBMgrRBALGE25() { dbgprintf("BBMgrRBALGE25: dtor\n"); }

void BBMgrRBALGE25::Initialize() {
    m_usUBAStart = 0;
    m_BBTBlock = kTableBlock;
    m_usRBAStart = kRbaStart;
    m_BBTDupBlock = kTableBlock + 1;
    m_usUBASize = kTableBlock;
    // The fixed areas need a reserved area past block 1983.
    if (m_dev_blocks <= kRbaStart)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Layout needs more than %d blocks, device has %d.", int(kRbaStart),
                    int(m_dev_blocks));
    m_usRBASize = m_dev_blocks - kRbaStart;
    EventLogPostf("Device Total Blocks=%d, Reserved Area Blocks = %d", int(m_dev_blocks), int(m_usRBASize));
    EventLogPostf("User Block Start=%d", int(m_usUBAStart));
    if (m_img_blocks > m_dev_blocks) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Image blks exceed device blks");
    if (m_blk_bad_max > m_usRBASize) m_blk_bad_max = m_usRBASize;
    // Every listed block may take an entry of the table page.
    if (RbaRedirectTable::kHeaderBytes + RbaRedirectTable::kEntryBytes * m_blk_bad_max > MainBytes())
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Table page cannot hold the bad-block table.");
    BadBlockMgr::Initialize();
    static constexpr const char* kNoMemory = "Unable to allocate memory.";
    dwBlockMap.Allocate(*m_api_p, m_dev_blocks, BB_HERE, kNoMemory);
    m_BMPBuffer.Allocate(*m_api_p, PageBytes(), BB_HERE, kNoMemory);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memset(dwBlockMap[s], 0xFF, 4 * m_dev_blocks);
        std::memset(m_BMPBuffer[s], 0x00, PageBytes());
    }
    m_PBankpage.Allocate(*m_api_p, PageBytes(), BB_HERE, kNoMemory);
    std::memset(m_PBankpage, 0x00, MainBytes());
    std::memset(m_PBankpage + MainBytes(), 0xFF, PageBytes() - MainBytes());
    SetSpareAreaValues(m_PBankpage);
    for (u32 b = m_BBTBlock; b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->CommitBlockFlags();
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_BBTBlock, 1);
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_BBTDupBlock, 1);
    m_api_p->CommitBlockFlags();
}

void BBMgrRBALGE25::SetSpareAreaValues(u8* page) const {
    Bch4SpareCode::EncodePage(page, MainBytes(), page + MainBytes(), PageBytes() - MainBytes());
}

u32 BBMgrRBALGE25::NumBlocksProgGet() { return m_usUBASize + 2; }

u32 BBMgrRBALGE25::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrRBALGE25::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (logical >= m_dev_blocks || !dwBlockMap[0]) ErrorRaise(ERR_SCHEME, __LINE__, kFile, "");
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = dwBlockMap[s][logical];
}

void BBMgrRBALGE25::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != m_BBTBlock && block != m_BBTDupBlock) return;
    mode = page == 0 ? DATA_MODE_PER_SOCKET : DATA_MODE_SHARED;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = page == 0 ? m_BMPBuffer[s] : m_PBankpage;
}

bool BBMgrRBALGE25::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // The answer stays the base's: the sockets failed here are reported
    // through SocketFail and the engine goes on with the others.
    MapBlocks();
    BMPBufferGenerate();
    return false;
}

void BBMgrRBALGE25::AssignReplacements(int s) {
    u32 count = 0;
    for (u32 i = 0; i < m_bb_listed[s]; ++i)
        if (m_bb_table[s][i].blk_num < m_BBTBlock) ++count;
    const u32 nextFree = RbaRedirectTable::Redirect(*this, s, m_dev_blocks - 1, m_usRBAStart, count);
    m_stBadBlkInfo[s] = BadBlkInfo{kMagic, count, nextFree};
}

bool BBMgrRBALGE25::PlaceTableBlocks(int s) {
    u32 primary = kNoBlock, duplicate = kNoBlock;
    for (u32 b = m_BBTBlock; b < m_usRBAStart - 1 && primary == kNoBlock; ++b)
        if (!PartitionMap::Listed(*this, s, b)) primary = b;
    for (u32 b = m_usRBAStart - 1; primary != kNoBlock && b > primary && duplicate == kNoBlock; --b)
        if (!PartitionMap::Listed(*this, s, b)) duplicate = b;
    dwBlockMap[s][m_BBTBlock] = primary;
    dwBlockMap[s][m_BBTDupBlock] = duplicate;
    return primary != kNoBlock && duplicate != kNoBlock;
}

bool BBMgrRBALGE25::MapBlocks() {
    bool noSocketLeft = false;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const int socketNumber = int(SocketNumChange(u32(s) + 1));
        bool failed = false;
        if (PartitionMap::Listed(*this, s, 0)) {
            EventLogPostf("0 block is bad block on DUT%d \n", socketNumber);
            failed = true;
        }
        AssignReplacements(s);
        for (u32 b = 0; b < m_dev_blocks; ++b) dwBlockMap[s][b] = m_usUBAStart + b;
        for (u32 i = 0; i < m_bb_listed[s]; ++i)
            if (m_bb_table[s][i].blk_num < m_usRBAStart) dwBlockMap[s][m_bb_table[s][i].blk_num] = m_bb_table[s][i].aux;
        // No good block for a table copy is this socket's shortage: it is
        // failed and the others go on.
        if (!PlaceTableBlocks(s) && !failed) {
            EventLogPostf("No good block for the bad-block table on DUT%d \n", socketNumber);
            failed = true;
        }
        if (failed && !m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME))
            noSocketLeft = true;
    }
    return noSocketLeft;
}

void BBMgrRBALGE25::BMPBufferGenerate() {
    dbgprintf("BBMgrRBA4LGE::BMPBufferGenerate()\n");
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        dbgprintf("BBMgrRBA4LGE::Make BadBlock Table Data\n");
        u8* page = m_BMPBuffer[s];
        std::memset(page, 0x00, MainBytes());
        const BadBlkInfo& info = m_stBadBlkInfo[s];
        RbaRedirectTable::Put(page, info.magic, info.dwBadBlkCnt, info.dwReDirectBlkIdx, m_bb_table[s], m_bb_listed[s],
                              m_usRBAStart);
        std::memset(page + MainBytes(), 0xFF, PageBytes() - MainBytes());
        SetSpareAreaValues(page);
    }
}
