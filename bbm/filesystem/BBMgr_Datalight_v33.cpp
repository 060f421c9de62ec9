#include "BBMgr_Datalight_v33.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "FlashFxHammingEcc.h"
#include "ose.h"

BB_SCHEME(BBMgr_Datalight_v33, "Datalight FlashFX Pro 3.3", 206, BBMgrDatalight_v33)

namespace {

constexpr u32 kHeaderBlocks = 2;
constexpr u32 kSector = 512;
const BBMgrDatalight_v33::Form kV33Form = {24, 2, false};

}  // namespace

BBMgrDatalight_v33::BBMgrDatalight_v33(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgrDatalight_v33(params, markOffset, kV33Form) {}

BBMgrDatalight_v33::BBMgrDatalight_v33(const BB_SCHEME_PARAMS& params, u32 markOffset, const Form& form)
    : BadBlockMgr(params, markOffset), m_Form(form) {
    const u32 upper = params.dev_blocks - 1, lower = params.dev_blocks - 2;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        m_HeaderPhyBlock[s] = form.headerOnHighest ? upper : lower;
        m_HeaderPhyBlockNext[s] = form.headerOnHighest ? lower : upper;
    }
}

BBMgrDatalight_v33::~BBMgrDatalight_v33() { dbgprintf("BBMgrDatalight_v33: dtor\n"); }

void BBMgrDatalight_v33::Initialize() {
    ReadSettings();
    BadBlockMgr::Initialize();
    CheckLayout();
    m_MapBytes = DbbmBlockMap::Bytes(m_ReservedAreaBlocks);
    AllocateBuffers();
    if (m_img_blocks < m_dev_blocks)
        EventLogPostf("WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has #%d blocks, "
                      "Please note the block#%dth within your data file have to be empty, otherwise this BBM CANNOT "
                      "work properly!\n",
                      int(m_img_blocks), int(m_dev_blocks), int(HeaderImageBlock()));
    EventLogPostf("Please note the blocks from #%d to #%d of data file will be truncated as this is bad block "
                  "reserved area!\n",
                  int(m_dev_blocks - m_blk_bad_max), int(m_dev_blocks - 1));
    DeselectReservedBlocks();
    m_api_p->EventLogPost("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");
}

void BBMgrDatalight_v33::ReadSettings() {
    m_blk_bad_max = m_dev_blocks * m_Form.badMaxPer1024 / 1024;
    u32 value = 0;
    // A limit of the device's block count or more is not taken: the default
    // stays. One below it would leave a user area of minus one block.
    if (m_api_p->SpecialFeatureGet("BB: max allowed", &value) && value < m_dev_blocks) {
        if (value > m_dev_blocks - kHeaderBlocks)
            ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "BB: max allowed %u leaves no user area", value);
        m_blk_bad_max = value;
    }
    m_ReservedAreaBlocks = m_blk_bad_max + kHeaderBlocks;
    dbgprintf("m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X\n", m_blk_bad_max, m_ReservedAreaBlocks);
    m_SerialNumber = 0;
    m_api_p->SpecialFeatureGet("Serial Number", &m_SerialNumber);
    dbgprintf("Serial Number = 0x%X\n", m_SerialNumber);
}

// The header image block must exist, and the map pages must fit its block.
void BBMgrDatalight_v33::CheckLayout() {
    if (m_img_blocks > m_dev_blocks) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Image blks exceed device blks");
    if (m_img_blocks < m_Form.headerFromTop)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Image of %u blks has no header block", m_img_blocks);
    if (m_main_bytes == 0 || DbbmBlockMap::Bytes(m_ReservedAreaBlocks) / m_main_bytes >= m_pages_per_blk)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Block map of %u RBA blocks exceeds a block", m_ReservedAreaBlocks);
}

void BBMgrDatalight_v33::AllocateBuffers() {
    static constexpr const char* kNoMemory = "NO enough memory gotten\n";
    m_MapBuf.Allocate(*m_api_p, m_MapBytes + m_page_bytes, BB_HERE, kNoMemory);
    m_HdrPageBuf.Allocate(*m_api_p, m_page_bytes, BB_HERE, kNoMemory);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memset(m_MapBuf[s], 0xFF, m_MapBytes + m_page_bytes);
        std::memset(m_HdrPageBuf[s], 0xFF, m_page_bytes);
    }
}

