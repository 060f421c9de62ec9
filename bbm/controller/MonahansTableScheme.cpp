#include "MonahansTableScheme.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Monahans_BCH.h"
#include "NRRemapTable.h"
#include "ose.h"

namespace {

constexpr u32 kSpareBytes = 64;
constexpr u32 kPieceBytes = 512;
constexpr u32 kUnprogrammedPages = 23;  // below the table page
constexpr u32 kBchSpareFrom = 32;

bool Listed(const BadBlockMgr::BadBlkTable* list, u32 entries, u32 block) {
    for (u32 k = 0; k < entries; ++k)
        if (list[k].blk_num == block) return true;
    return false;
}

}  // namespace

MonahansTableScheme::MonahansTableScheme(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BadBlockMgr(params, markOffset), m_next_reserved_blk(params.dev_blocks) {}

void MonahansTableScheme::CheckSpareArea(SourcePlace place) {
    if (m_spare_bytes != kSpareBytes)
        ErrorRaise(ERR_SETTINGS, place.line, place.file, "Only Large page devices supportted by this BBM now");
}

void MonahansTableScheme::CheckTableFits(SourcePlace place) {
    if (NRRemapTable::Bytes(m_reserved_blks) >= m_main_bytes)
        ErrorRaise(ERR_SETTINGS, place.line, place.file, "No Enough space for the BB table\n");
}

void MonahansTableScheme::DeselectReservedTop() {
    for (u32 block = m_dev_blocks - m_reserved_blks; block < m_dev_blocks; ++block)
        m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, block, 0);
    m_api_p->CommitBlockFlags();
}

void MonahansTableScheme::AllocateBuffers(SourcePlace place) {
    m_repl_blk.Allocate(*m_api_p, std::max<u32>(m_reserved_blks, 1), place, "No Enough memory allocated\n");
    m_table_page.Allocate(*m_api_p, m_page_bytes, place, "No Enough memory allocated\n");
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memset(m_table_page[s], 0xFF, m_page_bytes);
        m_replaced[s] = 0;
    }
}

u32 MonahansTableScheme::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_reserved_blks); }

u32 MonahansTableScheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

void MonahansTableScheme::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    BlockNumTranslate(logical, physical, 0);
}

// Only entries that got a replacement are looked up: a socket failed with
// more bad blocks than the area holds keeps its identity map.
void MonahansTableScheme::TranslateAt(u32 logical, u32 physical[MAX_SOCKETS], SourcePlace where) {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        physical[s] = logical;
        for (u32 j = 0; j < m_replaced[s]; ++j)
            if (m_bb_table[s][j].blk_num == logical) {
                physical[s] = m_repl_blk[s][j];
                break;
            }
    }
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (physical[s] >= m_dev_blocks) ErrorRaise(ERR_SCHEME, where.line, where.file, nullptr);
}

void MonahansTableScheme::PageDataAt(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                     ImagePageInfo& window, SourcePlace where) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) ErrorRaise(ERR_SCHEME, where.line, where.file, nullptr);
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != 0) return;
    if (page == m_pages_per_blk - 1) {
        const u32 from = std::min(NRRemapTable::Bytes(m_reserved_blks), m_page_bytes);
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            std::memcpy(m_table_page[s] + from, data[s] + from, m_page_bytes - from);
            WriteCheckBytes(m_table_page[s]);
            data[s] = m_table_page[s];
        }
    } else if (page + 1 + kUnprogrammedPages >= m_pages_per_blk && LeavesPageUnprogrammed(page)) {
        for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = nullptr;
    }
}

bool MonahansTableScheme::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noSocketLeft = false;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        OnSocketTurn(s);
        if (!BuildSocketTable(s)) noSocketLeft = true;
    }
    return noSocketLeft;
}

void MonahansTableScheme::OnUnsupportedWordSize() { dbgprintf("Not Supportted A\n"); }

bool MonahansTableScheme::FailSocket(int socket, const char* line) {
    m_api_p->EventLogPost(line);
    return m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << socket), 0, FAIL_DETAIL_SCHEME);
}

