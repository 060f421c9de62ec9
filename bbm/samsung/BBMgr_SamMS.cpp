#include "BBMgr_SamMS.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "ByteOrder.h"
#include "NandHammingEcc.h"
#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_SamMS, "Samsung Windows CE style", 16, BBMgr_SamMS)

namespace {

constexpr u16 kGoodBlock = 0xFFFF;
constexpr u32 kCodeInSpare = 8;
constexpr u32 kCodeBytes = 3;
constexpr u32 kCodedBytes = 512;

}  // namespace

BBMgr_SamMS::~BBMgr_SamMS() { dbgprintf("BBMgr_SamMS: dtor\n"); }

// Slot b + 1 of a run of W slots per page, each page followed by its spare area.
u32 BBMgr_SamMS::EntryOffset(u32 block) const {
    return 2 + 2 * block + 2 * m_spare_size * ((block + 1) / m_page_size);
}

u8* BBMgr_SamMS::GetPointerToBlockInBBFI(u8* buffer, u32 block) { return buffer + EntryOffset(block); }

void BBMgr_SamMS::Initialize() {
    const u32 P = m_pages_per_blk, D = m_dev_blocks, X = m_blk_bad_max;
    // The table block, its replacements and the user blocks must all exist,
    // and the candidates stepping down below the table block must stay
    // above block 0 even when the socket has the most bad blocks allowed.
    if (P < 2 || m_page_size < 2 || D < 2 * u64(X) + 4)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Layout does not fit the device.");
    // Every entry, and the spare copy and code of each completed page, lie
    // inside the table pages.
    const u64 tableBytes = u64(P - 1) * m_page_bytes;
    u64 needed = EntryOffset(D - 1) + 2;
    for (u32 b = m_page_size - 2; b < D; b += m_page_size) {
        const u64 spareAt = EntryOffset(b) + 2;
        const u64 spareEnd = spareAt + (m_spare_bytes > kCodeInSpare + kCodeBytes ? m_spare_bytes : 11);
        const u64 pageEnd = spareAt - 2 * u64(m_page_size) + kCodedBytes;
        needed = std::max(needed, std::max(spareEnd, pageEnd));
    }
    if (needed > tableBytes) ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Bad block table exceeds the table block.");

    m_FirstPage.Allocate(*m_api_p, m_page_bytes, BB_HERE, "Allocation of first page Failed.");
    m_NextPage.Allocate(*m_api_p, m_page_bytes, BB_HERE, "Allocation of next page Failed.");
    m_FirstSpare.Allocate(*m_api_p, m_spare_bytes, BB_HERE, "Allocation of first spare Failed.");
    u8* first = m_FirstPage;
    // An image shorter than one page has no first page to place.
    if (m_api_p->ImageDataRead(0, &first, m_page_bytes) < m_page_bytes || !first)
        ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    if (first != m_FirstPage) std::memcpy(m_FirstPage, first, m_page_bytes);
    std::memcpy(m_FirstSpare, m_FirstPage + m_main_bytes, m_spare_bytes);
    m_BBFISize = u32(tableBytes);
    m_pBBFI.Allocate(*m_api_p, m_BBFISize, BB_HERE, "Allocation of BBFI Failed.");
    BadBlockMgr::Initialize();
}

u32 BBMgr_SamMS::NumBlocksProgGet() {
    const u32 blocks = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < blocks ? m_img_blocks : blocks;
}

u32 BBMgr_SamMS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_SamMS::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (logical == TableBlockLogical()) {
            physical[s] = m_socket[s].m_BBFIBlk;
            continue;
        }
        if (logical >= m_dev_blocks) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
        const u16 entry = ByteOrder::GetLe16(GetPointerToBlockInBBFI(m_pBBFI[s], logical));
        physical[s] = entry == kGoodBlock ? logical : entry;
    }
}

