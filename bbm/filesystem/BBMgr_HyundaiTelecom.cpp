#include "BBMgr_HyundaiTelecom.h"

#include <cstring>

#include "ByteOrder.h"
#include "ModuleNames.h"
#include "NandHammingEcc.h"
#include "PartitionMap.h"
#include "ose.h"

BB_SCHEME(BBMgr_HyundaiTelecom, "HYUNDAI", 218, BBMgrHYUNDAI)

namespace {

constexpr u32 kHeaderBytes = 4;
constexpr u32 kEntryBytes = 4;
constexpr u32 kCodeAt = 6;  // spare byte of the first code byte
constexpr u32 kMainBytes = 2048, kSpareBytes = 64;

}  // namespace

BBMgrHYUNDAI::~BBMgrHYUNDAI() { dbgprintf("BBMgrHYUNDAI: dtor\n"); }

void BBMgrHYUNDAI::Initialize() {
    const u32 d = m_dev_blocks;
    // The physical table blocks exist only for these sizes, and the table
    // page's code only for this page.
    if (d != 1024 && d != 2048) ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Device size not supported.");
    if (m_main_bytes != kMainBytes || m_spare_bytes != kSpareBytes)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Page size not supported.");
    m_usRBAStart = d - 20 * (d / 1024) - 2;
    m_usRBASize = d - m_usRBAStart - 2;
    m_usUBAStart = 0;
    m_usUBASize = m_usRBAStart - 1;
    m_BBTBlock = d - 2;
    m_BBTDupBlock = d - 1;
    EventLogPostf("Device Total Blocks=%d, Reserved Area Blocks = %d", int(d), int(m_usRBASize));
    EventLogPostf("User Block Start=%d", 0);
    if (m_img_blocks > d) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Image blks exceed device blks");
    if (m_blk_bad_max > m_usRBASize) m_blk_bad_max = m_usRBASize;
    BadBlockMgr::Initialize();
    dwBlockMap.Allocate(*m_api_p, d, BB_HERE, "Unable to allocate memory.");
    m_BMPBuffer.Allocate(*m_api_p, PageBytes(), BB_HERE, "Unable to allocate memory.");
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memset(dwBlockMap[s], 0xFF, 4 * d);
        std::memset(m_BMPBuffer[s], 0xFF, PageBytes());
    }
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_BBTBlock, 1);
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_BBTDupBlock, 1);
    m_api_p->CommitBlockFlags();
    for (u32 b = m_usRBAStart; b <= d - 3; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->CommitBlockFlags();
}

void BBMgrHYUNDAI::SetSpareAreaValues(const u8* mainArea, u8* spareArea) {
    EccGen_S(const_cast<u8*>(mainArea), spareArea + kCodeAt);
}

u32 BBMgrHYUNDAI::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgrHYUNDAI::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrHYUNDAI::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (logical >= m_dev_blocks || !dwBlockMap[0]) ErrorRaise(ERR_SCHEME, __LINE__, kFile, "");
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = dwBlockMap[s][logical];
}

void BBMgrHYUNDAI::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                               ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page != 0 || (block != m_BBTBlock && block != m_BBTDupBlock)) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = m_BMPBuffer[s];
}

bool BBMgrHYUNDAI::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // The answer stays the base's: the sockets failed here are reported
    // through SocketFail and the engine goes on with the others.
    MapBlocks();
    BMPBufferGenerate();
    return false;
}

bool BBMgrHYUNDAI::AssignReplacements(int s) {
    BadBlkTable* list = m_bb_table[s];
    u32 count = 0, j = m_dev_blocks - 3, i = 0;
    // The first reserved block is never a replacement.
    for (; i < m_bb_listed[s] && j > m_usRBAStart; ++i) {
        list[i].aux = kNoBlock;
        if (list[i].blk_num > m_usRBAStart) continue;
        while (j > m_usRBAStart && PartitionMap::Listed(*this, s, j)) {
            --j;
            ++count;
        }
        if (j <= m_usRBAStart) break;
        list[i].aux = j--;
        ++count;
    }
    m_badBlkCount[s] = u16(count);
    bool allPlaced = true;
    for (; i < m_bb_listed[s]; ++i) {
        list[i].aux = kNoBlock;
        if (list[i].blk_num <= m_usRBAStart) allPlaced = false;
    }
    return allPlaced;
}

bool BBMgrHYUNDAI::MapBlocks() {
    bool noSocketLeft = false;
    const u32 deviceTableBlock = m_dev_blocks - 2;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const int socketNumber = int(SocketNumChange(u32(s) + 1));
        bool failed = false;
        if (!AssignReplacements(s)) {
            // A user block left without a replacement goes nowhere on this
            // socket rather than over block 0.
            EventLogPostf("Not enough blocks for bad block replacement on DUT%d \n", socketNumber);
            failed = true;
        }
        for (u32 b = 0; b < m_dev_blocks; ++b) dwBlockMap[s][b] = b;
        for (u32 i = 0; i < m_bb_listed[s]; ++i) dwBlockMap[s][m_bb_table[s][i].blk_num] = m_bb_table[s][i].aux;
        dbgprintf("dwDeviceBlk : %d\n", int(deviceTableBlock));
        for (u32 copy = 0; copy < 2; ++copy) {
            dwBlockMap[s][m_BBTBlock + copy] = deviceTableBlock + copy;
            if (!PartitionMap::Listed(*this, s, deviceTableBlock + copy)) continue;
            EventLogPostf("Not enough blocks for bad block table area %d on DUT%d \n", int(deviceTableBlock + copy),
                          socketNumber);
            failed = true;
        }
        if (failed && !m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME))
            noSocketLeft = true;
    }
    return noSocketLeft;
}

void BBMgrHYUNDAI::BMPBufferGenerate() {
    dbgprintf("BBMgrRBA4LGE::BMPBufferGenerate()\n");
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        dbgprintf("BBMgrRBA4LGE::Make BadBlock Table Data\n");
        u8* page = m_BMPBuffer[s];
        std::memset(page, 0xFF, PageBytes());
        ByteOrder::PutBe16(page, kMagic);
        ByteOrder::PutLe16(page + 2, m_badBlkCount[s]);
        u8* entry = page + kHeaderBytes;
        for (u32 i = 0; i < m_bb_listed[s]; ++i) {
            const BadBlkTable& e = m_bb_table[s][i];
            // A listed block without a replacement gets no entry.
            if (e.blk_num >= m_BBTBlock || e.aux == kNoBlock) continue;
            ByteOrder::PutLe16(entry, u16(e.blk_num));
            ByteOrder::PutLe16(entry + 2, u16(e.aux));
            entry += kEntryBytes;
        }
        SetSpareAreaValues(page, page + m_main_bytes);
    }
}