void BBMgrDatalight_v33::DeselectReservedBlocks() {
    for (u32 i = 0; i < m_blk_bad_max; ++i) {
        const u32 block = m_dev_blocks - 1 - i;
        if (block < m_img_blocks && block != HeaderImageBlock()) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, block, 0);
    }
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, HeaderImageBlock(), 1);
    m_api_p->CommitBlockFlags();
}

void BBMgrDatalight_v33::NewImageDataNotify() {}

u32 BBMgrDatalight_v33::NumBlocksProgGet() { return m_img_blocks; }

u32 BBMgrDatalight_v33::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgrDatalight_v33::Listed(int socket, u32 block) const {
    for (u32 i = 0; i < m_bb_listed[socket]; ++i)
        if (m_bb_table[socket][i].blk_num == block) return true;
    return false;
}

// The highest block at or below `block` that is not listed bad (the repeated
// passes over the list come to this); 0 stops the walk.
u32 BBMgrDatalight_v33::HighestGoodAtOrBelow(int socket, u32 block, bool& moved) const {
    moved = false;
    while (block > 0 && Listed(socket, block)) {
        --block;
        moved = true;
    }
    return block;
}

// The top blocks the image leaves out, blocks past the image, the header
// image block's own number (that block goes to the header block) and any
// block this job does not program (the host left it out of its selection).
bool BBMgrDatalight_v33::IsFreeOfImage(u32 block) const {
    return block >= m_dev_blocks - m_blk_bad_max || block >= m_img_blocks || block == HeaderImageBlock() ||
           !m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, block);
}

bool BBMgrDatalight_v33::IsHeaderBlockOf(int socket, u32 block) const {
    return block == m_HeaderPhyBlock[socket] || block == m_HeaderPhyBlockNext[socket];
}

bool BBMgrDatalight_v33::FailSocket(int socket, const char* line, bool& fine) {
    m_SocketRefused[socket] = true;
    m_api_p->EventLogPost(line);
    if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << socket), 0, FAIL_DETAIL_SCHEME)) fine = false;
    return false;
}

bool BBMgrDatalight_v33::FindHeaderBlocks(int socket, bool& fine) {
    const u32 limit = m_dev_blocks - m_blk_bad_max;
    char line[80];
    bool moved = false;
    const u32 upper = HighestGoodAtOrBelow(socket, m_dev_blocks - 1, moved);
    if ((moved && upper <= limit) || !IsFreeOfImage(upper)) {
        std::snprintf(line, sizeof line, "FAILED to found m_HeaderPhyBlockNext at dut%d", socket);
        return FailSocket(socket, line, fine);
    }
    const u32 lower = upper > 0 ? HighestGoodAtOrBelow(socket, upper - 1, moved) : 0;
    if (lower < limit || lower == upper || !IsFreeOfImage(lower)) {
        std::snprintf(line, sizeof line, "FAILED to found m_HeaderPhyBlock at dut%d", socket);
        return FailSocket(socket, line, fine);
    }
    m_HeaderPhyBlock[socket] = m_Form.headerOnHighest ? upper : lower;
    m_HeaderPhyBlockNext[socket] = m_Form.headerOnHighest ? lower : upper;
    return true;
}

// Bad reserved blocks stand for themselves; every other bad block takes the
// next good reserved block from the top down, never a header block, a block
// outside the map or one the image programs.
bool BBMgrDatalight_v33::AssignReplacements(int socket, bool& fine) {
    const u32 limit = m_dev_blocks - m_blk_bad_max;
    const u32 mapFirst = m_dev_blocks - m_ReservedAreaBlocks;
    BadBlkTable* list = m_bb_table[socket];
    u32 candidate = m_dev_blocks;
    for (u32 i = 0; i < m_bb_listed[socket]; ++i) {
        if (list[i].blk_num > limit) {
            list[i].aux = list[i].blk_num;
            continue;
        }
        bool found = false;
        while (!found && candidate > mapFirst) {
            --candidate;
            found = !IsHeaderBlockOf(socket, candidate) && !Listed(socket, candidate);
        }
        if (!found || !IsFreeOfImage(candidate)) {
            char line[96];
            std::snprintf(line, sizeof line, "No good reserved block left for block %u at dut%d", list[i].blk_num,
                          socket);
            return FailSocket(socket, line, fine);
        }
        list[i].aux = candidate;
    }
    return true;
}