bool BBMgr_SamMS::IsListed(int s, u32 block) const {
    for (u32 i = 0; i < m_bb_listed[s]; ++i)
        if (m_bb_table[s][i].blk_num == block) return true;
    return false;
}

bool BBMgr_SamMS::FailSocket(int s) {
    EventLogPostf("Number of bad blocks exceeds maximum on dut%d", int(SocketNumChange(u32(s) + 1)));
    return m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
}

void BBMgr_SamMS::CompletePage(u8* buffer, u32 block) {
    u8* spare = buffer + EntryOffset(block) + 2;
    std::memcpy(spare, m_FirstSpare, m_spare_bytes);
    make_ecc_512(spare - 2 * m_page_size);
    std::memcpy(spare + kCodeInSpare, ecc_gen, kCodeBytes);
}

bool BBMgr_SamMS::BuildTable(int s) {
    SocketTable& table = m_socket[s];
    u8* buffer = m_pBBFI[s];
    const u32 D = m_dev_blocks, X = m_blk_bad_max, lowestSpare = D - X - 1;
    table.m_BBFIBlk = table.m_BBFICount = table.m_BBFINext = 0;
    std::memset(buffer, 0xFF, m_BBFISize);

    u32 candidate = D - 1;
    while (IsListed(s, candidate) && candidate > D - X - 2) {
        ++table.m_BBFICount;
        --candidate;
    }
    table.m_BBFIBlk = candidate;
    if (table.m_BBFICount >= X) return false;

    u32 next = table.m_BBFIBlk - 1;
    for (u32 b = 0; b < D; ++b) {
        if (IsListed(s, b)) {
            ++table.m_BBFICount;
            // A bad candidate is counted as it is stepped over, and again
            // when the walk reaches it, as the table-block search counts.
            while (IsListed(s, next) && next > lowestSpare) {
                ++table.m_BBFICount;
                --next;
            }
            // Replacements come only from the blocks above the user area.
            if (next < lowestSpare || IsListed(s, next)) return false;
            ByteOrder::PutLe16(GetPointerToBlockInBBFI(buffer, b), u16(next));
            --next;
        }
        if ((b + 2) % m_page_size == 0) CompletePage(buffer, b);
    }
    table.m_BBFINext = next;
    if (table.m_BBFICount >= X) return false;
    ByteOrder::PutLe16(buffer, u16(table.m_BBFICount));
    return true;
}

bool BBMgr_SamMS::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noSocketLeft = false;
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (!BuildTable(s) && !FailSocket(s)) noSocketLeft = true;
    return noSocketLeft;
}

void BBMgr_SamMS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                              ImagePageInfo& window) {
    mode = DATA_MODE_SHARED;
    const u32 P = m_pages_per_blk;
    if (block == TableBlockLogical()) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            if (page == 0) {
                data[s] = m_FirstPage;
                continue;
            }
            if (page >= P) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Bad pBFFI");
            data[s] = m_pBBFI[s] + (page - 1) * m_page_bytes;
        }
        return;
    }
    if (page + 1 < P) {
        BadBlockMgr::PageDataGet(block, page + 1, mode, data, window);
        return;
    }
    if (block == window.first_blk + window.num_blks - 1) {
        ReadNextBlockPage0(block);
        for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = m_NextPage;
        return;
    }
    BadBlockMgr::PageDataGet(block + 1, 0, mode, data, window);
}

void BBMgr_SamMS::ReadNextBlockPage0(u32 block) {
    // Past the image's end there is nothing to write: the page stays erased.
    std::memset(m_NextPage, 0xFF, m_page_bytes);
    const u64 offset = u64(block + 1) * m_pages_per_blk * m_page_bytes;
    if (offset > 0xFFFFFFFFu) return;
    u8* next = m_NextPage;
    u32 got = m_api_p->ImageDataRead(u32(offset), &next, m_page_bytes);
    if (got > m_page_bytes) got = m_page_bytes;
    if (next && next != m_NextPage) std::memcpy(m_NextPage, next, got);
}
