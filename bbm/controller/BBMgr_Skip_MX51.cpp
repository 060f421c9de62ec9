#include "BBMgr_Skip_MX51.h"

#include <cstring>

#include "ByteOrder.h"
#include "Imx51NfcBch.h"
#include "ModuleNames.h"
#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_Skip_MX51, "Skip_MX51", 177, BBMgr_Skip_MX51)

namespace {

constexpr u32 kSectorBytes = 538;
constexpr u32 kCodedBytes = 524;
constexpr u32 kListEnd = 524;
const u8 kBadtSignature[4] = {'B', 'A', 'D', 'T'};

void PutSectorCode(u8* sector) {
    u8 ecc[16];
    ECC_Skip_MX51_14BYTE(sector, ecc);
    std::memcpy(sector + kCodedBytes, ecc, 14);
}

}  // namespace

BBMgr_Skip_MX51::BBMgr_Skip_MX51(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : SkipBootAreaBase(params, markOffset) {
    dbgprintf("page pattern: %d + %d\n", int(m_main_bytes), int(m_spare_bytes));
    u32 setting = 0;
    if (!m_api_p->SpecialFeatureGet("Bad Block Marker Offset", &setting)) return;
    static const u32 kPositions[4] = {0, kNoBlock, 96, 183};
    if (setting > 3 || setting == 1) return;
    if (m_main_size != 4096) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
    m_bb_mark_offset = kPositions[setting];
}

BBMgr_Skip_MX51::~BBMgr_Skip_MX51() { dbgprintf("BBMgr_Skip_MX51: dtor\n"); }

void BBMgr_Skip_MX51::OnBadSignature() {
    EventLogPostf("Wrong DPS Signature in data file");
    dbgprintf("Wrong DPS Signature.\n");
}

void BBMgr_Skip_MX51::Initialize() {
    BadBlockMgr::Initialize();
    if (m_main_bytes != 4096 || m_spare_bytes != 224) {
        dbgprintf("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n");
        ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    }
    CheckBootLayout(BB_HERE);
    AllocateBlockMaps(BB_HERE);
    for (u32 b = m_dev_blocks - m_blk_bad_max - 3; b + kBootBlocks < m_dev_blocks; ++b)
        m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    for (u32 b = m_dev_blocks - 3; b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 1);
    m_api_p->CommitBlockFlags();
    ReadBootArea(BB_HERE);
    FindBadtBlock();
    if (!m_SpecialBBmark_p) BuildMarkCodes();
    m_page_buf.Allocate(*m_api_p, m_page_bytes, BB_HERE, "No Enough memory allocated\n");
}

// The last used entry: the one before an entry whose block word is 0.
void BBMgr_Skip_MX51::FindBadtBlock() {
    m_has_badt = false;
    for (u32 e = 1; e < 16; ++e)
        if (m_boot_entries[e].block == 0 && m_boot_entries[e - 1].block != 0) {
            m_badt_blk = m_boot_entries[e - 1].block;
            m_has_badt = true;
        }
}

void BBMgr_Skip_MX51::BuildMarkCodes() {
    RefuseOtherWidths(BB_HERE, "device data width specified neither 16 nor 8!?");
    const u16 code = m_data_width == 8 ? 3 : 1;
    u32 valid = 0, index = 0;
    m_api_p->SpecialFeatureGet("Special BB Mark Valid", &valid);
    m_api_p->SpecialFeatureGet("Bad Block Marker Offset", &index);
    // The index names a code of the list; the end code's slot and beyond are refused.
    if (valid && index >= kMarkCodes - 1)
        ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "Bad Block Marker Offset %u beyond the mark list", unsigned(index));
    m_SpecialBBmark_p.Allocate(*m_api_p, kMarkCodes, BB_HERE, "No Enough memory allocated\n");
    for (u32 i = 0; i < kMarkCodes; ++i) m_SpecialBBmark_p[i] = 0;
    m_SpecialBBmark_p[0] = code;
    if (m_main_size * (m_data_width / 8) == 512) m_SpecialBBmark_p[5] = code;
    if (valid) m_SpecialBBmark_p[index] = code;
    m_SpecialBBmark_p[kMarkCodes - 1] = 15;
}

bool BBMgr_Skip_MX51::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    BuildBlockMaps(kBootBlocks);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        PatchCommonFields(s);
        u8* area = SocketArea(s);
        ByteOrder::PutLe32(area + 40, 0xCB000002u);
        ByteOrder::PutLe32(area + 56, 1);
        ByteOrder::PutLe32(area + 60, 1);
        PutSectorCode(area);
        PutSectorCode(area + kSectorBytes);
    }
    return false;
}

bool BBMgr_Skip_MX51::BuildBadtPage(int socket, const u8* imagePage) {
    u8* page = m_page_buf[socket];
    std::memcpy(page, imagePage, m_page_bytes);
    if (m_bb_listed[socket] == 0) return true;
    for (u32 i = 0; i < 4; ++i) {
        if (page[i] == kBadtSignature[i]) continue;
        EventLogPostf("BBT Signature is not correct in SKT%d", int(4 - socket));
        if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << socket), 0, FAIL_DETAIL_SCHEME)) return false;
    }
    std::memcpy(page, kBadtSignature, 4);
    ByteOrder::PutLe32(page + 4, m_bb_listed[socket]);
    for (u32 j = 0; j < m_bb_listed[socket] && 8 + 4 * j + 4 <= kListEnd; ++j)
        ByteOrder::PutLe32(page + 8 + 4 * j, m_bb_table[socket][j].blk_num);
    PutSectorCode(page);
    return true;
}

void BBMgr_Skip_MX51::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                  ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (!m_workspace) return;
    if (IsBootPage(block, page)) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = SocketArea(s) + page * m_page_bytes;
        return;
    }
    if (!m_has_badt || block != m_badt_blk || page != 0 || block + kBootBlocks >= m_dev_blocks) return;
    const u8* imagePage = data[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!BuildBadtPage(s, imagePage)) return;
        data[s] = m_page_buf[s];
    }
}