bool BBMgrDatalight_v33::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool fine = true;
    for (int s = 0; s < MAX_SOCKETS && fine; ++s) {
        m_SocketRefused[s] = false;
        for (u32 i = 0; i < m_bb_listed[s]; ++i) m_bb_table[s][i].aux = kNoBlock;
        if (FindHeaderBlocks(s, fine)) AssignReplacements(s, fine);
    }
    if (!fine) return true;
    return BMPBufferGenerate();
}

DbbmBlockMap::Fields BBMgrDatalight_v33::MapFields(int socket) const {
    return {m_SerialNumber,  m_pages_per_blk,      m_main_bytes, m_dev_blocks,
            m_ReservedAreaBlocks, m_HeaderPhyBlockNext[socket]};
}

bool BBMgrDatalight_v33::BMPBufferGenerate() {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u8* map = m_MapBuf[s];
        if (!map) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "NO enough memory gotten\n");
        std::memset(map, 0xFF, m_MapBytes + m_page_bytes);
        const DbbmBlockMap::Fields fields = MapFields(s);
        DbbmBlockMap::Begin(map, fields);
        if (!m_SocketRefused[s]) {
            for (u32 i = 0; i < m_bb_listed[s]; ++i) {
                const BadBlkTable& entry = m_bb_table[s][i];
                if (entry.aux != kNoBlock) DbbmBlockMap::SetEntry(map, fields, entry.aux, entry.blk_num & DbbmBlockMap::kBlockBits);
            }
            for (u32 block : {m_HeaderPhyBlock[s], m_HeaderPhyBlockNext[s]})
                DbbmBlockMap::SetEntry(map, fields, block, (block & DbbmBlockMap::kBlockBits) | DbbmBlockMap::kHeaderFlag);
        }
        DbbmBlockMap::Seal(map, m_ReservedAreaBlocks);
        if (m_dev_word_size == 2) BBMgr_SwapEndian(map, m_MapBytes, nullptr, 0);
    }
    return false;
}

void BBMgrDatalight_v33::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        physical[s] = logical;
        if (logical == HeaderImageBlock()) {
            physical[s] = m_SocketRefused[s] ? kNoBlock : m_HeaderPhyBlock[s];
            continue;
        }
        for (u32 i = 0; i < m_bb_listed[s]; ++i)
            if (m_bb_table[s][i].blk_num == logical) {
                physical[s] = m_bb_table[s][i].aux;
                break;
            }
    }
    if (logical == HeaderImageBlock())
        dbgprintf("HEADER was programmed to phical block for [0~3]: #%d, #%d, #%d, #%d\n", int(physical[0]),
                  int(physical[1]), int(physical[2]), int(physical[3]));
}

bool BBMgrDatalight_v33::IsMapPage(u32 block, u32 page) const {
    return block == HeaderImageBlock() && page <= m_MapBytes / m_main_bytes;
}

void BBMgrDatalight_v33::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                     ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (!IsMapPage(block, page)) return;
    const u8* image = data[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u8* out = m_HdrPageBuf[s];
        if (image) std::memcpy(out, image, m_page_bytes);
        std::memcpy(out, m_MapBuf[s] + page * m_main_bytes, m_main_bytes);
        if (WritesHeaderSpare()) {
            if (m_dev_word_size == 2) BBMgr_SwapEndian(out, 0, nullptr, 0);
            WriteHeaderSpare(out);
            if (m_dev_word_size == 2) BBMgr_SwapEndian(out, 0, nullptr, 0);
        }
        data[s] = out;
    }
}

void BBMgrDatalight_v33::WriteSectorCodes(u8* page, u32 from) const {
    u8* spare = page + m_main_bytes;
    for (u32 t = 0; t < Sectors(); ++t) {
        const u32 v = ~NANDCalcSwEcc(page + t * kSector, kSector);
        spare[from + 3 * t] = u8(v);
        spare[from + 3 * t + 1] = u8(v >> 8);
        spare[from + 3 * t + 2] = u8(v >> 16);
    }
}
