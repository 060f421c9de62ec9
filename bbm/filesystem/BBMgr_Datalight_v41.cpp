#include "BBMgr_Datalight_v41.h"

#include <initializer_list>

#include "FlashFxHammingEcc.h"
#include "ose.h"

BB_SCHEME(BBMgr_Datalight_v41, "Datalight FlashFX Pro 4.1", 210, BBMgrDatalight_v41)

namespace {

constexpr u16 kDefaultEcc1 = 12;
constexpr u16 kDefaultEcc2 = 8;
constexpr u16 kHardwareStatusPos = 3;
constexpr u8 kBlockStatusGood = 0x0F;
constexpr u32 kSector = 512;
constexpr u32 kCodeBytes = 3;

}  // namespace

BBMgrDatalight_v41::BBMgrDatalight_v41(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgrDatalight_v3(params, markOffset) {
    dbgprintf("BBMgrDatalight_v41 construct\n");
}

BBMgrDatalight_v41::~BBMgrDatalight_v41() { dbgprintf("BBMgrDatalight_v41 Destruct()\n"); }

void BBMgrDatalight_v41::Initialize() {
    dbgprintf("BBMgrDatalight_v41 Initialize()\n");
    BBMgrDatalight_v3::Initialize();

    // A copy must leave room for at least one code in the spare area.
    const u32 lastCodeStart = m_spare_bytes >= kCodeBytes ? m_spare_bytes - kCodeBytes : 0;
    auto readOffset = [&](const char* name, u16& field, u16 fallback) {
        field = fallback;
        u32 value = 0;
        if (m_api_p->SpecialFeatureGet(name, &value) && m_spare_bytes >= kCodeBytes && value <= lastCodeStart)
            field = u16(value);
    };
    readOffset("ECC1 store from", m_ECC1StoreFrom, kDefaultEcc1);
    readOffset("ECC2 store from", m_ECC2StoreFrom, kDefaultEcc2);

    m_BlockStatusPos = u16(m_ECC2StoreFrom - 1);
    u32 value = 0;
    if (m_api_p->SpecialFeatureGet("Hardware ECC", &value) && value == 1) {
        m_HardwareECC = 1;
        m_BlockStatusPos = kHardwareStatusPos;
    }
    if (m_api_p->SpecialFeatureGet("Block Status Position", &value)) m_BlockStatusPos = u16(value);

    if (m_HardwareECC)
        EventLogPostf("HW ECC will be used for the header.");
    else
        EventLogPostf("Two copies of ECC result stored from #%d and #%d of spare area, 0 based.", m_ECC1StoreFrom,
                      m_ECC2StoreFrom);
    if (m_BlockStatusPos < m_spare_bytes)
        EventLogPostf("Block Status is stored at #%dth byte of spare area, 0 based. will be updated", m_BlockStatusPos);
    if (m_api_p->SpecialFeatureGet("FlashFX: Header ECC", &value) && value == 0) m_HeaderECC = 0;
}

bool BBMgrDatalight_v41::BadBlocksReadNotify() { return BBMgrDatalight_v3::BadBlocksReadNotify(); }

void BBMgrDatalight_v41::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                     ImagePageInfo& window) {
    if (IsHeaderBlock(block) && page == 0) {
        const u32 copy = HeaderCopy(block, BB_HERE);
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < MAX_SOCKETS; ++s) {
            data[s] = m_BMPBuf[copy][s];
            if (m_HeaderECC) AddHeaderSpare(data[s]);
        }
        return;
    }
    BBMgrDatalight_v3::PageDataGet(block, page, mode, data, window);
}

// The status byte, then (in the target's byte order) the codes, so a status
// position inside a code copy ends up holding the code byte.
void BBMgrDatalight_v41::AddHeaderSpare(u8* page) {
    if (m_BlockStatusPos < m_spare_bytes) page[m_main_bytes + m_BlockStatusPos] = kBlockStatusGood;
    if (m_HardwareECC) return;
    BBMgr_SwapEndian(page, m_PageBufBytes, nullptr, 0);
    WriteSectorCodes(page);
    BBMgr_SwapEndian(page, m_PageBufBytes, nullptr, 0);
}

// Sector t is coded while the copies, 3 bytes a sector, do not run into
// each other; each copy only where its code lies whole in the spare area.
void BBMgrDatalight_v41::WriteSectorCodes(u8* page) {
    const u32 distance = m_ECC1StoreFrom > m_ECC2StoreFrom ? m_ECC1StoreFrom - m_ECC2StoreFrom
                                                           : m_ECC2StoreFrom - m_ECC1StoreFrom;
    u8* spare = page + m_main_bytes;
    for (u32 t = 0; kSector * (t + 1) <= m_main_bytes && kCodeBytes * (t + 1) <= distance; ++t) {
        u8 code[kCodeBytes];
        DclEccPack3(DclEccGenerate(page + kSector * t, kSector), code);
        for (u32 from : {u32(m_ECC1StoreFrom), u32(m_ECC2StoreFrom)})
            if (from + kCodeBytes * t + kCodeBytes <= m_spare_bytes)
                for (u32 b = 0; b < kCodeBytes; ++b) spare[from + kCodeBytes * t + b] = code[b];
    }
}
