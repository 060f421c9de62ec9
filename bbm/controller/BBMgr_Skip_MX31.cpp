#include "BBMgr_Skip_MX31.h"

#include "ModuleNames.h"
#include "Mx31NfcHamming.h"
#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_Skip_MX31, "Skip_MX31", 134, BBMgr_Skip_MX31)

namespace {

// The mark position for "Bad Block Marker Offset" 1 on pages of 2048 words.
constexpr u32 kMarkOffsetSetting = 1;
constexpr u32 kMarkOffset2K = 48;

}  // namespace

BBMgr_Skip_MX31::BBMgr_Skip_MX31(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : SkipBootAreaBase(params, markOffset) {
    u32 setting = 0;
    if (!m_api_p->SpecialFeatureGet("Bad Block Marker Offset", &setting) || setting != kMarkOffsetSetting) return;
    if (m_main_size != 2048) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
    m_bb_mark_offset = kMarkOffset2K;
}

BBMgr_Skip_MX31::~BBMgr_Skip_MX31() { dbgprintf("BBMgr_Skip_MX31: dtor\n"); }

void BBMgr_Skip_MX31::Initialize() {
    BadBlockMgr::Initialize();
    CheckBootLayout(BB_HERE);
    AllocateBlockMaps(BB_HERE);
    const u32 firstSpare = m_dev_blocks - m_blk_bad_max - kBootBlocks;
    for (u32 b = 0; b < m_dev_blocks; ++b)
        m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, b < firstSpare || b + kBootBlocks >= m_dev_blocks);
    m_api_p->CommitBlockFlags();
    ReadBootArea(BB_HERE);
}

bool BBMgr_Skip_MX31::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    BuildBlockMaps(kBootBlocks);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        PatchCommonFields(s);
        PutSectorCodes(SocketArea(s));
    }
    return false;
}

void BBMgr_Skip_MX31::PutSectorCodes(u8* area) {
    for (u32 n = 0; n < kCodedSectors; ++n) {
        u8* sector = area + kSectorBytes * n;
        const u32 dataCode = make_ecc_512byte(sector);
        const u32 spareCode = make_ecc_3byte(sector + 512);
        for (u32 i = 0; i < 3; ++i) sector[518 + i] = u8(dataCode >> (8 * i));
        sector[521] = u8(spareCode);
        sector[522] = u8(spareCode >> 8);
    }
}

void BBMgr_Skip_MX31::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                  ImagePageInfo& window) {
    if (!m_workspace || !IsBootPage(block, page)) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = SocketArea(s) + page * m_page_bytes;
}
