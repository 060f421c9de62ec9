/*
 * Extends the FlashFX 3.3 base with a header-page spare area whose field positions depend on the
 * main-area size. Initialize reads and checks the offset of the sector codes before it hands over
 * to the base, and WriteHeaderSpare relies on that offset when it completes a header page.
 */
#include "BBMgr_Datalight_FlashFX_Tera.h"

#include <cstring>

#include "ose.h"

BB_SCHEME(BBMgr_Datalight_FlashFX_Tera, "Datalight FlashFX Tera", 263, BBMgr_Datalight_FlashFX_Tera)

namespace {

const BBMgrDatalight_v33::Form kTeraForm = {20, 1, true};
const u8 kSignature[4] = {0x42, 0x64, 0xD9, 0x12};
const u8 kTagCode[2] = {0xC2, 0xC2};

// The fixed spare fields for each main-area size.
struct SpareForm {
    u32 mainBytes;
    u32 signatureAt, statusAt, clearedAt, tagCodeAt;
};
// A 512-byte page has its signature in spare bytes 0 to 3 and the tag code in 11 and 12; a
// 2048-byte page has them in 2 to 5 and in 44 and 45.
const SpareForm kForms[] = {{512, 0, 4, 5, 11}, {2048, 2, 1, 0, 44}};

const SpareForm* FormOf(u32 mainBytes) {
    for (const SpareForm& form : kForms)
        if (form.mainBytes == mainBytes) return &form;
    return nullptr;
}

}  // namespace

BBMgr_Datalight_FlashFX_Tera::BBMgr_Datalight_FlashFX_Tera(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgrDatalight_v33(params, markOffset, kTeraForm) {}

BBMgr_Datalight_FlashFX_Tera::~BBMgr_Datalight_FlashFX_Tera() { dbgprintf("BBMgr_Datalight_FlashFX_Tera: dtor\n"); }

void BBMgr_Datalight_FlashFX_Tera::Initialize() {
    if (!m_api_p->SpecialFeatureGet("ECC store from", &m_ECCStoreFrom_Byte))
        ErrorRaise(ERR_DEVICE_VALUE, __LINE__, kFile, "<<ECC store from>> missed, check Database !!!");
    dbgprintf("m_ECCStoreFrom_Byte = %x\n", m_ECCStoreFrom_Byte);
    // A page size without a spare form stops only a job that fetches the
    // header page, and that one before anything is written.
    if (!FormOf(m_main_bytes) && JobProgramsMapPages()) ErrorRaise(ERR_DEVICE_VALUE, __LINE__, kFile, nullptr);
    const u32 codeBytes = 3 * Sectors();
    // The first comparison keeps the subtraction from wrapping. Four sectors need 12 code bytes,
    // so a 64-byte spare area admits offsets up to 52.
    if (m_ECCStoreFrom_Byte > m_spare_bytes || m_spare_bytes - m_ECCStoreFrom_Byte < codeBytes)
        ErrorRaisef(ERR_DEVICE_VALUE, __LINE__, kFile,
                    "<<ECC store from>> %u puts the sector codes past the %u spare bytes, check Database !!!",
                    m_ECCStoreFrom_Byte, m_spare_bytes);
    BBMgrDatalight_v33::Initialize();
}

void BBMgr_Datalight_FlashFX_Tera::WriteHeaderSpare(u8* page) {
    // Initialize lets an unlisted page size pass when the job programs no map pages, so the form
    // is checked again before it is dereferenced.
    if (!FormOf(m_main_bytes)) ErrorRaise(ERR_DEVICE_VALUE, __LINE__, kFile, nullptr);
    const SpareForm& form = *FormOf(m_main_bytes);
    u8* spare = page + m_main_bytes;
    spare[form.clearedAt] = 0xFF;
    spare[form.statusAt] = 0x0F;
    std::memcpy(spare + form.signatureAt, kSignature, sizeof kSignature);
    std::memcpy(spare + form.tagCodeAt, kTagCode, sizeof kTagCode);
    WriteSectorCodes(page, m_ECCStoreFrom_Byte);
}
