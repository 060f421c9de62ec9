#include "BBMgr_Skip_ECC_BL.h"

#include <cstring>

#include "SmartMediaEcc21.h"
#include "ose.h"

BB_SCHEME(BBMgr_Skip_ECC_BL, "Skip ECC BL", 261, BBMgr_Skip_ECC_BL)

namespace {

constexpr u32 kTableAt = 8;        // main byte of table entry 0
constexpr u32 kTableEntriesWritten = 32;
constexpr u32 kSectorBytes = 256;  // one SmartMedia code each
constexpr u32 kCodeStride = 4;     // spare bytes per sector: three code bytes and one left erased
constexpr u32 kPageSlack = 100;    // the page buffer's room beyond a page

}  // namespace

BBMgr_Skip_ECC_BL::~BBMgr_Skip_ECC_BL() {
    dbgprintf("BBMgr_Skip_ECC_BL: dtor\n");
}

void BBMgr_Skip_ECC_BL::Initialize() {
    const u32 sectors = m_main_bytes / kSectorBytes;
    if (m_main_bytes % kSectorBytes != 0 || m_spare_bytes < kCodeStride * sectors)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "The page has no room for a code per 256-byte sector.");
    InitializePartitions(nullptr, true, true, BB_HERE);
    AllocateBootBuffers();
}

void BBMgr_Skip_ECC_BL::AllocateBootBuffers() {
    constexpr const char* kMessage = "Out of memory for the boot table pages";
    m_BootTable.Allocate(*m_api_p, kBootTableBytes, BB_HERE, kMessage);
    m_BootPage.Allocate(*m_api_p, m_full_page_bytes + kPageSlack, BB_HERE, kMessage);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memset(m_BootTable[s], 0xFF, m_BootTable.size());
        std::memset(m_BootPage[s], 0xFF, m_BootPage.size());
    }
}

void BBMgr_Skip_ECC_BL::MapBlocks() { MapPartitionBlocks("Not enough blocks in partition %d on SKT %d \n", BB_HERE); }

bool BBMgr_Skip_ECC_BL::BadBlocksReadNotify() {
    const bool stop = BBMgr_PartitionBase::BadBlocksReadNotify();
    if (stop) return stop;
    for (int s = 0; s < MAX_SOCKETS; ++s)
        for (u32 i = 0; i < kBootTableBytes; ++i)
            m_BootTable[s][i] = i + 1 < m_dev_blocks ? u8(m_BlockMap[s][i + 1]) : 0xFF;
    return stop;
}

void BBMgr_Skip_ECC_BL::BuildBootPage(int s, const u8* imagePage) {
    u8* page = m_BootPage[s];
    std::memset(page, 0xFF, m_full_page_bytes);
    std::memcpy(page, imagePage, m_main_bytes);
    std::memcpy(page + kTableAt, m_BootTable[s], kTableEntriesWritten);
    u8* spare = page + m_main_bytes;
    for (u32 j = 0; j < m_main_bytes / kSectorBytes; ++j)
        SmartMediaEcc21(page + kSectorBytes * j, &spare[kCodeStride * j + 1], &spare[kCodeStride * j],
                        &spare[kCodeStride * j + 2]);
}

void BBMgr_Skip_ECC_BL::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                    ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != 0 || page != 0 || !data[0]) return;
    const u8* imagePage = data[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        BuildBootPage(s, imagePage);
        data[s] = m_BootPage[s];
    }
}
