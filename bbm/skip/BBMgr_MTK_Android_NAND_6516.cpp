#include "BBMgr_MTK_Android_NAND_6516.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "ose.h"

BB_SCHEME(BBMgr_MTK_Android_NAND_6516, "MTK Android Nand Writer 6516", 238, BBMgr_MTK6516)

namespace {
// 40 characters; the page holds them and their terminating zero.
constexpr char kMarkText[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
constexpr u32 kMarkTextBytes = sizeof kMarkText;
// Pages 0, 1, N-4 and N-2 carry the text; N-1 the list.
constexpr u32 kFewestPages = 4;
constexpr u32 kListEntryBytes = 4;
}  // namespace

BBMgr_MTK6516::~BBMgr_MTK6516() { dbgprintf("BBMgr_MTK6516: dtor\n"); }

void BBMgr_MTK6516::Initialize() {
    BadBlockMgr::Initialize();
    ReadMarkPosition();
    if (m_pages_per_blk < kFewestPages || m_main_bytes < kMarkTextBytes)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "The marker block needs at least 4 pages of 41 bytes");
    if (u64(m_blk_bad_max) * kListEntryBytes > m_page_bytes)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "The bad block list of %u blocks does not fit one page", m_blk_bad_max);
    RefuseCountBeyondDevice(BB_HERE);
    m_PageBuf_p.Allocate(*m_api_p, m_page_bytes, BB_HERE, "Not enough memory for the marker block pages");
    for (int s = 0; s < MAX_SOCKETS; ++s) std::memset(m_PageBuf_p[s], 0, m_page_bytes);
    m_MarkBlock = NumBlocksProgGet() - 1;
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_MarkBlock, 1);
    m_api_p->CommitBlockFlags();
    dbgprintf("BBMgr_MTK6516::Initialize\n");
}

void BBMgr_MTK6516::ReadMarkPosition() {
    u32 value = kDefaultPositionCode;
    m_api_p->SpecialFeatureGet("BB: mark position", &value);
    m_MarkPosition = value == kDefaultPositionCode ? kDefaultMarkPosition : value;
    // The zero byte must lie inside the page's spare area.
    if (u64(m_main_bytes) + 2 * u64(m_MarkPosition) >= m_page_bytes)
        ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "BB: mark position %u lies beyond the spare area", value);
}

bool BBMgr_MTK6516::BadBlocksReadNotify() {
    m_bSetBBTable = 0;
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    dbgprintf("MARK = %s\n", kMarkText);
    stop |= FailSocketsWithoutMarkerBlock();
    m_bSetBBTable = 1;
    dbgprintf("m_bSetBBTable = %d\n", int(m_bSetBBTable));
    return stop;
}

bool BBMgr_MTK6516::FailSocketsWithoutMarkerBlock() {
    // The erase through the translation would erase a bad marker block.
    const u32 lastBlock = m_dev_blocks - 1;
    bool stop = false;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!(ActiveSocketMask() & (1u << s)) || !ListedInRange(s, lastBlock, lastBlock)) continue;
        char line[64];
        std::snprintf(line, sizeof line, "Marker block %u is bad on Skt%d", lastBlock, int(SocketNumChange(s + 1)));
        stop |= FailSocket(s, line);
    }
    // The image blocks the job programs before the marker block must end
    // below it.
    const u32 last = m_MarkBlock == kNoBlock ? kNoBlock : LastProgrammedImageBlock(m_MarkBlock);
    if (last != kNoBlock)
        stop |= FailSocketsReaching(last, lastBlock, "Not enough good blocks below the marker block on Skt%d");
    return stop;
}

void BBMgr_MTK6516::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    if (logical == m_MarkBlock) {
        for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = m_dev_blocks - 1;
        return;
    }
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = SkipBlock(s, logical, lowerBound);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (physical[s] >= m_dev_blocks) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
}

int BBMgr_MTK6516::NeedBBMStyleErase() { return 1; }

bool BBMgr_MTK6516::IsMarkerPage(u32 page) const {
    const u32 n = m_pages_per_blk;
    return page == 0 || page == 1 || page == n - 4 || page == n - 2;
}

void BBMgr_MTK6516::BuildMarkerPage(u8* page) const {
    std::memset(page, 0xFF, m_page_bytes);
    std::memcpy(page, kMarkText, kMarkTextBytes);
    page[m_main_bytes + 2 * m_MarkPosition] = 0x00;
}

void BBMgr_MTK6516::BuildListPage(int socket, u8* page) const {
    std::memset(page, 0x00, m_page_bytes);
    const u32 fit = m_page_bytes / kListEntryBytes;
    for (u32 k = 0; k < m_bb_listed[socket] && k < fit; ++k)
        ByteOrder::PutBe32(page + k * kListEntryBytes, m_bb_table[socket][k].blk_num);
}

void BBMgr_MTK6516::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_SHARED;
    if (block != m_MarkBlock) return;
    if (page == m_pages_per_blk - 1) {
        // Before the bad blocks are known the page keeps the image data.
        if (!m_bSetBBTable) return;
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            BuildListPage(s, m_PageBuf_p[s]);
            data[s] = m_PageBuf_p[s];
        }
        return;
    }
    if (IsMarkerPage(page))
        BuildMarkerPage(m_PageBuf_p[0]);
    else
        std::memset(m_PageBuf_p[0], 0xFF, m_page_bytes);
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = m_PageBuf_p[0];
}