// Answers false when failing this socket left none.
bool MonahansTableScheme::BuildSocketTable(int socket) {
    u8* page = m_table_page[socket];
    std::memset(page, 0xFF, m_page_bytes);
    m_replaced[socket] = 0;
    const u32 listed = m_bb_listed[socket];
    if (listed > m_reserved_blks) {
        char line[96];
        std::snprintf(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", int(listed),
                      int(SocketNumChange(socket + 1)), int(m_reserved_blks));
        return FailSocket(socket, line);
    }
    AssignReplacements(socket);
    char line[112];
    if (!ReplacementsServeTheImage(socket, line, sizeof line)) return FailSocket(socket, line);
    m_replaced[socket] = listed;
    const u32 noReplacementFrom = m_next_reserved_blk - m_reserved_blks;
    if (!NRRemapTable::Write(page, m_bb_table[socket], m_repl_blk[socket], listed, noReplacementFrom, m_dev_word_size))
        OnUnsupportedWordSize();
    return true;
}

bool MonahansTableScheme::ProgramsImageOn(u32 block) {
    return block < NumBlocksProgGet() && m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, block);
}

// A bad block the job writes needs a table entry that names its
// replacement (the table shows none for a bad block at or above the area's
// first block), a replacement on the device, and one that gets no image
// data of its own; bad blocks the job does not write need nothing.
bool MonahansTableScheme::ReplacementsServeTheImage(int socket, char* line, u32 lineBytes) {
    const int dut = int(SocketNumChange(u32(socket) + 1));
    const u32 noReplacementFrom = m_next_reserved_blk - m_reserved_blks;
    for (u32 j = 0; j < m_bb_listed[socket]; ++j) {
        const u32 bad = m_bb_table[socket][j].blk_num;
        const u32 replacement = m_repl_blk[socket][j];
        if (!ProgramsImageOn(bad)) continue;
        const char* format = nullptr;
        if (bad >= noReplacementFrom)
            format = "Bad block %u on DUT%d lies at or above the reserved area, where the table names no replacement";
        else if (replacement >= m_dev_blocks)
            format = "Bad block %u on DUT%d has no replacement on the device";
        else if (ProgramsImageOn(replacement))
            format = "Bad block %u on DUT%d needs block %u as its replacement, which the image also programs";
        if (!format) continue;
        std::snprintf(line, lineBytes, format, unsigned(bad), dut, unsigned(replacement));
        return false;
    }
    return true;
}

// The lowest bad block takes the first free block (one not listed) met
// from the counting end, the next bad block the next, and so on; bad
// blocks inside the area take their turn too. The list is ascending.
void MonahansTableScheme::AssignReplacements(int socket) {
    const BadBlkTable* list = m_bb_table[socket];
    const u32 listed = m_bb_listed[socket];
    const bool down = CountsDown();
    u32 next = down ? m_next_reserved_blk : ReplacementArea().first;
    for (u32 j = 0; j < listed; ++j) {
        u32 found = kNoBlock;
        if (down) {
            while (next > 0 && found == kNoBlock)
                if (!Listed(list, listed, --next)) found = next;
        } else {
            for (; next < m_dev_blocks && found == kNoBlock; ++next)
                if (!Listed(list, listed, next)) found = next;
        }
        m_repl_blk[socket][j] = found;
    }
}

void MonahansTableScheme::PutSixBytePieceCodes(u8* page, const u8 ecc[6], u32 piece, bool swap) const {
    u8* at = page + m_main_bytes + 40 + 6 * piece;
    for (u32 i = 0; i < 6; ++i) at[i] = ecc[swap ? (i ^ 1) : i];
}

void MonahansTableScheme::CheckBootRomPage(SourcePlace place) {
    if (m_main_bytes + kBchSpareFrom != kBootRomEccDataBytes)
        ErrorRaisef(ERR_LAYOUT, place.line, place.file, "Only 2048 byte pages are coded for the boot ROM, not %u",
                    m_main_bytes);
}

void MonahansTableScheme::WriteBootRomCheckBytes(u8* page) const {
    u8 ecc[kBootRomEccBytes];
    if (m_dev_word_size == 2) {
        u8 swapped[kBootRomEccDataBytes];
        for (u32 i = 0; i < kBootRomEccDataBytes; ++i) swapped[i] = page[i ^ 1];
        CalBootRomEcc(swapped, ecc);
    } else {
        CalBootRomEcc(page, ecc);
    }
    u8* spare = page + m_main_bytes + kBchSpareFrom;
    const u32 swap = m_dev_word_size == 2 ? 1 : 0;
    for (u32 k = 0; k < kBootRomEccBytes; ++k) spare[k] = ecc[(kBootRomEccBytes - 1 - k) ^ swap];
}
