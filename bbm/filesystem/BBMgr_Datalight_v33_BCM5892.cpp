#include "BBMgr_Datalight_v33_BCM5892.h"

#include <cstring>

#include "FlashFxHammingEcc.h"
#include "ose.h"

BB_SCHEME(BBMgr_Datalight_v33_BCM5892, "FlashFX Pro 3.3 with BCM5892", 208, BBMgrDatalight_v33_BCM5892)

namespace {

constexpr u32 kSector = 512;
constexpr u32 kTagCodeBytes = 2;
constexpr u8 kStatus = 0x0F;
const u8 kSignature[4] = {0x42, 0x64, 0xD9, 0x12};

// Where the fields stand for each main-area size.
struct SpareForm {
    u32 mainBytes;
    u32 signatureAt, statusAt, tagBytes;
};
const SpareForm kForms[] = {{512, 0, 4, 8}, {2048, 2, 1, 32}};

const SpareForm* FormOf(u32 mainBytes) {
    for (const SpareForm& form : kForms)
        if (form.mainBytes == mainBytes) return &form;
    return nullptr;
}

}  // namespace

BBMgrDatalight_v33_BCM5892::BBMgrDatalight_v33_BCM5892(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgrDatalight_v33(params, markOffset) {
    dbgprintf("BBMgrDatalight_v33_BCM5892 construct\n");
}

BBMgrDatalight_v33_BCM5892::~BBMgrDatalight_v33_BCM5892() { dbgprintf("BBMgrDatalight_v33_BCM5892 Destruct()\n"); }

void BBMgrDatalight_v33_BCM5892::Initialize() {
    dbgprintf("BBMgrDatalight_v33_BCM5892 Initialize()\n");
    // Refused before anything is written when the job will fetch a map
    // page; any other job runs, and only a map page would raise.
    const SpareForm* form = FormOf(m_main_bytes);
    if (!form && JobProgramsMapPages()) RefusePageSize(BB_HERE);
    BBMgrDatalight_v33::Initialize();

    m_ECCStoreFrom = m_main_bytes == kSector ? 8 : 32;
    const u32 codeBytes = 3 * Sectors() + kTagCodeBytes;
    const u32 most = m_spare_bytes >= codeBytes ? m_spare_bytes - codeBytes : 0;
    u32 from = 0;
    if (m_api_p->SpecialFeatureGet("ECC store from", &from)) {
        if (from <= most && m_spare_bytes >= codeBytes)
            m_ECCStoreFrom = u16(from);
        else
            EventLogPostf("WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n", int(from),
                          int(most));
    }
    EventLogPostf("ECC result store from #%d byte of spare area, 0 based.\n", int(m_ECCStoreFrom));
}

bool BBMgrDatalight_v33_BCM5892::BadBlocksReadNotify() { return BBMgrDatalight_v33::BadBlocksReadNotify(); }

// The tag code is NOT O(0..7), then NOT Z(0..7) of the tag, as the code of
// the tag padded with 0xFF to a sector (the fill changes no parity).
void BBMgrDatalight_v33_BCM5892::RefusePageSize(SourcePlace place) {
    ErrorRaise(ERR_SETTINGS, place.line, place.file, "Page size note supported yet!\n");
}

void BBMgrDatalight_v33_BCM5892::WriteHeaderSpare(u8* page) {
    if (!FormOf(m_main_bytes)) RefusePageSize(BB_HERE);
    const SpareForm& form = *FormOf(m_main_bytes);
    u8* spare = page + m_main_bytes;
    std::memcpy(spare + form.signatureAt, kSignature, sizeof kSignature);
    spare[form.statusAt] = kStatus;
    WriteSectorCodes(page, m_ECCStoreFrom);

    u8 tag[kSector];
    std::memset(tag, 0xFF, sizeof tag);
    std::memcpy(tag, spare, form.tagBytes);
    const u32 w = ~NANDCalcSwEcc(tag, kSector);
    u8* code = spare + m_ECCStoreFrom + 3 * Sectors();
    code[0] = u8(w);
    code[1] = u8(((w >> 12) & 0x0F) | ((w >> 16) & 0x0F) << 4);
}
