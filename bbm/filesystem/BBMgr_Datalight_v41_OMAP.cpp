#include "BBMgr_Datalight_v41_OMAP.h"

#include "ose.h"

BB_SCHEME(BBMgr_Datalight_v41_OMAP, "FlashFX Pro 4.1 with OMAP", 212, BBMgrDatalight_v41_OMAP)

namespace {

constexpr u32 kDefaultBlockCnt = 4;
constexpr u16 kDefaultEccFrom = 2;
constexpr u32 kClearedSpareByte = 3;
constexpr int kOnChipEccState = 15;
constexpr u32 kSector = 512;
constexpr u32 kCodeBytes = 3;

}  // namespace

BBMgrDatalight_v41_OMAP::BBMgrDatalight_v41_OMAP(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgrDatalight_v3(params, markOffset) {
    dbgprintf("BBMgrDatalight_v41_OMAP construct\n");
}

BBMgrDatalight_v41_OMAP::~BBMgrDatalight_v41_OMAP() { dbgprintf("BBMgrDatalight_v41_OMAP Destruct()\n"); }

void BBMgrDatalight_v41_OMAP::Initialize() {
    dbgprintf("BBMgrDatalight_v41_OMAP Initialize()\n");
    BBMgrDatalight_v3::Initialize();

    m_OMAPECCBlockCnt = kDefaultBlockCnt;
    m_api_p->SpecialFeatureGet("OMAP ECC Block Cnt", &m_OMAPECCBlockCnt);

    m_OMAPECCFrom = kDefaultEccFrom;
    u32 from = 0;
    if (m_api_p->SpecialFeatureGet("ECC store from", &from)) {
        // The target's codes, 3 bytes a sector, must fit behind the offset.
        const int limit = int(m_spare_bytes) - int(kCodeBytes * (m_main_bytes / kSector));
        if (int(from) >= 0 && int(from) < limit)
            m_OMAPECCFrom = u16(from);
        else
            EventLogPostf("WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n", int(from),
                          limit - 1);
    }
    EventLogPostf("OMAP ECC result store from #%d byte of spare area, 0 based.\n", m_OMAPECCFrom);
}

bool BBMgrDatalight_v41_OMAP::BadBlocksReadNotify() { return BBMgrDatalight_v3::BadBlocksReadNotify(); }

int BBMgrDatalight_v41_OMAP::QueryExpOnChipECCState(int block) {
    return block >= int(m_OMAPECCBlockCnt) ? kOnChipEccState : 0;
}

void BBMgrDatalight_v41_OMAP::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                          ImagePageInfo& window) {
    BBMgrDatalight_v3::PageDataGet(block, page, mode, data, window);
    if (!IsHeaderBlock(block) || page != 0) return;
    for (u32 s = 0; s < MAX_SOCKETS; ++s) {
        u8* header = data[s];
        BBMgr_SwapEndian(header, m_PageBufBytes, nullptr, 0);
        if (m_spare_bytes > kClearedSpareByte) header[m_main_bytes + kClearedSpareByte] = 0x00;
        BBMgr_SwapEndian(header, m_PageBufBytes, nullptr, 0);
    }
}
