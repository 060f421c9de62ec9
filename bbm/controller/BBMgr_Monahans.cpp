#include "BBMgr_Monahans.h"

#include "ECC_Monahans_6BYTE.h"
#include "NRRemapTable.h"
#include "ose.h"

BB_SCHEME(BBMgr_Monahans, "Monahans BBM", 108, BBMgr_Monahans)

namespace {
constexpr u32 kPieceBytes = 512;
}

BBMgr_Monahans::~BBMgr_Monahans() { dbgprintf("BBMgr_Monahans: dtor\n"); }

void BBMgr_Monahans::Initialize() { InitializeMonahans("BBMgr_Monahans", BB_HERE); }

BB_MONAHANS_RANGE_CHECKS(BBMgr_Monahans)

void BBMgr_Monahans::InitializeMonahans(const char* traceName, SourcePlace place) {
    dbgprintf("%s::Initialize () m_dev_word_size = #%dByte\n", traceName, int(m_dev_word_size));
    BadBlockMgr::Initialize();
    ReadEarlySettings();
    CheckSpareArea(place);
    CheckPageLayout(place);
    u32 value = 0;
    if (!m_api_p->SpecialFeatureGet("MON: Number of Reserved blocks", &value))
        ErrorRaise(ERR_SETTINGS, place.line, place.file, "Missed Special Feature 'MON: Number of Reserved blocks'");
    if (value > m_dev_blocks)
        ErrorRaise(ERR_SETTINGS, place.line, place.file,
                   "the value of 'MON: Number of Reserved blocks' is over range!");
    m_reserved_blks = value;
    CheckTableFits(place);
    dbgprintf("Number of Reserved blocks=#%d\n", int(m_reserved_blks));

    if (m_api_p->SpecialFeatureGet("Spare area", &value) && value != 0) {
        m_update_ecc = 1;
        dbgprintf("Need to Update ECC field\n");
    } else {
        m_update_ecc = 0;
    }
    ReadExtraSettings();
    m_force_ff = m_api_p->SpecialFeatureGet("MON: Force filling FF to reserved bad block tables", &value) && value == 1;
    m_next_reserved_blk = m_dev_blocks;
    if (m_api_p->SpecialFeatureGet("MON: Next Block of Reserved Area", &value)) m_next_reserved_blk = value;

    DeselectReservedTop();
    AllocateBuffers(place);
}

bool BBMgr_Monahans::LeavesPageUnprogrammed(u32 page) const {
    (void)page;
    return m_force_ff != 0;
}

void BBMgr_Monahans::WriteCheckBytes(u8* page) {
    if (m_update_ecc) WriteSixByteCodes(page);
}

void BBMgr_Monahans::WriteSixByteCodes(u8* page) const {
    for (u32 k = 0; k < m_main_bytes / kPieceBytes; ++k) {
        u8 ecc[6];
        ECC_Monahans_6BYTE(page + kPieceBytes * k, ecc, u8(m_dev_word_size));
        PutSixBytePieceCodes(page, ecc, k, m_dev_word_size == 2);
    }
}
