#include "BBMgr_Monahans_FX41_MIX.h"

#include <algorithm>
#include <cstring>

#include "ose.h"

BB_SCHEME(BBMgr_Monahans_FX41_MIX, "Monahans_FX41_MIX", 236, BBMgr_Monahans_FX41_MIX)

namespace {

constexpr u32 kMonahansId = 108;
constexpr u32 kFlashFx41Id = 210;
constexpr u32 kMainBytes = 2048;
constexpr u8 kHeaderSparePrefix[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
constexpr int kAllSockets = 0xF;

}  // namespace

BBMgr_Monahans_FX41_MIX::~BBMgr_Monahans_FX41_MIX() {
    dbgprintf("BBMgr_Monahans_FX41_MIX: dtor\n");
    // The pool releases the newest block first.
    if (m_fx41_bbm) m_fx41_bbm->DeleteObj();
    m_fx41_bbm = nullptr;
    if (m_monahans_bbm) m_monahans_bbm->DeleteObj();
    m_monahans_bbm = nullptr;
}

BadBlockMgr::BB_SCHEME_PARAMS BBMgr_Monahans_FX41_MIX::OwnParams() const {
    BB_SCHEME_PARAMS p{};
    p.dev_blocks = m_dev_blocks;
    p.img_blocks = m_img_blocks;
    p.pages_per_blk = m_pages_per_blk;
    p.blk_bad_max = m_blk_bad_max;
    p.page_size = m_page_size;
    p.spare_size = m_spare_size;
    p.api_p = m_api_p;
    p.data_width = u8(m_data_width);
    p.die_avail_lo = m_die_avail_lo;
    p.die_data_lo = m_die_data_lo;
    p.die_avail_hi = m_die_avail_hi;
    p.die_data_hi = m_die_data_hi;
    p.whole_avail_size = m_whole_avail_size;
    return p;
}

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* params, int id) {
    BBQ_FUNC query = nullptr;
    if (!BadBlockMgr::GetBBSchemeCallBack(id, &query))
        ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "%s ID=0x%2X", "Unsupported ", unsigned(id));
    const char* name = nullptr;
    if (!BadBlockMgr::BBSchemeGetName(query, &name))
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Error, BBM not contructed");
    EventLogPostf("Bad blocking scheme = %s", name);
    BadBlockMgr* scheme = nullptr;
    if (!BadBlockMgr::BBSchemeContruct(query, params, &scheme) || !scheme)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Error, BBM not contructed");
    return scheme;
}

// M and R must leave the FlashFX area at least one block.
void BBMgr_Monahans_FX41_MIX::ReadAreas() {
    u32 value = 0;
    m_monahans_blks = m_api_p->SpecialFeatureGet("MONFX41_MIX: Monahans blocks", &value) ? value : 6;
    m_reserved_blks = m_monahans_blks - 1;
    if (m_api_p->SpecialFeatureGet("MON: Number of Reserved blocks", &value)) m_reserved_blks = value;
    EventLogPostf("Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved #%d blocks for "
                  "BB(at the end of the chip)\n",
                  int(m_monahans_blks), int(m_reserved_blks));
    if (m_monahans_blks == 0 || u64(m_monahans_blks) + m_reserved_blks >= m_dev_blocks)
        ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "Monahans area of %u blocks and %u reserved blocks leave no FlashFX area",
                    m_monahans_blks, m_reserved_blks);
}

void BBMgr_Monahans_FX41_MIX::Initialize() {
    dbgprintf("BBMgr_Monahans_FX41_MIX::Initialize () m_dev_word_size = #%dByte\n", int(m_dev_word_size));
    BadBlockMgr::Initialize();
    if (m_main_bytes != kMainBytes)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Only 2048 page devices supportted by this BBM now");
    ReadAreas();
    BB_SCHEME_PARAMS whole = OwnParams();
    BB_SCHEME_PARAMS flashFx = whole;
    const u32 outside = m_reserved_blks + m_monahans_blks;
    flashFx.dev_blocks = m_dev_blocks - outside;
    // An image no larger than the two Monahans areas leaves the FlashFX
    // scheme an empty image, which it refuses, rather than a wrapped count.
    flashFx.img_blocks = m_img_blocks > outside ? m_img_blocks - outside : 0;
    if (!m_monahans_bbm) m_monahans_bbm = Construct(&whole, kMonahansId);
    if (!m_fx41_bbm) m_fx41_bbm = Construct(&flashFx, kFlashFx41Id);

    if (!m_monahans_bbm) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Monahans not contructed");
    m_monahans_bbm->Initialize();
    m_monahans_bbm->NewImageDataNotify();
    if (!m_fx41_bbm) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "FX41 not contructed");
    m_fx41_bbm->Initialize();
    m_fx41_bbm->NewImageDataNotify();

    const u32 header = FirstHeaderBlock();
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, header, 1);
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, header + 1, 1);
    m_api_p->CommitBlockFlags();
}

u32 BBMgr_Monahans_FX41_MIX::NumBlocksProgGet() {
    return std::min({m_img_blocks, m_dev_blocks, m_fx41_bbm->NumBlocksProgGet() + m_monahans_blks});
}

u32 BBMgr_Monahans_FX41_MIX::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Monahans_FX41_MIX::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = logical;
    if (logical < m_monahans_blks) {
        m_monahans_bbm->BlockNumTranslate(logical, physical);
        return;
    }
    if (logical >= m_dev_blocks - m_reserved_blks)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "BlockNumTranslate() blk over range!");
    m_fx41_bbm->BlockNumTranslate(logical - m_monahans_blks, physical);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (physical[s] != kNoBlock) physical[s] += m_monahans_blks;
    if (logical >= FirstHeaderBlock())
        dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", int(logical), int(physical[0]));
}

void BBMgr_Monahans_FX41_MIX::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                          ImagePageInfo& window) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block < FirstHeaderBlock() || page != 0) {
        m_monahans_bbm->PageDataGet(block, page, mode, data, window);
        return;
    }
    if (block >= m_dev_blocks - m_reserved_blks)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "PageDataGet() block_num over range!");
    m_fx41_bbm->PageDataGet(block - m_monahans_blks, 0, mode, data, window);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (data[s]) std::memcpy(data[s] + m_main_bytes, kHeaderSparePrefix, sizeof kHeaderSparePrefix);
}

// The Monahans scheme replaces only the blocks of its own area and must
// know the bad blocks of its reserved area; the FlashFX area's bad blocks
// are the FlashFX scheme's alone, so they do not count against the small
// Monahans limit.
int BBMgr_Monahans_FX41_MIX::ReportBadBlock(u16 socketMask, u32 block) {
    const int own = BadBlockMgr::ReportBadBlock(socketMask, block);
    if (own) return own;
    if (InFlashFxArea(block)) return m_fx41_bbm->ReportBadBlock(socketMask, block - m_monahans_blks);
    return m_monahans_bbm->ReportBadBlock(socketMask, block);
}

void BBMgr_Monahans_FX41_MIX::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    m_monahans_bbm->NewDevicesNotify();
    m_fx41_bbm->NewDevicesNotify();
}

bool BBMgr_Monahans_FX41_MIX::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (m_monahans_bbm->BadBlocksReadNotify()) return true;
    return m_fx41_bbm->BadBlocksReadNotify();
}

int BBMgr_Monahans_FX41_MIX::QueryExpOnChipECCState(int block) {
    return block >= 0 && u32(block) >= m_monahans_blks ? kAllSockets : 0;
}
