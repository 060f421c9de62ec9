#include "BBMgr_Skip_BBT.h"

#include <cstring>

#include "ByteOrder.h"
#include "ose.h"

BB_SCHEME(BBMgr_Skip_BBT, "Skip BBT", 247, BBMgr_Skip_BBT)

namespace {
constexpr char kEndBlockSetting[] = "Special partition end block";
// The page buffers carry a margin beyond the page.
constexpr u32 kPageMargin = 100;
}  // namespace

BBMgr_Skip_BBT::~BBMgr_Skip_BBT() { dbgprintf("BBMgr_Skip: dtor\n"); }

u32 BBMgr_Skip_BBT::EntriesPerPage() const { return m_main_bytes / 2; }
u32 BBMgr_Skip_BBT::PageBufferBytes() const { return m_page_bytes + kPageMargin; }

void BBMgr_Skip_BBT::Initialize() {
    BadBlockMgr::Initialize();
    if (m_blk_bad_max >= m_dev_blocks || EntriesPerPage() == 0)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Skip BBT: no room for the block table");
    m_TableEntries = m_dev_blocks - m_blk_bad_max;
    // Erased when first taken.
    if (!m_Table.size()) {
        m_Table.Allocate(*m_api_p, m_TableEntries + 1, BB_HERE, "Allocation of block table failed.");
        for (int s = 0; s < MAX_SOCKETS; ++s) std::memset(m_Table[s], 0xFF, 2 * (m_TableEntries + 1));
    }
    if (!m_PageBuf.size()) {
        m_PageBuf.Allocate(*m_api_p, PageBufferBytes(), BB_HERE, "Allocation of block table failed.");
        for (int s = 0; s < MAX_SOCKETS; ++s) std::memset(m_PageBuf[s], 0xFF, PageBufferBytes());
    }
    u32 endBlock = m_dev_blocks;
    m_api_p->SpecialFeatureGet(kEndBlockSetting, &endBlock);
    m_EndBlock = u16(endBlock);
    for (u32 block = m_EndBlock; block < m_dev_blocks; ++block) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, block, 0);
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, 0, 1);
    m_api_p->CommitBlockFlags();
}

bool BBMgr_Skip_BBT::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    mapblock();
    return stop;
}

int BBMgr_Skip_BBT::mapblock() {
    u32 physical[MAX_SOCKETS];
    for (u32 i = 0; i < m_TableEntries; ++i) {
        BBMgr_Skip::BlockNumTranslate(i, physical, 0);
        for (int s = 0; s < MAX_SOCKETS; ++s) m_Table[s][i] = u16(physical[s]);
    }
    return 1;
}

void BBMgr_Skip_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                 ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_SHARED;
    if (block != 0) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        BuildTablePage(s, page);
        data[s] = m_PageBuf[s];
    }
}

// Full pages before the last table page hold E entries each; the last holds
// the entries up to L short of N, L the socket's stored bad blocks; pages
// after it are erased.
void BBMgr_Skip_BBT::BuildTablePage(int socket, u32 page) {
    const u32 perPage = EntriesPerPage();
    const u32 lastPage = (m_TableEntries + perPage) / perPage - 1;  // ceil((N + 1) / E) - 1
    u32 first = page * perPage, end = first;
    if (page < lastPage) {
        end = first + perPage;
    } else if (page == lastPage) {
        const u32 remainder = m_TableEntries % perPage;
        const u32 listed = m_bb_listed[socket];
        end = first + (listed < remainder ? remainder - listed : 0);
    }
    u8* buffer = m_PageBuf[socket];
    std::memset(buffer, 0xFF, m_page_bytes);
    for (u32 i = first; i < end; ++i) ByteOrder::PutBe16(buffer + 2 * (i - first), m_Table[socket][i]);
}
