#include "BBMgr_RBA_LGE14.h"

#include <cstring>

#include "ModuleNames.h"
#include "PartitionMap.h"
#include "RbaRedirectTable.h"
#include "ReedSolomonPairSwapped.h"
#include "ose.h"

BB_SCHEME(BBMgr_RBA_LGE14, "RBALGE14", 277, BBMgrRBALGE14)

namespace {

constexpr u32 kDataBytes = 512;
constexpr u32 kCodeAt = kDataBytes + 6;  // parity bytes 6-15 of the chunk
constexpr u32 kTableBlock = 959;
constexpr u32 kRbaStart = 960;

}  // namespace

BBMgrRBALGE14::~BBMgrRBALGE14() { dbgprintf("BBMgrRBALGE14: dtor\n"); }

void BBMgrRBALGE14::Calculate_ECC(u8* sector) { ReedSolomonPairSwapped::Encode(sector, sector + kCodeAt); }

void BBMgrRBALGE14::Initialize() {
    m_usUBAStart = 1;
    m_usUBASize = kTableBlock;
    m_BBTBlock = kTableBlock;
    m_usRBAStart = kRbaStart;
    if (m_dev_blocks <= kRbaStart)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Layout needs more than %d blocks, device has %d.", int(kRbaStart),
                    int(m_dev_blocks));
    // The sectors must fill the page buffer exactly.
    if (Sectors() * kSectorBytes != PageBytes()) ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Page size not supported.");
    m_usRBASize = m_dev_blocks - kRbaStart;
    EventLogPostf("Device Total Blocks=%d, Reserved Area Blocks = %d", int(m_dev_blocks), int(m_usRBASize));
    EventLogPostf("User Block Start=%d", int(m_usUBAStart));
    if (m_img_blocks > m_dev_blocks) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Image blks exceed device blks");
    RefuseOtherWidths(BB_HERE);
    if (m_blk_bad_max > m_usRBASize) m_blk_bad_max = m_usRBASize;
    const u32 tableBytes = RbaRedirectTable::kHeaderBytes + RbaRedirectTable::kEntryBytes * m_blk_bad_max;
    if (tableBytes > Sectors() * kDataBytes) ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Table page cannot hold the table.");
    BadBlockMgr::Initialize();
    if (!m_PBankpage) {
        m_PBankpage.Allocate(*m_api_p, PageBytes(), BB_HERE, "No enough space for malloc m_PBankpage.");
        BuildPage(m_PBankpage, nullptr, 0);
    }
    dwBlockMap.Allocate(*m_api_p, m_dev_blocks, BB_HERE, "Unable to allocate memory.");
    m_BMPBuffer.Allocate(*m_api_p, PageBytes(), BB_HERE, "Unable to allocate memory.");
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memset(dwBlockMap[s], 0xFF, 4 * m_dev_blocks);
        std::memset(m_BMPBuffer[s], 0x00, PageBytes());
    }
    m_tableBytes.Allocate(*m_api_p, tableBytes, BB_HERE, "Unable to allocate memory.");
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_BBTBlock, 1);
    m_api_p->CommitBlockFlags();
    for (u32 b = m_usRBAStart; b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->CommitBlockFlags();
}

void BBMgrRBALGE14::BuildPage(u8* page, const u8* table, u32 tableBytes) const {
    for (u32 i = 0; i < Sectors(); ++i) {
        u8* sector = page + kSectorBytes * i;
        std::memset(sector, 0x00, kDataBytes);
        std::memset(sector + kDataBytes, 0xFF, kSectorBytes - kDataBytes);
        const u32 from = kDataBytes * i;
        if (from < tableBytes) std::memcpy(sector, table + from, tableBytes - from < kDataBytes ? tableBytes - from : kDataBytes);
        Calculate_ECC(sector);
    }
}

u32 BBMgrRBALGE14::NumBlocksProgGet() { return m_usUBASize + 1; }

u32 BBMgrRBALGE14::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrRBALGE14::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (logical >= m_dev_blocks || !dwBlockMap[0]) ErrorRaise(ERR_SCHEME, __LINE__, kFile, "");
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = dwBlockMap[s][logical];
}

void BBMgrRBALGE14::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != m_BBTBlock) return;
    mode = page == 0 ? DATA_MODE_PER_SOCKET : DATA_MODE_SHARED;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = page == 0 ? m_BMPBuffer[s] : m_PBankpage;
}

bool BBMgrRBALGE14::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    MapBlocks();
    BMPBufferGenerate();
    return false;
}

void BBMgrRBALGE14::MapBlocks() {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (PartitionMap::Listed(*this, s, 0)) {
            EventLogPostf("0 block is bad block on DUT%d \n", int(SocketNumChange(u32(s) + 1)));
            m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
        }
        u32 count = 0;
        for (u32 i = 0; i < m_bb_listed[s]; ++i)
            if (m_bb_table[s][i].blk_num < m_usRBAStart) ++count;
        m_reDirectBlkIdx[s] = RbaRedirectTable::Redirect(*this, s, m_dev_blocks - 1, m_usRBAStart, count);
        m_badBlkCount[s] = count;
        for (u32 b = 0; b < m_dev_blocks; ++b) dwBlockMap[s][b] = b + 1 < m_dev_blocks ? b + 1 : kNoBlock;
        for (u32 i = 0; i < m_bb_listed[s]; ++i) {
            const u32 bad = m_bb_table[s][i].blk_num;
            if (bad >= 1 && bad < m_usRBAStart) dwBlockMap[s][bad - 1] = m_bb_table[s][i].aux;
        }
        dwBlockMap[s][m_BBTBlock] = 0;
    }
}

void BBMgrRBALGE14::BMPBufferGenerate() {
    dbgprintf("BBMgrRBA4LGE::BMPBufferGenerate()\n");
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        dbgprintf("BBMgrRBA4LGE::Make BadBlock Table Data\n");
        const u32 written = RbaRedirectTable::Put(m_tableBytes, kMagic, m_badBlkCount[s], m_reDirectBlkIdx[s],
                                                  m_bb_table[s], m_bb_listed[s], m_usRBAStart);
        BuildPage(m_BMPBuffer[s], m_tableBytes, written);
    }
}
