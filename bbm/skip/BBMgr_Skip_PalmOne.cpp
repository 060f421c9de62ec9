#include "BBMgr_Skip_PalmOne.h"

#include <cstring>

#include "ByteOrder.h"
#include "Crc.h"
#include "ose.h"

BB_SCHEME(BBMgr_Skip_PalmOne, "Skip PalmOne", 39, BBMgr_Skip_PalmOne)

namespace {

constexpr Crc kCrc32Bzip2(Crc::Model{32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0xFFFFFFFF});

constexpr u32 kSignature = 0xCEFAADBA;
constexpr u32 kEnd = 0xAFDEFECA;
constexpr u32 kLargePage = 2048;
constexpr u32 kSmallPageMarkOffset = 5;
// Blocks below this count as early; more than two of them fail a socket.
constexpr u32 kEarlyBlocks = 4;
constexpr u32 kEarlyBadAllowed = 2;
// Signature, count and end marker around the entries.
constexpr u32 kFrameBytes = 12;
constexpr u32 kCrcBytes = 4;

}  // namespace

BBMgr_Skip_PalmOne::~BBMgr_Skip_PalmOne() { dbgprintf("BBMgr_Skip_PalmOne: dtor\n"); }

// Room for half the device's blocks, and never less than a socket may list.
u32 BBMgr_Skip_PalmOne::ListCapacity() const {
    const u32 half = m_dev_blocks / 2;
    return half > m_blk_bad_max ? half : m_blk_bad_max;
}

void BBMgr_Skip_PalmOne::Initialize() {
    if (m_pages_per_blk <= kListPage)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Skip PalmOne needs at least 16 pages a block");
    if (kFrameBytes + 4 * u64(m_blk_bad_max) > m_page_size || m_spare_bytes < kCrcBytes + 1)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Bad block list does not fit in one page");
    m_ListSignature = kSignature;
    m_ListEnd = kEnd;
    constexpr char kNoMemory[] = "Allocation of bad block list failed.";
    m_ListPage.Allocate(*m_api_p, m_full_page_bytes, BB_HERE, kNoMemory);
    m_BadList.Allocate(*m_api_p, ListCapacity(), BB_HERE, kNoMemory);
    m_BadHi.Allocate(*m_api_p, ListCapacity(), BB_HERE, kNoMemory);
    m_BadLo.Allocate(*m_api_p, ListCapacity(), BB_HERE, kNoMemory);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        m_ListCount[s] = 0;
        std::memset(m_ListPage[s], 0xFF, m_full_page_bytes);
        std::memset(m_BadList[s], 0xFF, 4 * ListCapacity());
    }
    m_bb_mark_offset = m_page_size == kLargePage ? 0 : kSmallPageMarkOffset;
    BadBlockMgr::Initialize();
}

void BBMgr_Skip_PalmOne::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    SkipTranslate(logical, physical, lowerBound, BB_HERE);
}

bool BBMgr_Skip_PalmOne::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    MapBlocks();
    return stop;
}

void BBMgr_Skip_PalmOne::MapBlocks() {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const u32 count = m_bb_listed[s];
        u32 early = 0;
        for (u32 k = 0; k < count; ++k) {
            const u32 block = m_bb_table[s][k].blk_num;
            if (block < kEarlyBlocks && ++early > kEarlyBadAllowed) {
                EventLogPostf("Too many early bad blocks on Skt%d", s);
                m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
            }
            m_BadLo[s][k] = u8(block);
            m_BadHi[s][k] = u8(block >> 8);
        }
        for (u32 k = 0; k < count; ++k) m_BadList[s][k] = u32(m_BadLo[s][k]) | u32(m_BadHi[s][k]) << 8;
        m_ListCount[s] = count;
    }
}

void BBMgr_Skip_PalmOne::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                     ImagePageInfo& window) {
    if (block != 0 || page != kListPage) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        BuildListPage(s);
        data[s] = m_ListPage[s];
    }
}

void BBMgr_Skip_PalmOne::BuildListPage(int socket) {
    u8* page = m_ListPage[socket];
    std::memset(page, 0xFF, m_full_page_bytes);
    const u32 count = m_ListCount[socket];
    ByteOrder::PutBe32(page, m_ListSignature);
    ByteOrder::PutLe32(page + 4, count);
    for (u32 k = 0; k < count; ++k) ByteOrder::PutLe32(page + 8 + 4 * k, m_BadList[socket][k]);
    ByteOrder::PutBe32(page + 8 + 4 * count, m_ListEnd);
    const u32 crc = calc_crc(page, int(m_page_size));
    const u32 crcAt = m_bb_mark_offset == 0 ? m_page_size + 1 : m_page_size & ~3u;
    ByteOrder::PutLe32(page + crcAt, crc);
}

u32 BBMgr_Skip_PalmOne::calc_crc(const u8* bytes, int length) {
    if (length < 4) return 0;
    const u32 head = u32(length) - 4;
    return kCrc32Bzip2.Compute(bytes, head) ^ ByteOrder::GetBe32(bytes + head);
}
